// The plot manager on its thread with its real "2D Plots" frame and plots (a
// headless test back-end): layouts, the frame kept in the plot area, the plot
// messages, new data and its coalesced drawing, and the "PlotManager:" keys.
// Then a recording played through the real playback thread into it, and
// (under Xvfb) pictures of the frame in the middle of that play, one with the
// two power histograms.
#include "PlaybackHarness.h"
#include "common/RunCommand.h"
#include "common/RunFolder.h"
#include "common/ShellHarness.h"
#include "common/TempFolder.h"
#include "common/XvfbRun.h"
#include "plots/PlotsTestSupport.h"

#include "framework/CKAppState.h"
#include "framework/CKMainWndwLink.h"
#include "framework/CKSettingsMessage.h"
#include "framework/CKStatusBar.h"
#include "platform/Gui.h"
#include "platform/Picture.h"
#include "platform/QtBackend.h"
#include "platform/testsupport/QtProbe.h"
#include "playback/CKLVActivePlots.h"
#include "playback/CKLVPlaybackSession.h"
#include "playback/CKLVPlotFrame.h"
#include "playback/CKLVPlotMgrThread.h"
#include "playback/CKLVPlotMgrWndw.h"
#include "resources/LVResourceIds.h"
#include "plots/CKPlotCFDWndw.h"
#include "plots/CKPlotCTDWndw.h"
#include "plots/CKPlotPwrHistWndw.h"
#include "plots/CKPlotType.h"
#include "plots/CKZoomSettings.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

using lvtest::Raised;
using lvtest::SyncWith;

// The plot manager's thread, counting the new data it is handed per plot.
class CountingPlotMgrThread : public CKLVPlotMgrThread {
public:
    ~CountingPlotMgrThread() override { StopThread(); }
    int Delivered(int plot)
    {
        std::lock_guard<std::mutex> hold(lock_);
        return delivered_[plot];
    }
    void Clear()
    {
        std::lock_guard<std::mutex> hold(lock_);
        delivered_.clear();
    }

protected:
    void OnMsgSetParam(CKGetSetData& r) override
    {
        if (r.paramType == PlotMgrParamNewData) {
            std::lock_guard<std::mutex> hold(lock_);
            ++delivered_[r.index];
        }
        CKLVPlotMgrThread::OnMsgSetParam(r);
    }

private:
    std::mutex lock_;
    std::map<int, int> delivered_;
};

// Runs `fn` on the manager's thread and waits, serving the GUI meanwhile.
void OnMgr(CKUIThread& t, const std::function<void()>& fn)
{
    ASSERT_TRUE(t.Thread().Call(fn));
}

class PlotMgrTest : public lvtest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        lvtest::EnsureFonts();
        plat::Gui::Install(&backend);
        ASSERT_TRUE(thread.StartThread());
        SyncWith(thread);
        mgr = thread.GetPlotMgr();
        ASSERT_NE(mgr, nullptr);
    }
    void TearDown() override
    {
        CKMainWndwLink::Install({});
        thread.StopThread();
        plat::Gui::ProcessPending();
        plat::Gui::Uninstall();
        ShellTest::TearDown();
    }
    plat::Rect RectOf(int plot)
    {
        plat::Rect r;
        OnMgr(thread, [&] { r = mgr->GetPlot(plot)->GetWindowRect(); });
        return r;
    }
    plat::Rect ChildArea()
    {
        plat::Rect r;
        OnMgr(thread, [&] { r = mgr->GetFrame()->GetChildAreaRect(); });
        return r;
    }
    // Moves the frame so that its child area is `w` x `h` pixels.
    void SizeChildArea(int w, int h)
    {
        const plat::Rect area = ChildArea();
        const CKRect frame = mgr->GetFrameRect();
        PostRect({frame.left, frame.top, frame.right + w - area.Width(), frame.bottom + h - area.Height()});
        SyncWith(thread);
        ASSERT_EQ(ChildArea().Height(), h);
        ASSERT_EQ(ChildArea().Width(), w);
    }
    void PostRect(CKRect r)
    {
        thread.PutMessage(CKQueueMessage(MsgSetWindowPosition, reinterpret_cast<intptr_t>(new CKRect(r)), 0,
                                         &CKQueueMessage::DeleteParam1<CKRect>));
    }
    bool Visible(int plot)
    {
        bool v = false;
        OnMgr(thread, [&] { v = mgr->GetPlot(plot)->IsWindowVisible(); });
        return v;
    }
    bool Exists(int plot)
    {
        bool exists = false;
        thread.GetParam(exists, PlotMgrParamPlotExists, plot);
        return exists;
    }

    plat::TestBackend backend;
    // Drawings counted by the tests that count them (the manager outlives
    // each test's body).
    std::atomic<int> drawn{0};
    CountingPlotMgrThread thread;
    CKLVPlotMgrWndw* mgr = nullptr;
};

TEST_F(PlotMgrTest, StartsWithTheFrameAndThreeActivePlotsStacked)
{
    EXPECT_TRUE(mgr->IsFrameShown());
    EXPECT_EQ(mgr->GetFrameRect(), CKLVPlotMgrWndw::kFrameRect);
    EXPECT_TRUE(CKLVPlotMgrWndw::AnyPlotActive());
    for (int plot : {PlotTimeOverview, PlotCurrentTimeDomain, PlotCurrentSpectrum}) {
        EXPECT_TRUE(Exists(plot)) << plot;
        EXPECT_TRUE(Visible(plot)) << plot;
    }
    EXPECT_FALSE(Exists(PlotTDPowerHistogram));
    EXPECT_FALSE(Exists(PlotFDPowerHistogram));
    EXPECT_TRUE(Exists(PlotAny));
    // What playback reads before each delivery.
    for (int plot : {PlotTimeOverview, PlotCurrentTimeDomain, PlotCurrentSpectrum})
        EXPECT_TRUE(CKLVActivePlots::IsActive(plot)) << plot;
    for (int plot : {PlotTDPowerHistogram, PlotFDPowerHistogram})
        EXPECT_FALSE(CKLVActivePlots::IsActive(plot)) << plot;
    for (int bad : {Plot2DFrame, PlotAll, PlotScrollingSpectrogram})
        EXPECT_EQ(Raised([&] { Exists(bad); }).first, "Unknown plot type.") << bad;
    int arrangement = 0;
    thread.GetParam(arrangement, PlotMgrParamArrangement, 0);
    EXPECT_EQ(arrangement, 1);
    OnMgr(thread, [&] {
        EXPECT_EQ(mgr->GetPlot(PlotTimeOverview)->GetWindowText(), "Playback Time Overview");
        EXPECT_EQ(mgr->GetPlot(PlotCurrentTimeDomain)->GetWindowText(), "Playback Current Time Domain");
        EXPECT_EQ(mgr->GetPlot(PlotCurrentSpectrum)->GetWindowText(), "Playback Current Frequency Domain");
        EXPECT_EQ(mgr->GetFrame()->GetWindowText(), "2D Plots");
        EXPECT_EQ(mgr->GetInputPlot()->yMin, -90.0);
        EXPECT_EQ(mgr->GetCurrFDPlot()->yMax, 10.0);
        EXPECT_FALSE(mgr->GetCurrTDPlot()->xLimitsEditable);
    });
    EXPECT_TRUE(Reported().empty());
}

TEST_F(PlotMgrTest, TheArrangementsShareTheChildAreaAsThePartSays)
{
    SizeChildArea(480, 601);
    // Stacked: 601 / 3 = 200 each, the last pixel row uncovered.
    thread.PutMessage(MsgPlotRearrangePlots, 0, 0);
    SyncWith(thread);
    EXPECT_EQ(RectOf(PlotTimeOverview), (plat::Rect{0, 0, 480, 200}));
    EXPECT_EQ(RectOf(PlotCurrentTimeDomain), (plat::Rect{0, 200, 480, 400}));
    EXPECT_EQ(RectOf(PlotCurrentSpectrum), (plat::Rect{0, 400, 480, 600}));
    // Side by side: 480 / 3 = 160 each.
    thread.SetParam(3, PlotMgrParamArrangement, 0);
    thread.PutMessage(MsgPlotRearrangePlots, 0, 0);
    SyncWith(thread);
    EXPECT_EQ(RectOf(PlotTimeOverview), (plat::Rect{0, 0, 160, 601}));
    EXPECT_EQ(RectOf(PlotCurrentSpectrum), (plat::Rect{320, 0, 480, 601}));
    // Cascade: 150 pixels short of each edge, then 50 right and down.
    thread.SetParam(2, PlotMgrParamArrangement, 0);
    thread.PutMessage(MsgPlotRearrangePlots, 0, 0);
    SyncWith(thread);
    EXPECT_EQ(RectOf(PlotTimeOverview), (plat::Rect{0, 0, 330, 451}));
    EXPECT_EQ(RectOf(PlotCurrentTimeDomain), (plat::Rect{50, 50, 380, 501}));
    EXPECT_EQ(RectOf(PlotCurrentSpectrum), (plat::Rect{100, 100, 430, 551}));
    // An arrangement outside 1 to 3 is refused and changes nothing.
    EXPECT_EQ(Raised([&] { thread.SetParam(4, PlotMgrParamArrangement, 0); }).first, "Unknown plot arrangement.");
    EXPECT_EQ(mgr->GetArrangement(), 2);
    // The frame's menu lays them out again: Tile Vertical with two plots.
    thread.PutMessage(MsgPlotDestroyPlot, PlotTimeOverview, 0);
    SyncWith(thread);
    EXPECT_FALSE(CKLVActivePlots::IsActive(PlotTimeOverview));
    EXPECT_TRUE(CKLVActivePlots::IsActive(PlotCurrentTimeDomain));
    OnMgr(thread, [&] { mgr->GetFrame()->SimulateCommand(res::ID_PLOTS_TILE_VERTICAL); });
    // The command travels as the view posts it.
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        int arrangement = 0;
        thread.GetParam(arrangement, PlotMgrParamArrangement, 0);
        return arrangement == 1;
    }));
    EXPECT_EQ(RectOf(PlotCurrentTimeDomain), (plat::Rect{0, 0, 480, 300}));
    EXPECT_EQ(RectOf(PlotCurrentSpectrum), (plat::Rect{0, 300, 480, 600}));
    EXPECT_TRUE(Reported().empty());
}

// Show Plots and Arrange Plots bring the frame to the front, whatever the
// user clicked on since; hiding it raises nothing.
TEST_F(PlotMgrTest, ShowingTheFrameOrAllPlotsBringsTheFrameToTheFront)
{
    auto raises = [&] {
        std::uint32_t n = 0;
        OnMgr(thread, [&] { n = mgr->GetFrame()->BuildSnapshot().raiseSerial; });
        return n;
    };
    std::uint32_t before = raises();
    thread.PutMessage(MsgPlotShowPlot, PlotAll, 1);
    SyncWith(thread);
    EXPECT_EQ(raises(), before + 1) << "Show Plots";
    thread.PutMessage(MsgPlotShowPlot, Plot2DFrame, 0);
    SyncWith(thread);
    EXPECT_EQ(raises(), before + 1) << "hidden";
    EXPECT_FALSE(mgr->IsFrameShown());
    thread.PutMessage(MsgPlotShowPlot, Plot2DFrame, 1);
    SyncWith(thread);
    EXPECT_EQ(raises(), before + 2) << "Arrange Plots";
    EXPECT_TRUE(mgr->IsFrameShown());
    EXPECT_TRUE(Reported().empty());
}

// Stacked plots never get lower than their axis titles need: with the two
// histograms on, five plots go into two columns, and a frame made larger
// stacks them in one again.
TEST_F(PlotMgrTest, StackedPlotsTooLowForTheirTitlesGoIntoColumns)
{
    thread.PutMessage(MsgPlotCreatePlot, PlotTDPowerHistogram, 0);
    thread.PutMessage(MsgPlotCreatePlot, PlotFDPowerHistogram, 0);
    SizeChildArea(480, 601);
    // 601 / 5 = 120 is too low; two columns of three rows: 200 high, 240
    // wide, top to bottom and then left to right in the layout order.
    EXPECT_EQ(RectOf(PlotTimeOverview), (plat::Rect{0, 0, 240, 200}));
    EXPECT_EQ(RectOf(PlotCurrentTimeDomain), (plat::Rect{0, 200, 240, 400}));
    EXPECT_EQ(RectOf(PlotTDPowerHistogram), (plat::Rect{0, 400, 240, 600}));
    EXPECT_EQ(RectOf(PlotCurrentSpectrum), (plat::Rect{240, 0, 480, 200}));
    EXPECT_EQ(RectOf(PlotFDPowerHistogram), (plat::Rect{240, 200, 480, 400}));
    // Taller: one column again, 1000 / 5 = 200 each.
    SizeChildArea(480, 1000);
    for (int i = 0; i < 5; ++i) {
        const int plot = std::vector<int>{PlotTimeOverview, PlotCurrentTimeDomain, PlotTDPowerHistogram,
                                          PlotCurrentSpectrum, PlotFDPowerHistogram}[i];
        EXPECT_EQ(RectOf(plot), (plat::Rect{0, 200 * i, 480, 200 * i + 200})) << plot;
    }
    // Too narrow for two columns: stacked lower than the titles need,
    // 601 / 5 = 120 each, rather than pushed out of the frame (it does not
    // scroll).
    SizeChildArea(300, 601);
    for (int i = 0; i < 5; ++i) {
        const int plot = std::vector<int>{PlotTimeOverview, PlotCurrentTimeDomain, PlotTDPowerHistogram,
                                          PlotCurrentSpectrum, PlotFDPowerHistogram}[i];
        EXPECT_EQ(RectOf(plot), (plat::Rect{0, 120 * i, 300, 120 * i + 120})) << plot;
    }
    // Wide enough for four columns, too low for them: two rows of 399 / 2
    // are still short of the titles, so 399 / 5 = 79 each, one above the
    // other.
    SizeChildArea(900, 399);
    for (int i = 0; i < 5; ++i) {
        const int plot = std::vector<int>{PlotTimeOverview, PlotCurrentTimeDomain, PlotTDPowerHistogram,
                                          PlotCurrentSpectrum, PlotFDPowerHistogram}[i];
        EXPECT_EQ(RectOf(plot), (plat::Rect{0, 79 * i, 900, 79 * i + 79})) << plot;
    }
    EXPECT_TRUE(Reported().empty());
}

// A small frame with the three plots of a fresh start: each gets a third of
// its height, all inside it.
TEST_F(PlotMgrTest, ASmallFrameHoldsEveryPlot)
{
    SizeChildArea(290, 330);
    EXPECT_EQ(RectOf(PlotTimeOverview), (plat::Rect{0, 0, 290, 110}));
    EXPECT_EQ(RectOf(PlotCurrentTimeDomain), (plat::Rect{0, 110, 290, 220}));
    EXPECT_EQ(RectOf(PlotCurrentSpectrum), (plat::Rect{0, 220, 290, 330}));
    EXPECT_TRUE(Reported().empty());
}

// Whatever the area, stacking places every plot inside it, none over
// another, and no lower than the titles need where columns allow that.
TEST(PlotMgrLayout, StackedPlotsAlwaysLieInsideTheArea)
{
    for (int width : {1, 150, 199, 200, 399, 400, 601, 1000, 1279})
        for (int height : {1, 99, 199, 200, 330, 399, 400, 599, 600, 601, 1000})
            for (int n = 1; n <= 5; ++n) {
                SCOPED_TRACE(testing::Message() << width << " x " << height << ", " << n << " plots");
                const plat::Rect area{7, 11, 7 + width, 11 + height};
                const std::vector<plat::Rect> places = CKLVPlotMgrWndw::TileStacked(area, n);
                ASSERT_EQ(places.size(), static_cast<std::size_t>(n));
                // Some number of columns, each at least 200 wide, whose rows
                // are at least 200 high.
                bool roomForTitles = false;
                for (int columns = 1; columns <= n && columns * 200 <= width; ++columns)
                    roomForTitles = roomForTitles || height / ((n + columns - 1) / columns) >= 200;
                for (std::size_t i = 0; i < places.size(); ++i) {
                    const plat::Rect& r = places[i];
                    EXPECT_TRUE(r.left >= area.left && r.top >= area.top && r.right <= area.right &&
                                r.bottom <= area.bottom)
                        << i;
                    if (roomForTitles)
                        EXPECT_GE(r.Height(), 200) << i;
                    else
                        EXPECT_EQ(r.Height(), height / n) << i;
                    for (std::size_t j = 0; j < i; ++j)
                        EXPECT_FALSE(r.left < places[j].right && places[j].left < r.right &&
                                     r.top < places[j].bottom && places[j].top < r.bottom)
                            << i << " over " << j;
                }
            }
}

TEST_F(PlotMgrTest, TheFrameKeepsWithinThePlotAreaItOverlaps)
{
    CKMainWndwLink::Link link;
    link.plotArea = [] { return CKRect{0, 100, 1000, 600}; };
    CKMainWndwLink::Install(std::move(link));
    // Too tall and above the area: cut to 500 high, moved down to its top.
    PostRect({10, 50, 500, 800});
    SyncWith(thread);
    EXPECT_EQ(mgr->GetFrameRect(), (CKRect{10, 100, 500, 600}));
    // Below the area's bottom: moved up to meet it.
    PostRect({10, 300, 500, 700});
    SyncWith(thread);
    EXPECT_EQ(mgr->GetFrameRect(), (CKRect{10, 200, 500, 600}));
    // Away from the area: left alone.
    PostRect({1200, 900, 1500, 1300});
    SyncWith(thread);
    EXPECT_EQ(mgr->GetFrameRect(), (CKRect{1200, 900, 1500, 1300}));
    // The close box only hides it.
    OnMgr(thread, [&] { mgr->GetFrame()->SimulateClose(); });
    EXPECT_TRUE(plat::Gui::PumpUntil([&] {
        bool shown = true;
        OnMgr(thread, [&] { shown = mgr->IsFrameShown(); });
        return !shown;
    }));
    bool exists = false;
    OnMgr(thread, [&] { exists = mgr->GetFrame()->IsCreated(); });
    EXPECT_TRUE(exists);
}

// A frame the user maximises or minimises through the window system is the
// window system's to place until the user restores it: not put back into the
// plot area (which would leave it unable to be restored), its plots laid out
// over it, and the main window told, so that it does not move it with the
// plot area. Placed by the main window (Arrange Plots), it is normal again.
TEST_F(PlotMgrTest, TheFrameTheUserMaximisesOrMinimisesIsTheWindowSystemsToPlace)
{
    CKMainWndwLink::Link link;
    link.plotArea = [] { return CKRect{0, 100, 1000, 600}; };
    CKMainWndwLink::Install(std::move(link));
    const CKRect placed{10, 100, 500, 600};
    PostRect(placed);
    SyncWith(thread);
    ASSERT_EQ(mgr->GetFrameRect(), placed);
    auto published = [] { return CKLVFrameMgrWndw::PublishedFrame(Plot2DFrame); };
    auto report = [&](const CKRect& r, plat::ShowState state) {
        OnMgr(thread, [&] { mgr->GetFrame()->SimulateMove(CKLVPlotFrame::ToRect(r), state); });
        SyncWith(thread);
    };
    const CKRect screen{0, 0, 1280, 1024};
    struct Step {
        const char* what;
        CKRect rect;
        plat::ShowState state;
    };
    const Step steps[] = {
        {"maximised", screen, plat::ShowState::Maximized},
        {"restored", placed, plat::ShowState::Normal},
        {"minimised", placed, plat::ShowState::Minimized},
        {"brought back", placed, plat::ShowState::Normal},
        {"maximised again", screen, plat::ShowState::Maximized},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        report(step.rect, step.state);
        EXPECT_EQ(mgr->GetFrameRect(), step.rect);
        EXPECT_EQ(published(), (CKFramePlacement{true, step.rect, step.state != plat::ShowState::Normal}));
        // The plots are laid out over the frame as it is now: as a layout
        // made now lays them, reaching across the child area.
        const std::vector<int> plots{PlotTimeOverview, PlotCurrentTimeDomain, PlotCurrentSpectrum};
        std::vector<plat::Rect> before;
        for (int plot : plots)
            before.push_back(RectOf(plot));
        OnMgr(thread, [&] { mgr->RearrangePlots(); });
        std::vector<plat::Rect> after;
        for (int plot : plots)
            after.push_back(RectOf(plot));
        EXPECT_EQ(before, after);
        const plat::Rect area = ChildArea();
        int right = 0, bottom = 0;
        for (const plat::Rect& r : before) {
            right = std::max(right, r.right);
            bottom = std::max(bottom, r.bottom);
        }
        EXPECT_EQ(right, area.right);
        EXPECT_GE(bottom, area.bottom - 3);
    }
    // Arrange Plots while it is maximised: normal, kept in the plot area.
    PostRect({1, 50, 333, 700});
    SyncWith(thread);
    EXPECT_EQ(mgr->GetFrameRect(), (CKRect{1, 100, 333, 600}));
    EXPECT_EQ(published(), (CKFramePlacement{true, {1, 100, 333, 600}, false}));
    bool zoomed = true;
    OnMgr(thread, [&] { zoomed = mgr->GetFrame()->IsZoomed(); });
    EXPECT_FALSE(zoomed);
}

// The main window reads where the frame stands without asking this thread:
// the manager publishes it whenever it changes, whoever changes it.
TEST_F(PlotMgrTest, TheFramePublishesWhereItStandsAndWhetherItIsShown)
{
    auto published = [] { return CKLVFrameMgrWndw::PublishedFrame(Plot2DFrame); };
    ASSERT_TRUE(published().has_value());
    EXPECT_TRUE(published()->shown);
    EXPECT_EQ(published()->rect, mgr->GetFrameRect());
    // Placed by the main window.
    PostRect({40, 50, 440, 650});
    SyncWith(thread);
    EXPECT_EQ(published(), (CKFramePlacement{true, {40, 50, 440, 650}}));
    // Moved by the user, as the window system reports it.
    OnMgr(thread, [&] { mgr->GetFrame()->SimulateMove({60, 70, 360, 400}); });
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return published()->rect == CKRect{60, 70, 360, 400}; }));
    // Hidden by Arrange Plots without 2-D plots, shown again.
    thread.PutMessage(MsgPlotShowPlot, Plot2DFrame, 0);
    SyncWith(thread);
    EXPECT_EQ(published(), (CKFramePlacement{false, {60, 70, 360, 400}}));
    thread.PutMessage(MsgPlotShowPlot, Plot2DFrame, 1);
    SyncWith(thread);
    EXPECT_TRUE(published()->shown);
    // Closed with its close box.
    OnMgr(thread, [&] { mgr->GetFrame()->SimulateClose(); });
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return !published()->shown; }));
    // Gone with its thread.
    thread.StopThread();
    EXPECT_FALSE(published().has_value());
}

// After a preset the frame stands at the factory settings' rectangle, made
// on no particular screen: the manager has the main window lay the shown
// frames out again, once the recall is in.
TEST_F(PlotMgrTest, APresetHasTheMainWindowLayTheFramesOut)
{
    std::atomic<int> asked{0};
    std::optional<CKFramePlacement> seen;
    std::mutex seenLock;
    CKMainWndwLink::Link link;
    link.layOutFrames = [&] {
        std::lock_guard<std::mutex> hold(seenLock);
        seen = CKLVFrameMgrWndw::PublishedFrame(Plot2DFrame);
        ++asked;
    };
    CKMainWndwLink::Install(std::move(link));
    lvtest::TempFolder dir;
    const std::string file = dir.File("factory.config");
    lvtest::WriteWholeFile(file, "PlotManager:Frame visible = 1\nPlotManager:Frame rect = 100 520 750 1250\n");
    ASSERT_TRUE(CKSettingsMessage::Post(&thread, MsgPreset, file));
    SyncWith(thread);
    EXPECT_EQ(asked.load(), 1);
    {
        std::lock_guard<std::mutex> hold(seenLock);
        EXPECT_EQ(seen, (CKFramePlacement{true, {520, 100, 1250, 750}})) << "asked once the recall was in";
    }
    // A recall of the user's own settings puts the frame where it was saved.
    ASSERT_TRUE(CKSettingsMessage::Post(&thread, MsgRecallSettings, file));
    SyncWith(thread);
    EXPECT_EQ(asked.load(), 1);
    CKMainWndwLink::Install({});
}

TEST_F(PlotMgrTest, PlotMessagesAndTheirErrors)
{
    // 15 destroy: inactive and hidden, no re-layout; 14 create brings it back.
    thread.PutMessage(MsgPlotDestroyPlot, PlotCurrentTimeDomain, 0);
    SyncWith(thread);
    EXPECT_FALSE(Exists(PlotCurrentTimeDomain));
    EXPECT_FALSE(Visible(PlotCurrentTimeDomain));
    // 13 show: a single plot shows even while inactive; PlotAll only active ones.
    thread.PutMessage(MsgPlotShowPlot, PlotAll, 0);
    SyncWith(thread);
    EXPECT_FALSE(Visible(PlotTimeOverview));
    thread.PutMessage(MsgPlotShowPlot, PlotAll, 1);
    SyncWith(thread);
    EXPECT_TRUE(Visible(PlotTimeOverview));
    EXPECT_FALSE(Visible(PlotCurrentTimeDomain));
    thread.PutMessage(MsgPlotShowPlot, PlotCurrentTimeDomain, 1);
    SyncWith(thread);
    EXPECT_TRUE(Visible(PlotCurrentTimeDomain));
    EXPECT_FALSE(Exists(PlotCurrentTimeDomain));
    // An active overview is left alone by create; the others are laid out.
    const plat::Rect before = RectOf(PlotTimeOverview);
    thread.PutMessage(MsgPlotCreatePlot, PlotTimeOverview, 0);
    thread.PutMessage(MsgPlotCreatePlot, PlotCurrentTimeDomain, 0);
    SyncWith(thread);
    EXPECT_TRUE(Exists(PlotCurrentTimeDomain));
    EXPECT_EQ(RectOf(PlotTimeOverview).top, before.top);
    EXPECT_EQ(RectOf(PlotCurrentTimeDomain).top, RectOf(PlotTimeOverview).bottom) << "laid out again";
    // A histogram takes its place between the time domain and the spectrum
    // (in a frame where four plots stacked keep their titles).
    SizeChildArea(480, 800);
    thread.PutMessage(MsgPlotCreatePlot, PlotTDPowerHistogram, 0);
    SyncWith(thread);
    EXPECT_TRUE(Exists(PlotTDPowerHistogram));
    EXPECT_TRUE(Visible(PlotTDPowerHistogram));
    EXPECT_EQ(RectOf(PlotTDPowerHistogram).top, RectOf(PlotCurrentTimeDomain).bottom);
    EXPECT_EQ(RectOf(PlotCurrentSpectrum).top, RectOf(PlotTDPowerHistogram).bottom);
    thread.PutMessage(MsgPlotDestroyPlot, PlotTDPowerHistogram, 0);
    SyncWith(thread);
    EXPECT_FALSE(Exists(PlotTDPowerHistogram));
    EXPECT_FALSE(Visible(PlotTDPowerHistogram));
    // 16 draw and 17 reset of plots without data or of other types: nothing.
    for (int id : {MsgPlotDrawPlot, MsgPlotResetPlot})
        for (int plot : {int(PlotCurrentSpectrum), int(PlotScrollingSpectrogram), 99})
            thread.PutMessage(id, plot, 0);
    // 14 and 15 of unknown plots, 18 (not this manager's) and an unknown id.
    thread.PutMessage(MsgPlotCreatePlot, PlotScrollingSpectrogram, 0);
    thread.PutMessage(MsgPlotDestroyPlot, 1, 0);
    thread.PutMessage(MsgPlotSaveToFile, PlotCurrentSpectrum, 0);
    thread.PutMessage(4321, 0, 0);
    SyncWith(thread);
    EXPECT_EQ(Reported(), (std::vector<std::string>{"Unknown plot type.", "Unknown plot type.",
                                                    "Unhandled message in thread queue.",
                                                    "Unhandled message in thread queue."}));
    // Requests: unknown ids, wrong data.
    EXPECT_EQ(Raised([&] { thread.SetParam(2, 99, 0); }).first, "Unknown parameter type.");
    int any = 0;
    EXPECT_EQ(Raised([&] { thread.GetParam(any, 99, 0); }).first, "Unknown parameter type.");
    EXPECT_EQ(Raised([&] { thread.SetParam(2, PlotMgrParamNewData, PlotCurrentSpectrum); }).first,
              "Null pointer to input data.");
    CKCArrayTD block(16, std::vector<CKComplex>(16, CKComplex{1, 0}).data(), 1000.0, 0.0);
    CKUIThread* saved = gPlotMgrThread;
    gPlotMgrThread = &thread;
    EXPECT_EQ(Raised([&] { CKUIThread::SetParam(&block, PlotCurrentSpectrum); }).first,
              "The data do not suit the plot.");
    EXPECT_EQ(Raised([&] { CKUIThread::SetParam(&block, PlotScrollingSpectrogram); }).first, "Unknown plot type.");
    gPlotMgrThread = saved;
}

TEST_F(PlotMgrTest, AZoomToolPutDownShowsTheLastScalesPlaybackSent)
{
    // A zoom tool picked keeps the limits the plot had, to give them back
    // when it is put down. Scales that playback sends meanwhile (a zoom's,
    // a recall's) are what it is to come back to: playback holds them, and
    // the Unzoom that puts the tool down may come after them. A tool picked
    // and put down with nothing sent between gives back what the plot had.
    auto send = [&](float fdMin, float fdMax, float tdMin, float tdMax) {
        thread.SetParam(fdMin, PlotMgrParamFDYMin);
        thread.SetParam(fdMax, PlotMgrParamFDYMax);
        thread.SetParam(tdMin, PlotMgrParamTDYMin);
        thread.SetParam(tdMax, PlotMgrParamTDYMax);
    };
    auto tool = [&](int mode) { thread.SetParam(mode, PlotMgrParamToolMode, 0); };
    // y limits of the spectrum, the current time domain and the overview.
    auto shown = [&] {
        std::vector<double> out;
        OnMgr(thread, [&] {
            for (int plot : {PlotCurrentSpectrum, PlotCurrentTimeDomain, PlotTimeOverview}) {
                out.push_back(mgr->GetPlot(plot)->yMin);
                out.push_back(mgr->GetPlot(plot)->yMax);
            }
        });
        return out;
    };
    send(-90.0f, 10.0f, -90.0f, 10.0f);
    tool(ToolZoomIn);
    send(-74.23f, -7.729f, -60.0f, 0.0f);
    tool(ToolZoomIn);
    tool(ToolValue);
    const std::vector<double> sent{-74.23f, -7.729f, -60.0, 0.0, -60.0, 0.0};
    EXPECT_EQ(shown(), sent);
    tool(ToolZoomOut);
    tool(ToolValue);
    EXPECT_EQ(shown(), sent);
}

TEST_F(PlotMgrTest, NewDataIsCopiedDrawnLaterAndDroppedByAnInactivePlot)
{
    CKUIThread* saved = gPlotMgrThread;
    gPlotMgrThread = &thread;
    std::vector<CKComplex> s(2000, CKComplex{0.1f, 0.0f});
    CKCArrayTD block(2000, s.data(), 1e6, 0.5);
    OnMgr(thread, [&] { mgr->onDrawn = [this](int, double) { ++drawn; }; });
    CKUIThread::SetParam(&block, PlotCurrentTimeDomain);
    SyncWith(thread);
    OnMgr(thread, [&] {
        ASSERT_TRUE(mgr->GetCurrTDPlot()->data);
        EXPECT_EQ(mgr->GetCurrTDPlot()->data->numPoints, 2000);
        EXPECT_NE(mgr->GetCurrTDPlot()->data->data, block.data) << "the plot's own copy";
        EXPECT_TRUE(mgr->GetCurrTDPlot()->notationOn);
    });
    // The drawing follows the copy, behind the requests waiting then, with
    // the block's time at the top right.
    EXPECT_TRUE(plat::Gui::PumpUntil([&] {
        SyncWith(thread);
        return drawn.load() == 1;
    }));
    OnMgr(thread, [&] {
        EXPECT_EQ(mgr->GetCurrTDPlot()->topRightNotation,
                  "Time Origin = 00:00:00.500000 File Time Offset= 00:00:00.500000");
    });
    // An inactive plot drops its data.
    thread.PutMessage(MsgPlotDestroyPlot, PlotTimeOverview, 0);
    CKUIThread::SetParam(&block, PlotTimeOverview);
    SyncWith(thread);
    OnMgr(thread, [&] { EXPECT_FALSE(mgr->GetInputPlot()->data); });

    // Spectra faster than drawings: each takes part in the max hold, and
    // the drawings are fewer than the spectra (coalesced) but at least one.
    OnMgr(thread, [&] { mgr->GetCurrFDPlot()->maxHold = true; });
    drawn = 0;
    std::vector<CKComplex> bins(256);
    CKCSpectrumArray spectrum;
    for (int k = 0; k < 50; ++k) {
        for (int b = 0; b < 256; ++b)
            bins[static_cast<std::size_t>(b)] = {b == k ? 1.0f : 0.001f, 0.0f};
        spectrum.Set(256, bins.data(), -128.0, 1.0);
        thread.SetParam(&spectrum, PlotMgrParamNewData, PlotCurrentSpectrum);
    }
    EXPECT_TRUE(plat::Gui::PumpUntil([&] {
        SyncWith(thread);
        return drawn.load() >= 1;
    }));
    OnMgr(thread, [&] {
        const CKFArrayFD* trace = mgr->GetCurrFDPlot()->maxHoldTrace.get();
        ASSERT_TRUE(trace);
        for (int b = 0; b < 256; ++b)
            ASSERT_NEAR(trace->data[b], b < 50 ? 10.0 : -50.0, 0.01) << b;
    });
    EXPECT_GE(drawn.load(), 1);
    EXPECT_LE(drawn.load(), 50);
    // A reset of the spectrum starts the max hold again; a new file clears all.
    thread.PutMessage(MsgPlotResetPlot, PlotCurrentSpectrum, 0);
    thread.PutMessage(MsgResetForNewFile, 1, 0);
    SyncWith(thread);
    OnMgr(thread, [&] {
        EXPECT_FALSE(mgr->GetCurrFDPlot()->maxHoldTrace);
        EXPECT_FALSE(mgr->GetCurrTDPlot()->hasData);
    });
    gPlotMgrThread = saved;
    EXPECT_TRUE(Reported().empty());
}

// Blocks come faster than drawings: each histogram counts every block in its
// average and max hold, and one picture shows them all.
TEST_F(PlotMgrTest, HistogramsCountEveryBlockWhileTheirDrawingIsCoalesced)
{
    thread.PutMessage(MsgPlotCreatePlot, PlotTDPowerHistogram, 0);
    thread.PutMessage(MsgPlotCreatePlot, PlotFDPowerHistogram, 0);
    SyncWith(thread);
    EXPECT_TRUE(Exists(PlotTDPowerHistogram));
    EXPECT_TRUE(Exists(PlotFDPowerHistogram));
    EXPECT_TRUE(CKLVActivePlots::IsActive(PlotFDPowerHistogram));
    OnMgr(thread, [&] {
        EXPECT_EQ(mgr->GetPlot(PlotTDPowerHistogram)->GetWindowText(),
                  "Playback Current Time Domain Power Histogram");
        EXPECT_EQ(mgr->GetPlot(PlotFDPowerHistogram)->GetWindowText(),
                  "Playback Current Frequency Domain Power Histogram");
        const CKPlotTDPwrHistWndw* h = mgr->GetTDHistPlot();
        EXPECT_EQ(h->xMin, -130.0);
        EXPECT_EQ(h->xMax, 20.0);
        EXPECT_EQ(h->yMax, 100.0);
        EXPECT_FALSE(h->autoscaleXOn);
        EXPECT_TRUE(h->xLimitsEditable);
        mgr->GetTDHistPlot()->SetPdfType(PdfAverage);
        mgr->GetTDHistPlot()->SetMaxHold(true);
        mgr->GetFDHistPlot()->SetPdfType(PdfAverage);
        mgr->onDrawn = [this](int plot, double) {
            if (plot == PlotTDPowerHistogram || plot == PlotFDPowerHistogram)
                ++drawn;
        };
    });
    // k = 40 blocks handed over in one go on the manager's thread: one
    // drawing each is queued, the rest coalesce into it. Block j lies at -90
    // dBm for j < 10, else at -30 dBm.
    constexpr int kBlocks = 40;
    std::vector<CKComplex> quiet(64, CKComplex{std::pow(10.0f, -5.0f), 0.0f});
    std::vector<CKComplex> loud(64, CKComplex{std::pow(10.0f, -2.0f), 0.0f});
    OnMgr(thread, [&] {
        for (int j = 0; j < kBlocks; ++j) {
            const std::vector<CKComplex>& z = j < 10 ? quiet : loud;
            CKCArrayTD block(64, z.data(), 1e6, j * 64e-6);
            CKCSpectrumArray spectrum;
            spectrum.Set(64, z.data(), -32e3, 1e3);
            CKGetSetData td, fd;
            td.paramType = fd.paramType = PlotMgrParamNewData;
            td.index = PlotTDPowerHistogram;
            td.dataType = GetSetDataType::TimeArray;
            td.pointerValue = &block;
            fd.index = PlotFDPowerHistogram;
            fd.dataType = GetSetDataType::SpectrumArray;
            fd.pointerValue = &spectrum;
            mgr->SetParam(&td);
            mgr->SetParam(&fd);
        }
    });
    EXPECT_TRUE(plat::Gui::PumpUntil([&] {
        SyncWith(thread);
        return drawn.load() >= 2;
    }));
    SyncWith(thread);
    EXPECT_EQ(drawn.load(), 2) << "one drawing per histogram";
    OnMgr(thread, [&] {
        for (CKPlotPwrHistWndw* h : {static_cast<CKPlotPwrHistWndw*>(mgr->GetTDHistPlot()),
                                     static_cast<CKPlotPwrHistWndw*>(mgr->GetFDHistPlot())}) {
            EXPECT_EQ(h->averageCount, kBlocks);
            const int q = (-90 + 200) / 5, l = (-30 + 200) / 5;
            EXPECT_NEAR(h->averageHist->data[q], 25.0, 1e-3);
            EXPECT_NEAR(h->averageHist->data[l], 75.0, 1e-3);
            EXPECT_TRUE(h->hasData) << "drawn";
        }
        EXPECT_FLOAT_EQ(mgr->GetTDHistPlot()->maxHoldHist->data[(-90 + 200) / 5], 100.0f);
        EXPECT_EQ(mgr->GetTDHistPlot()->numDatasets, 2);
    });
    // The reset of a run starts the average and the max hold again.
    thread.PutMessage(MsgPlotResetPlot, PlotTDPowerHistogram, 0);
    SyncWith(thread);
    OnMgr(thread, [&] {
        EXPECT_EQ(mgr->GetTDHistPlot()->averageCount, 0);
        EXPECT_FLOAT_EQ(mgr->GetTDHistPlot()->maxHoldHist->data[(-90 + 200) / 5], 0.0f);
        EXPECT_EQ(mgr->GetFDHistPlot()->averageCount, kBlocks);
    });
    EXPECT_TRUE(Reported().empty());
}

// A time-overview run's reads come faster than the overview draws: every
// read lands on the overview, and a new size (the frame resized, the plots
// arranged side by side) draws the whole overview again, not the last read.
TEST_F(PlotMgrTest, TheOverviewShowsEveryReadAndRedrawsThemAllAtANewSize)
{
    // The run's span goes first, as playback sends it: one second.
    thread.SetParam(PlotMgrParamInputXMin, 0, 0.0);
    thread.SetParam(PlotMgrParamInputXMax, 0, 1.0);
    OnMgr(thread, [&] {
        mgr->onDrawn = [this](int plot, double) {
            if (plot == PlotTimeOverview)
                ++drawn;
        };
    });
    // Twenty reads of 50 ms at 20 kHz, handed over in one go on the
    // manager's thread; read j holds a steady level of -80 + 4j dBm
    // (amplitude 10^((dBm - 10) / 20), P = |x|^2 * 0.01 W).
    constexpr int kReads = 20, kPoints = 1000;
    constexpr double kRate = 20e3;
    auto level = [](int j) { return -80.0 + 4.0 * j; };
    OnMgr(thread, [&] {
        for (int j = 0; j < kReads; ++j) {
            const float a = static_cast<float>(std::pow(10.0, (level(j) - 10.0) / 20.0));
            std::vector<CKComplex> z(kPoints, CKComplex{a, 0.0f});
            CKCArrayTD read(kPoints, z.data(), kRate, j * kPoints / kRate);
            CKGetSetData r;
            r.paramType = PlotMgrParamNewData;
            r.index = PlotTimeOverview;
            r.dataType = GetSetDataType::TimeArray;
            r.pointerValue = &read;
            mgr->SetParam(&r);
        }
    });
    EXPECT_TRUE(plat::Gui::PumpUntil([&] {
        SyncWith(thread);
        return drawn.load() >= 1;
    }));
    SyncWith(thread);
    EXPECT_EQ(drawn.load(), 1) << "one drawing for the twenty reads";

    // Each read's level across its 50 ms, on the picture the view shows: at
    // every pixel column inside its span, the trace within a pixel of the
    // level's row (the y axis -90 to 10 dBm as the manager sets it up).
    auto expectEveryRead = [&](const char* when) {
        SCOPED_TRACE(when);
        std::shared_ptr<const plat::Picture> shown;
        plat::Rect r;
        double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        OnMgr(thread, [&] {
            CKPlotCTDWndw* w = mgr->GetInputPlot();
            shown = w->Presented();
            r = w->plotRect;
            x0 = w->xMin;
            x1 = w->xMax;
            y0 = w->yMin;
            y1 = w->yMax;
        });
        ASSERT_TRUE(shown);
        ASSERT_EQ(x0, 0.0);
        ASSERT_EQ(x1, 1.0);
        ASSERT_EQ(y0, -90.0);
        ASSERT_EQ(y1, 10.0);
        ASSERT_GT(r.Width(), 100);
        const plat::Rgb yellow = plat::MakeRgb(255, 255, 0);
        int missing = 0;
        for (int j = 0; j < kReads; ++j) {
            const int row = r.bottom - static_cast<int>(std::lround((level(j) + 90.0) / 100.0 * r.Height()));
            const int from = r.left + static_cast<int>(std::ceil(j / 20.0 * r.Width())) + 1;
            const int to = r.left + static_cast<int>(std::floor((j + 1) / 20.0 * r.Width())) - 1;
            for (int x = from; x <= to; ++x) {
                if (!lvtest::AnyPixel(*shown, {x, row - 1, x + 1, row + 2}, yellow)) {
                    ++missing;
                    ADD_FAILURE() << "read " << j << " (" << level(j) << " dBm) is not at column " << x << " row "
                                  << row;
                    break;
                }
            }
        }
        EXPECT_EQ(missing, 0);
    };
    expectEveryRead("drawn");

    // The frame made smaller: the overview gets a new size and draws again.
    SizeChildArea(420, 540);
    plat::Gui::ProcessPending();
    expectEveryRead("after the frame was resized");
    // Wider, and arranged side by side (Tile Horizontal): each plot a third
    // as wide.
    SizeChildArea(960, 540);
    thread.SetParam(3, PlotMgrParamArrangement, 0);
    thread.PutMessage(MsgPlotRearrangePlots, 0, 0);
    SyncWith(thread);
    plat::Gui::ProcessPending();
    EXPECT_EQ(RectOf(PlotTimeOverview), (plat::Rect{0, 0, 320, 540}));
    expectEveryRead("after the plots were arranged side by side");
    // A new recording clears it.
    thread.PutMessage(MsgResetForNewFile, 1, 0);
    SyncWith(thread);
    OnMgr(thread, [&] {
        const auto picture = mgr->GetInputPlot()->Presented();
        const plat::Rect r = mgr->GetInputPlot()->plotRect;
        EXPECT_FALSE(lvtest::AnyPixel(*picture, {r.left + 1, r.top + 1, r.right, r.bottom},
                                      plat::MakeRgb(255, 255, 0)));
    });
    EXPECT_TRUE(Reported().empty());
}

TEST_F(PlotMgrTest, SettingsKeysInTheirOrderAndARecallWithoutPlotActive)
{
    lvtest::TempFolder dir;
    const std::string file = dir.File("plots.config");
    lvtest::WriteWholeFile(file, "");
    ASSERT_TRUE(CKSettingsMessage::Post(&thread, MsgSaveSettings, file));
    SyncWith(thread);
    std::vector<std::string> keys;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        const std::size_t eq = line.find(" = ");
        if (line.rfind("PlotManager:", 0) == 0 && eq != std::string::npos)
            keys.push_back(line.substr(12, eq - 12));
    }
    const std::vector<std::string> complexItems = {"plot active", "plot rect", "type"};
    std::vector<std::string> want = {"Frame visible", "Frame rect"};
    auto add = [&](const std::string& plot, const std::vector<std::string>& items) {
        for (const auto& item : items)
            want.push_back(plot + " " + item);
    };
    add("Input", {"plot active", "plot rect", "type", "use IQ labels", "is gain data", "screen colors on",
                  "x axis min", "x axis max", "y axis auto on", "y axis min", "y axis max"});
    add("CurrTD", {"plot active", "plot rect", "type", "use IQ labels", "is gain data", "screen colors on",
                   "x axis auto on", "x axis min", "x axis max", "y axis auto on", "y axis min", "y axis max"});
    add("CurrFD", {"plot active", "plot rect", "type", "max hold on", "screen colors on", "x axis auto on",
                   "x axis min", "x axis max", "y axis auto on", "y axis min", "y axis max"});
    const std::vector<std::string> hist = {"plot active", "plot rect", "type", "max hold on", "exclude lt on",
                                           "exclude lt power", "exclude gt on", "exclude gt power"};
    const std::vector<std::string> tail = {"screen colors on", "x axis auto on", "x axis min", "x axis max",
                                           "y axis auto on", "y axis min", "y axis max"};
    add("CurrTDPwrHist", hist);
    add("CurrTDPwrHist", tail);
    add("CurrFDPwrHist", hist);
    add("CurrFDPwrHist", {"exclude freq on", "exclude freq band", "exclude start freq", "exclude stop freq"});
    add("CurrFDPwrHist", tail);
    want.push_back("plot arrangement");
    ASSERT_EQ(want.size(), 71u);
    EXPECT_EQ(keys, want);

    // A file without "CurrTD plot active" and without "Frame visible": that
    // plot goes inactive and hidden, the frame stays as it is; the spectrum
    // takes its recalled view and limits.
    std::ifstream again(file);
    std::string kept;
    for (std::string line; std::getline(again, line);) {
        if (line.rfind("PlotManager:CurrTD plot active", 0) == 0 || line.rfind("PlotManager:Frame", 0) == 0)
            continue;
        if (line.rfind("PlotManager:CurrFD type", 0) == 0)
            line = "PlotManager:CurrFD type = 1";
        if (line.rfind("PlotManager:CurrFD y axis min", 0) == 0)
            line = "PlotManager:CurrFD y axis min = -120";
        // The spectrum histogram comes back active with its options; a band
        // without width is not taken as active.
        if (line.rfind("PlotManager:CurrFDPwrHist plot active", 0) == 0)
            line = "PlotManager:CurrFDPwrHist plot active = 1";
        if (line.rfind("PlotManager:CurrFDPwrHist type", 0) == 0)
            line = "PlotManager:CurrFDPwrHist type = 1";
        if (line.rfind("PlotManager:CurrFDPwrHist exclude lt power", 0) == 0)
            line = "PlotManager:CurrFDPwrHist exclude lt power = -95.5";
        if (line.rfind("PlotManager:CurrFDPwrHist exclude freq on", 0) == 0)
            line = "PlotManager:CurrFDPwrHist exclude freq on = 1";
        kept += line + "\n";
    }
    lvtest::WriteWholeFile(file, kept);
    PostRect({30, 120, 530, 770});
    ASSERT_TRUE(CKSettingsMessage::Post(&thread, MsgRecallSettings, file));
    SyncWith(thread);
    EXPECT_FALSE(Exists(PlotCurrentTimeDomain));
    EXPECT_FALSE(Visible(PlotCurrentTimeDomain));
    EXPECT_TRUE(Exists(PlotCurrentSpectrum));
    EXPECT_TRUE(mgr->IsFrameShown());
    EXPECT_EQ(mgr->GetFrameRect(), (CKRect{30, 120, 530, 770}));
    OnMgr(thread, [&] {
        EXPECT_EQ(mgr->GetCurrFDPlot()->viewType, PlotViewPhase);
        EXPECT_EQ(mgr->GetCurrFDPlot()->yMin, -120.0);
        const CKPlotFDPwrHistWndw* h = mgr->GetFDHistPlot();
        EXPECT_TRUE(h->plotActive);
        EXPECT_TRUE(h->IsWindowVisible());
        EXPECT_EQ(h->pdfType, PdfAverage);
        EXPECT_FLOAT_EQ(h->lessLevel, -95.5f);
        EXPECT_FALSE(h->bandActive) << "start and stop 0";
        EXPECT_EQ(h->yMax, 100.0);
    });
    EXPECT_TRUE(Exists(PlotFDPowerHistogram));
    EXPECT_TRUE(Reported().empty());
}

// ---------------------------------------------------------------------------
// A recording played into the real plot manager.

class PlotMgrPlaybackTest : public pbtest::PlaybackFixture {
protected:
    void SetUp() override
    {
        pbtest::PlaybackFixture::SetUp();
        if (std::getenv("LV_PLOTMGR_SHOT") || std::getenv("LV_PLOTMGR_HIST_SHOT")) {
            // On the X display: the real back-end, kept to the end of the process.
            static int argc = 1;
            static char name[] = "test_playback";
            static char* argv[] = {name, nullptr};
            static plat::QtBackend* qt = new plat::QtBackend(argc, argv);
            plat::Gui::Install(qt);
        } else {
            lvtest::EnsureFonts();
            plat::Gui::Install(&backend);
        }
        ASSERT_TRUE(bar.Create(nullptr));
    }
    void TearDown() override
    {
        pbtest::PlaybackFixture::TearDown();
        real.StopThread();
        plat::Gui::ProcessPending();
        plat::Gui::Uninstall();
    }
    // 600,000 samples at 1 MHz, blocks of 1839 every 500 samples: 1197 blocks.
    void Open()
    {
        data.info = pbtest::MakeInfo(600000, 1e6);
        data.samplesHeld = 600000;
        StartAll(true);
        ASSERT_TRUE(real.StartThread());
        gPlotMgrThread = &real;
        playback.SetParam(static_cast<void*>(&bar), static_cast<int>(PlaybackParam::StatusBar), 0);
        Post(MsgResetForNewFile, 0);
        Set(PlaybackParam::AutoTimeIncrement, false);
        SetDouble(PlaybackParam::TimeIncrement, 0.0005);
        Set(PlaybackParam::AutoNumFreqPoints, false);
        Set(PlaybackParam::NumFreqPoints, 64);
    }
    static constexpr int kBlocks = 1197;

    plat::TestBackend backend;
    CKStatusBar bar;
    std::atomic<int> drawn{0};
    CountingPlotMgrThread real;
};

TEST_F(PlotMgrPlaybackTest, APlayedRecordingReachesTheThreePlotsWithoutADeadlock)
{
    Open();
    OnMgr(real, [&] { real.GetPlotMgr()->onDrawn = [this](int, double) { ++drawn; }; });
    Post(MsgSessionStart, 1);
    ASSERT_TRUE(WaitForIdle());
    SyncWith(real);
    EXPECT_EQ(real.Delivered(PlotCurrentTimeDomain), kBlocks);
    EXPECT_EQ(real.Delivered(PlotCurrentSpectrum), kBlocks);
    // The last block and spectrum are drawn once the queue is quiet.
    EXPECT_TRUE(plat::Gui::PumpUntil([&] { return drawn.load() >= 2; }));
    OnMgr(real, [&] {
        const CKPlotCTDWndw* td = real.GetPlotMgr()->GetCurrTDPlot();
        ASSERT_TRUE(td->data);
        EXPECT_EQ(td->data->numPoints, 1839);
        EXPECT_DOUBLE_EQ(td->data->startTime, 598000 / 1e6) << "the last block";
        EXPECT_EQ(real.GetPlotMgr()->GetCurrFDPlot()->data->numPoints, 64);
    });
    EXPECT_TRUE(Reported().empty());
}

TEST_F(PlotMgrPlaybackTest, WhatARecallOrPresetMakesActiveIsWhatPlaybackFeeds)
{
    Open();
    lvtest::TempFolder dir;
    const std::string file = dir.File("s.config");
    lvtest::WriteWholeFile(file, "");
    ASSERT_TRUE(CKSettingsMessage::Post(&real, MsgSaveSettings, file));
    SyncWith(real);
    const std::string saved = lvtest::ReadWholeFile(file);

    // Each kind recalled on while it was off and off while it was on, by
    // each path that reads a settings file.
    const int plots[4] = {PlotCurrentTimeDomain, PlotCurrentSpectrum, PlotTDPowerHistogram, PlotFDPowerHistogram};
    const char* const words[4] = {"CurrTD", "CurrFD", "CurrTDPwrHist", "CurrFDPwrHist"};
    struct Case {
        const char* how;
        int32_t message;
        intptr_t param2;
        bool on[4];
    };
    const Case cases[] = {
        {"recall", MsgRecallSettings, 0, {true, false, true, false}},
        {"preset", MsgPreset, 0, {false, true, false, true}},
        {"start-up recall", MsgRecallSettings, CKSettingsMessage::kRecallAtStartup, {true, true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        std::string text = saved;
        for (int i = 0; i < 4; ++i) {
            real.PutMessage(c.on[i] ? MsgPlotDestroyPlot : MsgPlotCreatePlot, plots[i], 0);
            text = std::regex_replace(text, std::regex(std::string(words[i]) + " plot active = [01]"),
                                      std::string(words[i]) + " plot active = " + (c.on[i] ? "1" : "0"));
        }
        SyncWith(real);
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(CKLVActivePlots::IsActive(plots[i]), !c.on[i]) << words[i];
        lvtest::WriteWholeFile(file, text);
        ASSERT_TRUE(CKSettingsMessage::Post(&real, c.message, file, c.param2));
        SyncWith(real);
        real.Clear();
        Post(MsgSessionStart, 1);
        ASSERT_TRUE(WaitForIdle());
        SyncWith(real);
        for (int i = 0; i < 4; ++i) {
            bool exists = !c.on[i];
            real.GetParam(exists, PlotMgrParamPlotExists, plots[i]);
            EXPECT_EQ(exists, c.on[i]) << words[i] << " as Active Plots shows it";
            EXPECT_EQ(real.Delivered(plots[i]), c.on[i] ? kBlocks : 0) << words[i];
        }
    }
    EXPECT_TRUE(Reported().empty());
}

// Run under Xvfb by the test below: the frame grabbed while a run plays.
TEST_F(PlotMgrPlaybackTest, CaptureMidPlay)
{
    const char* out = std::getenv("LV_PLOTMGR_SHOT");
    if (!out)
        GTEST_SKIP() << "run by PlotMgrScreenshot under Xvfb";
    Open();
    CKLVPlotMgrWndw* mgr = real.GetPlotMgr();
    // Bigger than its start so the three plots have room.
    real.PutMessage(CKQueueMessage(MsgSetWindowPosition, reinterpret_cast<intptr_t>(new CKRect{10, 10, 760, 740}),
                                   0, &CKQueueMessage::DeleteParam1<CKRect>));
    SyncWith(real);
    Set(PlaybackParam::RepeatType, 2);
    Post(MsgSessionStart, 1);
    OnMgr(real, [&] {
        mgr->onDrawn = [this](int, double) { ++drawn; };
        // The test recording's samples (n, 0) lie far above the start limits.
        mgr->GetCurrTDPlot()->autoscaleYOn = true;
    });
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return drawn.load() > 30 && plat::probe::IsExposed(mgr->GetFrame()->Handle()); }));
    bool grabbed = false;
    plat::probe::After(300, [&] { grabbed = plat::probe::SaveWindow(mgr->GetFrame()->Handle(), 10, out); });
    EXPECT_TRUE(plat::Gui::PumpUntil([&] { return grabbed; }));
    Post(MsgSessionStop, 0);
    ASSERT_TRUE(WaitForIdle());
}

// Noise of -30 dBm mean power with a -25 dBm tone at 100 kHz (1 MHz
// sampling), the same for every read of a sample.
CKComplex NoiseAndTone(int64_t n)
{
    auto uniform = [](uint64_t x) {
        x += 0x9e3779b97f4a7c15ull;
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
        x ^= x >> 31;
        return (static_cast<double>(x >> 11) + 0.5) / 9007199254740992.0;
    };
    const double u1 = uniform(2 * static_cast<uint64_t>(n)), u2 = uniform(2 * static_cast<uint64_t>(n) + 1);
    const double r = std::sqrt(-2.0 * std::log(u1)) * std::sqrt(1e-4 / 2.0);
    const double phase = 2.0 * M_PI * 0.1 * static_cast<double>(n);
    const double tone = std::pow(10.0, (-25.0 - 10.0) / 20.0);
    return CKComplex{static_cast<float>(r * std::cos(2.0 * M_PI * u2) + tone * std::cos(phase)),
                     static_cast<float>(r * std::sin(2.0 * M_PI * u2) + tone * std::sin(phase))};
}

// Run under Xvfb by the test below: the two histograms (and the spectrum
// between them) grabbed while a run plays.
TEST_F(PlotMgrPlaybackTest, CaptureHistogramsMidPlay)
{
    const char* out = std::getenv("LV_PLOTMGR_HIST_SHOT");
    if (!out)
        GTEST_SKIP() << "run by PlotMgrScreenshot under Xvfb";
    data.sampleAt = NoiseAndTone;
    Open();
    Set(PlaybackParam::NumFreqPoints, 256);
    CKLVPlotMgrWndw* mgr = real.GetPlotMgr();
    real.PutMessage(MsgPlotDestroyPlot, PlotTimeOverview, 0);
    real.PutMessage(MsgPlotDestroyPlot, PlotCurrentTimeDomain, 0);
    real.PutMessage(MsgPlotCreatePlot, PlotTDPowerHistogram, 0);
    real.PutMessage(MsgPlotCreatePlot, PlotFDPowerHistogram, 0);
    real.PutMessage(CKQueueMessage(MsgSetWindowPosition, reinterpret_cast<intptr_t>(new CKRect{10, 10, 760, 740}),
                                   0, &CKQueueMessage::DeleteParam1<CKRect>));
    SyncWith(real);
    OnMgr(real, [&] {
        mgr->GetTDHistPlot()->SetMaxHold(true);
        mgr->GetTDHistPlot()->SetPdfType(PdfAverage);
        mgr->GetCurrFDPlot()->autoscaleYOn = true;
        mgr->onDrawn = [this](int plot, double) {
            if (plot == PlotTDPowerHistogram)
                ++drawn;
        };
    });
    Set(PlaybackParam::RepeatType, 2);
    Post(MsgSessionStart, 1);
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return drawn.load() > 30 && plat::probe::IsExposed(mgr->GetFrame()->Handle()); }))
        << drawn.load() << " drawings of " << real.Delivered(PlotTDPowerHistogram) << " blocks";
    bool grabbed = false;
    plat::probe::After(300, [&] { grabbed = plat::probe::SaveWindow(mgr->GetFrame()->Handle(), 10, out); });
    EXPECT_TRUE(plat::Gui::PumpUntil([&] { return grabbed; }));
    Post(MsgSessionStop, 0);
    ASSERT_TRUE(WaitForIdle());
}

// One X server for both pictures: the three plots playing, and the two
// histograms (with the spectrum between them) playing noise and a tone.
TEST(PlotMgrScreenshot, TheFramePlayingOnXvfb)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    const lvtest::RunFolder folder("plot_manager_xvfb");
    const std::string png = folder.File("plot_manager_playing_xvfb.png");
    const std::string histPng = folder.File("plot_manager_histograms_xvfb.png");
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string output;
    const int status = lvtest::RunCommand(
        "LV_PLOTMGR_SHOT=" + lvtest::ShellQuote(png) + " LV_PLOTMGR_HIST_SHOT=" + lvtest::ShellQuote(histPng) +
            " QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 " + lvtest::XvfbRun() +
            " -a -s '-screen 0 1024x768x24' " +
            lvtest::ShellQuote(self) +
            " --gtest_filter=PlotMgrPlaybackTest.CaptureMidPlay:PlotMgrPlaybackTest.CaptureHistogramsMidPlay",
        output);
    ASSERT_EQ(status, 0) << output;
    const plat::Picture shot = plat::probe::LoadPng(png);
    ASSERT_FALSE(shot.IsNull()) << output;
    // Three black charts with yellow traces.
    const plat::Rect all{0, 0, shot.Width(), shot.Height()};
    EXPECT_GT(lvtest::CountPixels(shot, all, 0x000000), 100000);
    EXPECT_GT(lvtest::CountPixels(shot, all, 0xffff00), 500);
    const plat::Picture hist = plat::probe::LoadPng(histPng);
    ASSERT_FALSE(hist.IsNull()) << output;
    // Black charts with yellow bars, and the red max hold above the
    // time-domain average.
    const plat::Rect whole{0, 0, hist.Width(), hist.Height()};
    EXPECT_GT(lvtest::CountPixels(hist, whole, 0x000000), 100000);
    EXPECT_GT(lvtest::CountPixels(hist, whole, 0xffff00), 2000);
    EXPECT_GT(lvtest::CountPixels(hist, whole, 0xff0000), 200);
}

} // namespace
