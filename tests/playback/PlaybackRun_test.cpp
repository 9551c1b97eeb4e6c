// Playback runs through the real playback thread, with a data manager that
// serves an in-memory recording and display threads that count what they get.
//
// The recording: 600,000 samples at 1 MHz (stop time 0.599999 s, so the range
// ends at sample 599,999). With the automatic RBW of 1 kHz a block is
// 1.839 / 1 kHz x 1 MHz = 1839 samples; the increment is set to 0.5 ms (500
// samples), so a chunk read is 500 x 500 + 1839 = 251,839 samples and the
// forward blocks start at 0, 500, ..., 598,000: (599,999 - 1839) / 500 + 1 =
// 1197 blocks.

#include "PlaybackHarness.h"

#include "common/TempFolder.h"
#include "framework/CKMainWndwLink.h"
#include "framework/CKSettingsMessage.h"
#include "framework/CKStatusBar.h"
#include "platform/Event.h"
#include "platform/Sleep.h"
#include "playback/CKLVActivePlots.h"
#include "playback/CKLVDisplayFeed.h"
#include "playback/CKLVPlotMgrWndw.h"
#include "playback/CKLVSaveRoom.h"
#include "playback/CKLVSpgmMgrWndw.h"
#include "plots/CKPlotType.h"
#include "recording/CKLVDataMgrThread.h"
#include "resources/LVResourceIds.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

using pbtest::MakeInfo;

constexpr int64_t kPoints = 600000;
constexpr int64_t kRangeEnd = 599999;
constexpr int64_t kBlock = 1839;
constexpr int64_t kStep = 500;
constexpr int kBlocks = static_cast<int>((kRangeEnd - kBlock) / kStep + 1);
constexpr int kNewData = 1; // PlotMgrParamNewData, SpgmMgrParamNewDataForward

std::vector<double> Positions(int64_t first, int64_t step, int count)
{
    std::vector<double> out;
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<double>(first + i * step));
    return out;
}

std::vector<double> FirstSamples(const std::vector<pbtest::CountingDisplay::Delivery>& deliveries)
{
    std::vector<double> out;
    for (const auto& d : deliveries)
        out.push_back(d.firstSample);
    return out;
}

class PlaybackRunTest : public pbtest::PlaybackFixture {
protected:
    void SetUp() override
    {
        pbtest::PlaybackFixture::SetUp();
        ASSERT_TRUE(bar.Create(nullptr));
        plots.statusBar = &bar;
        CKMainWndwLink::Link link;
        link.isPlaybackPaused = [this] { return windowPaused.load(); };
        link.postCommand = [this](int id) {
            std::lock_guard<std::mutex> hold(lock);
            commands.push_back(id);
            return true;
        };
        CKMainWndwLink::Install(std::move(link));
    }
    void TearDown() override
    {
        CKMainWndwLink::Install({});
        pbtest::PlaybackFixture::TearDown();
    }

    // The recording above, handed to the session as a new input file, with
    // the increment of 0.5 ms and 64 frequency points.
    void Open(int64_t held = kPoints, bool reportHeld = true, bool withDisplays = true)
    {
        data.info = MakeInfo(kPoints, 1e6);
        data.samplesHeld = held;
        data.reportHeld = reportHeld;
        StartAll(withDisplays);
        playback.SetParam(static_cast<void*>(&bar), static_cast<int>(PlaybackParam::StatusBar), 0);
        Post(MsgResetForNewFile, 0);
        Set(PlaybackParam::AutoTimeIncrement, false);
        SetDouble(PlaybackParam::TimeIncrement, 0.0005);
        Set(PlaybackParam::AutoNumFreqPoints, false);
        Set(PlaybackParam::NumFreqPoints, 64);
    }
    // Open, with a screen of 100 rows: a spectrogram file of 64 points is
    // 512 + 4 x 100 x 64 = 26,112 bytes.
    void OpenForSaves()
    {
        Open();
        Set(PlaybackParam::AutoNumTimePoints, false);
        Set(PlaybackParam::NumTimePoints, 100);
    }

    std::vector<double> Blocks() { return FirstSamples(plots.Deliveries(kNewData, PlotCurrentTimeDomain)); }
    int BlockCount() { return plots.CountOf(kNewData, PlotCurrentTimeDomain); }

    CKStatusBar bar;
    CKLVDataMgrThread none{nullptr}; // a data manager without a recording
    std::atomic<bool> windowPaused{false};
    std::mutex lock;
    std::vector<int> commands;
};

// Each block and spectrum goes once to every active plot and to no other: the
// stand-ins publish what the real managers do (no histogram nor persistence
// spectrum), and the session reads that anew for each block.
TEST_F(PlaybackRunTest, ForwardPlayDeliversEveryBlockOfTheRangeOnceToTheActivePlots)
{
    Open();
    Post(MsgSessionStart, 1);
    ASSERT_TRUE(WaitForIdle());

    EXPECT_EQ(Blocks(), Positions(0, kStep, kBlocks));
    EXPECT_EQ(plots.CountOf(kNewData, PlotCurrentSpectrum), kBlocks);
    EXPECT_EQ(spgm.CountOf(SpgmMgrParamNewDataForward, PlotScrollingSpectrogram), kBlocks);
    for (int plot : {PlotTDPowerHistogram, PlotFDPowerHistogram})
        EXPECT_EQ(plots.CountOf(kNewData, plot), 0) << plot;
    EXPECT_EQ(spgm.CountOf(SpgmMgrParamNewDataForward, PlotPersistenceSpectrum), 0);
    EXPECT_EQ(spgm.CountOf(SpgmMgrParamNewDataReverse, PlotScrollingSpectrogram), 0);
    for (const auto& d : plots.Deliveries(kNewData, PlotCurrentTimeDomain)) {
        ASSERT_EQ(d.points, kBlock);
        ASSERT_DOUBLE_EQ(d.startTime, d.firstSample / 1e6);
    }
    for (const auto& d : plots.Deliveries(kNewData, PlotCurrentSpectrum))
        ASSERT_EQ(d.points, 64);

    // One read serves 501 blocks; the last is cut at the range end.
    const auto reads = data.Reads();
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(reads[0].skip, 0);
    EXPECT_EQ(reads[0].count, 251839);
    EXPECT_EQ(reads[1].skip, 250500);
    EXPECT_EQ(reads[2].skip, 501000);
    EXPECT_EQ(reads[2].count, kRangeEnd - 501000);

    // Progress moved from 0 to the end, then the slot was cleared.
    const auto blocks = plots.Deliveries(kNewData, PlotCurrentTimeDomain);
    EXPECT_TRUE(std::is_sorted(blocks.begin(), blocks.end(),
                               [](const auto& a, const auto& b) { return a.progress < b.progress; }));
    // A display takes a block at most a ring of copies (256 blocks of 500
    // samples, 21.3 % of the range) after the session cut it.
    EXPECT_LE(blocks.front().progress, 22);
    EXPECT_GE(plots.Deliveries().back().progress, 99);
    EXPECT_EQ(bar.GetPanes()->Text(CKStatusBar::TextPane(2)), " ");
    EXPECT_EQ(bar.GetLastPos(2), 0);

    // Set-up told the spectrogram its sizes and file names and reset the plots.
    const auto settings = spgm.Settings();
    for (std::pair<int, int> s : {std::pair{SpgmMgrParamHorizNumPoints, PlotScrollingSpectrogram},
                                  std::pair{SpgmMgrParamVertNumPoints, PlotPersistenceSpectrum},
                                  std::pair{SpgmMgrParamRootFileName, PlotPersistenceSpectrum}})
        EXPECT_NE(std::find(settings.begin(), settings.end(), s), settings.end()) << s.first;
    EXPECT_EQ(spgm.MessageCount(MsgPlotResetPlot, PlotScrollingSpectrogram), 1);
    EXPECT_EQ(plots.MessageCount(MsgPlotResetPlot, PlotFDPowerHistogram), 1);
    EXPECT_TRUE(Reported().empty());

    // The next run follows what is active by then.
    CKLVActivePlots::Publish(PlotCurrentTimeDomain, false);
    CKLVActivePlots::Publish(PlotScrollingSpectrogram, false);
    for (int plot : {PlotTDPowerHistogram, PlotFDPowerHistogram, PlotPersistenceSpectrum})
        CKLVActivePlots::Publish(plot, true);
    plots.Clear();
    spgm.Clear();
    Post(MsgSessionStart, 1);
    ASSERT_TRUE(WaitForIdle());
    EXPECT_EQ(BlockCount(), 0);
    EXPECT_EQ(spgm.CountOf(SpgmMgrParamNewDataForward, PlotScrollingSpectrogram), 0);
    for (int plot : {PlotTDPowerHistogram, PlotCurrentSpectrum, PlotFDPowerHistogram})
        EXPECT_EQ(plots.CountOf(kNewData, plot), kBlocks) << plot;
    EXPECT_EQ(spgm.CountOf(SpgmMgrParamNewDataForward, PlotPersistenceSpectrum), kBlocks);
}

TEST_F(PlaybackRunTest, ReversePlayRunsBackFromTheStopTime)
{
    Open();
    Post(MsgSessionStart, 2);
    ASSERT_TRUE(WaitForIdle());
    EXPECT_EQ(Blocks(), Positions(kRangeEnd - kBlock, -kStep, kBlocks));
    EXPECT_EQ(spgm.CountOf(SpgmMgrParamNewDataReverse, PlotScrollingSpectrogram), kBlocks);
    EXPECT_EQ(plots.CountOf(kNewData, PlotCurrentSpectrum), kBlocks);
    int direction = 0;
    playback.GetParam(direction, static_cast<int>(PlaybackParam::Direction), 0);
    EXPECT_EQ(direction, 2);
    EXPECT_TRUE(Reported().empty());

    // The next forward start turns round again.
    plots.Clear();
    Post(MsgSessionStart, 1);
    ASSERT_TRUE(WaitForIdle());
    EXPECT_EQ(Blocks(), Positions(0, kStep, kBlocks));
}

TEST_F(PlaybackRunTest, RepeatStartsOverAtTheRangeStart)
{
    Open();
    Set(PlaybackParam::RepeatType, 2);
    Post(MsgSessionStart, 1);
    ASSERT_TRUE(WaitFor([&] { return BlockCount() >= kBlocks + 20; }));
    Post(MsgSessionStop);
    ASSERT_TRUE(WaitForIdle());
    const auto blocks = Blocks();
    ASSERT_GE(blocks.size(), static_cast<size_t>(kBlocks + 20));
    const std::vector<double> firstPass(blocks.begin(), blocks.begin() + kBlocks);
    EXPECT_EQ(firstPass, Positions(0, kStep, kBlocks));
    const std::vector<double> secondPass(blocks.begin() + kBlocks, blocks.end());
    EXPECT_EQ(secondPass, Positions(0, kStep, static_cast<int>(secondPass.size())));
    // The spectrogram plots were reset at the set-up and at the restart.
    EXPECT_EQ(spgm.MessageCount(MsgPlotResetPlot, PlotScrollingSpectrogram), 2);
    EXPECT_EQ(spgm.MessageCount(MsgPlotResetPlot, PlotPersistenceSpectrum), 2);
}

TEST_F(PlaybackRunTest, PauseResumeStopAndTheDirectionOnResume)
{
    Open();
    Post(MsgSessionStart, 1);
    ASSERT_TRUE(WaitFor([&] { return BlockCount() >= 100; }));
    Post(MsgSessionPause, 1);
    ASSERT_TRUE(WaitForPause());
    const int atPause = BlockCount();
    // The step that was going delivered its spectrum and rows before pausing.
    EXPECT_EQ(plots.CountOf(kNewData, PlotCurrentSpectrum), atPause);
    EXPECT_EQ(spgm.CountOf(SpgmMgrParamNewDataForward, PlotScrollingSpectrogram), atPause);
    lvtest::SyncWith(playback);
    EXPECT_EQ(BlockCount(), atPause);

    // Two direction requests before the next step: the last one is in force.
    Set(PlaybackParam::Direction, 2);
    Set(PlaybackParam::Direction, 1);
    Post(MsgSessionPause, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return BlockCount() >= atPause + 10; }));
    Post(MsgSessionPause, 1);
    ASSERT_TRUE(WaitForPause());
    auto blocks = Blocks();
    EXPECT_TRUE(std::is_sorted(blocks.begin(), blocks.end())) << "still forward";
    const int forwardCount = BlockCount();

    // Resume in reverse: the blocks run back from where play stood.
    const double last = blocks.back();
    Post(MsgSessionPause, 0, 2);
    ASSERT_TRUE(WaitFor([&] { return BlockCount() >= forwardCount + 5; }));
    Post(MsgSessionPause, 1);
    ASSERT_TRUE(WaitForPause());
    blocks = Blocks();
    EXPECT_EQ(blocks[forwardCount], last - kStep);
    EXPECT_EQ(blocks[forwardCount + 1], last - 2 * kStep);

    // A stop while paused waits for the resume; the run then ends at once.
    const int stopped = BlockCount();
    Post(MsgSessionStop);
    ASSERT_TRUE(WaitForPause());
    Post(MsgSessionPause, 0, 0);
    ASSERT_TRUE(WaitForIdle());
    EXPECT_EQ(BlockCount(), stopped);
    EXPECT_EQ(bar.GetPanes()->Text(CKStatusBar::TextPane(2)), " ");
    EXPECT_TRUE(Reported().empty());
}

// A new recording ends the run in progress, whatever it was doing, and the
// next Play plays from the start of the range in its direction: from the
// menu, whose Play resumes with its direction while the main window shows a
// pause, and from a client, whose Play is a start. (The data manager
// announces every recording it opens, the same one again too.)
TEST_F(PlaybackRunTest, PlayAfterANewRecordingPlaysItWhateverTheRunWasDoing)
{
    enum class Before { Stopped, Playing, Paused, Overview };
    const struct {
        const char* name;
        Before before;
        bool menu; // the pause and the Play come from the main window
        int kind;
    } cases[] = {
        {"stopped, Play", Before::Stopped, false, 1},
        {"playing, a client's Play right behind the new recording", Before::Playing, false, 1},
        {"paused by a client, a client's Play", Before::Paused, false, 1},
        {"paused by a client, a client's reverse Play", Before::Paused, false, 2},
        {"paused from the menu, Play Forward", Before::Paused, true, 1},
        {"paused from the menu, Play Reverse", Before::Paused, true, 2},
        {"time overview paused from the menu, Play Forward", Before::Overview, true, 1},
        {"time overview paused by a client, a client's Play", Before::Overview, false, 1},
    };
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        windowPaused = c.menu && c.before != Before::Stopped && c.before != Before::Playing;
        if (c.before == Before::Overview) {
            Post(MsgSessionStart, 3);
            Post(MsgSessionPause, 1);
            ASSERT_TRUE(WaitForPause());
        } else if (c.before != Before::Stopped) {
            const int before = BlockCount();
            Post(MsgSessionStart, 1);
            ASSERT_TRUE(WaitFor([&] { return BlockCount() >= before + 20; }));
            if (c.before == Before::Paused) {
                Post(MsgSessionPause, 1);
                ASSERT_TRUE(WaitForPause());
            }
        }
        const size_t from = plots.Deliveries(kNewData, PlotCurrentTimeDomain).size();
        Post(MsgResetForNewFile, 0);
        if (windowPaused) {
            windowPaused = false;
            Post(MsgSessionPause, 0, c.kind);
        } else {
            Post(MsgSessionStart, c.kind);
        }
        // Forward play begins at sample 0; reverse play with the block that
        // ends at the range end (599,999 - 1839).
        const double first = c.kind == 1 ? 0.0 : static_cast<double>(kRangeEnd - kBlock);
        const auto playedOn = [&] {
            const auto blocks = Blocks();
            const auto at = std::find(blocks.begin() + static_cast<std::ptrdiff_t>(from), blocks.end(), first);
            return blocks.end() - at > 10;
        };
        EXPECT_TRUE(WaitFor(playedOn, std::chrono::seconds(20)))
            << "status " << std::hex << Status() << ", blocks after the new recording: "
            << BlockCount() - static_cast<int>(from);
        Post(MsgSessionStop);
        ASSERT_TRUE(WaitForIdle());
    }
    EXPECT_TRUE(Reported().empty());
}

TEST_F(PlaybackRunTest, StartsWhilePlayingAndInvalidKinds)
{
    Open();
    Post(MsgSessionStart, 1);
    Post(MsgSessionStart, 1);
    ASSERT_TRUE(WaitFor([&] { return BlockCount() >= 50; }));
    // Another forward start while playing forward neither restarts nor turns.
    Post(MsgSessionStart, 1);
    ASSERT_TRUE(WaitForIdle());
    EXPECT_EQ(Blocks(), Positions(0, kStep, kBlocks));

    plots.Clear();
    // (Each start removes the starts still waiting behind it.)
    Post(MsgSessionStart, 0);
    lvtest::SyncWith(playback);
    Post(MsgSessionStart, 4);
    lvtest::SyncWith(playback);
    EXPECT_EQ(Status(), StatusIdle);
    EXPECT_EQ(Reported(),
              (std::vector<std::string>{"Invalid playback direction.", "Invalid playback direction."}));
    EXPECT_EQ(BlockCount(), 0);
}

TEST_F(PlaybackRunTest, JumpsAndReplayRefillTheDisplays)
{
    Open();
    const int screen = 5; // spectrogram rows
    Set(PlaybackParam::AutoNumTimePoints, false);
    Set(PlaybackParam::NumTimePoints, screen);
    const int64_t jump = 6000; // the automatic jump: 599,999 x 0.01 / 1 MHz, rounded

    // Jump forward while idle: the refill starts at the range start, then stops.
    CKUIThread::SetParamNoWait(true, static_cast<int>(PlaybackParam::JumpForward), 0);
    Post(MsgSessionPause, 0, 1);
    ASSERT_TRUE(WaitForIdle());
    EXPECT_EQ(Blocks(), Positions(0, kStep, screen + 1));
    EXPECT_EQ(plots.CountOf(kNewData, PlotCurrentSpectrum), screen) << "the last block only ends the refill";

    // Play, pause from the main window, jump: the screen up to the jump target.
    windowPaused = true;
    plots.Clear();
    Post(MsgSessionStart, 1);
    ASSERT_TRUE(WaitFor([&] { return BlockCount() >= 40; }));
    Post(MsgSessionPause, 1);
    ASSERT_TRUE(WaitForPause());
    double at = Blocks().back();
    plots.Clear();
    CKUIThread::SetParamNoWait(true, static_cast<int>(PlaybackParam::JumpForward), 0);
    Post(MsgSessionPause, 0, 1);
    ASSERT_TRUE(WaitForPause());
    EXPECT_EQ(Blocks(), Positions(static_cast<int64_t>(at) + jump - screen * kStep, kStep, screen + 1));
    EXPECT_EQ(Blocks().back(), at + jump) << "the last block shown is the target";

    // Jump back, resuming in reverse as the main window does: the chunk ends
    // the jump less a screen and 6.75 rows before the block shown, and the
    // refill runs back from there.
    at = Blocks().back();
    plots.Clear();
    CKUIThread::SetParamNoWait(true, static_cast<int>(PlaybackParam::JumpReverse), 0);
    Post(MsgSessionPause, 0, 2);
    ASSERT_TRUE(WaitForPause());
    const int64_t back = jump - (screen * kStep + 33);
    EXPECT_EQ(Blocks(), Positions(static_cast<int64_t>(at) - back - kBlock, -kStep, screen + 1));

    // Replay from 0.1 s: the screen from there, then paused again.
    plots.Clear();
    CKUIThread::SetParamNoWait(static_cast<int>(PlaybackParam::ReplayTime), 0, 0.1);
    CKUIThread::SetParamNoWait(true, static_cast<int>(PlaybackParam::Replay), 0);
    Post(MsgSessionPause, 0, 0);
    ASSERT_TRUE(WaitForPause());
    EXPECT_EQ(Blocks(), Positions(100000, kStep, screen + 1));

    // With the main window no longer paused, a jump refills and then stops.
    windowPaused = false;
    plots.Clear();
    CKUIThread::SetParamNoWait(true, static_cast<int>(PlaybackParam::JumpForward), 0);
    Post(MsgSessionPause, 0, 1);
    ASSERT_TRUE(WaitForIdle());
    EXPECT_EQ(BlockCount(), screen + 1);
    EXPECT_TRUE(Reported().empty());
}

TEST_F(PlaybackRunTest, TimeOverviewReadsChunksForTheOverviewOnly)
{
    Open();
    // Turned to reverse first: the overview still plays forward.
    Post(MsgSessionStart, 2);
    ASSERT_TRUE(WaitForIdle());
    plots.Clear();
    spgm.Clear();
    const size_t readsBefore = data.Reads().size();

    Post(MsgSessionStart, 3);
    ASSERT_TRUE(WaitForIdle());
    // The file is shorter than 50 s: 262,144-sample reads without spacing.
    const auto chunks = plots.Deliveries(kNewData, PlotTimeOverview);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(FirstSamples(chunks), (std::vector<double>{0, 262144, 524288}));
    EXPECT_EQ(chunks[0].points, 262144);
    EXPECT_EQ(chunks[2].points, kRangeEnd - 524288);
    EXPECT_EQ(data.Reads().size() - readsBefore, 3u);
    EXPECT_EQ(BlockCount(), 0);
    EXPECT_EQ(plots.CountOf(kNewData, PlotCurrentSpectrum), 0) << "no spectrum in time-overview play";
    EXPECT_EQ(spgm.Deliveries().size(), 0u);
    for (const auto& c : chunks)
        EXPECT_EQ(c.progress, 0);
    EXPECT_EQ(plots.MessageCount(MsgPlotCreatePlot, PlotTimeOverview), 1);
    const auto settings = plots.Settings();
    EXPECT_NE(std::find(settings.begin(), settings.end(), std::pair{int(PlotMgrParamInputXMin), 0}),
              settings.end());
    EXPECT_TRUE(Session().timeOverviewRunning);
    EXPECT_FALSE(Session().timeOverviewMode);

    // Ending it asks the main window for the overview again; a restart
    // forward asks for Play Forward and gives the main window half a second.
    CKUIThread::SetParamNoWait(true, static_cast<int>(PlaybackParam::StopTimeOverview), 0);
    lvtest::SyncWith(playback);
    EXPECT_EQ(Status(), StatusIdle);
    plat::SleepRecorder pauses;
    CKUIThread::SetParamNoWait(true, static_cast<int>(PlaybackParam::RestartForward), 0);
    lvtest::SyncWith(playback);
    EXPECT_EQ(pauses.Pauses(), std::vector<int>{500});
    std::lock_guard<std::mutex> hold(lock);
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[commands.size() - 2], res::ID_START_TIME_OVERVIEW);
    EXPECT_EQ(commands.back(), res::ID_PLAYBACK_PLAY_FORWARD);
}

TEST_F(PlaybackRunTest, FailuresEndTheRunAndLeaveTheSessionIdle)
{
    // For a file of 1 s or more the start-time check lets a start up to 0.5 ms
    // past the last sample through; the set-up finds it beyond the end of the
    // file. (No new-file notice came: the session reads the information.)
    data.info = MakeInfo(1200000, 1e6);
    data.samplesHeld = 1200000;
    StartAll();
    playback.SetParam(static_cast<void*>(&bar), static_cast<int>(PlaybackParam::StatusBar), 0);
    SetDouble(PlaybackParam::StartTime, 1.2004);
    Post(MsgSessionStart, 1);
    ASSERT_TRUE(WaitForIdle());
    ASSERT_EQ(Reported().size(), 1u);
    EXPECT_EQ(Reported()[0], "The playback start time [1.200400] is later than the end of the file "
                             "[1.200000].\nPlease enter a valid playback start time.");
    EXPECT_EQ(bar.GetPanes()->Text(CKStatusBar::TextPane(2)), " ");

    // A recording shorter than the window of the smallest automatic RBW.
    data.info = MakeInfo(1000, 1e6);
    Post(MsgResetForNewFile, 0);
    Post(MsgSessionStart, 1);
    ASSERT_TRUE(WaitForIdle());
    ASSERT_EQ(Reported().size(), 2u);
    EXPECT_EQ(Reported()[1],
              "Not enough points in the input file for the selected Playback RBW.\nPlease increase the Playback RBW.");

    // A window longer than one read (50,000,000 samples claimed, none read).
    data.info = MakeInfo(50000000, 1e6);
    Post(MsgResetForNewFile, 0);
    Set(PlaybackParam::AutoRBW, false);
    SetDouble(PlaybackParam::RBW, 0.05); // 1.839 / 0.05 Hz x 1 MHz = 36,780,000 samples
    Post(MsgSessionStart, 1);
    ASSERT_TRUE(WaitForIdle());
    ASSERT_EQ(Reported().size(), 3u);
    EXPECT_EQ(Reported()[2], "The window of the selected Playback RBW is longer than one read of the input "
                             "file.\nPlease increase the Playback RBW.");
    EXPECT_TRUE(data.Reads().empty());
    EXPECT_EQ(BlockCount(), 0);
}

TEST_F(PlaybackRunTest, WithoutARecordingPlayAsksForOne)
{
    // The real data manager with no input file.
    StartAll(false, &none);
    Post(MsgResetForNewFile, 0); // nothing to read: nothing changes, nothing divides by 0
    Post(MsgSessionStart, 1);
    ASSERT_TRUE(WaitForIdle());
    EXPECT_EQ(Reported(), (std::vector<std::string>{"Please load an input file. Then try again."}));
    EXPECT_EQ(Session().sampleRate, 0.0);
}

TEST_F(PlaybackRunTest, ARecordingShorterThanItsInformationPlaysToItsEnd)
{
    // Half the samples the information claims; the reads say so.
    Open(300000, true);
    Post(MsgSessionStart, 1);
    ASSERT_TRUE(WaitForIdle());
    const int held = static_cast<int>((300000 - kBlock) / kStep + 1);
    EXPECT_EQ(Blocks(), Positions(0, kStep, held));
    EXPECT_TRUE(Reported().empty());
}

TEST_F(PlaybackRunTest, ReadsThatComeBackShortEndTheRangeCleanly)
{
    // The reads still claim the full length but deliver only what there is.
    Open(300000, false);
    Post(MsgSessionStart, 1);
    ASSERT_TRUE(WaitForIdle());
    EXPECT_EQ(Blocks(), Positions(0, kStep, static_cast<int>((300000 - kBlock) / kStep + 1)));
    // In reverse the first read, at the claimed end, brings nothing: no block.
    plots.Clear();
    Post(MsgSessionStart, 2);
    ASSERT_TRUE(WaitForIdle());
    EXPECT_EQ(BlockCount(), 0);
    EXPECT_TRUE(Reported().empty());
}

TEST_F(PlaybackRunTest, DisplaysThatPostWhileDrawingNeverStallPlayback)
{
    // While the session waits for this display, its drawing sends the session
    // more no-wait requests than the session's queue holds.
    plots.onDraw = [this] {
        if (plots.draws.load() <= 8)
            for (int i = 0; i < 40; ++i)
                CKUIThread::SetParamNoWait(1.0f, static_cast<int>(PlaybackParam::TimeIncrementFactor));
    };
    Open();
    Post(MsgSessionStart, 1);
    ASSERT_TRUE(WaitForIdle());
    EXPECT_EQ(Blocks(), Positions(0, kStep, kBlocks));
    EXPECT_TRUE(Reported().empty());
}

// A display is woken for a batch of hand-offs, not for each block: the
// session's hand-offs to the plot display, in the order they are put into its
// queue, come as runs of time-domain blocks and runs of spectra. Handed out
// one block at a time they would alternate, a run of one each.
TEST_F(PlaybackRunTest, HandOffsReachADisplayInBatchesNotOneBlockAtATime)
{
    std::mutex seenLock;
    std::vector<int> seen; // the plot of each hand-off to the plot display, in order
    CKThreadQueue::SetPutObserver([&](const CKThreadQueue& q, const CKQueueMessage& m) {
        if (&q != &plots || m.id != MsgSetParam || !m.param1)
            return;
        const auto* record = reinterpret_cast<const CKGetSetData*>(m.param1);
        if (record->dataType != GetSetDataType::TimeArray && record->dataType != GetSetDataType::SpectrumArray)
            return;
        std::lock_guard<std::mutex> hold(seenLock);
        seen.push_back(record->index);
    });
    struct Unobserve {
        ~Unobserve() { CKThreadQueue::SetPutObserver(nullptr); }
    } unobserve;
    Open();
    const auto started = std::chrono::steady_clock::now();
    Post(MsgSessionStart, 1);
    // No request to the session while it plays: a request makes it hand out
    // what it holds before serving it.
    ASSERT_TRUE(WaitFor([&] { return plots.CountOf(kNewData, PlotCurrentSpectrum) == kBlocks; }));
    const double playedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    ASSERT_TRUE(WaitForIdle());
    CKThreadQueue::SetPutObserver(nullptr);

    std::lock_guard<std::mutex> hold(seenLock);
    ASSERT_EQ(seen.size(), 2u * kBlocks);
    int runs = 1;
    for (size_t i = 1; i < seen.size(); ++i)
        runs += seen[i] != seen[i - 1];
    // Batches of half the ring (128 blocks of 1839 samples) make about
    // 2 x 1197 / 128, some 19 runs; a display slower than the session fills
    // the ring, which then hands out what it holds whenever it waits for
    // room, in shorter runs (about 64 while it waits for a quarter of
    // the ring). One block at a time would make 2394: far more than four
    // blocks to a run on average.
    // A session slower than the hold time (a loaded machine, a thread
    // checker's build) lets each feed's batch go once its oldest copy has
    // waited that long, by design: at most one batch of each feed per hold
    // time comes on top. Where even that allows a run for each block, the
    // play was too slow to tell batches from single blocks.
    const double heldBatches = 2.0 * (playedMs / CKLVDisplayFeed<CKCArrayTD>::kHoldMs + 1.0);
    const double bound = 2.0 * kBlocks / 4 + heldBatches;
    if (bound >= 2.0 * kBlocks)
        GTEST_SKIP() << "played for " << playedMs << " ms: too slow to tell batches from single blocks";
    EXPECT_LE(runs, bound) << "hand-offs in " << runs << " runs over " << playedMs << " ms";
    EXPECT_TRUE(Reported().empty());
}

// Blocks wait in a busy display's queue while playback runs ahead; a new
// recording withdraws them, so none of the older recording shows after the
// display's own reset.
TEST_F(PlaybackRunTest, ANewRecordingWithdrawsTheBlocksStillQueuedForADisplay)
{
    plat::Event gate;
    // A failed assertion must not leave the display thread stalled.
    struct Release {
        plat::Event& gate;
        ~Release() { gate.Set(); }
    } release{gate};
    std::atomic<bool> stalled{false};
    // Held while taking the first hand-off: the display's queue then holds
    // hand-offs only, however many came together, and no drawing of its own.
    plots.onData = [&] {
        if (!stalled.exchange(true))
            gate.Wait();
    };
    Open();
    Post(MsgSessionStart, 1);
    ASSERT_TRUE(WaitFor([&] { return stalled.load() && plots.Count() >= 20; }));
    const size_t delivered = plots.Deliveries().size();
    Post(MsgResetForNewFile, 1);
    // Withdrawn, and the copies held back for the next batch dropped: the
    // session's settings request is what is left.
    ASSERT_TRUE(WaitFor([&] { return plots.Count() < 5; }));
    gate.Set();
    ASSERT_TRUE(WaitForIdle());
    EXPECT_EQ(plots.Deliveries().size(), delivered);
    EXPECT_LT(BlockCount(), kBlocks);
    EXPECT_TRUE(Reported().empty());
}

TEST_F(PlaybackRunTest, SpectrogramFilesAreSavedAtTheirInterval)
{
    Open();
    Set(PlaybackParam::SaveScrlSpgm, true);
    SetDouble(PlaybackParam::ScrlSpgmSaveInterval, 0.25);
    Post(MsgSessionStart, 1);
    ASSERT_TRUE(WaitForIdle());
    // Block centres lie at k x 0.5 ms + 919 / 1 MHz; saves at the first at or
    // past 0.25 s and 0.5 s later (0.250419 + 0.25).
    EXPECT_EQ(spgm.MessageCount(MsgPlotSaveToFile, PlotScrollingSpectrogram), 2);
    EXPECT_EQ(spgm.MessageCount(MsgPlotSaveToFile, PlotPersistenceSpectrum), 0);
    bool saving = true;
    playback.GetParam(saving, static_cast<int>(PlaybackParam::SaveScrlSpgm), 0);
    EXPECT_FALSE(saving) << "cleared at the end of the range";
}

// An interval that was a screen of rows when it was set falls short once the
// screen grows (more rows, a longer time increment): the run holds it to
// the screen it plays with, 401 x 0.5 ms = 0.2005 s. Block centres lie at
// k x 0.5 ms + 0.9195 ms up to 0.5989195 s: saves at the first centre at or
// past 0.2005 s and one screen later; a third would need 0.6 s.
TEST_F(PlaybackRunTest, AnIntervalShorterThanAScreenIsRaisedWhenTheRunStarts)
{
    Open();
    Set(PlaybackParam::AutoNumTimePoints, false);
    Set(PlaybackParam::NumTimePoints, 51);
    SetDouble(PlaybackParam::ScrlSpgmSaveInterval, 0.03);
    double interval = 0.0;
    playback.GetParam(interval, static_cast<int>(PlaybackParam::ScrlSpgmSaveInterval), 0);
    ASSERT_DOUBLE_EQ(interval, 0.03) << "longer than 51 rows";
    Set(PlaybackParam::NumTimePoints, 401);
    Set(PlaybackParam::SaveScrlSpgm, true);
    Post(MsgSessionStart, 1);
    ASSERT_TRUE(WaitForIdle());
    EXPECT_EQ(spgm.MessageCount(MsgPlotSaveToFile, PlotScrollingSpectrogram), 2);
    playback.GetParam(interval, static_cast<int>(PlaybackParam::ScrlSpgmSaveInterval), 0);
    EXPECT_DOUBLE_EQ(interval, 401 * 0.0005) << "the dialog shows what the run used";
    EXPECT_TRUE(Reported().empty());
}

// The stand-in spectrogram manager feeds no persistence spectrum: a file of
// it would hold nothing of the run.
TEST_F(PlaybackRunTest, OnlyADisplayThatIsFedIsSaved)
{
    Open();
    ASSERT_FALSE(CKLVActivePlots::IsActive(PlotPersistenceSpectrum));
    for (auto id : {PlaybackParam::SaveScrlSpgm, PlaybackParam::SavePersSpec})
        Set(id, true);
    SetDouble(PlaybackParam::ScrlSpgmSaveInterval, 0.25);
    SetDouble(PlaybackParam::PersSpecSaveInterval, 0.25);
    Post(MsgSessionStart, 1);
    ASSERT_TRUE(WaitForIdle());
    EXPECT_EQ(spgm.MessageCount(MsgPlotSaveToFile, PlotScrollingSpectrogram), 2);
    EXPECT_EQ(spgm.MessageCount(MsgPlotSaveToFile, PlotPersistenceSpectrum), 0);
    EXPECT_TRUE(Reported().empty());
}

// The save folder's disk is told by a test's stand-in (CKLVSaveRoom::SetQuery)
// with this margin while the object lives.
struct RoomStandIn {
    explicit RoomStandIn(uint64_t margin) { CKLVSaveRoom::SetMargin(margin); }
    ~RoomStandIn()
    {
        CKLVSaveRoom::SetQuery(nullptr);
        CKLVSaveRoom::SetMargin(CKLVSaveRoom::kFreeMargin);
    }
    RoomStandIn(const RoomStandIn&) = delete;
    RoomStandIn& operator=(const RoomStandIn&) = delete;
};

// Saving stops once another file would leave less than the margin free on
// the folder's disk, with one warning, while the run plays on to its end.
// The disk is told by a stand-in here, with a margin of 1 MiB: each file the
// session lets go takes its room (a spectrogram file of 100 rows of 64
// points is 512 + 4 x 100 x 64 = 26,112 bytes). The interval of 0.1002 s
// saves at the first centre at or past 0.1002 s and then 0.1002 s after the
// last one: 0.1004195, 0.2009195, ..., 0.5024195 s, five saves.
TEST_F(PlaybackRunTest, SavingStopsBeforeTheDiskFallsBelowItsMargin)
{
    constexpr uint64_t kMargin = 1 << 20, kFile = 512 + 4 * 100 * 64;
    const std::string full = "Saving of playback files has stopped: another file would leave less than 1 MiB free "
                             "on the disk of the folder \"/saved\".";
    struct Case {
        const char* what;
        bool known;
        uint64_t free; // at the run's start
        int saves;
        std::string box; // the one warning, or empty for none
    };
    const Case cases[] = {
        {"room for all", true, kMargin + 100 * kFile, 5, ""},
        {"room for two and a half", true, kMargin + 2 * kFile + kFile / 2, 2, full},
        {"room for one, to the byte", true, kMargin + kFile, 1, full},
        {"room for one less a byte", true, kMargin + kFile - 1, 0, full},
        {"less than the margin", true, kMargin - 1, 0, full},
        {"a folder that cannot be told", false, 0, 0,
         "Saving of playback files has stopped: the free space of the folder \"/saved\" cannot be read (No such "
         "file or directory)."},
    };
    OpenForSaves();
    const RoomStandIn room(kMargin);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint64_t granted = 0;
        CKLVSaveRoom::SetQuery([&](const std::string& folder) {
            EXPECT_EQ(folder, "/saved");
            CKLVSaveRoom::Free f;
            f.known = c.known;
            if (!c.known) {
                f.why = "No such file or directory";
                return f;
            }
            f.bytes = c.free - std::min(c.free, granted * kFile);
            if (f.bytes >= kMargin + kFile)
                ++granted;
            return f;
        });
        spgm.Clear();
        const size_t before = Reported().size();
        SetDouble(PlaybackParam::ScrlSpgmSaveInterval, 0.1002);
        Set(PlaybackParam::SaveScrlSpgm, true);
        playback.SetParam("/saved", static_cast<int>(PlaybackParam::SaveDirectoryName), 0);
        plots.Clear();
        Post(MsgSessionStart, 1);
        ASSERT_TRUE(WaitForIdle());
        EXPECT_EQ(spgm.MessageCount(MsgPlotSaveToFile, PlotScrollingSpectrogram), c.saves);
        EXPECT_EQ(BlockCount(), kBlocks) << "the run plays on";
        const std::vector<std::string> all = Reported();
        const std::vector<std::string> boxes(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        if (c.box.empty())
            EXPECT_TRUE(boxes.empty()) << boxes.front();
        else
            EXPECT_EQ(boxes, std::vector<std::string>{c.box});
    }
}


// The stop for want of room ends the saving of this run only: the switches
// stay as the user set them, so the Save Playback Files dialog still shows
// them on, a settings file saved meanwhile keeps them on, and the next run
// tries to save again.
TEST_F(PlaybackRunTest, AStopForWantOfRoomKeepsTheUsersSwitches)
{
    constexpr uint64_t kMargin = 1 << 20;
    OpenForSaves();
    const RoomStandIn room(kMargin);
    std::atomic<int> asked{0};
    // Each time the disk is told full the run pauses at the end of that step,
    // so that the switches are seen while it still goes on.
    CKLVSaveRoom::SetQuery([&](const std::string&) {
        ++asked;
        Post(MsgSessionPause, 1);
        CKLVSaveRoom::Free f;
        f.known = true;
        f.bytes = kMargin - 1;
        return f;
    });
    auto switchesOn = [&] {
        bool spgm = false, pers = false;
        playback.GetParam(spgm, static_cast<int>(PlaybackParam::SaveScrlSpgm), 0);
        playback.GetParam(pers, static_cast<int>(PlaybackParam::SavePersSpec), 0);
        return spgm && pers;
    };
    auto play = [&] {
        SetDouble(PlaybackParam::ScrlSpgmSaveInterval, 0.1002);
        SetDouble(PlaybackParam::PersSpecSaveInterval, 0.1002);
        Set(PlaybackParam::SaveScrlSpgm, true);
        Set(PlaybackParam::SavePersSpec, true);
        playback.SetParam("/saved", static_cast<int>(PlaybackParam::SaveDirectoryName), 0);
        Post(MsgSessionStart, 1);
    };
    const size_t before = Reported().size();
    play();
    ASSERT_TRUE(WaitForPause());
    ASSERT_EQ(asked.load(), 1);
    EXPECT_EQ(Reported().size(), before + 1) << "the one warning";
    EXPECT_TRUE(switchesOn()) << "the dialog shows what the user set";

    lvtest::TempFolder dir;
    const std::string file = dir.File("during.config");
    lvtest::WriteWholeFile(file, "");
    ASSERT_TRUE(CKSettingsMessage::Post(&playback, MsgSaveSettings, file));
    lvtest::SyncWith(playback);
    const std::string saved = lvtest::ReadWholeFile(file);
    EXPECT_NE(saved.find("Playback:Save scrlspgm = 1\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Playback:Save persspec = 1\n"), std::string::npos) << saved;

    // The rest of the run saves nothing and asks no more.
    Post(MsgSessionPause, 0, 1);
    ASSERT_TRUE(WaitForIdle());
    EXPECT_EQ(asked.load(), 1);
    EXPECT_EQ(spgm.MessageCount(MsgPlotSaveToFile, PlotScrollingSpectrogram), 0);
    EXPECT_EQ(Reported().size(), before + 1);

    // The next run tries again, and stops again with its own warning.
    play();
    ASSERT_TRUE(WaitForPause());
    EXPECT_EQ(asked.load(), 2);
    EXPECT_EQ(Reported().size(), before + 2);
    EXPECT_TRUE(switchesOn());
    Post(MsgSessionStop);
    Post(MsgSessionPause, 0, 1);
    ASSERT_TRUE(WaitForIdle());
}

} // namespace
