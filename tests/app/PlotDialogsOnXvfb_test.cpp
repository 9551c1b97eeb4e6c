// A plot's own dialogs on a desktop with a window manager (Xvfb with openbox,
// the real xcb back-end), opened from the plot's context menu as a user does
// (the probe in program/plotdialogs.cpp), with the plot frames moved away
// from the screen's corner: each dialog, the program's own (axes limits,
// trace marker) and the desktop's (print, save), opens centred on its plot
// as the plot stands on the screen, moved only as far as keeps it inside
// the screen. Screenshots go to <build>/screenshots/plotdialogs once the run
// has passed.
#include "common/RunFolder.h"
#include "common/TempFolder.h"
#include "common/XvfbRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

namespace
{

const std::string kBuild = LV_BINARY_DIR;
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    bool known = false;
};

std::ostream& operator<<(std::ostream& out, const Box& b)
{
    return out << "(" << b.x << ", " << b.y << ") " << b.w << " x " << b.h;
}

Box ReadBox(std::istream& in)
{
    Box b;
    in >> b.x >> b.y >> b.w >> b.h;
    b.known = !in.fail() && b.w > 0 && b.h > 0;
    return b;
}

// Where a span of `size` centred on the span from `from` of `length` stands,
// moved the least way that keeps it within 0..`room`.
int CentredWithin(int from, int length, int size, int room)
{
    const int centred = from + (length - size) / 2;
    return std::clamp(centred, 0, std::max(0, room - size));
}

TEST(PlotDialogsOnXvfb, OpenCentredOnTheirPlot)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    const std::string demo = kBuild + "/demo/lumivra-demo.kiq";
    struct stat st;
    ASSERT_EQ(::stat((kBuild + "/demo/lumivra-demo_I.kiq").c_str(), &st), 0);
    const lvtest::RunFolder folder("plotdialogs");
    const std::string output = folder.File("program.log");
    // Leak checks stay out: the X libraries keep their allocations to the
    // end. The timed exit only ends a run that hangs.
    const int status = std::system(("LUMIVRA_PLOT_DIALOGS='" + folder.path +
                                    "' LUMIVRA_QUIT_AFTER_MS=300000 QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 " +
                                    lvtest::XvfbRun() + " -a --window-manager -s '-screen 0 " +
                                    std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) +
                                    "x24' '" + kBuild + "/app/lumivra_probed' '" + demo + "' >'" + output +
                                    "' 2>&1")
                                       .c_str());
    const std::string printed = lvtest::ReadWholeFile(output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << printed;
    for (const char* report : {"ERROR: AddressSanitizer", "runtime error:", "WARNING: "})
        EXPECT_EQ(printed.find(report), std::string::npos) << printed;

    const std::string logText = lvtest::ReadWholeFile(folder.File("plotdialogs.log"));
    Box area;
    std::map<std::string, Box> frames, plots, dialogs;
    bool done = false;
    std::istringstream lines(logText);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.find("FAILED"), std::string::npos) << line;
        std::istringstream in(line);
        std::string first, second;
        in >> first;
        if (first == "done") {
            done = true;
        } else if (first == "area:") {
            area = ReadBox(in);
        } else if (first == "frame") {
            std::string name;
            std::getline(in, name, ':');
            frames[name] = ReadBox(in);
        } else if (in >> second; second == "plot:") {
            plots[first] = ReadBox(in);
        } else if (second == "dialog:") {
            dialogs[first] = ReadBox(in);
        }
    }
    ASSERT_TRUE(done) << logText;
    // No panel takes part of the screen under openbox alone.
    EXPECT_EQ(area.x, 0) << logText;
    EXPECT_EQ(area.y, 0) << logText;
    EXPECT_EQ(area.w, kScreenWidth) << logText;
    EXPECT_EQ(area.h, kScreenHeight) << logText;

    // The frames stand well away from the screen's corner: a place taken
    // inside a frame would show as one away from the plot.
    ASSERT_EQ(frames.size(), 2u) << logText;
    for (const auto& [name, frame] : frames) {
        EXPECT_TRUE(frame.known) << name << "\n" << logText;
        EXPECT_GE(frame.x, 100) << name << "\n" << logText;
        EXPECT_GE(frame.y, 100) << name << "\n" << logText;
    }

    for (const char* name :
         {"overview-limits", "spectrum-limits", "time-print", "persistence-marker", "spectrogram-save"}) {
        SCOPED_TRACE(name);
        const Box plot = plots[name];
        const Box dialog = dialogs[name];
        ASSERT_TRUE(plot.known) << logText;
        ASSERT_TRUE(dialog.known) << logText;
        // The dialog's frame in the middle of the plot, or as near to it
        // as the screen lets it be; within a pixel or two for the halves
        // each side rounds.
        const int x = CentredWithin(plot.x, plot.w, dialog.w, kScreenWidth);
        const int y = CentredWithin(plot.y, plot.h, dialog.h, kScreenHeight);
        EXPECT_LE(std::abs(dialog.x - x), 2) << dialog << " on " << plot << "\n" << logText;
        EXPECT_LE(std::abs(dialog.y - y), 2) << dialog << " on " << plot << "\n" << logText;
    }
}

} // namespace
