// The plot frames on a desktop with a window manager (Xvfb with openbox, the
// real xcb back-end): while the user un-maximises, resizes, moves and
// maximises the main window through the window manager, after Arrange
// Plots with five plots, after File > Preset and in a small frame, the
// frames stay in the main window's plot area and every active plot in its
// frame. Then each frame maximised and restored through its own title bar
// (a double click, the maximise button), minimised and brought back: it
// fills the screen and comes back where it stood. The program's probe
// (program/frames.cpp) makes the requests and writes what the screen shows;
// pictures of each stage go to <build>/screenshots/frames (and frames-* for
// the main window restored and the settings from another screen) once the
// run has passed.
#include "common/RunFolder.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include "common/XvfbRun.h"

namespace
{

const std::string kBuild = LV_BINARY_DIR;

int Shell(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// What a run of the probe wrote: the program's own output and the probe's
// log, with the checks it made ("frames <stage>", "plots <stage>", "main
// <stage>"), in order.
struct ProbeRun {
    int code = -1;
    std::string printed;
    std::string log;
    std::vector<std::string> checks;
};

// Runs the probe (LUMIVRA_FRAMES_RUN=`run`, none for the stages of the main
// window's changes) on an X screen of `screen` ("1280x1024") in the run's
// own folder `shots`, which `prepare` may fill first, with `arguments` on
// the program's command line; failed and unexpected lines are test failures.
ProbeRun RunProbe(const std::string& shots, const std::string& run, const std::string& screen,
                  const std::string& arguments = "", const std::string& prepare = "")
{
    if (!prepare.empty())
        EXPECT_EQ(Shell(prepare), 0) << prepare;
    const std::string output = shots + "/program.log";
    // Leak checks stay out: the X libraries keep their allocations to the
    // end. The timed exit only ends a run that hangs between stages.
    ProbeRun r;
    r.code = Shell("LUMIVRA_FRAMES='" + shots + "' LUMIVRA_FRAMES_RUN='" + run +
                   "' LUMIVRA_QUIT_AFTER_MS=360000 QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 " +
                   lvtest::XvfbRun() + " -a --window-manager -s '-screen 0 " + screen + "x24' '" + kBuild +
                   "/app/lumivra_probed' " + arguments + " >'" + output + "' 2>&1");
    r.printed = lvtest::ReadWholeFile(output);
    r.log = lvtest::ReadWholeFile(shots + "/frames.log");
    EXPECT_EQ(r.code, 0) << r.printed;
    for (const char* report : {"ERROR: AddressSanitizer", "runtime error:", "WARNING: "})
        EXPECT_EQ(r.printed.find(report), std::string::npos) << r.printed;
    for (const std::string& line : Lines(r.log)) {
        EXPECT_EQ(line.rfind("FAILED", 0), std::string::npos) << line;
        const auto colon = line.find(':');
        if ((line.rfind("frames ", 0) == 0 || line.rfind("plots ", 0) == 0 || line.rfind("main ", 0) == 0) &&
            colon != std::string::npos)
            r.checks.push_back(line.substr(0, colon));
    }
    EXPECT_NE(r.log.find("\ndone\n"), std::string::npos) << r.log;
    return r;
}

TEST(PlotFramesOnXvfb, FollowTheMainWindowAndHoldEveryPlot)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    const lvtest::RunFolder folder("frames");
    const ProbeRun r = RunProbe(folder.path, "", "1280x1024");
    // Every stage was reached and checked, in this order.
    const std::vector<std::string> expected = {
        "frames maximized",
        "frames unmaximized",
        "frames resized",
        "frames dragged",
        "frames maximized-again",
        "frames restored",
        "plots five-plots",
        "frames preset",
        "plots small-frame",
        "frames arranged",
        "frames 2d-maximized",
        "frames 2d-restored",
        "frames 2d-maximized-by-button",
        "frames 2d-restored-by-button",
        "frames 2d-minimized",
        "frames 2d-brought-back",
        "frames 3d-maximized",
        "frames 3d-restored",
        "frames 3d-maximized-by-button",
        "frames 3d-restored-by-button",
        "frames 3d-minimized",
        "frames 3d-brought-back"};
    EXPECT_EQ(r.checks, expected) << r.log;
}

// The main window starts maximised; un-maximised by a double click on its
// title bar, by its button or by a pager's request, it stands where it was
// made, (100, 100)-(800, 700) with the window manager's frame, its title bar
// on the screen, and the frames laid out in its plot area; on a screen
// smaller than that it fills the screen's free area instead. Made 300 x 200
// pixels, its frames keep to its plot area (overlapping: each keeps its
// smallest width).
TEST(PlotFramesOnXvfb, AnUnmaximisedMainWindowStandsWhereItWasMade)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    const std::vector<std::string> steps = {
        "frames maximized",          "main restored-by-double-click", "main maximized-by-double-click",
        "main restored-by-button",   "main maximized-by-button",      "main restored-by-request",
    };
    struct Screen {
        const char* size;
        const char* run;
        bool small;
    };
    for (const Screen& screen : {Screen{"1280x1024", "restore", true}, Screen{"640x480", "restore-only", false}}) {
        SCOPED_TRACE(screen.size);
        const lvtest::RunFolder folder(std::string("frames-restore-") + screen.size);
        const ProbeRun r = RunProbe(folder.path, screen.run, screen.size);
        std::vector<std::string> expected = steps;
        if (screen.small)
            expected.push_back("frames small");
        EXPECT_EQ(r.checks, expected) << r.log;
    }
}

// Settings saved at 1920 x 1080 and recalled at 1280 x 720, and then a file
// with frame positions far off the screen: the frames are laid out in the
// plot area as Arrange Plots lays them, with every 2-D plot in its frame.
TEST(PlotFramesOnXvfb, SettingsFromABiggerScreenKeepTheFramesOnThisOne)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    const std::string demo = "'" + kBuild + "/demo/lumivra-demo.kiq'";
    const lvtest::RunFolder savedFolder("frames-saved");
    const std::string& saved = savedFolder.path;
    const ProbeRun save = RunProbe(saved, "save", "1920x1080", demo);
    EXPECT_EQ(save.checks, std::vector<std::string>{"frames maximized"}) << save.log;
    const std::string file = lvtest::ReadWholeFile(saved + "/saved.config");
    ASSERT_NE(file.find("SpgmManager:Frame rect = 68 641 1061 1919\n"), std::string::npos)
        << "the right two thirds of the plot area below the bars\n" << file;
    // The same file, hand-edited: both frames far to the right and below.
    std::string edited;
    for (const std::string& line : Lines(file)) {
        if (line.rfind("PlotManager:Frame rect = ", 0) == 0)
            edited += "PlotManager:Frame rect = 1500 3000 2300 3600\n";
        else if (line.rfind("SpgmManager:Frame rect = ", 0) == 0)
            edited += "SpgmManager:Frame rect = 1500 3700 2300 4500\n";
        else
            edited += line + "\n";
    }
    lvtest::TempFolder scratch;
    lvtest::WriteWholeFile(scratch.File("edited.config"), edited);
    const lvtest::RunFolder recalledFolder("frames-recalled");
    const std::string& recalled = recalledFolder.path;
    const ProbeRun recall = RunProbe(recalled, "recall", "1280x720", demo,
                                     "cp '" + saved + "/saved.config' '" + scratch.File("edited.config") + "' '" +
                                         recalled + "/'");
    EXPECT_EQ(recall.checks, (std::vector<std::string>{"frames maximized", "frames recalled", "frames recalled-edited"}))
        << recall.log;
}

} // namespace
