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
#include "ProbedProgram.h"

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

using lvtest::Box;
using lvtest::ReadBox;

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
    struct stat st;
    ASSERT_EQ(::stat((kBuild + "/demo/lumivra-demo_I.kiq").c_str(), &st), 0);
    const lvtest::RunFolder folder("plotdialogs");
    const lvtest::ProgramHome home;
    const lvtest::ProbeLines log =
        lvtest::RunProbedUnderXvfb(home, folder.path, "LUMIVRA_PLOT_DIALOGS='" + folder.path + "'",
                                   "'" + kBuild + "/demo/lumivra-demo.kiq'", "plotdialogs.log");
    const std::string& logText = log.text;
    const Box area = ReadBox(log.At("area"));
    // No panel takes part of the screen under openbox alone.
    EXPECT_EQ(area.x, 0) << logText;
    EXPECT_EQ(area.y, 0) << logText;
    EXPECT_EQ(area.w, kScreenWidth) << logText;
    EXPECT_EQ(area.h, kScreenHeight) << logText;

    // The frames stand well away from the screen's corner: a place taken
    // inside a frame would show as one away from the plot.
    for (const char* name : {"2D Plots", "3D Plots"}) {
        const Box frame = ReadBox(log.At(std::string("frame ") + name));
        EXPECT_TRUE(frame.known) << name << "\n" << logText;
        EXPECT_GE(frame.x, 100) << name << "\n" << logText;
        EXPECT_GE(frame.y, 100) << name << "\n" << logText;
    }

    for (const char* name :
         {"overview-limits", "spectrum-limits", "time-print", "persistence-marker", "spectrogram-save"}) {
        SCOPED_TRACE(name);
        const Box plot = ReadBox(log.At(std::string(name) + " plot"));
        const Box dialog = ReadBox(log.At(std::string(name) + " dialog"));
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
