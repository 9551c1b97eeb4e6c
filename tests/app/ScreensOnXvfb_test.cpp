// What the screen shows after a change equals what a repaint, or a fresh
// start, of the same windows shows: the real program under Xvfb with a
// window manager and the xcb back-end, driven as a user drives it (the probe
// in program/screens.cpp). Screenshots in <build>/screenshots/screens-* once
// a run has passed.
#include "common/RunFolder.h"
#include "common/TempFolder.h"
#include "common/XvfbRun.h"

#include "platform/testsupport/QtProbe.h"
#include "ProbedProgram.h"
#include "ToneRecording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{

const std::string kBuild = LV_BINARY_DIR;

using ScreensRun = lvtest::ProbeLines;

// The program (linked into `home`, which holds its settings files) under
// Xvfb with openbox, the probe's run `run` with `more` variables and
// `arguments`, writing into the run folder `folder`.
ScreensRun RunScreens(const lvtest::ProgramHome& home, const std::string& folder, const std::string& run,
                      const std::string& more, const std::string& arguments)
{
    return lvtest::RunProbedUnderXvfb(home, folder, "LUMIVRA_SCREENS='" + folder + "' LUMIVRA_SCREENS_RUN=" + run +
                                                        " " + more,
                                      arguments, "screens.log");
}

using Home = lvtest::ProgramHome;

// The numbers of the x tick labels.
std::vector<double> Labels(const ScreensRun& run, const std::string& look)
{
    return run.Numbers(look + " labels");
}

// The demo second, then a 20 ms recording, each opened through File > Input
// File...: after each, the overview on the screen is the picture that a
// repaint of it (the "2D Plots" frame resized and back) shows, whose axis
// runs over that recording in milliseconds.
TEST(ScreensUnderXvfb, TheTimeOverviewsAxisShowsTheNewRecordingsSpan)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    lvtest::TempFolder dir;
    const double rate = lvtest::kToneRate;
    const int n = lvtest::kToneSamples;
    const std::string shortRecording = dir.File("short.tiq");
    lvtest::WriteToneTiq(shortRecording);

    Home home;
    const lvtest::RunFolder folder("screens-axis");
    const ScreensRun run = RunScreens(home, folder.path, "axis",
                                      "LUMIVRA_SCREENS_FIRST='" + kBuild +
                                          "/demo/lumivra-demo_I.kiq' LUMIVRA_SCREENS_NEXT='" + shortRecording + "'",
                                      "");
    // The demo: 2,166,666 samples at 13/6 MHz, to its last sample.
    const std::map<std::string, double> seconds = {{"first", 2166665 / (13e6 / 6)}, {"next", (n - 1) / rate}};
    for (const auto& [look, length] : seconds) {
        SCOPED_TRACE(look);
        const std::vector<double> span = run.Numbers(look + " span");
        ASSERT_EQ(span.size(), 2u) << run.text;
        EXPECT_DOUBLE_EQ(span[0], 0.0);
        EXPECT_NEAR(span[1], length, 1e-6);
        // Read from the repainted axis: 0 to the recording's length in
        // milliseconds, evenly spaced.
        EXPECT_NE(run.At(look + " title").find("msec"), std::string::npos) << run.text;
        const std::vector<double> labels = Labels(run, look);
        ASSERT_GE(labels.size(), 3u) << run.text;
        EXPECT_DOUBLE_EQ(labels.front(), 0.0) << run.text;
        EXPECT_NEAR(labels.back(), length * 1e3, length * 1e3 * 1e-3) << run.text;
        // What the screen showed before the repaint is what the repaint
        // shows: no pixel of the overview differs.
        const std::vector<double> differ = run.Numbers(look + " differ");
        ASSERT_EQ(differ.size(), 2u) << run.text;
        EXPECT_GT(differ[1], 10000) << run.text;
        EXPECT_EQ(differ[0], 0) << "the overview showed another axis than its repaint\n" << run.text;
    }
}

// Pixels of the window's client picture `p` (from `left`, over `rows`
// rows) that show colour: a spectrogram's rows, a persistence trace, the
// coloured scales; not black text, grey grid lines or the grey background.
long Coloured(const plat::Picture& p, int left, int rows)
{
    long n = 0;
    for (int y = 0; y < std::min(rows, p.Height()); ++y)
        for (int x = left; x < p.Width(); ++x) {
            const plat::Rgb c = p.PixelAt(x, y);
            const int r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, b = c & 0xff;
            n += std::max({r, g, b}) - std::min({r, g, b}) > 40;
        }
    return n;
}

// Pixels in which the left `columns` columns of the top `rows` rows differ.
long Differing(const plat::Picture& a, const plat::Picture& b, int columns, int rows)
{
    long n = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            n += (a.PixelAt(x, y) & 0xffffff) != (b.PixelAt(x, y) & 0xffffff);
    return n;
}

// File > Preset while the demo plays on in Continuous leaves the screen as
// the start without a recording showed it, in the same run: the status
// bar's panes, bars and picture; and in the scrolling spectrogram and the
// persistence spectrum the scales, origin boxes and read-outs (their left
// columns, laid out at fixed places) pixel for pixel, and no coloured pixel
// of a recording right of them (the two may stand at other sizes: Preset
// lays the plot windows out again).
TEST(ScreensUnderXvfb, PresetWhilePlayingLeavesTheScreenOfAStartWithoutARecording)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    Home home;
    const lvtest::RunFolder folder("screens-preset");
    const ScreensRun run = RunScreens(home, folder.path, "preset",
                                      "LUMIVRA_SCREENS_FIRST='" + kBuild + "/demo/lumivra-demo_I.kiq'", "");

    // A pane of blanks reads as an empty one.
    auto trimmed = [](std::string text) {
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    };
    int panes = 0;
    for (const auto& [key, value] : run.lines) {
        if (key.rfind("fresh pane ", 0) != 0 && key.rfind("fresh bar ", 0) != 0)
            continue;
        ++panes;
        EXPECT_EQ(trimmed(run.At("preset" + key.substr(5))), trimmed(value)) << key << "\n" << run.text;
    }
    EXPECT_GE(panes, 7) << run.text;
    auto load = [&](const std::string& look, const std::string& name) {
        return plat::probe::LoadPng(folder.path + "/" + look + "-" + name + ".png");
    };
    {
        const plat::Picture a = load("fresh", "statusbar"), b = load("preset", "statusbar");
        ASSERT_EQ(a.Width(), b.Width());
        ASSERT_EQ(a.Height(), b.Height());
        EXPECT_GT(a.Width(), 500);
        EXPECT_EQ(Differing(a, b, a.Width(), a.Height()), 0) << "the status bar";
    }
    // Left of the picture: 220 columns of the spectrogram, 256 of the
    // persistence spectrum.
    const std::map<std::string, int> left = {{"spgm", 220}, {"pers", 256}};
    for (const auto& [name, columns] : left) {
        SCOPED_TRACE(name);
        const plat::Picture a = load("fresh", name), b = load("preset", name);
        ASSERT_GT(a.Width(), columns) << run.text;
        ASSERT_GT(b.Width(), columns) << run.text;
        // Above the frame's bottom edge, which stands where the window ends.
        const int rows = std::min(a.Height(), b.Height()) - 3;
        ASSERT_GT(rows, 150) << run.text;
        EXPECT_EQ(Differing(a, b, columns, rows), 0) << "scales, boxes and read-outs";
        EXPECT_EQ(Coloured(a, columns, a.Height()), 0) << "a start shows no recording";
        EXPECT_EQ(Coloured(b, columns, b.Height()), 0) << "nothing of the closed recording";
    }
}

} // namespace
