#include "ViewSpgmRig.h"
#include "common/ShellHarness.h"
#include "common/TempFolder.h"
#include "plots/PlotsTestSupport.h"

#include "framework/CKGeometry.h"
#include "framework/CKSettingsMessage.h"
#include "framework/CKStatusBar.h"
#include "playback/CKLVPlaybackSession.h"
#include "playback/CKLVPlaybackSessionThread.h"
#include "playback/CKLVPlotMgrThread.h"
#include "playback/CKLVPlotMgrWndw.h"
#include "playback/CKLVSpgmMgrThread.h"
#include "playback/CKLVSpgmMgrWndw.h"
#include "playback/CKLVViewSpgmMgrThread.h"
#include "playback/CKLVViewSpgmMgrWndw.h"
#include "plots/CKPlotType.h"
#include "platform/Gui.h"

namespace {

using lvtest::Raised;
using lvtest::SyncWith;

// The plot manager makes real windows: a headless back-end.
class PlaybackShellTest : public lvtest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        lvtest::EnsureFonts();
        plat::Gui::Install(&backend);
    }
    void TearDown() override
    {
        plat::Gui::ProcessPending();
        plat::Gui::Uninstall();
        ShellTest::TearDown();
    }
    plat::TestBackend backend;
};

void PostRect(CKUIThread& to, CKRect rect)
{
    to.PutMessage(CKQueueMessage(MsgSetWindowPosition, reinterpret_cast<intptr_t>(new CKRect(rect)), 0,
                                 &CKQueueMessage::DeleteParam1<CKRect>));
}

// The spectrogram manager, whose windows exist, has its own tests.
TEST_F(PlaybackShellTest, ThePlotManagerAnswersTheArrangement)
{
    CKLVPlotMgrThread plot;
    ASSERT_TRUE(plot.StartThread());

    for (CKUIThread* w : {static_cast<CKUIThread*>(&plot)}) {
        bool exists = true;
        w->GetParam(exists, PlotMgrParamPlotExists, PlotAny);
        // The plot manager starts with three active plots.
        EXPECT_EQ(exists, w == &plot);
        w->SetParam(1, PlotMgrParamArrangement, 0);
        // Data comes as an array; with no plot window yet it is dropped.
        EXPECT_EQ(Raised([&] { w->SetParam(2, PlotMgrParamNewData, PlotCurrentSpectrum); }).first,
                  "Null pointer to input data.");
        EXPECT_EQ(Raised([&] { w->SetParam(2, 99, 0); }).first, "Unknown parameter type.");
        double when = 0;
        EXPECT_EQ(Raised([&] { w->GetParam(when, SpgmMgrParamMarkerTime, 0); }).first, "Unknown parameter type.");
    }
    EXPECT_EQ(plot.GetPlotMgr()->GetArrangement(), 1);

    // The frames are shown, moved and hidden as the main window asks.
    plot.PutMessage(MsgPlotShowPlot, Plot2DFrame, 1);
    PostRect(plot, {1, 29, 332, 777});
    SyncWith(plot);
    EXPECT_TRUE(plot.GetPlotMgr()->IsFrameShown());
    EXPECT_EQ(plot.GetPlotMgr()->GetFrameRect(), (CKRect{1, 29, 332, 777}));
    plot.PutMessage(MsgPlotShowPlot, Plot2DFrame, 0);
    SyncWith(plot);
    EXPECT_FALSE(plot.GetPlotMgr()->IsFrameShown());
    plot.PutMessage(MsgPlotShowPlot, PlotAll, 1);
    SyncWith(plot);
    EXPECT_TRUE(plot.GetPlotMgr()->IsFrameShown()) << "Show Plots shows every plot, the frame too";
    EXPECT_TRUE(Reported().empty());
    // A rectangle still queued when a thread ends is freed (ASan watches).
    plot.StopThread();
    PostRect(plot, {0, 0, 1, 1});
}

TEST_F(PlaybackShellTest, TheViewSpectrogramManagerShowsItsWindowAndKeepsTheStretchAskedFor)
{
    lvtest::EnsureFonts();
    CKLVViewSpgmMgrThread view;
    ASSERT_TRUE(view.StartThread());
    view.PutMessage(MsgPlotShowPlot, 0, 1);
    SyncWith(view);
    EXPECT_TRUE(view.GetViewSpgmMgr()->IsWindowShown());

    // What the result dialogs send: markers, range, padding, then the start.
    view.SetParam(true, ViewSpgmParamMarkerOn, 1);
    view.SetParam(ViewSpgmParamMarkerTime, 1, 0.25);
    view.SetParam(true, ViewSpgmParamMarkerOn, 2);
    view.SetParam(ViewSpgmParamMarkerTime, 2, 0.5);
    view.SetParam(true, ViewSpgmParamMarkerOn, 3); // no such marker: ignored
    view.SetParam(ViewSpgmParamTimeRange, 0, 0.275);
    view.SetParam(ViewSpgmParamPaddingTime, 0, -0.0125);
    view.SetParam(ViewSpgmParamTimeStart, 0, 0.25);
    double value = 0;
    bool on = false;
    view.GetParam(value, ViewSpgmParamTimeStart, 0);
    EXPECT_EQ(value, 0.25);
    view.GetParam(value, ViewSpgmParamPaddingTime, 0);
    EXPECT_EQ(value, 0.0125) << "kept as a magnitude";
    view.GetParam(value, ViewSpgmParamMarkerTime, 2);
    EXPECT_EQ(value, 0.5);
    view.GetParam(on, ViewSpgmParamMarkerOn, 1);
    EXPECT_TRUE(on);
    view.GetParam(on, ViewSpgmParamMarkerOn, 3);
    EXPECT_FALSE(on);
    EXPECT_EQ(view.GetViewSpgmMgr()->GetTimeRange(), 0.275);
    // The range is not read back; other ids are unknown.
    EXPECT_EQ(Raised([&] { view.GetParam(value, ViewSpgmParamTimeRange, 0); }).first, "Unknown parameter type.");
    EXPECT_EQ(Raised([&] { view.SetParam(1, 10, 0); }).first, "Unknown parameter type.");
}

TEST_F(PlaybackShellTest, PlotMessagesCheckTheirPlotType)
{
    CKLVPlotMgrThread plot;
    ASSERT_TRUE(plot.StartThread());
    for (int id : {MsgPlotCreatePlot, MsgPlotDestroyPlot, MsgPlotResetPlot, MsgPlotDrawPlot})
        plot.PutMessage(id, PlotCurrentSpectrum, 0);
    plot.PutMessage(MsgResetForNewFile, 1, 0);
    plot.PutMessage(MsgPlotResetPlot, PlotScrollingSpectrogram, 0); // resets nothing
    plot.PutMessage(MsgPlotCreatePlot, PlotScrollingSpectrogram, 0);
    SyncWith(plot);
    EXPECT_EQ(Reported(), (std::vector<std::string>{"Unknown plot type."}));
}

TEST_F(PlaybackShellTest, ThePlaybackSessionTakesTheStatusBarAndNeedsARecordingToPlay)
{
    CKLVPlaybackSessionThread playback;
    ASSERT_TRUE(playback.StartThread());
    CKStatusBar bar;
    ASSERT_TRUE(bar.Create(nullptr));
    playback.SetParam(static_cast<void*>(&bar), static_cast<int>(PlaybackParam::StatusBar), 0);
    EXPECT_EQ(playback.GetSession()->GetStatusBar(), &bar);
    // A jump is a no-wait request only.
    auto [message, stack] =
        Raised([&] { playback.SetParam(true, static_cast<int>(PlaybackParam::JumpForward), 0); });
    EXPECT_EQ(message, "Unknown parameter type.");
    EXPECT_EQ(stack, "CKLVPlaybackSession::SetParam\nCKLVPlaybackSessionThread::OnMsgSetParam\nCKUIThread::SetParam\n");

    // Without a data manager there is no recording to play: the run ends at
    // once, idle, and says so.
    CKUIThread* saved = gDataMgrThread;
    gDataMgrThread = nullptr;
    playback.PutMessage(MsgSessionStart, 1, 0);
    for (int i = 0; i < 10; ++i)
        SyncWith(playback);
    gDataMgrThread = saved;
    int status = 0;
    playback.GetParam(status, static_cast<int>(PlaybackParam::Status), 0);
    EXPECT_EQ(status, StatusIdle);
    EXPECT_EQ(Reported(), (std::vector<std::string>{"Please load an input file. Then try again."}));
    EXPECT_EQ(bar.GetPanes()->Text(CKStatusBar::TextPane(2)), " ");
}

} // namespace
