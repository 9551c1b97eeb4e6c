// The 2-D plot windows on a real X display (Xvfb), for a person to look at:
// a worker's "2D Plots" frame with the tone against time (a zoom drag under
// way) and its spectrum (the value pop-up up), side by side.
#include "plots/CKPlot2DWndw.h"

#include "PlotsTestSupport.h"
#include "common/RunCommand.h"
#include "common/RunFolder.h"
#include "common/XvfbRun.h"
#include "platform/Arrange.h"
#include "platform/FrameWindow.h"
#include "platform/Gui.h"
#include "platform/QtBackend.h"
#include "platform/testsupport/QtProbe.h"
#include "platform/UiThread.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

plat::MouseEvent Mouse(plat::MouseEvent::Type type, unsigned button, int x, int y)
{
    plat::MouseEvent e;
    e.type = type;
    e.button = button;
    e.at = {x, y};
    return e;
}

// Run under Xvfb by the test below; grabs the frame once both plots show.
TEST(Plot2DShot, Capture)
{
    const char* out = std::getenv("LV_PLOT2D_SHOT");
    if (!out)
        GTEST_SKIP() << "run by Plot2DScreenshot under Xvfb";
    static int argc = 1;
    static char name[] = "test_plots";
    static char* argv[] = {name, nullptr};
    auto* backend = new plat::QtBackend(argc, argv); // kept to the end of the process
    plat::Gui::Install(backend);
    plat::UiThread worker;
    ASSERT_TRUE(worker.Start({}));
    plat::FrameWindow frame(plat::Owner::Of(worker));
    std::unique_ptr<CKPlot2DWndw> time, spectrum;
    const lvtest::Tone tone;
    const lvtest::ToneSpectrum dbm;
    ASSERT_TRUE(worker.Call([&] {
        ASSERT_TRUE(frame.Create("2D Plots", {10, 10, 1014, 560}, plat::wstyle::ChildArea | plat::wstyle::Resizable));
        time = std::make_unique<CKPlot2DWndw>();
        spectrum = std::make_unique<CKPlot2DWndw>();
        ASSERT_TRUE(time->Create("Current Time Domain", {0, 0, 400, 300}, &frame));
        ASSERT_TRUE(spectrum->Create("Current Spectrum", {0, 0, 400, 300}, &frame));
        time->ShowWindow(true);
        spectrum->ShowWindow(true);
        frame.ShowWindow(true);
    }));
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return frame.GetChildAreaRect().Width() > 900; }));
    ASSERT_TRUE(worker.Call([&] {
        const std::vector<plat::Rect> tiles = plat::TileSideBySide(frame.GetChildAreaRect(), 2);
        time->MoveWindow(tiles[0]);
        spectrum->MoveWindow(tiles[1]);
    }));
    // The views report the client sizes; the plots take them.
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        bool sized = false;
        worker.Call([&] { sized = time->Picture()->Width() < 500 && spectrum->Picture()->Width() < 500; });
        return sized;
    }));
    ASSERT_TRUE(worker.Call([&] {
        time->SetNumDatasets(2);
        time->xAxisType = AxisTime;
        time->yAxisType = AxisAmplitude;
        time->SetDatasetData(1, tone.t.data(), tone.i.data(), lvtest::Tone::kN);
        time->SetDatasetData(2, tone.t.data(), tone.q.data(), lvtest::Tone::kN);
        time->SetDatasetColor(PlotGreen, 2);
        time->PlotNewData();
        time->SetToolMode(ToolZoomIn);
        spectrum->xAxisType = AxisFrequency;
        spectrum->yAxisType = AxisMagnitudeDbm;
        spectrum->SetDatasetData(1, dbm.freq.data(), dbm.dbm.data(), static_cast<int>(dbm.freq.size()));
        spectrum->PlotNewData();
    }));
    time->SimulateMouse(Mouse(plat::MouseEvent::Down, plat::mouse::Left, 150, 60));
    time->SimulateMouse(Mouse(plat::MouseEvent::Move, 0, 260, 200));
    spectrum->SimulateMouse(Mouse(plat::MouseEvent::Down, plat::mouse::Left, 250, 40));
    bool shown = false;
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        worker.Call([&] { shown = spectrum->valueWindow->IsWindowVisible(); });
        return shown && plat::probe::IsExposed(frame.Handle()) && plat::probe::IsVisible(spectrum->valueWindow->Handle());
    }));
    bool grabbed = false;
    plat::probe::After(300, [&] { grabbed = plat::probe::SaveWindow(frame.Handle(), 10, out); });
    EXPECT_TRUE(plat::Gui::PumpUntil([&] { return grabbed; }));
    ASSERT_TRUE(worker.Call([&] {
        time.reset();
        spectrum.reset();
        frame.DestroyWindow();
    }));
    worker.PostQuit();
    worker.Join();
    plat::Gui::ProcessPending();
    plat::Gui::Uninstall();
}

TEST(Plot2DScreenshot, TwoPlotsInTheirFrameOnXvfb)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    const lvtest::RunFolder folder("plot2d_frame_xvfb");
    const std::string png = folder.File("plot2d_frame_xvfb.png");
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // Leak checks stay out: the X libraries keep their allocations to the end.
    std::string output;
    const int status = lvtest::RunCommand(
        "LV_PLOT2D_SHOT=" + lvtest::ShellQuote(png) +
            " QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 " + lvtest::XvfbRun() +
            " -a -s '-screen 0 1024x768x24' " +
            lvtest::ShellQuote(self) + " --gtest_filter=Plot2DShot.Capture",
        output);
    ASSERT_EQ(status, 0) << output;
    const plat::Picture shot = plat::probe::LoadPng(png);
    ASSERT_FALSE(shot.IsNull()) << output;
    EXPECT_GT(shot.Width(), 900);
    // Both charts: black backgrounds with yellow traces, the green Q trace,
    // and the white value pop-up.
    const plat::Rect all{0, 0, shot.Width(), shot.Height()};
    EXPECT_GT(lvtest::CountPixels(shot, all, 0x000000), 100000);
    EXPECT_GT(lvtest::CountPixels(shot, all, 0xffff00), 2000);
    EXPECT_GT(lvtest::CountPixels(shot, all, 0x00b400), 1000);
    EXPECT_GT(lvtest::CountPixels(shot, all, 0xffffff), 3000);
}

} // namespace
