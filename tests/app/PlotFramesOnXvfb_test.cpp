// The plot frames on a desktop with a window manager (Xvfb with openbox, the
// real xcb back-end): while the user un-maximises, resizes, moves and
// maximises the main window through the window manager, after Arrange
// Plots with five plots, after File > Preset and in a small frame, the
// frames stay in the main window's plot area and every active plot in its
// frame. Then each frame maximised and restored through its own title bar
// (a double click, the maximise button), minimised and brought back: it
// fills the screen and comes back where it stood. The program's probe
// (program/frames.cpp) makes the requests and writes what the screen shows;
// pictures of each stage go to <build>/screenshots/frames.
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

TEST(PlotFramesOnXvfb, FollowTheMainWindowAndHoldEveryPlot)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    const std::string shots = kBuild + "/screenshots/frames";
    Shell("rm -rf '" + shots + "' && mkdir -p '" + shots + "'");
    const std::string output = shots + "/program.log";
    // Leak checks stay out: the X libraries keep their allocations to the
    // end. The timed exit only ends a run that hangs between stages.
    const int code = Shell("LUMIVRA_FRAMES='" + shots +
                           "' LUMIVRA_QUIT_AFTER_MS=360000 QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 " +
                           lvtest::XvfbRun() + " -a --window-manager -s '-screen 0 1280x1024x24' '" +
                           kBuild + "/app/lumivra_probed' >'" + output + "' 2>&1");
    const std::string printed = lvtest::ReadWholeFile(output);
    const std::string log = lvtest::ReadWholeFile(shots + "/frames.log");
    EXPECT_EQ(code, 0) << printed;
    for (const char* report : {"ERROR: AddressSanitizer", "runtime error:", "WARNING: "})
        EXPECT_EQ(printed.find(report), std::string::npos) << printed;

    std::vector<std::string> checks;
    for (const std::string& line : Lines(log)) {
        EXPECT_EQ(line.rfind("FAILED", 0), std::string::npos) << line;
        const auto colon = line.find(':');
        if ((line.rfind("frames ", 0) == 0 || line.rfind("plots ", 0) == 0) && colon != std::string::npos)
            checks.push_back(line.substr(0, colon));
    }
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
    EXPECT_EQ(checks, expected) << log;
    EXPECT_NE(log.find("\ndone\n"), std::string::npos) << log;
}

} // namespace
