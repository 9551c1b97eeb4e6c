// The real program, started as a process (its test build, which arms the
// probes): it shows its window, and both File > Exit and closing the window
// end it with code 0 after every thread was joined (the sanitizers' leak
// check runs at its exit). Under Xvfb a screenshot is taken and what the
// window shows is read from its widgets. The shipped program has no probes.
#include "common/RunFolder.h"
#include "common/TempFolder.h"
#include "common/XvfbRun.h"
#include "app/CKLVApp.h"
#include "framework/CKWorkingFolder.h"
#include "platform/testsupport/QtProbe.h"
#include "recording/CKKIQFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const std::string kProgram = std::string(LV_BINARY_DIR) + "/app/lumivra_probed";
const std::string kShippedProgram = std::string(LV_BINARY_DIR) + "/app/lumivra";

bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Runs the program with `env` in front; returns its exit code (-1 when it
// did not exit normally).
int RunProgram(const std::string& env, const std::string& args, const std::string& log)
{
    const std::string command = env + " '" + kProgram + "' " + args + " >'" + log + "' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool StartupFilePresent()
{
    return Exists(std::string(LV_BINARY_DIR) + "/app/Lumivra Startup Settings.config");
}

TEST(LumivraProgram, ExitAndCloseEndTheProgramWithCodeZero)
{
    ASSERT_TRUE(Exists(kProgram));
    lvtest::TempFolder dir;
    struct Case {
        const char* how;
        std::string env;
        std::string args;
    };
    const Case cases[] = {
        {"File > Exit", "LUMIVRA_SCREENSHOT='" + dir.File("shot.png") + "' LUMIVRA_SCREENSHOT_AFTER_MS=0", ""},
        {"closing the window", "LUMIVRA_CLOSE_AFTER_MS=300", "'" + dir.File("a recording.tiq") + "'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const std::string log = dir.File("run.log");
        const int code = RunProgram("QT_QPA_PLATFORM=offscreen " + c.env, c.args, log);
        EXPECT_EQ(code, 0) << lvtest::ReadWholeFile(log);
    }
    // The first run ended itself after reading its window.
    EXPECT_EQ(lvtest::ReadWholeFile(dir.File("shot.png.txt")).rfind("title: Lumivra\nmaximized: 1\n", 0), 0u);
}

TEST(LumivraProgram, MainWindowUnderXvfb)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    const lvtest::RunFolder folder("main_window");
    const std::string& dir = folder.path;
    const std::string png = dir + "/main_window.png";
    // Leak checks stay out: the X libraries keep their allocations to the end.
    const int code = RunProgram("LUMIVRA_SCREENSHOT='" + png +
                                    "' "
                                    "QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 " +
                                    lvtest::XvfbRun() + " -a -s '-screen 0 1280x1024x24'",
                                "", dir + "/main_window.log");
    ASSERT_EQ(code, 0) << "see " << dir << "/main_window.log";

    const std::string shown = lvtest::ReadWholeFile(png + ".txt");
    const std::string expected_start =
        "title: Lumivra\nmaximized: 1\nvisible: 1\n"
        "menu: File\n  Input File... 32800\n  Markers... 32846\n  Export IQ Data... 32823\n  -\n"
        "  Read Search Results File... 32821\n  -\n  Save Settings... 32801\n  Save Startup Settings 32802\n"
        "  -\n  Recall Settings... 32803\n  Recall Startup Settings 32805\n  Preset 32804\n  -\n"
        "  Remote Connection... 32806\n  -\n  Exit 32807\n"
        "menu: Playback\n  Control... 32808\n  -\n  Save Playback Files... 32809\n  -\n  Active Plots... 32810\n"
        "  Arrange Plots 32811\n  Show Plots 32812\n"
        "menu: Search\n  Carrier Search... 32813\n  Standard Search... 32814\n  Waveform Search... 32815\n"
        "  Pulse Search... 32849\n  -\n  Carrier Search Pruning... 32844\n  Pulse Search Pruning... 32845\n"
        "  -\n  Show Results 32816\n  Show Pulse Results 32850\n"
        "menu: View\n  Show Spectrogram 32817\n"
        "menu: Help\n  Help 32820\n  -\n  About Lumivra... 32818\n"
        "tool: Start Time Overview\ntool: -\ntool: -\ntool: -\ntool: -\n"
        "tool: Playback Play Forward\ntool: Playback Play Reverse\ntool: Playback Stop\ntool: Playback Pause\n"
        "tool: Playback Jump Forward\ntool: Playback Jump Reverse\ntool: Replay\n"
        "tool: Double the Time Increment\ntool: Halve the Time Increment\ntool: -\n"
        "tool: Zoom In\ntool: Zoom Out\ntool: Unzoom\ntool: Autoscale\ntool: -\n"
        "tool: Arrange Playback Plots\ntool: -\ntool: Search Start\ntool: Search Stop\n"
        "status panes: 7\nstatus progress bars: 3\n";
    EXPECT_EQ(shown.substr(0, expected_start.size()), expected_start);
    const std::string rest = shown.size() > expected_start.size() ? shown.substr(expected_start.size()) : "";
    if (StartupFilePresent()) {
        EXPECT_EQ(rest, "");
    } else {
        // Exactly one box, the startup settings one, on top of the window.
        EXPECT_EQ(rest.rfind("message box: CKLVMainWndw: Unable to find the startup settings file. exposed", 0), 0u)
            << rest;
        EXPECT_EQ(rest.find("message box:", 1), std::string::npos) << rest;
    }

    const plat::Picture shot = plat::probe::LoadPng(png);
    ASSERT_FALSE(shot.IsNull());
    EXPECT_EQ(shot.Width(), 1280);
    // Maximised, with the "2D Plots" and "3D Plots" frames side by side over
    // the whole white plot area, the first at the left with its plots' black
    // pictures: none of the plot area's white shows at its far right or
    // near its bottom.
    EXPECT_NE(shot.PixelAt(1270, 300) & 0xffffff, 0xffffffu);
    EXPECT_NE(shot.PixelAt(640, 900) & 0xffffff, 0xffffffu);
    EXPECT_EQ(shot.PixelAt(260, 260) & 0xffffff, 0u);
    std::set<plat::Rgb> colours;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 500; ++x)
            colours.insert(shot.PixelAt(x, y));
    EXPECT_GT(colours.size(), 20u) << "menus and toolbar pictures";
}

// A kiq pair "<stem>_I.kiq", "<stem>_Q.kiq": one second at 1 MHz of a tone
// 50 kHz above the centre, on from `on` to `off` seconds, silence around it.
void WriteKiqPair(const std::string& stem, double on = 0.0, double off = 1.0)
{
    const int n = 1000000;
    for (bool iChannel : {true, false}) {
        std::vector<float> v(n);
        for (int k = 0; k < n; ++k) {
            const double phase = 2 * M_PI * 50000.0 * k / 1e6;
            const bool sounding = k >= on * 1e6 && k < off * 1e6;
            v[k] = sounding ? static_cast<float>(0.25 * (iChannel ? std::cos(phase) : std::sin(phase))) : 0.0f;
        }
        CKKIQFile kiq;
        kiq.Set(n, v.data(), 1e6, 0.0);
        kiq.isIFile = iChannel ? 1 : 0;
        kiq.centerFreq = 433.92e6;
        kiq.WriteToFile((stem + (iChannel ? "_I.kiq" : "_Q.kiq")).c_str());
    }
}

// What the playback slot of the status bar showed, from the probe's log.
struct SlotHistory {
    std::vector<std::string> texts;
    // Sampled: a short run may step its bar between two samples.
    std::vector<int> positions;
    // Every position the run sent, counted by the bar itself.
    int updates = -1;
};

SlotHistory ReadSlotHistory(const std::string& path)
{
    SlotHistory h;
    std::istringstream in(lvtest::ReadWholeFile(path));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("text: ", 0) == 0)
            h.texts.push_back(line.substr(6));
        else if (line.rfind("progress: ", 0) == 0)
            h.positions.push_back(std::stoi(line.substr(10)));
        else if (line.rfind("updates: ", 0) == 0)
            h.updates = std::stoi(line.substr(9));
    }
    return h;
}

void ExpectAWholeRun(const SlotHistory& h, const std::string& log)
{
    EXPECT_EQ(h.texts, (std::vector<std::string>{"Playback progress", " "})) << log;
    // The run steps its bar through the second (and sets it back to 0).
    EXPECT_GE(h.updates, 6) << log;
    // 0 before and after; in between the bar only moves forward. The probe
    // samples it every 2 ms on a GUI thread that may be busy (a screenshot,
    // a loaded machine), and the bar only keeps its latest value, so which
    // steps are seen is the machine's to say; that a run reaches its end is
    // the playback tests' to show.
    ASSERT_FALSE(h.positions.empty()) << log;
    EXPECT_EQ(h.positions.front(), 0);
    EXPECT_EQ(h.positions.back(), 0);
    if (h.positions.size() > 2) {
        const std::vector<int> during(h.positions.begin() + 1, h.positions.end() - 1);
        EXPECT_TRUE(std::is_sorted(during.begin(), during.end())) << log;
        EXPECT_GT(during.front(), 0) << log;
    }
}

TEST(LumivraProgram, PlayRunsARecordingFromTheCommandLineToTheEnd)
{
    ASSERT_TRUE(Exists(kProgram));
    lvtest::TempFolder dir;
    WriteKiqPair(dir.File("rec"));
    const std::string log = dir.File("play.txt");
    // The bound only ends a run that never finishes.
    const int code = RunProgram("QT_QPA_PLATFORM=offscreen LUMIVRA_QUIT_AFTER_MS=600000 LUMIVRA_PLAY='" + log + "'",
                                "'" + dir.File("rec.kiq") + "'", dir.File("run.log"));
    EXPECT_EQ(code, 0) << lvtest::ReadWholeFile(dir.File("run.log"));
    ExpectAWholeRun(ReadSlotHistory(log), lvtest::ReadWholeFile(log));
}

// A run of the program under Xvfb on the recording `recording` with the
// probe `probe` (LUMIVRA_PLAY or LUMIVRA_SEARCH) logging to `log` and its
// "_SHOT" twin saving the screen to <name>.png in the run's `folder`, where
// the program's own output goes too (<name>.log). Leak checks stay out: the
// X libraries keep their allocations to the end. Checks the exit code and
// the screenshot's size.
void RunWatchedUnderXvfb(const std::string& probe, const std::string& log, const std::string& recording,
                         const lvtest::RunFolder& folder, const std::string& name)
{
    const std::string& shots = folder.path;
    const std::string png = folder.File(name + ".png");
    const int code = RunProgram(probe + "='" + log + "' " + probe + "_SHOT='" + png +
                                    "' LUMIVRA_QUIT_AFTER_MS=600000 QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 " +
                                    lvtest::XvfbRun() + " -a -s '-screen 0 1280x1024x24'",
                                "'" + recording + "'", shots + "/" + name + ".log");
    ASSERT_EQ(code, 0) << "see " << shots << "/" << name << ".log";
    const plat::Picture shot = plat::probe::LoadPng(png);
    ASSERT_FALSE(shot.IsNull());
    EXPECT_EQ(shot.Width(), 1280);
}

TEST(LumivraProgram, PlaybackUnderXvfb)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    lvtest::TempFolder dir;
    WriteKiqPair(dir.File("rec"));
    const std::string log = dir.File("play.txt");
    const lvtest::RunFolder folder("playback_progress");
    RunWatchedUnderXvfb("LUMIVRA_PLAY", log, dir.File("rec.kiq"), folder, "playback_progress");
    if (HasFatalFailure())
        return;
    ExpectAWholeRun(ReadSlotHistory(log), lvtest::ReadWholeFile(log));
    const std::string png = folder.File("playback_progress.png");
    const plat::Picture shot = plat::probe::LoadPng(png);
    // Pixels of the rectangle [x0, x1) x [y0, y1) for which `is` holds.
    auto count = [&](int x0, int x1, int y0, int y1, auto is) {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const plat::Rgb c = shot.PixelAt(x, y);
                n += is((c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff);
            }
        }
        return n;
    };
    // Mid-play the "3D Plots" frame (from x 520, y 100) shows the scrolling
    // spectrogram: the tone is a coloured line down its black picture, right
    // of the colour bar.
    const int coloured = count(700, 1250, 160, 740, [](int r, int g, int b) {
        return std::max({r, g, b}) - std::min({r, g, b}) > 60;
    });
    EXPECT_GT(coloured, 100) << "see " << png;
    // The "2D Plots" frame left of it shows the block's yellow traces inside
    // the grids: the time domain's level across its plot, and the spectrum's
    // peak of the tone above its floor.
    const auto yellow = [](int r, int g, int b) { return r > 180 && g > 180 && b < 100; };
    EXPECT_GT(count(80, 470, 380, 495, yellow), 200) << "see " << png;
    EXPECT_GT(count(80, 470, 590, 690, yellow), 40) << "see " << png;
}

// What the search probe logged (at `logPath`) of a default search (carriers over the whole
// recording) of WriteKiqPair's recording: one run in the search slot, and the
// tone in the carrier working file, 50 kHz from the centre at amplitude 0.25
// into 50 ohms: 10 log10(0.25^2 / 100 * 1000) = -2.04 dBm, less up to 1.5 dB
// where the tone falls between two bins.
void ExpectTheToneFound(const std::string& logPath)
{
    const std::string shown = lvtest::ReadWholeFile(logPath);
    const SlotHistory h = ReadSlotHistory(logPath);
    EXPECT_EQ(h.texts, (std::vector<std::string>{"Search progress", " "})) << shown;
    // A search of one second may be over between two samples of the bar:
    // its steps are counted by the bar, the samples only show it back at 0.
    EXPECT_GE(h.updates, 2) << shown;
    ASSERT_FALSE(h.positions.empty()) << shown;
    EXPECT_EQ(h.positions.back(), 0) << shown;
    std::istringstream in(shown);
    std::vector<std::pair<double, double>> carriers;
    int count = -1;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("carriers: ", 0) == 0)
            count = std::stoi(line.substr(10));
        if (line.rfind("carrier: ", 0) == 0) {
            std::istringstream fields(line.substr(9));
            double f = 0, p = 0;
            fields >> f >> p;
            carriers.emplace_back(f, p);
        }
    }
    ASSERT_EQ(count, 1) << shown;
    ASSERT_EQ(carriers.size(), 1u) << shown;
    EXPECT_NEAR(carriers[0].first, 50e3, 2e3) << shown;
    EXPECT_LE(carriers[0].second, -2.04 + 0.1) << shown;
    EXPECT_GE(carriers[0].second, -2.04 - 1.5) << shown;
}

TEST(LumivraProgram, SearchStartFromTheMenuFindsTheToneOfTheOpenedRecording)
{
    ASSERT_TRUE(Exists(kProgram));
    lvtest::TempFolder dir;
    WriteKiqPair(dir.File("rec"));
    const std::string log = dir.File("search.txt");
    const int code = RunProgram("QT_QPA_PLATFORM=offscreen LUMIVRA_QUIT_AFTER_MS=600000 LUMIVRA_SEARCH='" + log + "'",
                                "'" + dir.File("rec.kiq") + "'", dir.File("run.log"));
    ASSERT_EQ(code, 0) << lvtest::ReadWholeFile(dir.File("run.log"));
    ExpectTheToneFound(log);
}

TEST(LumivraProgram, SearchUnderXvfb)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    lvtest::TempFolder dir;
    WriteKiqPair(dir.File("rec"));
    const std::string log = dir.File("search.txt");
    const lvtest::RunFolder folder("search_progress");
    RunWatchedUnderXvfb("LUMIVRA_SEARCH", log, dir.File("rec.kiq"), folder, "search_progress");
    if (HasFatalFailure())
        return;
    ExpectTheToneFound(log);
}

// The numbers after `prefix` on the log's first line that starts with it.
std::vector<double> Numbers(const std::string& log, const std::string& prefix)
{
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) != 0)
            continue;
        std::istringstream fields(line.substr(prefix.size()));
        std::vector<double> values;
        std::string word;
        while (fields >> word) {
            char* end = nullptr;
            const double v = std::strtod(word.c_str(), &end);
            if (end && *end == '\0')
                values.push_back(v);
        }
        return values;
    }
    return {};
}

std::string Fixed(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

TEST(LumivraProgram, ASearchResultClickedOpensTheViewSpectrogramAtTheCarriersTimeUnderXvfb)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    lvtest::TempFolder dir;
    // A burst from 0.4 s to 0.7 s: a carrier that does not start where the
    // view spectrogram would by itself.
    WriteKiqPair(dir.File("rec"), 0.4, 0.7);
    const std::string log = dir.File("search.txt");
    const lvtest::RunFolder folder("search_result_view");
    RunWatchedUnderXvfb("LUMIVRA_SEARCH_VIEW", log, dir.File("rec.kiq"), folder, "search_result_view");
    if (HasFatalFailure())
        return;
    const std::string shown = lvtest::ReadWholeFile(log);

    // The search found the burst: its record in the working file.
    const std::vector<double> carrier = Numbers(shown, "carrier: ");
    ASSERT_EQ(carrier.size(), 4u) << shown;
    EXPECT_NEAR(carrier[0], 50e3, 2e3) << shown;
    const double start = carrier[2], duration = carrier[3];
    EXPECT_NEAR(start, 0.4, 0.005) << shown;
    EXPECT_NEAR(start + duration, 0.7, 0.005) << shown;

    // Search > Show Results lists it: the header, then its line.
    EXPECT_NE(shown.find("row: Carrier Frequency\tBandwidth\tStart Time\tDuration\tPower\n"), std::string::npos)
        << shown;
    std::istringstream rows(shown);
    std::vector<std::string> lines;
    for (std::string line; std::getline(rows, line);)
        if (line.rfind("row: ", 0) == 0)
            lines.push_back(line.substr(5));
    ASSERT_EQ(lines.size(), 2u) << shown;
    std::vector<std::string> fields;
    std::istringstream row(lines[1]);
    for (std::string field; std::getline(row, field, '\t');)
        fields.push_back(field);
    ASSERT_EQ(fields.size(), 5u) << lines[1];
    EXPECT_EQ(fields[0].rfind("50", 0), 0u) << lines[1];
    EXPECT_NE(fields[0].find("kHz"), std::string::npos) << lines[1];
    EXPECT_EQ(fields[2], Fixed("%.3f msec", start * 1e3)) << lines[1];
    EXPECT_EQ(fields[4], Fixed("%.2f dBm", carrier[1])) << lines[1];
    EXPECT_NE(shown.find("\ncount: 1\n"), std::string::npos) << shown;

    // The click opened the view spectrogram (shown and exposed) at the
    // carrier's time, its markers on its two ends, 1.1 of its duration wide
    // and padded by 0.05 of it.
    const std::vector<double> view = Numbers(shown, "view: ");
    ASSERT_EQ(view.size(), 7u) << shown;
    EXPECT_DOUBLE_EQ(view[0], start) << shown;
    EXPECT_NEAR(view[1], 1.1 * duration, 1e-12) << shown;
    EXPECT_NEAR(view[2], 0.05 * duration, 1e-12) << shown;
    EXPECT_EQ(view[3], 1) << shown;
    EXPECT_DOUBLE_EQ(view[4], start) << shown;
    EXPECT_EQ(view[5], 1) << shown;
    EXPECT_NEAR(view[6], start + duration, 1e-12) << shown;

    const plat::Picture shot = plat::probe::LoadPng(folder.File("search_result_view.png"));
    std::set<plat::Rgb> colours;
    for (int y = 0; y < shot.Height(); y += 2)
        for (int x = 0; x < shot.Width(); x += 2)
            colours.insert(shot.PixelAt(x, y));
    EXPECT_GT(colours.size(), 50u) << "the windows and the spectrogram's colours";
    EXPECT_GT(plat::probe::LoadPng(folder.File("search_result_view.png.results.png")).Width(), 300)
        << "the Search Results dialog";
}

// Starts the program as a process of its own, with `env` ("NAME=value")
// over this process's environment, `args` after its name and its output in
// `log`; SIGTERM and SIGINT reach it as they reach a program started from a
// terminal. Its process number, or -1.
// `before`, when given, is the command that runs the program: the
// program's name and `args` follow it.
pid_t StartProgram(const std::vector<std::string>& env, const std::vector<std::string>& args,
                   const std::string& log, const std::vector<std::string>& before = {})
{
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('=') + 1);
        if (std::none_of(env.begin(), env.end(), [&](const std::string& v) { return v.rfind(name, 0) == 0; }))
            environment.push_back(entry);
    }
    environment.insert(environment.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> words = before;
    words.push_back(kProgram);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, plain;
    sigemptyset(&none);
    sigemptyset(&plain);
    sigaddset(&plain, SIGTERM);
    sigaddset(&plain, SIGINT);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &plain);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, words[0].c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// Polls `condition` until it holds or `boundMs` has passed (a bound for a
// program that hangs, not a goal).
bool WaitFor(const std::function<bool()>& condition, int boundMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The program's end: its wait status once it has ended, or -1 when it was
// still running after `boundMs` (it is killed then).
int WaitForEnd(pid_t pid, int boundMs)
{
    int status = 0;
    if (WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, boundMs))
        return status;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

std::string DescribeEnd(int status)
{
    if (status == -1)
        return "still running";
    if (WIFEXITED(status))
        return "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("ended by ") + ::strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// The entries of `folder` whose names begin with `prefix`.
std::vector<std::string> EntriesStartingWith(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            found.push_back(entry.path().string());
    return found;
}

// Ended from outside, with SIGTERM (a `kill`, a session that logs out) or
// SIGINT (Ctrl+C in its terminal), the program ends as File > Exit ends it:
// its threads stopped and joined, exit code 0 (and the leak check passed
// under the sanitizers), its working folder with the search's results gone.
// At its start it removed the folder an instance killed before had left,
// and kept the one of an instance that still runs, and the one whose lock an
// instance holds under a process number no process here has (an instance in
// a container sharing the temporary folder).
TEST(LumivraProgram, ASignalEndsItAsExitDoesAndNoWorkingFolderIsLeft)
{
    ASSERT_TRUE(Exists(kProgram));
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(::strsignal(signal));
        lvtest::TempFolder dir, runtime;
        WriteKiqPair(dir.File("rec"));
        // An instance that has ended: a child that exits at once, reaped.
        const pid_t ended = ::fork();
        if (ended == 0)
            ::_exit(0);
        ::waitpid(ended, nullptr, 0);
        const std::string stale = runtime.File("lumivra-" + std::to_string(ended) + "-Ab12Cd");
        // This test's own process runs.
        const std::string running = runtime.File("lumivra-" + std::to_string(::getpid()) + "-Zz9Yy8");
        long pidMax = 0;
        std::ifstream("/proc/sys/kernel/pid_max") >> pidMax;
        ASSERT_GT(pidMax, 0);
        const std::string locked = runtime.File("lumivra-" + std::to_string(pidMax + 1) + "-Lk12Mn");
        for (const std::string& folder : {stale, running, locked}) {
            ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
            std::ofstream(folder + "/Carrier Search Results.bincarsrch") << "results";
        }
        const int lockFd = ::open((locked + "/" + CKWorkingFolder::kLockFileName).c_str(),
                                  O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        ASSERT_GE(lockFd, 0);
        ASSERT_EQ(::flock(lockFd, LOCK_EX | LOCK_NB), 0);

        // The working folder goes where the runtime folder is. Once the
        // search has run the program goes on, its results in that folder.
        const std::string log = dir.File("search.txt");
        const std::string output = dir.File("run.log");
        const pid_t program = StartProgram({"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + runtime.path,
                                            "LUMIVRA_SEARCH=" + log, "LUMIVRA_STAY=1"},
                                           {dir.File("rec.kiq")}, output);
        ASSERT_GT(program, 0);
        const bool searched = WaitFor(
            [&] { return lvtest::ReadWholeFile(log).find("carriers: ") != std::string::npos; }, 300000);
        const std::vector<std::string> own =
            EntriesStartingWith(runtime.path, "lumivra-" + std::to_string(program) + "-");
        if (!searched || own.size() != 1) {
            ::kill(program, SIGKILL);
            ::waitpid(program, nullptr, 0);
            ::close(lockFd);
            FAIL() << "no search or no working folder: " << own.size() << " folders\n"
                   << lvtest::ReadWholeFile(output);
        }
        EXPECT_TRUE(Exists(own[0] + "/Carrier Search Results.bincarsrch"));
        EXPECT_FALSE(Exists(stale)) << "an ended instance's folder, removed at the start";
        EXPECT_TRUE(Exists(running + "/Carrier Search Results.bincarsrch")) << "a running instance's folder stays";
        EXPECT_TRUE(Exists(locked + "/Carrier Search Results.bincarsrch")) << "a locked folder stays";
        ::close(lockFd);

        ASSERT_EQ(::kill(program, signal), 0);
        const int status = WaitForEnd(program, 120000);
        const std::string printed = lvtest::ReadWholeFile(output);
        EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << DescribeEnd(status) << "\n" << printed;
        EXPECT_FALSE(Exists(own[0])) << "its working folder is left behind";
        for (const char* report : {"ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer"})
            EXPECT_EQ(printed.find(report), std::string::npos) << printed;
    }
}

// Writes `field` in place of the field `name` (to the next tab, padded with
// blanks) in the header of each file of the kiq pair `stem`.
void RewriteHeaderField(const std::string& stem, const std::string& name, const std::string& field)
{
    for (const char* channel : {"_I.kiq", "_Q.kiq"}) {
        std::string bytes = lvtest::ReadWholeFile(stem + channel);
        const std::size_t at = bytes.find(name + " = ");
        ASSERT_NE(at, std::string::npos) << stem << channel;
        const std::size_t end = std::min(bytes.find('\t', at), bytes.size());
        ASSERT_LE(field.size(), end - at) << stem << channel;
        bytes.replace(at, end - at, field + std::string(end - at - field.size(), ' '));
        std::ofstream(stem + channel, std::ios::binary | std::ios::trunc) << bytes;
    }
}

// Blanks the field `name` in the header of each file of the kiq pair
// `stem`, as a recorder that did not write it.
void BlankHeaderField(const std::string& stem, const std::string& name)
{
    RewriteHeaderField(stem, name, "");
}

// Whether the prompts log shows a prompt asked (a line starting with
// `asked`) and then on the screen.
bool PromptShown(const std::string& log, const std::string& asked)
{
    std::istringstream lines(lvtest::ReadWholeFile(log));
    bool seen = false;
    for (std::string line; std::getline(lines, line);) {
        seen = seen || line.rfind(asked, 0) == 0;
        if (seen && line == "shown")
            return true;
    }
    return false;
}

// Whatever prompt is open, on whichever thread, SIGTERM and SIGINT end the
// program as File > Exit does, its working folder gone: the prompt closes
// as if cancelled, and so does any a worker raises while the workers end.
// The worker's box is the data manager's about a header without its centre
// frequency (a warning that defaults are used, or a refusal: either keeps
// the worker waiting on the user, and the threads that wait on it).
TEST(LumivraProgram, ASignalEndsItWhateverPromptIsOpen)
{
    ASSERT_TRUE(Exists(kProgram));
    struct Case {
        const char* prompt;
        const char* recording; // "": none; "whole"; "no centre frequency"
        const char* open;      // what the user opens (LUMIVRA_PROMPTS_OPEN)
        const char* asked;     // its line in the prompts log
    };
    const Case cases[] = {
        {"a box on the GUI thread", "", "", "box on the GUI thread: Unable to find the startup settings file."},
        {"a box raised by a worker", "no centre frequency", "", "box on a worker: "},
        {"a file dialog", "whole", "file dialog", "file dialog on "},
        {"a menu", "whole", "menu", "menu on a worker"},
    };
    for (const Case& c : cases) {
        // The box of a start without a startup settings file.
        if (std::string(c.recording).empty() && std::string(c.open).empty() && StartupFilePresent())
            continue;
        for (int signal : {SIGTERM, SIGINT}) {
            SCOPED_TRACE(std::string(c.prompt) + ", " + ::strsignal(signal));
            lvtest::TempFolder dir, runtime;
            std::vector<std::string> args;
            if (*c.recording) {
                WriteKiqPair(dir.File("rec"));
                if (std::string(c.recording) == "no centre frequency")
                    BlankHeaderField(dir.File("rec"), "Center Freq");
                args.push_back(dir.File("rec.kiq"));
            }
            const std::string log = dir.File("prompts.txt");
            const std::string output = dir.File("run.log");
            const pid_t program =
                StartProgram({"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + runtime.path, "LUMIVRA_PROMPTS=" + log,
                              std::string("LUMIVRA_PROMPTS_OPEN=") + c.open},
                             args, output);
            ASSERT_GT(program, 0);
            const bool shown = WaitFor([&] { return PromptShown(log, c.asked); }, 300000);
            const std::vector<std::string> own =
                EntriesStartingWith(runtime.path, "lumivra-" + std::to_string(program) + "-");
            if (!shown || own.size() != 1) {
                ::kill(program, SIGKILL);
                ::waitpid(program, nullptr, 0);
                ADD_FAILURE() << "the prompt is not shown, or no working folder (" << own.size() << ")\n"
                              << lvtest::ReadWholeFile(log) << lvtest::ReadWholeFile(output);
                continue;
            }

            ASSERT_EQ(::kill(program, signal), 0);
            // The bound only ends a program that does not end.
            const int status = WaitForEnd(program, 120000);
            const std::string printed = lvtest::ReadWholeFile(output);
            EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << DescribeEnd(status) << "\n" << lvtest::ReadWholeFile(log) << printed;
            EXPECT_FALSE(Exists(own[0])) << "its working folder is left behind";
            for (const char* report : {"ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer"})
                EXPECT_EQ(printed.find(report), std::string::npos) << printed;
        }
    }
}

// A box a worker raises just as the user chooses File > Exit comes while
// the workers end: it does not hold the end until someone answers it (the
// user has left), and what it said is printed.
TEST(LumivraProgram, ABoxRaisedAsTheUserExitsDoesNotHoldTheEnd)
{
    ASSERT_TRUE(Exists(kProgram));
    lvtest::TempFolder dir, runtime;
    const std::string log = dir.File("prompts.txt");
    const std::string output = dir.File("run.log");
    const pid_t program =
        StartProgram({"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + runtime.path, "LUMIVRA_PROMPTS=" + log,
                      "LUMIVRA_PROMPTS_OPEN=box on the way out"},
                     {}, output);
    ASSERT_GT(program, 0);
    // The bound only ends a program that does not end.
    const int status = WaitForEnd(program, 120000);
    const std::string printed = lvtest::ReadWholeFile(output);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << DescribeEnd(status) << "\n" << lvtest::ReadWholeFile(log) << printed;
    EXPECT_NE(lvtest::ReadWholeFile(log).find("box on a worker: A box on the way out.\n"), std::string::npos)
        << lvtest::ReadWholeFile(log);
    EXPECT_NE(printed.find("Lumivra: A box on the way out.\n"), std::string::npos) << printed;
    EXPECT_TRUE(EntriesStartingWith(runtime.path, "lumivra-").empty()) << "its working folder is left behind";
    for (const char* report : {"ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer"})
        EXPECT_EQ(printed.find(report), std::string::npos) << printed;
}

// The process of the program that the xvfb-run wrapper `wrapper` runs
// (its other children are the X server and the window manager); -1 while
// there is none.
pid_t ProgramUnder(pid_t wrapper)
{
    const std::string task = "/proc/" + std::to_string(wrapper) + "/task/" + std::to_string(wrapper) + "/children";
    std::istringstream children(lvtest::ReadWholeFile(task));
    for (pid_t child; children >> child;)
        if (lvtest::ReadWholeFile("/proc/" + std::to_string(child) + "/comm") == "lumivra_probed\n")
            return child;
    return -1;
}

long long MonotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One end of the program on an X11 desktop (Xvfb with openbox).
struct TimedEnd {
    bool settled = false;
    double seconds = -1; // from the moment the end was asked for to the program's end
    int status = -1;     // the wrapper's, which ends with the program's exit code
    std::string prompts;
    std::string printed;
};

// Starts the program under Xvfb with openbox on `args`; once its start has
// settled (the user has answered the boxes of the GUI thread and left a
// worker's box up, or with `settle` "print properties" a worker's print
// dialog with its printer's properties over it, see prompts.cpp), ends it
// with SIGTERM or, when `byExit`, File > Exit, and times the end.
TimedEnd EndOnTheDesktop(bool byExit, const std::vector<std::string>& args, const std::string& folder,
                         const std::string& settle = "settle")
{
    TimedEnd end;
    lvtest::TempFolder runtime;
    const std::string log = folder + "/prompts.txt";
    const std::string output = folder + "/run.log";
    // The X libraries keep their allocations to the end (no leak check),
    // and read strings past their ends (no strict string checks), as in the
    // other runs under Xvfb.
    const pid_t wrapper = StartProgram(
        {"QT_QPA_PLATFORM=xcb", "XDG_RUNTIME_DIR=" + runtime.path, "LUMIVRA_PROMPTS=" + log,
         "LUMIVRA_PROMPTS_OPEN=" + settle + (byExit ? ", then exit" : ""), "ASAN_OPTIONS=detect_leaks=0"},
        args, output, {LV_XVFB_RUN, "-a", "--window-manager", "-s", "-screen 0 1280x1024x24"});
    if (wrapper <= 0) {
        ADD_FAILURE() << "the program does not start";
        return end;
    }
    pid_t program = -1;
    long long asked = 0;
    const std::string chosen = "exit chosen at ";
    // A program that died before it settled (a sanitizer's report) is not
    // waited for to the end of the bound.
    bool gone = false;
    end.settled = WaitFor(
        [&] {
            if (program <= 0)
                program = ProgramUnder(wrapper);
            else if (::kill(program, 0) != 0)
                return gone = true;
            const std::string prompts = lvtest::ReadWholeFile(log);
            if (byExit) {
                const std::size_t at = prompts.find(chosen);
                if (at != std::string::npos && prompts.find('\n', at) != std::string::npos)
                    asked = std::stoll(prompts.substr(at + chosen.size()));
                return program > 0 && asked > 0;
            }
            return program > 0 && prompts.find("settled\n") != std::string::npos;
        },
        300000) && !gone;
    if (end.settled && !byExit) {
        asked = MonotonicNs();
        ::kill(program, SIGTERM);
    }
    // The program's own end; the wrapper then stops the X server.
    const bool ended = end.settled && WaitFor([&] { return ::kill(program, 0) != 0; }, 120000);
    if (ended)
        end.seconds = static_cast<double>(MonotonicNs() - asked) / 1e9;
    else if (program > 0)
        ::kill(program, SIGKILL);
    end.status = WaitForEnd(wrapper, 120000);
    end.prompts = lvtest::ReadWholeFile(log);
    end.printed = lvtest::ReadWholeFile(output);
    return end;
}

// An end that settled and ended: with code 0, no error box, no step of the
// user's that failed, no sanitizer's report.
void ExpectACleanEnd(const TimedEnd& end)
{
    const std::string shown = end.prompts + end.printed;
    ASSERT_TRUE(end.settled) << shown;
    ASSERT_GT(end.seconds, 0) << "it did not end\n" << shown;
    EXPECT_TRUE(end.status != -1 && WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0)
        << DescribeEnd(end.status) << "\n" << shown;
    EXPECT_EQ(end.printed.find("Processing Error"), std::string::npos) << shown;
    EXPECT_EQ(end.prompts.find("FAILED"), std::string::npos) << shown;
    for (const char* report : {"ERROR: AddressSanitizer", "runtime error:", "ThreadSanitizer"})
        EXPECT_EQ(end.printed.find(report), std::string::npos) << shown;
}

// Three ends in a row, idle, with `held` up, idle again (so that a machine
// whose load changes meanwhile does not make the middle one look slow): the
// middle one is no slower than the idle ones. The end waits for each worker
// with a bound (CKLVApp::kJoinTimeoutMs, 5 s); a wait that runs into it
// makes the end that much longer. Half of that is the margin: far more than
// two ends side by side differ on a loaded machine, and less than such a
// wait. Not a speed goal: the same end, with and without it, in the same run.
void ExpectAsQuickAsIdle(const std::vector<TimedEnd>& ends, const char* held)
{
    ASSERT_EQ(ends.size(), 3u);
    const double margin = CKLVApp::kJoinTimeoutMs / 2000.0;
    const double slowestIdle = std::max(ends[0].seconds, ends[2].seconds);
    EXPECT_LE(ends[1].seconds, slowestIdle + margin)
        << "idle " << ends[0].seconds << " s and " << ends[2].seconds << " s, with " << held << " up "
        << ends[1].seconds << " s\n" << ends[1].prompts << ends[1].printed;
}

// Started on a kiq pair whose header holds "Sample Rate = nan", the program
// shows the data manager's box that the default values are used, and the
// playback session, reset for the new recording, waits for the data
// manager's answer behind it. Ended with that box up, by SIGTERM or by File
// > Exit, it ends as soon as an idle program does (no wait on the box, no
// request that meets a worker already ended), raises no error on the way,
// and what the box said goes to the standard error.
TEST(LumivraProgram, AnEndWithAWorkersBoxUpIsAsQuickAsAnIdleEndAndFailsNothing)
{
    ASSERT_TRUE(Exists(kProgram));
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    lvtest::TempFolder dir;
    WriteKiqPair(dir.File("nan"));
    RewriteHeaderField(dir.File("nan"), "Sample Rate", "Sample Rate = nan");
    const std::string box = "One or more input file header parameters may be missing or corrupt. \nThe default "
                            "values will be used";
    for (bool byExit : {false, true}) {
        SCOPED_TRACE(byExit ? "File > Exit" : "SIGTERM");
        // Idle before and after, so that a machine whose load changes
        // meanwhile does not make the run with the box look slow.
        std::vector<TimedEnd> ends;
        for (const char* name : {"idle", "boxed", "idle again"}) {
            const std::string folder = dir.File(std::string(byExit ? "exit " : "signal ") + name);
            ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
            const bool boxed = std::string(name) == "boxed";
            SCOPED_TRACE(name);
            const TimedEnd end =
                EndOnTheDesktop(byExit, boxed ? std::vector<std::string>{dir.File("nan.kiq")} : std::vector<std::string>{},
                                folder);
            ASSERT_NO_FATAL_FAILURE(ExpectACleanEnd(end));
            const std::string shown = end.prompts + end.printed;
            ends.push_back(end);
            if (!boxed)
                continue;
            // The box was up when the end was asked for (the start settled
            // only once a worker's box was on the screen), and its text is
            // printed once it is closed.
            std::string logged = box;
            std::replace(logged.begin(), logged.end(), '\n', ' ');
            EXPECT_LT(end.prompts.find("box on a worker: " + logged + "\n"), end.prompts.find("settled\n")) << shown;
            EXPECT_NE(end.printed.find("CKLVDataMgr: " + box + "\n"), std::string::npos) << shown;
        }
        ExpectAsQuickAsIdle(ends, "the box");
    }
}

// A worker's print dialog (Print Image... of a plot) with the printer's
// properties opened over it: a dialog of the print dialog's own, in a loop
// of its own on the GUI thread. Ended with both up, by SIGTERM or by File >
// Exit, the program closes them as it closes a box and ends as soon as an
// idle program does; it never waits out its bound for the GUI thread and
// then again for the workers.
TEST(LumivraProgram, AnEndWithAPrintDialogsPropertiesUpIsAsQuickAsAnIdleEnd)
{
    ASSERT_TRUE(Exists(kProgram));
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    lvtest::TempFolder dir;
    for (bool byExit : {false, true}) {
        SCOPED_TRACE(byExit ? "File > Exit" : "SIGTERM");
        std::vector<TimedEnd> ends;
        for (const char* name : {"idle", "printing", "idle again"}) {
            const std::string folder = dir.File(std::string(byExit ? "exit " : "signal ") + name);
            ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
            const bool printing = std::string(name) == "printing";
            SCOPED_TRACE(name);
            const TimedEnd end = EndOnTheDesktop(byExit, {}, folder, printing ? "print properties" : "settle");
            ASSERT_NO_FATAL_FAILURE(ExpectACleanEnd(end));
            const std::string shown = end.prompts + end.printed;
            EXPECT_EQ(end.printed.find("did not end in time"), std::string::npos) << shown;
            if (printing) {
                EXPECT_LT(end.prompts.find("print dialog on a worker"), end.prompts.find("settled\n")) << shown;
            }
            ends.push_back(end);
        }
        ExpectAsQuickAsIdle(ends, "the print dialog");
    }
}

// The line of the prompts log that begins with `asked`, without it; empty
// when there is none.
std::string PromptText(const std::string& log, const std::string& asked)
{
    std::istringstream lines(lvtest::ReadWholeFile(log));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(asked, 0) == 0)
            return line.substr(asked.size());
    return std::string();
}

// A kiq recording named on the command line whose Q file is not there: the
// box that refuses it names the file it could not open, the Q file's name
// formed from the one given, and why (the prompts log shows the box's lines
// joined by blanks).
TEST(LumivraProgram, ARecordingWhoseQFileIsMissingIsRefusedNamingThatFile)
{
    ASSERT_TRUE(Exists(kProgram));
    lvtest::TempFolder dir, runtime;
    WriteKiqPair(dir.File("rec"));
    ASSERT_EQ(::unlink(dir.File("rec_Q.kiq").c_str()), 0);
    const std::string log = dir.File("prompts.txt");
    const std::string output = dir.File("run.log");
    const pid_t program = StartProgram(
        {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + runtime.path, "LUMIVRA_PROMPTS=" + log},
        {dir.File("rec.kiq")}, output);
    ASSERT_GT(program, 0);
    const std::string asked = "box on a worker: Input file cannot be loaded.";
    const bool shown = WaitFor([&] { return PromptShown(log, asked); }, 300000);
    ::kill(program, SIGTERM);
    const int status = WaitForEnd(program, 120000);
    ASSERT_TRUE(shown) << lvtest::ReadWholeFile(log) << lvtest::ReadWholeFile(output);
    EXPECT_EQ(PromptText(log, asked), " Error opening input file. " + dir.File("rec_Q.kiq") + ": No such file or directory")
        << lvtest::ReadWholeFile(log);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << DescribeEnd(status);
}

// The program without a temporary folder it may write in: in a mount
// namespace of its own (unshare, as root) where a read-only file system
// covers /tmp, with no $XDG_RUNTIME_DIR; its prompts logged to `log`, and
// `open` as LUMIVRA_PROMPTS_OPEN.
pid_t StartWithReadOnlyTmp(const std::string& log, const std::string& output, const std::string& open,
                           const std::vector<std::string>& args)
{
    return StartProgram({"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=", "TMPDIR=/tmp", "LUMIVRA_PROMPTS=" + log,
                         "LUMIVRA_PROMPTS_OPEN=" + open},
                        args, output,
                        {"unshare", "-m", "sh", "-c", "mount -t tmpfs -o ro tmpfs /tmp && exec \"$0\" \"$@\""});
}

const char* const kNoWorkingFolderBox = "box on a worker: Unable to create a working folder for temporary files.";

std::size_t Occurrences(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// Why the program cannot be run without a writable temporary folder here;
// empty when it can.
std::string WhyNoReadOnlyTmp()
{
    if (::geteuid() != 0 || std::system("unshare -m true >/dev/null 2>&1") != 0)
        return "needs root and unshare for a read-only /tmp";
    if (StartupFilePresent())
        return "a startup settings file beside the program: no box tells that the start is over";
    // The read-only file system over /tmp would hide the program itself.
    const std::string tree = std::filesystem::weakly_canonical(LV_BINARY_DIR).string() + "/";
    if (tree.rfind("/tmp/", 0) == 0)
        return "the build tree lies under /tmp, which the run covers";
    return {};
}

// A run of the program without a writable temporary folder, ended once
// `over` holds for its prompts log (or after 300 s): what it logged.
struct NoTempRun {
    bool over = false;
    std::string folder;  // where its logs are; the test removes it once passed
    std::string log;     // the prompts log's name
    std::string prompts; // and its text
    std::string output;
    int status = -1;
};

NoTempRun RunWithoutTemporaryFolder(const std::string& open, const std::vector<std::string>& args,
                                    const std::function<bool(const std::string& log)>& over)
{
    NoTempRun run;
    std::string made = std::string(LV_BINARY_DIR) + "/tests/app/no-temp-XXXXXX";
    if (!::mkdtemp(made.data())) {
        ADD_FAILURE() << "cannot make " << made;
        return run;
    }
    run.folder = made;
    run.log = made + "/prompts.txt";
    const std::string output = made + "/run.log";
    const pid_t program = StartWithReadOnlyTmp(run.log, output, open, args);
    EXPECT_GT(program, 0);
    if (program <= 0)
        return run;
    run.over = WaitFor([&] { return over(run.log); }, 300000);
    ::kill(program, SIGTERM);
    run.status = WaitForEnd(program, 120000);
    run.prompts = lvtest::ReadWholeFile(run.log);
    run.output = lvtest::ReadWholeFile(output);
    EXPECT_TRUE(run.status != -1 && WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
        << DescribeEnd(run.status);
    return run;
}

// With no temporary folder it may write in ($TMPDIR and /tmp a read-only
// file system, no $XDG_RUNTIME_DIR), every working file the program makes
// fails: one box says so, naming the folder tried and why and how to choose
// another, and the start goes on without more (the user closes the boxes of
// the start one by one, up to the one of the startup recall, which comes
// once every worker has started). Run in a mount
// namespace of its own (unshare, as root) where a read-only file system
// covers /tmp; the logs are kept in the build tree.
TEST(LumivraProgram, WithoutAWritableTemporaryFolderOneBoxSaysSo)
{
    ASSERT_TRUE(Exists(kProgram));
    if (const std::string why = WhyNoReadOnlyTmp(); !why.empty())
        GTEST_SKIP() << why;
    const NoTempRun run = RunWithoutTemporaryFolder("file dialog", {}, [](const std::string& log) {
        return PromptText(log, "box on the GUI thread: Unable to find the startup settings file") != "";
    });
    ASSERT_TRUE(run.over) << run.prompts << run.output;
    EXPECT_EQ(Occurrences(run.prompts, kNoWorkingFolderBox), 1u) << run.prompts;
    EXPECT_EQ(PromptText(run.log, kNoWorkingFolderBox),
              " /tmp: Read-only file system The folder is made in $XDG_RUNTIME_DIR when it is set, else in $TMPDIR, "
              "else in /tmp: set TMPDIR to a folder you can write in and start the program again.  Would you like "
              "to write the error details to a file?")
        << run.prompts;
    if (!::testing::Test::HasFailure())
        std::filesystem::remove_all(run.folder);
}

// The same start with the demo named on the command line, and then the user
// chooses Search > Search Start, and again as soon as its box is closed:
// each attempt the user makes gets its own box, however soon it follows the
// one before, while the start still shows one.
TEST(LumivraProgram, WithoutAWritableTemporaryFolderEachSearchTheUserStartsSaysSo)
{
    ASSERT_TRUE(Exists(kProgram));
    if (const std::string why = WhyNoReadOnlyTmp(); !why.empty())
        GTEST_SKIP() << why;
    // The start's box, then one for each search.
    const NoTempRun run = RunWithoutTemporaryFolder(
        "two searches", {std::string(LV_BINARY_DIR) + "/demo/lumivra-demo.kiq"},
        [](const std::string& log) { return Occurrences(lvtest::ReadWholeFile(log), kNoWorkingFolderBox) >= 3; });
    EXPECT_TRUE(run.over) << run.prompts << run.output;
    EXPECT_EQ(Occurrences(run.prompts, kNoWorkingFolderBox), 3u) << run.prompts;
    if (!::testing::Test::HasFailure())
        std::filesystem::remove_all(run.folder);
}

// Whether process `pid` catches `signal` (its handler is in place), from
// the signal masks the system shows for it.
bool Catches(pid_t pid, int signal)
{
    std::istringstream status(lvtest::ReadWholeFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1u;
    return false;
}

// A signal that comes while the program is still starting its threads (it
// pauses after each) is not lost and does not cut the start short: the
// program ends in order once it has started.
TEST(LumivraProgram, ASignalWhileItStartsEndsItOnceStarted)
{
    ASSERT_TRUE(Exists(kProgram));
    lvtest::TempFolder dir;
    const std::string output = dir.File("run.log");
    const pid_t program = StartProgram({"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + dir.path}, {}, output);
    ASSERT_GT(program, 0);
    if (!WaitFor([&] { return Catches(program, SIGTERM); }, 120000)) {
        ::kill(program, SIGKILL);
        ::waitpid(program, nullptr, 0);
        FAIL() << "SIGTERM is never caught\n" << lvtest::ReadWholeFile(output);
    }
    ASSERT_EQ(::kill(program, SIGTERM), 0);
    const int status = WaitForEnd(program, 120000);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << DescribeEnd(status) << "\n" << lvtest::ReadWholeFile(output);
}

TEST(LumivraProgram, TheFactorySettingsBesideTheProgramAreAFreshStartsOwnSave)
{
    // Made with the program, for File > Preset: every worker that Preset
    // reaches wrote its keys, with the values of a fresh start.
    const std::string factory = std::string(LV_BINARY_DIR) + "/app/Lumivra Factory Settings.config";
    ASSERT_TRUE(Exists(factory)) << "the build writes it beside the program";
    const std::string text = lvtest::ReadWholeFile(factory);
    for (const char* line : {"DataManager:Use separate IQ files = 0\n", "Playback:", "Search:",
                             "SpgmManager:Spgm plot active = 1\n", "SpgmManager:PersSpec plot active = 1\n",
                             "ViewSpgmManager:", "PlotManager:CurrTD plot active = 1\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_FALSE(Exists(factory + ".part"));
}

TEST(LumivraProgram, TheShippedProgramCarriesNoProbes)
{
    // Every probe is driven by a LUMIVRA_ environment variable; the names
    // are in the test build only.
    const std::string probed = lvtest::ReadWholeFile(kProgram);
    const std::string shipped = lvtest::ReadWholeFile(kShippedProgram);
    ASSERT_FALSE(shipped.empty());
    EXPECT_NE(probed.find("LUMIVRA_SCREENSHOT"), std::string::npos);
    EXPECT_EQ(shipped.find("LUMIVRA_"), std::string::npos);
}

// Asked how to start it, the shipped program prints its usage or version
// and ends with code 0 before any window: run where no window can open (the
// xcb platform without a display), it would end otherwise. Any other name
// stays a recording's.
TEST(LumivraProgram, HelpAndVersionPrintAndEndWithoutAWindow)
{
    ASSERT_TRUE(Exists(kShippedProgram));
    lvtest::TempFolder dir;
    // The version the build is made with, cut before its third point.
    std::string version;
    {
        std::istringstream cmake(lvtest::ReadWholeFile(std::string(LV_SOURCE_DIR) + "/CMakeLists.txt"));
        for (std::string line; std::getline(cmake, line);) {
            const std::size_t at = line.find("project(Lumivra VERSION ");
            if (at == std::string::npos)
                continue;
            std::istringstream fields(line.substr(at + 24));
            fields >> version;
            version = version.substr(0, version.find('.', version.find('.', version.find('.') + 1) + 1));
        }
    }
    ASSERT_FALSE(version.empty());
    const struct {
        const char* option;
        std::string firstLine;
    } cases[] = {
        {"--help", "usage: " + kShippedProgram + " [recording]"},
        {"-h", "usage: " + kShippedProgram + " [recording]"},
        {"--version", "Lumivra " + version},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const std::string out = dir.File("out.txt"), err = dir.File("err.txt");
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb '" + kShippedProgram +
                                    "' " + c.option + " >'" + out + "' 2>'" + err + "'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << lvtest::ReadWholeFile(err);
        const std::string printed = lvtest::ReadWholeFile(out);
        EXPECT_EQ(printed.substr(0, printed.find('\n')), c.firstLine) << printed;
        EXPECT_EQ(lvtest::ReadWholeFile(err), "");
    }
}

} // namespace
