// A recording named on the command line, on the real program under Xvfb
// with a window manager and the xcb backend (the probe in
// program/commandline.cpp). Each run starts a link to the program in a
// folder of its own, so that the startup settings file beside it is the
// test's: none, or one made from the factory settings that names another
// recording. The demo named on the command line is opened as the Input
// dialog opens a file: Start Time Overview, clicked on the toolbar, draws
// the whole of it, and View > Show Spectrogram shows it, whatever input the
// startup file names, whose other settings stay. A name that cannot be read
// gives one box and leaves the input as it was: none, or the startup file's.
// Screenshots go to <build>/screenshots/commandline-<case> once the run has
// passed.
#include "common/OtherUser.h"
#include "common/RunFolder.h"
#include "common/SmallDisk.h"
#include "common/TempFolder.h"
#include "common/XvfbRun.h"

#include "recording/CKKIQFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

const std::string kBuild = LV_BINARY_DIR;
const std::string kStartupMissing = "CKLVMainWndw: Unable to find the startup settings file.";

int Shell(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A kiq pair <stem>_I.kiq, <stem>_Q.kiq: a tone, `seconds` at 1 MHz around
// 433.92 MHz.
void WriteKiqPair(const std::string& stem, double seconds)
{
    const int n = static_cast<int>(seconds * 1e6);
    for (bool iChannel : {true, false}) {
        std::vector<float> v(n);
        for (int k = 0; k < n; ++k) {
            const double phase = 2 * M_PI * 50000.0 * k / 1e6;
            v[k] = static_cast<float>(0.25 * (iChannel ? std::cos(phase) : std::sin(phase)));
        }
        CKKIQFile kiq;
        kiq.Set(n, v.data(), 1e6, 0.0);
        kiq.isIFile = iChannel ? 1 : 0;
        kiq.centerFreq = 433.92e6;
        kiq.WriteToFile((stem + (iChannel ? "_I.kiq" : "_Q.kiq")).c_str());
    }
}

// The factory settings with these keys' values replaced: a startup settings
// file as Save Startup Settings writes one.
std::string SettingsWith(const std::map<std::string, std::string>& values)
{
    std::istringstream in(lvtest::ReadWholeFile(kBuild + "/app/Lumivra Factory Settings.config"));
    std::string out;
    for (std::string line; std::getline(in, line);) {
        for (const auto& [key, value] : values)
            if (line.rfind(key + " = ", 0) == 0)
                line = key + " = " + value;
        out += line + "\n";
    }
    return out;
}

// The log's lines by their first word ("input:", "box:", "drawn", ...), in
// order; the rest of each line is the value.
using Log = std::multimap<std::string, std::string>;

std::vector<std::string> All(const Log& log, const std::string& key)
{
    std::vector<std::string> out;
    auto [from, to] = log.equal_range(key);
    for (auto it = from; it != to; ++it)
        out.push_back(it->second);
    return out;
}

std::string One(const Log& log, const std::string& key)
{
    const std::vector<std::string> all = All(log, key);
    return all.size() == 1 ? all[0] : "(" + std::to_string(all.size()) + " lines)";
}

struct ProgramRun {
    Log log;
    std::string text; // the whole log, for failure messages
    // Where the run wrote, published when the test has passed once the
    // checks on this run are over.
    std::unique_ptr<lvtest::RunFolder> folder;
};

// How the program is started: what its command line names (nothing when
// empty), the startup settings written beside it first (none when empty),
// the folder it starts in (the test's when empty), and the menu commands
// the user then chooses (LUMIVRA_COMMAND_LINE_MENU, none when not given).
struct Start {
    std::string recording;
    std::string startupSettings;
    std::string folder;
    std::optional<std::string> menu;
    // The name the user types into a save dialog (LUMIVRA_COMMAND_LINE_SAVE_AS).
    std::string saveAs;
    // Run as the unprivileged user 65534, with a home (and runtime folder)
    // of its own.
    bool asUser = false;
};

// The unprivileged user the program runs as where a test needs one.
constexpr uid_t kUser = lvtest::kOtherUser;

// Links the program into `home` (with the factory settings beside it, as
// Preset needs them).
void Install(const std::string& home)
{
    std::error_code ec;
    std::filesystem::create_hard_link(kBuild + "/app/lumivra_probed", home + "/lumivra_probed", ec);
    if (ec)
        std::filesystem::copy_file(kBuild + "/app/lumivra_probed", home + "/lumivra_probed", ec);
    EXPECT_FALSE(ec) << ec.message();
    std::filesystem::copy_file(kBuild + "/app/Lumivra Factory Settings.config",
                               home + "/Lumivra Factory Settings.config",
                               std::filesystem::copy_options::overwrite_existing, ec);
    EXPECT_FALSE(ec) << ec.message();
}

std::string Demo()
{
    return kBuild + "/demo/lumivra-demo.kiq";
}

// Starts the program installed in `home` as `start` says, under Xvfb with
// openbox; the probe's log.
ProgramRun RunIn(const std::string& name, const std::string& home, const Start& start)
{
    ProgramRun run;
    if (!start.startupSettings.empty())
        lvtest::WriteWholeFile(home + "/Lumivra Startup Settings.config", start.startupSettings);

    run.folder = std::make_unique<lvtest::RunFolder>("commandline-" + name);
    const std::string& shots = run.folder->path;
    std::string program = home + "/lumivra_probed";
    std::string recording = start.recording;
    // Where the probe writes: the run folder, or as the user a folder of
    // its own, whose files are copied into the run folder afterwards.
    std::string probeOut = shots;
    std::string user;
    // The user cannot reach into the build tree, which may lie in a private
    // folder: it runs copies of the program, the files beside it and the
    // recording, and writes the probe's log and pictures where it may.
    std::optional<lvtest::OtherUserFolder> reachable;
    if (start.asUser) {
        reachable.emplace();
        std::string why;
        std::vector<std::string> needed;
        for (const auto& entry : std::filesystem::directory_iterator(home)) {
            needed.push_back(reachable->Copy(entry.path().string(), why));
            EXPECT_EQ(why, "");
        }
        program = reachable->Path() + "/lumivra_probed";
        if (recording == Demo()) {
            for (const char* channel : {"_I.kiq", "_Q.kiq"}) {
                needed.push_back(reachable->Copy(kBuild + "/demo/lumivra-demo" + channel, why));
                EXPECT_EQ(why, "");
            }
            recording = reachable->Path() + "/lumivra-demo.kiq";
        }
        const std::string userHome = reachable->UserFolder("home");
        probeOut = reachable->UserFolder("out");
        needed.insert(needed.end(), {program, userHome, probeOut});
        EXPECT_EQ(lvtest::OtherUserFolder::Unreachable(needed), "");
        const std::string sanitizers = reachable->SanitizerOptions(why);
        EXPECT_EQ(why, "");
        user = lvtest::AsOtherUser() + "env HOME='" + userHome + "' XDG_RUNTIME_DIR='" + userHome + "' " + sanitizers;
    }
    const std::string menu = start.menu ? "LUMIVRA_COMMAND_LINE_MENU='" + *start.menu + "' " : "";
    const std::string folder = start.folder.empty() ? "" : "cd '" + start.folder + "' && ";
    const std::string named = recording.empty() ? "" : " '" + recording + "'";
    const std::string saveAs = start.saveAs.empty() ? "" : "LUMIVRA_COMMAND_LINE_SAVE_AS='" + start.saveAs + "' ";
    // Leak checks stay out: the X libraries keep their allocations to the
    // end. The timed exit only ends a run that hangs.
    const int code = Shell(folder + "LUMIVRA_COMMAND_LINE='" + probeOut + "' " + menu + saveAs +
                           "LUMIVRA_QUIT_AFTER_MS=300000 QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 " +
                           lvtest::XvfbRun() + " -a --window-manager -s '-screen 0 1280x1024x24' " + user + "'" +
                           program + "'" + named + " >'" + shots + "/program.log' 2>&1");
    if (probeOut != shots) {
        for (const auto& entry : std::filesystem::directory_iterator(probeOut)) {
            std::error_code ec;
            std::filesystem::copy_file(entry.path(), shots + "/" + entry.path().filename().string(), ec);
            EXPECT_FALSE(ec) << entry.path() << ": " << ec.message();
        }
    }
    const std::string printed = lvtest::ReadWholeFile(shots + "/program.log");
    EXPECT_EQ(code, 0) << printed;
    for (const char* report : {"ERROR: AddressSanitizer", "runtime error:", "WARNING: "})
        EXPECT_EQ(printed.find(report), std::string::npos) << printed;
    run.text = lvtest::ReadWholeFile(shots + "/commandline.log");
    std::istringstream in(run.text);
    for (std::string line; std::getline(in, line);) {
        const std::size_t space = line.find(' ');
        run.log.emplace(line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1));
    }
    EXPECT_TRUE(All(run.log, "FAILED").empty()) << run.text;
    EXPECT_EQ(All(run.log, "done").size(), 1u) << run.text;
    return run;
}

// Starts the program, linked into a folder of its own with `startupSettings`
// beside it (none when empty), with `recording` on its command line.
ProgramRun RunNamed(const std::string& name, const std::string& recording, const std::string& startupSettings)
{
    lvtest::TempFolder home;
    Install(home.path);
    return RunIn(name, home.path, {recording, startupSettings, "", std::nullopt, "", false});
}

// The overview, as the probe measured it: its axis spans the recording
// (0 to `seconds`), and every pixel column of the plot area shows the trace.
void ExpectTheWholeRecordingInTheOverview(const ProgramRun& run, double seconds)
{
    double x0 = -1, x1 = -1;
    int traced = -1, of = -1;
    int gaps = 0;
    for (const std::string& line : All(run.log, "drawn")) {
        std::istringstream fields(line);
        std::string what;
        fields >> what;
        if (what == "span:")
            fields >> x0 >> x1;
        else if (what == "columns:")
            fields >> traced >> of;
        else if (what == "gap:")
            ++gaps;
    }
    EXPECT_DOUBLE_EQ(x0, 0.0) << run.text;
    EXPECT_NEAR(x1, seconds, 1e-6) << run.text;
    EXPECT_GT(of, 100) << run.text;
    EXPECT_EQ(traced, of) << run.text;
    EXPECT_EQ(gaps, 0) << run.text;
}

// The view spectrogram got the recording around `centre` and drew it.
void ExpectTheViewSpectrogramShowsIt(const ProgramRun& run, double centre)
{
    std::istringstream view(One(run.log, "view:"));
    std::string samplesWord, originWord;
    int samples = -1;
    double origin = 0;
    view >> samplesWord >> samples >> originWord >> origin;
    EXPECT_EQ(samples, 1) << run.text;
    EXPECT_DOUBLE_EQ(origin, centre) << run.text;
    // A spectrogram is many colours (a lone tone over silence a dozen); one
    // that never got samples is its background alone.
    EXPECT_GT(std::atoi(One(run.log, "view-picture:").c_str()), 5) << run.text;
}

TEST(CommandLineUnderXvfb, TheNamedRecordingIsOpenedForTheOverviewAndTheViewSpectrogram)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    const ProgramRun run = RunNamed("demo", Demo(), "");
    EXPECT_EQ(All(run.log, "box:"), std::vector<std::string>{kStartupMissing}) << run.text;
    EXPECT_EQ(One(run.log, "input:"), Demo());
    EXPECT_EQ(One(run.log, "selected:"), "1");
    EXPECT_EQ(One(run.log, "pane:"), Demo());
    ExpectTheWholeRecordingInTheOverview(run, 1.0);
    ExpectTheViewSpectrogramShowsIt(run, 900e6);
}

TEST(CommandLineUnderXvfb, AStartupFilesInputGivesWayAndItsOtherSettingsStay)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    lvtest::TempFolder dir;
    WriteKiqPair(dir.File("other"), 0.25);
    const std::string other = dir.File("other.kiq"), waveform = dir.File("other_I.kiq");
    const std::string settings = SettingsWith({{"DataManager:Input file", "\"" + other + "\""},
                                               {"DataManager:Waveform file", "\"" + waveform + "\""},
                                               {"Playback:PersSpec persistence", "7"}});
    const ProgramRun run = RunNamed("startup-file", Demo(), settings);
    EXPECT_TRUE(All(run.log, "box:").empty()) << run.text;
    EXPECT_EQ(One(run.log, "input:"), Demo());
    EXPECT_EQ(One(run.log, "pane:"), Demo());
    EXPECT_EQ(One(run.log, "waveform:"), waveform);
    EXPECT_EQ(One(run.log, "persistence:"), "7");
    // The factory file's overview sampling (4 us every 10 ms) was recalled
    // before the demo came: the demo's reset set the overview for it.
    ExpectTheWholeRecordingInTheOverview(run, 1.0);
    ExpectTheViewSpectrogramShowsIt(run, 900e6);
}

TEST(CommandLineUnderXvfb, ANameThatCannotBeReadGivesOneBoxAndLeavesTheInputAsItWas)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    lvtest::TempFolder dir;
    // Random bytes in a kiq pair's names, as a user may name by mistake.
    {
        std::mt19937 random(29);
        std::string bytes(20000, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random() & 0xff);
        lvtest::WriteWholeFile(dir.File("x_I.kiq"), bytes);
        lvtest::WriteWholeFile(dir.File("x_Q.kiq"), bytes);
    }
    const std::string garbage = dir.File("x.kiq");
    const std::string refused = "CKLVDataMgr: Input file cannot be loaded. ";
    {
        SCOPED_TRACE("without a startup file");
        const ProgramRun run = RunNamed("unreadable", garbage, "");
        // The two boxes come from two threads, in either order.
        std::vector<std::string> boxes = All(run.log, "box:");
        std::sort(boxes.begin(), boxes.end());
        ASSERT_EQ(boxes.size(), 2u) << run.text;
        EXPECT_EQ(boxes[0].rfind(refused, 0), 0u) << run.text;
        EXPECT_GT(boxes[0].size(), refused.size()) << "and why";
        EXPECT_EQ(boxes[1], kStartupMissing);
        EXPECT_EQ(One(run.log, "input:"), "");
        EXPECT_EQ(One(run.log, "selected:"), "0");
        const std::string pane = One(run.log, "pane:");
        EXPECT_TRUE(pane.empty() || pane == " ") << pane;
        EXPECT_EQ(One(run.log, "input-dialog:"), "1") << "Start Time Overview asks for an input";
    }
    {
        // Its column layout is no saved setting: only the Input dialog asks
        // for it.
        SCOPED_TRACE("a text recording");
        const std::string text = dir.File("capture.txt");
        lvtest::WriteWholeFile(text, "0.5 -0.25\n0.25 0.5\n");
        const ProgramRun run = RunNamed("text", text, "");
        std::vector<std::string> boxes = All(run.log, "box:");
        std::sort(boxes.begin(), boxes.end());
        ASSERT_EQ(boxes.size(), 2u) << run.text;
        EXPECT_EQ(boxes[0], refused + "A text or CSV recording needs its column layout, which is chosen in the Input "
                                      "dialog (File > Input File...). File: " + text);
        EXPECT_EQ(boxes[1], kStartupMissing);
        EXPECT_EQ(One(run.log, "input:"), "");
        EXPECT_EQ(One(run.log, "selected:"), "0");
    }
    {
        SCOPED_TRACE("after a startup file's input");
        WriteKiqPair(dir.File("other"), 0.25);
        const std::string other = dir.File("other.kiq");
        const ProgramRun run = RunNamed("unreadable-startup-file", garbage,
                                 SettingsWith({{"DataManager:Input file", "\"" + other + "\""}}));
        const std::vector<std::string> boxes = All(run.log, "box:");
        ASSERT_EQ(boxes.size(), 1u) << run.text;
        EXPECT_EQ(boxes[0].rfind(refused, 0), 0u) << run.text;
        EXPECT_EQ(One(run.log, "input:"), other);
        EXPECT_EQ(One(run.log, "selected:"), "1");
        EXPECT_EQ(One(run.log, "pane:"), other);
        // The overview plays the startup file's recording with the file's
        // own overview settings; the view spectrogram shows that recording.
        ExpectTheViewSpectrogramShowsIt(run, 433.92e6);
    }
}

// A relative name on the command line, as the README starts the demo
// (`scripts/run build/release/demo/lumivra-demo.kiq`), is opened as the whole
// name: File > Save Startup Settings, chosen on the menu bar, stores that,
// and a start from another folder with no name opens the same recording.
TEST(CommandLineUnderXvfb, ARelativeNameIsSavedWholeAndOpensFromAnyFolder)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    lvtest::TempFolder home, elsewhere;
    Install(home.path);
    const std::string startup = home.File("Lumivra Startup Settings.config");
    {
        SCOPED_TRACE("named relative to the build folder");
        const ProgramRun run =
            RunIn("relative", home.path,
                  {"demo/lumivra-demo.kiq", "", kBuild, std::string("File>Save Startup Settings"), "", false});
        EXPECT_EQ(All(run.log, "box:"), std::vector<std::string>{kStartupMissing}) << run.text;
        EXPECT_EQ(One(run.log, "input:"), Demo());
        EXPECT_EQ(One(run.log, "pane:"), Demo());
        EXPECT_EQ(One(run.log, "then-input:"), Demo());
        const std::string saved = lvtest::ReadWholeFile(startup);
        EXPECT_NE(saved.find("DataManager:Input file = \"" + Demo() + "\"\n"), std::string::npos) << saved;
    }
    {
        SCOPED_TRACE("started from another folder, no name");
        const ProgramRun run = RunIn("relative-elsewhere", home.path, {"", "", elsewhere.path, std::string(), "", false});
        EXPECT_TRUE(All(run.log, "box:").empty()) << run.text;
        EXPECT_EQ(One(run.log, "input:"), Demo());
        EXPECT_EQ(One(run.log, "selected:"), "1");
        EXPECT_EQ(One(run.log, "pane:"), Demo());
    }
}

// The status bar names what is open, or nothing: after File > Preset, and
// after File > Recall Startup Settings whose recording is missing (one box),
// nothing is open, the first pane is empty and Play asks for an input.
TEST(CommandLineUnderXvfb, TheStatusBarNamesNothingOnceNoRecordingIsOpen)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    lvtest::TempFolder dir;
    const std::string gone = dir.File("gone.kiq");
    const struct {
        const char* name;
        std::string startupSettings;
        std::string menu;
        std::vector<std::string> boxes; // after the start's
    } cases[] = {
        {"preset", "", "File>Preset", {}},
        // The start recalls it too: its box comes first, then the demo named
        // on the command line opens.
        {"recall-missing", SettingsWith({{"DataManager:Input file", "\"" + gone + "\""}}),
         "File>Recall Startup Settings",
         {"CKLVDataMgr: No such file or directory. Input file name: " + gone}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lvtest::TempFolder home;
        Install(home.path);
        const ProgramRun run = RunIn(c.name, home.path, {Demo(), c.startupSettings, "", c.menu, "", false});
        EXPECT_EQ(One(run.log, "input:"), Demo()) << run.text;
        EXPECT_EQ(One(run.log, "pane:"), Demo());
        std::vector<std::string> boxes = All(run.log, "box:");
        ASSERT_FALSE(boxes.empty()) << run.text;
        boxes.erase(boxes.begin()); // the start's own
        EXPECT_EQ(boxes, c.boxes) << run.text;
        EXPECT_EQ(One(run.log, "then-selected:"), "0") << run.text;
        EXPECT_EQ(One(run.log, "then-input:"), "");
        const std::string pane = One(run.log, "then-pane:");
        EXPECT_TRUE(pane.empty() || pane == " ") << "names " << pane;
        EXPECT_EQ(One(run.log, "input-dialog:"), "1") << "Play asks for an input";
    }
}

// The names in `folder`, sorted.
std::vector<std::string> Listed(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// File > Save Settings..., chosen on the menu bar, onto a file the settings
// cannot be saved to: one box, naming the file the user chose and why, never
// the save's hidden new file, however many of the threads that write the
// settings failed; the file stays as it was and nothing is left beside it.
// The write-protected file is the unprivileged user's own (as root its mode
// would not stop the write); a folder in its place and a name in a folder
// that is not there are refused whoever runs the program.
TEST(CommandLineUnderXvfb, AFailedSaveOfTheSettingsShowsOneBoxNamingTheFileChosen)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    const std::string question = "Would you like to write the error details to a file?";
    struct Case {
        const char* name;
        bool asUser;
        // Makes what the user saves to in `dir`; returns its name.
        std::function<std::string(const std::string& dir)> make;
        // The box's words after the file's name, when they are known here.
        std::string why;
        // `dir` holds "disk", a small file system of the test's own, which
        // is full once `make` has made the file.
        bool fullDisk = false;
    };
    const Case cases[] = {
        {"missing-folder", false, [](const std::string& dir) { return dir + "/no such folder/mine.config"; },
         ": No such file or directory.  " + question},
        {"folder", false,
         [](const std::string& dir) {
             std::filesystem::create_directory(dir + "/taken.config");
             return dir + "/taken.config";
         },
         ": it is a folder, not a file.  " + question},
        {"write-protected", true,
         [](const std::string& dir) {
             const std::string file = dir + "/ro.config";
             lvtest::WriteWholeFile(file, "Playback:RBW = 1000\n");
             EXPECT_EQ(::chown(dir.c_str(), kUser, kUser), 0);
             EXPECT_EQ(::chown(file.c_str(), kUser, kUser), 0);
             EXPECT_EQ(::chmod(file.c_str(), 0444), 0);
             return file;
         },
         ""},
        // The user's own settings, smaller than what the program saves, in a
        // folder the user may not write (so they are written in place), on a
        // disk with no room left.
        {"full-disk", true,
         [](const std::string& dir) {
             const std::string file = dir + "/disk/mine.config";
             std::string old;
             while (old.size() < 3600)
                 old += "Playback:RBW = " + std::to_string(old.size()) + "\n";
             lvtest::WriteWholeFile(file, old);
             EXPECT_EQ(::chown(file.c_str(), kUser, kUser), 0);
             return file;
         },
         "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.asUser) {
            if (const std::string why = lvtest::WhyNotAsOtherUser(); !why.empty()) {
                std::printf("skipped \"%s\": %s\n", c.name, why.c_str());
                continue;
            }
        }
        lvtest::TempFolder home, dir;
        Install(home.path);
        if (c.asUser)
            ASSERT_EQ(::chmod(dir.path.c_str(), 0755), 0);
        std::optional<lvtest::SmallDisk> disk;
        if (c.fullDisk) {
            disk.emplace(dir.path + "/disk", 256 << 10);
            if (disk->path.empty()) {
                std::printf("skipped \"%s\": no small file system can be mounted here: %s\n", c.name,
                            disk->why.c_str());
                continue;
            }
        }
        const std::string target = c.make(dir.path);
        if (disk)
            disk->Fill(disk->path + "/filler");
        const std::string before = lvtest::ReadWholeFile(target);
        // Where the file lies: nothing the save made is left there.
        const std::string folder = disk ? disk->path : dir.path;
        const std::vector<std::string> listed = Listed(folder);
        const ProgramRun run = RunIn(std::string("save-") + c.name, home.path,
                                     {Demo(), "", "", std::string("File>Save Settings..."), target,
                                      c.asUser});
        // (The log's lines are keyed by their first word.)
        EXPECT_EQ(All(run.log, "file"), std::vector<std::string>{"dialog: Settings Files (*.config)|*.config|All Files "
                                                                 "(*.*)|*.*||"})
            << run.text;
        std::vector<std::string> boxes = All(run.log, "box:");
        ASSERT_FALSE(boxes.empty()) << run.text;
        EXPECT_EQ(boxes[0], kStartupMissing);
        boxes.erase(boxes.begin());
        ASSERT_EQ(boxes.size(), 1u) << "one box for the save\n" << run.text;
        const std::string& box = boxes[0];
        EXPECT_EQ(box.rfind("Processing Error: ", 0), 0u) << box;
        EXPECT_NE(box.find("\"" + target + "\""), std::string::npos) << "names the file chosen: " << box;
        EXPECT_EQ(box.find(".new"), std::string::npos) << "never the hidden new file: " << box;
        EXPECT_EQ(box.substr(box.size() - question.size()), question) << box;
        if (!c.why.empty())
            EXPECT_EQ(box, "Processing Error: Error opening state file \"" + target + "\"" + c.why);
        else
            EXPECT_GT(box.find("\": "), box.find(target)) << "and why: " << box;
        if (disk)
            EXPECT_NE(box.find(": No space left on device, and the file is left as it was."), std::string::npos)
                << box;
        EXPECT_EQ(lvtest::ReadWholeFile(target), before);
        EXPECT_EQ(Listed(folder), listed) << "nothing left beside it";
    }
}

} // namespace
