#include "common/ShellHarness.h"
#include "common/TempFolder.h"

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

namespace {

using lvtest::Raised;
using lvtest::SyncWith;

class PlaybackShellTest : public lvtest::ShellTest {};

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
        EXPECT_FALSE(exists) << "no plot window exists yet";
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

TEST_F(PlaybackShellTest, TheViewSpectrogramManagerShowsItsWindow)
{
    CKLVViewSpgmMgrThread view;
    ASSERT_TRUE(view.StartThread());
    view.PutMessage(MsgPlotShowPlot, 0, 1);
    SyncWith(view);
    EXPECT_TRUE(view.GetViewSpgmMgr()->IsWindowShown());
    bool any = false;
    EXPECT_EQ(Raised([&] { view.GetParam(any, 4, PlotAny); }).first, "Unknown parameter type.");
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

TEST_F(PlaybackShellTest, SettingsMessagesAreServedWithNoKeys)
{
    lvtest::TempFolder dir;
    const std::string file = dir.File("s.config");
    lvtest::WriteWholeFile(file, "x = 1\n");
    CKLVPlotMgrThread plot;
    CKLVViewSpgmMgrThread view;
    for (CKUIThread* w : std::initializer_list<CKUIThread*>{&plot, &view}) {
        ASSERT_TRUE(w->StartThread());
        for (int32_t id : {MsgSaveSettings, MsgRecallSettings, MsgPreset})
            EXPECT_TRUE(CKSettingsMessage::Post(w, id, file));
        SyncWith(*w);
    }
    EXPECT_TRUE(Reported().empty());
    EXPECT_EQ(lvtest::ReadWholeFile(file), "x = 1\n");
}

} // namespace
