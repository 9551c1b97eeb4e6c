// What a new user meets: the user guide that Help opens and the demo
// recording, both made with the program, and a whole session on the real
// program under Xvfb, driven through its windows (the probe in
// program/session.cpp), with a screenshot of every stage in
// <build>/screenshots/session once the run has passed.
#include "common/RunFolder.h"
#include "common/TempFolder.h"
#include "common/XvfbRun.h"
#include "recording/CKKIQFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>

namespace
{

const std::string kBuild = LV_BINARY_DIR;
const std::string kDemo = kBuild + "/demo/lumivra-demo_I.kiq";
constexpr double kDemoRate = 13e6 / 6.0;

bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Runs `command`; its exit code, -1 when it did not exit normally.
int Shell(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(UserGuide, LiesBesideTheProgramWithEveryChapter)
{
    const std::string pdf = kBuild + "/app/920-LUMIVRA.pdf";
    ASSERT_TRUE(Exists(pdf));
    EXPECT_EQ(lvtest::ReadWholeFile(pdf).rfind("%PDF-", 0), 0u);
    if (Shell("command -v pdftotext >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    lvtest::TempFolder dir;
    ASSERT_EQ(Shell("pdftotext '" + pdf + "' '" + dir.File("guide.txt") + "'"), 0);
    const std::string text = lvtest::ReadWholeFile(dir.File("guide.txt"));
    for (const char* heading :
         {"Lumivra User Guide", "Starting the program", "Opening a recording", "Playing it back", "Reading the plots",
          "Searching", "Exporting", "Settings", "Remote control", "Getting help"})
        EXPECT_NE(text.find(heading), std::string::npos) << heading;
}

// The demo recording: a kiq pair of one second at 13/6 MHz around 900 MHz,
// with the tone at -450 kHz its strongest steady component.
TEST(DemoRecording, IsAKiqPairWithItsToneWhereTheGuideSaysItIs)
{
    CKKIQFile i, q;
    i.ReadFromFile(kDemo.c_str());
    q.ReadFromFile((kBuild + "/demo/lumivra-demo_Q.kiq").c_str());
    ASSERT_EQ(i.numPoints, static_cast<int>(kDemoRate));
    ASSERT_EQ(q.numPoints, i.numPoints);
    EXPECT_NEAR(i.sampleRate, kDemoRate, 1e-3);
    EXPECT_DOUBLE_EQ(i.centerFreq, 900e6);
    // The -450 kHz tone's amplitude by correlation over the first 100 ms,
    // where no GSM burst or pulse lies across it: 0.1.
    const int n = static_cast<int>(0.1 * kDemoRate);
    double re = 0, im = 0;
    for (int k = 0; k < n; ++k) {
        const double phase = 2 * M_PI * 450e3 * k / kDemoRate; // mixes -450 kHz to 0
        re += i.data[k] * std::cos(phase) - q.data[k] * std::sin(phase);
        im += i.data[k] * std::sin(phase) + q.data[k] * std::cos(phase);
    }
    EXPECT_NEAR(std::hypot(re, im) / n, 0.1, 0.005);
}

// The session log's lines by their first word.
std::multimap<std::string, std::string> ReadLog(const std::string& path)
{
    std::multimap<std::string, std::string> lines;
    std::istringstream in(lvtest::ReadWholeFile(path));
    for (std::string line; std::getline(in, line);) {
        const auto space = line.find(' ');
        lines.emplace(line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1));
    }
    return lines;
}

std::vector<std::string> All(const std::multimap<std::string, std::string>& log, const std::string& key)
{
    std::vector<std::string> out;
    auto [from, to] = log.equal_range(key);
    for (auto it = from; it != to; ++it)
        out.push_back(it->second);
    return out;
}

TEST(UserSession, AWholeSessionOnTheDemoRecordingUnderXvfb)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    const lvtest::RunFolder folder("session");
    const std::string& shots = folder.path;
    const std::string output = shots + "/program.log";
    // Leak checks stay out: the X libraries keep their allocations to the
    // end. The timed exit only ends a session that hangs between stages
    // (each stage has its own bound). A window manager stacks the windows
    // as on a user's desktop: a click on the main window raises it.
    const int code = Shell("LUMIVRA_SESSION='" + shots + "' LUMIVRA_SESSION_RECORDING='" + kDemo +
                           "' LUMIVRA_QUIT_AFTER_MS=300000 QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 " +
                           lvtest::XvfbRun() + " -a --window-manager -s '-screen 0 1280x1024x24' '" +
                           kBuild + "/app/lumivra_probed' >'" + output + "' 2>&1");
    const std::string printed = lvtest::ReadWholeFile(output);
    const std::string logText = lvtest::ReadWholeFile(shots + "/session.log");
    EXPECT_EQ(code, 0) << printed;
    for (const char* report : {"ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer", "WARNING: "})
        EXPECT_EQ(printed.find(report), std::string::npos) << printed;

    const auto log = ReadLog(shots + "/session.log");
    EXPECT_TRUE(All(log, "FAILED").empty()) << logText;
    ASSERT_EQ(All(log, "done").size(), 1u) << logText;
    // No box but the one a build folder without startup settings raises,
    // and, until there is a playback control sheet, the one its menu item
    // answers with (the sheet's step is skipped then).
    const bool noSheet = All(log, "skipped") == std::vector<std::string>{"control-sheet: Dialog not available."};
    for (const std::string& box : All(log, "box:")) {
        if (noSheet && box.rfind("Processing Error: Dialog not available.", 0) == 0)
            continue;
        EXPECT_EQ(box, "CKLVMainWndw: Unable to find the startup settings file.") << logText;
    }
    // Every stage passed, in this order; the control sheet's stages once
    // there is a sheet.
    std::vector<std::string> stages;
    for (const std::string& ok : All(log, "ok"))
        stages.push_back(ok.substr(0, ok.find(' ')));
    std::vector<std::string> expected{"start", "input-dialog", "input-browse", "open", "active-plots",
                                      "active-plots-apply", "play", "pause", "zoom-tool", "zoom", "zoom-replay",
                                      "stop"};
    if (noSheet)
        expected.push_back("control-sheet-absent");
    else
        expected.insert(expected.end(), {"control-sheet", "control-sheet-rbw", "control-sheet-close"});
    expected.insert(expected.end(), {"carrier-search", "carrier-results", "view-spectrogram",
                                     "view-spectrogram-closed", "carrier-results-closed", "standard-search-setup",
                                     "standard-search-gsm", "standard-search", "standard-results",
                                     "standard-results-closed", "export-dialog", "export-browse", "export",
                                     "save-settings", "carrier-search-setup", "carrier-search-apply",
                                     "recall-settings", "help"});
    EXPECT_EQ(stages, expected) << logText;

    // The plots stayed in sight after each click on the main window's
    // toolbar and after each dialog or window closed (a failure is a
    // "FAILED visible" line above, with a "hidden-" screenshot).
    std::vector<std::string> seen;
    for (const std::string& v : All(log, "visible"))
        seen.push_back(v.substr(0, v.find(':')));
    std::vector<std::string> whens{"input-dialog-closed", "active-plots-closed", "play-clicked", "pause-clicked"};
    if (!noSheet)
        whens.push_back("control-sheet-closed");
    whens.insert(whens.end(), {"view-spectrogram-closed", "carrier-results-closed", "standard-search-setup-closed",
                               "standard-results-closed", "export-closed", "carrier-search-setup-closed"});
    EXPECT_EQ(seen, whens) << logText;
    // With the histograms on, the five 2-D plots stay high enough for their
    // axis titles (two columns in the frame rather than five slivers).
    const std::vector<std::string> heights = All(log, "plot-heights:");
    ASSERT_EQ(heights.size(), 1u) << logText;
    std::istringstream heightsIn(heights[0]);
    int plots = 0;
    for (int h = 0; heightsIn >> h; ++plots)
        EXPECT_GE(h, 200) << heights[0];
    EXPECT_EQ(plots, 5) << heights[0];

    // The zoom on the paused spectrum replayed what the guide says: the
    // displays filled again with the zoomed span, one screen of spectrogram
    // rows from the start time (not to the stop time, which stayed the end of
    // the recording), and playback held there, still paused.
    const std::vector<std::string> replay = All(log, "zoom-replay:");
    ASSERT_EQ(replay.size(), 1u) << logText;
    std::istringstream replayIn(replay[0]);
    int filled = 0, screen = 0;
    double oldest = 0, newest = 0, increment = 0, stop = 0;
    replayIn >> filled >> screen >> oldest >> newest >> increment >> stop;
    ASSERT_FALSE(replayIn.fail()) << replay[0];
    EXPECT_EQ(filled, screen) << replay[0];
    EXPECT_GT(screen, 50) << replay[0];
    // The first row is the block at the start time: its centre lies half a
    // window (0.42 ms at the demo's automatic RBW) after it.
    EXPECT_LT(oldest, 0.002) << replay[0];
    EXPECT_GT(increment, 0.0) << replay[0];
    EXPECT_NEAR(newest - oldest, (screen - 1) * increment, increment) << replay[0];
    EXPECT_NEAR(stop, 1.0, 1e-5) << replay[0];

    // The carrier search found the two steady tones, -450 kHz and +450 kHz.
    int tones = 0;
    for (const std::string& c : All(log, "carrier:")) {
        const double f = std::stod(c);
        tones += std::fabs(f + 450e3) < 5e3 || std::fabs(f - 450e3) < 5e3;
    }
    EXPECT_GE(tones, 2) << logText;
    // The standard search listed GSM bursts, nearly one per TDMA frame
    // (217 in the second).
    const std::vector<std::string> standardCount = All(log, "standard-count:");
    ASSERT_EQ(standardCount.size(), 1u) << logText;
    EXPECT_GE(std::stoi(standardCount[0]), 150) << logText;
    EXPECT_LE(std::stoi(standardCount[0]), 217) << logText;
    const std::vector<std::string> rows = All(log, "standard");
    ASSERT_GE(rows.size(), 2u) << logText;
    EXPECT_EQ(rows[0], "row: Carrier Frequency\tStart Time\tConfidence (%)\tStandard") << logText;
    EXPECT_NE(rows[1].find("\tGSM"), std::string::npos) << logText;

    // The exported span reads back with scipy: 0.1 s to 0.2 s of the demo
    // recording.
    ASSERT_TRUE(Exists(shots + "/span.mat")) << logText;
    const std::string script =
        "import scipy.io, numpy as np\n"
        "m = scipy.io.loadmat('" +
        shots +
        "/span.mat')\n"
        "iq = np.asarray(m['IQData']).ravel()\n"
        "print(float(np.ravel(m['SampleRate'])[0]), int(np.ravel(m['NumSamples'])[0]), iq.size)\n"
        "print(' '.join('%.9g %.9g' % (v.real, v.imag) for v in iq[:5]))\n";
    {
        std::FILE* f = std::fopen((shots + "/readmat.py").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(script.c_str(), f);
        std::fclose(f);
    }
    ASSERT_EQ(Shell("/usr/bin/python3 '" + shots + "/readmat.py' >'" + shots + "/readmat.txt' 2>&1"), 0)
        << lvtest::ReadWholeFile(shots + "/readmat.txt");
    std::istringstream mat(lvtest::ReadWholeFile(shots + "/readmat.txt"));
    double rate = 0;
    long count = 0, size = 0;
    mat >> rate >> count >> size;
    EXPECT_NEAR(rate, kDemoRate, 1e-3);
    EXPECT_NEAR(count, 0.1 * kDemoRate, 2);
    EXPECT_EQ(size, count);
    CKKIQFile i, q;
    i.ReadFromFile(kDemo.c_str());
    q.ReadFromFile((kBuild + "/demo/lumivra-demo_Q.kiq").c_str());
    const int first = static_cast<int>(std::ceil(0.1 * kDemoRate - 1e-6));
    for (int k = 0; k < 5; ++k) {
        double re = 0, im = 0;
        mat >> re >> im;
        EXPECT_NEAR(re, i.data[first + k], 1e-4) << k;
        EXPECT_NEAR(im, q.data[first + k], 1e-4) << k;
    }

    // The settings saved after the recall are the ones saved before it
    // (the carrier search set up in between was taken back).
    // Each thread adds its own lines, in any order.
    auto sortedLines = [](const std::string& path) {
        std::vector<std::string> lines;
        std::istringstream in(lvtest::ReadWholeFile(path));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    // The recall sets the input again; the new-input reset that follows puts
    // the view spectrogram's start time back to 0, and is served before each
    // thread's recall, so the start time saved after it is the recalled one.
    std::vector<std::string> before = sortedLines(shots + "/session1.config");
    std::vector<std::string> after = sortedLines(shots + "/session2.config");
    EXPECT_GT(before.size(), 100u);
    EXPECT_EQ(after, before);
    const auto viewStart = std::find_if(before.begin(), before.end(), [](const std::string& line) {
        return line.rfind("ViewSpgmManager:Time start = ", 0) == 0;
    });
    ASSERT_NE(viewStart, before.end());
    // The result row picked earlier set it: a 0 here would hide a reset.
    EXPECT_NE(*viewStart, "ViewSpgmManager:Time start = 0");
    // The time overview, which playback sends no blocks, showed its frame,
    // grid and time axis while playing, not a black window.
    const std::vector<std::string> overviewInk = All(log, "overview-ink:");
    ASSERT_EQ(overviewInk.size(), 1u) << logText;
    EXPECT_GT(std::stol(overviewInk[0]), 1000) << logText;
    // The scrolling spectrogram showed rows of spectra while playing, not a
    // black picture (about 140,000 picture pixels; the colour bar alone
    // makes a few thousand).
    const std::vector<std::string> spgmColour = All(log, "spectrogram-colour:");
    ASSERT_EQ(spgmColour.size(), 1u) << logText;
    EXPECT_GT(std::stol(spgmColour[0]), 50000) << logText;
    // Help handed the guide beside the program to the desktop.
    EXPECT_EQ(All(log, "help:"), (std::vector<std::string>{kBuild + "/app/920-LUMIVRA.pdf"})) << logText;
}

} // namespace
