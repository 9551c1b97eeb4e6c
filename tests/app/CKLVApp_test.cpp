#include "AppHarness.h"

#include "app/CKLVApp.h"
#include "common/QtFonts.h"
#include "common/ShellHarness.h"
#include "common/TempFolder.h"
#include "app/CKLVUIMgrThread.h"
#include "framework/CKAppState.h"
#include "framework/CKError.h"
#include "framework/CKGetSetData.h"
#include "platform/Event.h"
#include "platform/StatusPanes.h"
#include "platform/Sys.h"
#include "platform/WindowState.h"
#include "playback/CKLVPlaybackSession.h"
#include "playback/CKLVPlaybackSessionThread.h"
#include "playback/CKLVPlotMgrThread.h"
#include "playback/CKLVSpgmMgrThread.h"
#include "playback/CKLVViewSpgmMgrThread.h"
#include "recording/CKKIQFile.h"
#include "recording/CKLVDataMgr.h"
#include "recording/CKLVExportSession.h"
#include "recording/CKLVExportSessionThread.h"
#include "remote/CKLVRemoteMgrThread.h"
#include "resources/LVResourceIds.h"
#include "search/CKLVSearchResultThread.h"
#include "search/CKLVSearchSessionThread.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <new>
#include <ostream>
#include <string>
#include <utility>
#include <vector>
#include <typeinfo>

namespace {

using namespace apptest;

const char* const kStartupMissing = "Unable to find the startup settings file.";

// A kiq pair in `dir` of `points` samples at 1 MHz around 433.92 MHz (a
// tone); the name that stands for it.
std::string WriteKiqPair(const lvtest::TempFolder& dir, int points)
{
    for (bool iChannel : {true, false}) {
        std::vector<float> v(points);
        for (int k = 0; k < points; ++k)
            v[k] = static_cast<float>(0.25 * (iChannel ? std::cos(0.3 * k) : std::sin(0.3 * k)));
        CKKIQFile kiq;
        kiq.Set(points, v.data(), 1e6, 0.0);
        kiq.isIFile = iChannel ? 1 : 0;
        kiq.centerFreq = 433.92e6;
        kiq.WriteToFile(dir.File(iChannel ? "rec_I.kiq" : "rec_Q.kiq").c_str());
    }
    return dir.File("rec.kiq");
}

// The program's command line names `recording`; returns it.
std::string NameOnTheCommandLine(const std::string& recording)
{
    char program[] = "lumivra";
    std::string arg = recording;
    char* argv[] = {program, arg.data(), nullptr};
    plat::Sys::SetArguments(2, argv);
    return recording;
}

// The real application, with its worker creation watched.
class WatchedApp : public CKLVApp {
public:
    struct Step {
        Worker worker;
        // Pauses taken before it was made or started.
        std::size_t pausesBefore;
        // Worker pointers set when it was started.
        int pointersSet = 0;
    };
    std::vector<Step> made;
    std::vector<Step> started;
    plat::SleepRecorder* sleeps = nullptr;
    // Makes this worker fail to be allocated.
    int failAt = -1;
    // Replaces a worker with one made here.
    std::function<CKUIThread*(Worker)> replace;

protected:
    CKUIThread* MakeWorker(Worker worker, const std::string& commandLine) override
    {
        made.push_back({worker, sleeps ? sleeps->Pauses().size() : 0});
        if (worker == failAt)
            throw new CKError(ErrorCode::AllocatingMemory);
        if (replace)
            if (CKUIThread* w = replace(worker))
                return w;
        return CKLVApp::MakeWorker(worker, commandLine);
    }
    void StartWorker(Worker worker) override
    {
        int set = 0;
        for (int i = 0; i < kWorkerCount; ++i)
            set += WorkerPointer(static_cast<Worker>(i)) != nullptr;
        started.push_back({worker, sleeps ? sleeps->Pauses().size() : 0, set});
        CKLVApp::StartWorker(worker);
    }
};

class CKLVAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The plot and spectrogram managers' windows draw text.
        lvtest::EnsureQtFonts();
        plat::Gui::Install(&backend);
        plat::Prompter::Install(&prompter);
        char program[] = "lumivra";
        char* argv[] = {program, nullptr};
        plat::Sys::SetArguments(1, argv);
    }
    void TearDown() override
    {
        std::set_new_handler(nullptr);
        plat::Prompter::Install(nullptr);
        plat::Gui::Uninstall();
    }

    // Serves the GUI until every worker has posted its ready notice and the
    // notices have been handled.
    void ServeReadyNotices()
    {
        ASSERT_TRUE(plat::Gui::PumpUntil([] {
            for (int i = 0; i < CKLVApp::kWorkerCount; ++i) {
                CKUIThread* w = CKLVApp::WorkerPointer(static_cast<CKLVApp::Worker>(i));
                if (!w || !w->ReadyPosted())
                    return false;
            }
            return true;
        }));
        plat::Gui::ProcessPending();
        // Every layout of the spectrogram manager asks playback to refresh
        // its point counts, and playback then asks the manager: both have
        // served that before a test watches what is posted.
        lvtest::SyncWith(*gSpgmMgrThread);
        lvtest::SyncWith(*gPlaybackSessionThread);
    }

    SettingsFilesLock files;
    plat::TestBackend backend;
    plat::ScriptedPrompter prompter;
};

TEST_F(CKLVAppTest, StartsTheWorkersInOrderWithTheirPausesAndRecallsOnce)
{
    const std::string recording = "/data/recordings/a capture \"quoted\" name.tiq";
    char program[] = "lumivra";
    std::string arg = recording;
    char* argv[] = {program, arg.data(), nullptr};
    plat::Sys::SetArguments(2, argv);

    plat::SleepRecorder sleeps;
    {
        WatchedApp app;
        app.sleeps = &sleeps;
        ASSERT_TRUE(app.InitInstance());

        ASSERT_EQ(app.made.size(), 10u);
        ASSERT_EQ(app.started.size(), 10u);
        for (std::size_t i = 0; i < app.made.size(); ++i) {
            EXPECT_EQ(app.made[i].worker, static_cast<CKLVApp::Worker>(i));
            EXPECT_EQ(app.made[i].pausesBefore, 0u) << "every worker is made before the first runs";
            EXPECT_EQ(app.started[i].worker, static_cast<CKLVApp::Worker>(i));
            EXPECT_EQ(app.started[i].pausesBefore, i) << "each worker starts after the pause of the one before";
            EXPECT_EQ(app.started[i].pointersSet, 10) << "no pointer changes while a worker runs";
        }
        EXPECT_EQ(sleeps.Pauses(), (std::vector<int>{100, 200, 200, 200, 100, 100, 100, 100, 100, 100}));
        EXPECT_EQ(std::get_new_handler(), &OnAllocationFailure);

        // The real classes behind the pointers.
        EXPECT_NE(dynamic_cast<CKLVUIMgrThread*>(gUIMgrThread), nullptr);
        EXPECT_NE(dynamic_cast<CKLVPlotMgrThread*>(gPlotMgrThread), nullptr);
        EXPECT_NE(dynamic_cast<CKLVSpgmMgrThread*>(gSpgmMgrThread), nullptr);
        EXPECT_NE(dynamic_cast<CKLVViewSpgmMgrThread*>(gViewSpgmMgrThread), nullptr);
        EXPECT_NE(dynamic_cast<CKLVPlaybackSessionThread*>(gPlaybackSessionThread), nullptr);
        EXPECT_NE(dynamic_cast<CKLVSearchSessionThread*>(gSearchSessionThread), nullptr);
        EXPECT_NE(dynamic_cast<CKLVExportSessionThread*>(gExportSessionThread), nullptr);
        EXPECT_NE(dynamic_cast<CKLVSearchResultThread*>(gSearchResultThread), nullptr);
        EXPECT_NE(dynamic_cast<CKLVRemoteMgrThread*>(gRemoteMgrThread), nullptr);
        auto* data = dynamic_cast<CKLVDataMgrThread*>(gDataMgrThread);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->GetDataMgr()->GetStartupInput(), recording) << "handed over unchanged";
        EXPECT_TRUE(data->GetDataMgr()->HasStartupInput()) << "opened once the startup settings are recalled";
        EXPECT_FALSE(data->GetDataMgr()->IsFileSelected());

        // The main window, shown maximised before any worker ran.
        ASSERT_NE(gMainWndw, nullptr);
        const plat::WindowSnapshot* shown = backend.Shown(gMainWndw->Handle());
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->visible);
        EXPECT_TRUE(shown->maximized);
        EXPECT_EQ(shown->title, "Lumivra");
        EXPECT_EQ(CKAppState::GetFileName(), CKAppState::GetProgramFolder() + "/Lumivra settings.txt");

        ServeReadyNotices();
        EXPECT_TRUE(gMainWndw->IsStartupRecallDone());
        // Beside that box, the command line's recording, which is not there:
        // refused with a box of its own, and no input.
        lvtest::SyncWith(*gDataMgrThread);
        EXPECT_FALSE(data->GetDataMgr()->HasStartupInput());
        EXPECT_FALSE(data->GetDataMgr()->IsFileSelected());
        EXPECT_EQ(CountBoxes(prompter, kStartupMissing), 1);
        EXPECT_EQ(CountBoxes(prompter, "Input file cannot be loaded.\nError opening input file.\n" + recording +
                                           ": No such file or directory"),
                  1);
        EXPECT_EQ(prompter.CallCount(), 2u);
        auto* exportThread = static_cast<CKLVExportSessionThread*>(gExportSessionThread);
        ASSERT_NE(exportThread->GetSession(), nullptr);
        EXPECT_EQ(exportThread->GetSession()->GetStatusBar(), gMainWndw->GetStatusBar());

        // Exit: MsgQuit to every worker, 100 ms apart, then 500 ms (what
        // the order achieves is the next test's).
        PostRecorder posts;
        const std::size_t before = sleeps.Pauses().size();
        ASSERT_TRUE(gMainWndw->SimulateCommand(res::ID_APP_EXIT));
        plat::Gui::ProcessPending();
        EXPECT_EQ(ByReceiver(posts.Take()), EveryWorkersQuit());
        ExpectEveryWorkerEnded();
        auto pauses = sleeps.Pauses();
        std::vector<int> expected(9, 100);
        expected.push_back(500);
        EXPECT_EQ(std::vector<int>(pauses.begin() + static_cast<long>(before), pauses.end()), expected);
        EXPECT_FALSE(gMainWndw->IsCreated());

        // The loop ends with code 0; the exit step runs; then the workers are
        // joined and deleted, and the main window after them.
        EXPECT_EQ(plat::Gui::Run(), 0);
        gRemoteClientConnected = true;
        EXPECT_EQ(app.ExitInstance(0), 0);
        EXPECT_FALSE(gRemoteClientConnected.load());
        EXPECT_TRUE(CKError::GetErrorLogFileName().empty());
    }
    for (int i = 0; i < CKLVApp::kWorkerCount; ++i)
        EXPECT_EQ(CKLVApp::WorkerPointer(static_cast<CKLVApp::Worker>(i)), nullptr);
    EXPECT_EQ(gMainWndw, nullptr);
}

TEST_F(CKLVAppTest, AnEmptyCommandLineGivesNoInputFile)
{
    plat::SleepRecorder sleeps;
    CKLVApp app;
    ASSERT_TRUE(app.InitInstance());
    auto* data = dynamic_cast<CKLVDataMgrThread*>(gDataMgrThread);
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(data->GetDataMgr()->IsFileSelected());
    EXPECT_EQ(data->GetDataMgr()->GetInputFileName(), "");
    ServeReadyNotices();
    // Closing the window is the same shut-down.
    PostRecorder posts;
    ASSERT_TRUE(gMainWndw->SimulateClose());
    plat::Gui::ProcessPending();
    EXPECT_EQ(posts.Take().size(), 10u);
    EXPECT_EQ(plat::Gui::Run(), 0);
}

// A recording named on the command line is opened once every worker has
// started and the startup settings are recalled (here there are none), and
// every engine is told of it as when the user opens one: playback has its
// file information, the time overview spreads its reads over the whole of
// it, and the view spectrogram has read its start.
TEST_F(CKLVAppTest, TheCommandLinesRecordingIsOpenedForEveryEngineAtStart)
{
    lvtest::TempFolder dir;
    constexpr int kPoints = 200000;
    const std::string recording = NameOnTheCommandLine(WriteKiqPair(dir, kPoints));

    plat::SleepRecorder sleeps;
    CKLVApp app;
    ASSERT_TRUE(app.InitInstance());
    ServeReadyNotices();
    lvtest::SyncWith(*gDataMgrThread);
    auto* data = dynamic_cast<CKLVDataMgrThread*>(gDataMgrThread);
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(data->GetDataMgr()->HasStartupInput());
    EXPECT_TRUE(data->GetDataMgr()->IsFileSelected());
    EXPECT_EQ(data->GetDataMgr()->GetInputFileName(), recording);
    EXPECT_EQ(gMainWndw->GetStatusPanes()->Text(0), recording);
    EXPECT_EQ(CountBoxes(prompter, kStartupMissing), 1);
    EXPECT_EQ(prompter.CallCount(), 1u) << "nothing but the startup box";

    auto* playback = static_cast<CKLVPlaybackSessionThread*>(gPlaybackSessionThread);
    lvtest::SyncWith(*playback);
    int64_t samples = 0;
    double overviewStart = -1, overviewStop = -1, spacing = -1;
    playback->Thread().Call([&] {
        const CKLVPlaybackSession* s = playback->GetSession();
        samples = s->SamplesInFile();
        overviewStart = s->overviewStartTime;
        overviewStop = s->overviewStopTime;
        spacing = s->overviewSampleSpacing;
    });
    EXPECT_EQ(samples, kPoints);
    EXPECT_DOUBLE_EQ(overviewStart, 0.0);
    // The last sample lies (N - 1) / fs after the first.
    const double duration = (kPoints - 1) / 1e6;
    EXPECT_NEAR(overviewStop, duration, 1e-12);
    EXPECT_NEAR(spacing, duration / 300, 1e-15) << "the overview reads across the whole recording";

    auto* view = static_cast<CKLVViewSpgmMgrThread*>(gViewSpgmMgrThread);
    bool received = false;
    double freqOrigin = 0;
    EXPECT_TRUE(plat::Gui::PumpUntil([&] {
        view->Thread().Call([&] {
            received = view->GetViewSpgmMgr()->hasReceivedSamples;
            freqOrigin = view->GetViewSpgmMgr()->freqOrigin;
        });
        return received;
    }));
    EXPECT_DOUBLE_EQ(freqOrigin, 433.92e6);

    ASSERT_TRUE(gMainWndw->SimulateClose());
    plat::Gui::ProcessPending();
    EXPECT_EQ(plat::Gui::Run(), 0);
}

// The messages of one kind that the workers' queues saw, by receiver.
class QueueWatch {
public:
    struct Seen {
        std::string to;
        int32_t id;
        bool operator==(const Seen&) const = default;
    };
    void Add(const CKThreadQueue& queue, const CKQueueMessage& message)
    {
        std::lock_guard<std::mutex> hold(lock_);
        seen_.push_back({WorkerName(&queue), message.id});
    }
    std::vector<Seen> Take()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return std::exchange(seen_, {});
    }

private:
    std::mutex lock_;
    std::vector<Seen> seen_;
};

void PrintTo(const QueueWatch::Seen& s, std::ostream* out)
{
    *out << "{" << s.to << ", " << s.id << "}";
}

bool IsRequest(int32_t id)
{
    return id == MsgGetParam || id == MsgSetParam || id == MsgSetParamNoWait || id == MsgSync;
}

// The real data manager, which can hold one read of the samples that the
// test picked out until the test lets it go: its requester waits at that read
// for as long as the test likes, however fast or slow each thread runs.
class HoldingDataMgrThread final : public CKLVDataMgrThread {
public:
    explicit HoldingDataMgrThread(const std::string& input) : CKLVDataMgrThread(input.c_str()) {}
    ~HoldingDataMgrThread() override { StopThread(); }

    // The read request whose record this is is held when it is served.
    void Hold(const CKGetSetData* record) { hold_ = record; }
    // Set once the held read is being served, and held.
    plat::Event held;
    // Lets the held read go on.
    plat::Event release;
    // The held read was served to its end.
    std::atomic<bool> answered{false};

protected:
    void OnMsgSetParam(CKGetSetData& record) override
    {
        const bool holding = hold_.load() == &record;
        if (holding) {
            held.Set();
            release.Wait();
        }
        CKLVDataMgrThread::OnMsgSetParam(record);
        if (holding)
            answered = true;
    }

private:
    std::atomic<const CKGetSetData*> hold_{nullptr};
};

// Leaving the program while a short recording plays on and on (Continuous):
// the playback session asks the data manager for the samples at every pass
// and hands each block and spectrum to the displays, so requests cross
// between the workers all through the end. However the workers are told,
// none of them meets a worker that has already ended (its queue closed:
// it would fail, and the requester report it), and every worker ends.
// The end comes while the playback waits for one of its reads (the data
// manager holds it until the first worker is told to quit): the run is in
// progress when the workers are told, whatever the machine's pace.
TEST_F(CKLVAppTest, LeavingWhileARecordingPlaysOnAndOnRefusesNoRequest)
{
    lvtest::TempFolder dir;
    const std::string recording = NameOnTheCommandLine(WriteKiqPair(dir, 20000));
    HoldingDataMgrThread* data = nullptr;
    WatchedApp app;
    app.replace = [&](CKLVApp::Worker w) -> CKUIThread* {
        if (w != CKLVApp::DataMgr)
            return nullptr;
        data = new HoldingDataMgrThread(recording);
        return data;
    };
    // A held read is let go whatever ends the test, before the app joins
    // the workers.
    struct Release {
        HoldingDataMgrThread*& data;
        ~Release()
        {
            if (data)
                data->release.Set();
        }
    } release{data};
    // The pauses between the workers are slept: the run goes on meanwhile.
    ASSERT_TRUE(app.InitInstance());
    ASSERT_NE(data, nullptr);
    ServeReadyNotices();
    lvtest::SyncWith(*gDataMgrThread);
    lvtest::SyncWith(*gPlaybackSessionThread);

    QueueWatch requests, refused;
    std::atomic<bool> holdNextRead{false}, endBegun{false};
    CKThreadQueue::SetPutObserver([&](const CKThreadQueue& q, const CKQueueMessage& m) {
        if (IsRequest(m.id))
            requests.Add(q, m);
        // The playback's next read of the samples, seen as it asks.
        if (m.id == MsgSetParam && &q == gDataMgrThread && gPlaybackSessionThread &&
            gPlaybackSessionThread->IsOwnerThread()) {
            const auto* record = reinterpret_cast<const CKGetSetData*>(m.param1);
            if (record && record->paramType == static_cast<int>(DataMgrParam::ReadData) && holdNextRead.exchange(false))
                data->Hold(record);
        }
        // The end has begun: the first worker is being told.
        if ((m.id == MsgQuit || m.id == MsgEndClient) && !endBegun.exchange(true))
            data->release.Set();
    });
    CKThreadQueue::SetRefusalObserver([&](const CKThreadQueue& q, const CKQueueMessage& m) { refused.Add(q, m); });
    struct Unobserve {
        ~Unobserve()
        {
            CKThreadQueue::SetPutObserver(nullptr);
            CKThreadQueue::SetRefusalObserver(nullptr);
        }
    } unobserve;
    // Continuous repeat, then Play Forward as the user chooses it.
    gPlaybackSessionThread->SetParam(2, static_cast<int>(PlaybackParam::RepeatType), 0);
    ASSERT_TRUE(gMainWndw->SimulateCommand(res::ID_PLAYBACK_PLAY_FORWARD));
    auto reads = [&] {
        int n = 0;
        for (const QueueWatch::Seen& s : requests.Take())
            n += s.to == "DataMgr";
        return n;
    };
    // Many passes: the recording is read again and again.
    int readsBefore = 0;
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return (readsBefore += reads()) >= 20; }, 120000));
    // The playback at its next read, held there.
    holdNextRead = true;
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return data->held.IsSet(); }, 120000));

    ASSERT_TRUE(gMainWndw->SimulateCommand(res::ID_APP_EXIT));
    EXPECT_EQ(plat::Gui::Run(), 0);
    ExpectEveryWorkerEnded();
    // The end met the run at that read, and the read was answered.
    EXPECT_TRUE(endBegun.load());
    EXPECT_TRUE(data->answered.load()) << "the read the playback waited for when the end began";
    std::vector<QueueWatch::Seen> refusedRequests;
    for (const QueueWatch::Seen& s : refused.Take())
        if (IsRequest(s.id))
            refusedRequests.push_back(s);
    EXPECT_EQ(refusedRequests, std::vector<QueueWatch::Seen>{});
    for (const auto& call : prompter.Calls())
        EXPECT_EQ(call.box.text.find(CKThreadQueue::kNotServingText), std::string::npos) << call.box.text;
    app.ExitInstance(0);
    data = nullptr; // deleted with the other workers
}

TEST_F(CKLVAppTest, ShutDownWaitsInPlaceOfMissingWorkers)
{
    plat::SleepRecorder sleeps;
    CKLVApp::ShutDown();
    std::vector<int> expected(9, 100);
    expected.push_back(500);
    EXPECT_EQ(sleeps.Pauses(), expected);
    EXPECT_EQ(plat::Gui::Run(), 0) << "the GUI loop was told to end";
}

TEST_F(CKLVAppTest, AWorkerThatCannotBeMadeEndsTheProgramBeforeAnyWorkerRuns)
{
    plat::SleepRecorder sleeps;
    WatchedApp app;
    app.failAt = CKLVApp::DataMgr;
    EXPECT_EQ(app.Run(), 1) << "a failed start is not a success";
    EXPECT_EQ(app.made.size(), 5u);
    EXPECT_TRUE(app.started.empty());
    EXPECT_TRUE(sleeps.Pauses().empty());
    ASSERT_NE(gUIMgrThread, nullptr);
    EXPECT_FALSE(gUIMgrThread->IsServing());
    EXPECT_EQ(gDataMgrThread, nullptr);
    ASSERT_NE(gMainWndw, nullptr);
    EXPECT_FALSE(gMainWndw->IsCreated()) << "the main window is destroyed";
    app.ReleaseWorkers();
    for (int i = 0; i < CKLVApp::kWorkerCount; ++i)
        EXPECT_EQ(CKLVApp::WorkerPointer(static_cast<CKLVApp::Worker>(i)), nullptr);
    EXPECT_EQ(gMainWndw, nullptr);
}

// A worker that does not end when told: its handler waits for the test.
class StuckWorker : public CKUIThread {
public:
    StuckWorker() : CKUIThread("StuckWorker")
    {
        HandleMessage(MsgSessionStart, [this](intptr_t, intptr_t) {
            entered.Set();
            release.Wait();
        });
    }
    ~StuckWorker() override { StopThread(); }
    plat::Event entered, release;
};

TEST_F(CKLVAppTest, AWorkerThatDoesNotEndIsLeftAloneAtExit)
{
    plat::SleepRecorder sleeps;
    StuckWorker* stuck = nullptr;
    {
        WatchedApp app;
        app.replace = [&](CKLVApp::Worker w) -> CKUIThread* {
            if (w != CKLVApp::SearchSession)
                return nullptr;
            stuck = new StuckWorker;
            return stuck;
        };
        ASSERT_TRUE(app.InitInstance());
        ServeReadyNotices();
        stuck->PutMessage(MsgSessionStart);
        stuck->entered.Wait();
        CKLVApp::ShutDown();
        EXPECT_EQ(plat::Gui::Run(), 0);
        app.ExitInstance(0);
        // The bound waits for the stuck one in full: long enough for every
        // other worker to end on a loaded machine.
        app.ReleaseWorkers(2000);
        // The others have ended, but the stuck one might still reach them
        // and the main window: all are kept.
        EXPECT_EQ(gSearchSessionThread, stuck);
        EXPECT_FALSE(gDataMgrThread->IsServing());
        EXPECT_FALSE(gRemoteMgrThread->IsServing());
        EXPECT_NE(gMainWndw, nullptr);
        // Once it ends, the next release deletes them.
        stuck->release.Set();
    }
    for (int i = 0; i < CKLVApp::kWorkerCount; ++i)
        EXPECT_EQ(CKLVApp::WorkerPointer(static_cast<CKLVApp::Worker>(i)), nullptr);
    EXPECT_EQ(gMainWndw, nullptr);
}

// A worker that asks the GUI thread for a prompt whose loop nothing closes:
// the loop runs until the GUI loop is told to end, as a toolkit's does.
class UnclosedPromptWorker : public CKUIThread {
public:
    UnclosedPromptWorker() : CKUIThread("UnclosedPromptWorker")
    {
        HandleMessage(MsgSessionStart, [this](intptr_t, intptr_t) {
            plat::Gui::Call([this] {
                plat::Gui::Post(whenUp);
                plat::Gui::RunUntil([] { return false; });
            });
        });
    }
    ~UnclosedPromptWorker() override { StopThread(); }
    // Posted to the GUI thread once the prompt is up.
    std::function<void()> whenUp;
};

// The end asked for while a requester's prompt is up that nothing closes:
// it waits out its bound once, for the prompt, and then does not wait for
// the requester held by that prompt again; the workers still end.
TEST_F(CKLVAppTest, APromptNothingClosesHoldsTheEndForOneBoundOnly)
{
    plat::SleepRecorder sleeps;
    UnclosedPromptWorker* asking = nullptr;
    std::chrono::steady_clock::duration took{};
    {
        WatchedApp app;
        app.replace = [&](CKLVApp::Worker w) -> CKUIThread* {
            if (w != CKLVApp::UIMgr)
                return nullptr;
            asking = new UnclosedPromptWorker;
            return asking;
        };
        ASSERT_TRUE(app.InitInstance());
        ServeReadyNotices();
        // Served inside the prompt's loop, as a signal or Exit is.
        std::chrono::steady_clock::time_point asked{};
        asking->whenUp = [&asked] {
            asked = std::chrono::steady_clock::now();
            CKLVApp::ShutDown();
        };
        asking->PutMessage(MsgSessionStart);
        EXPECT_EQ(plat::Gui::Run(), 0);
        took = std::chrono::steady_clock::now() - asked;
        app.ExitInstance(0);
    }
    // The bound and a margin far below a second bound.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(),
              CKLVApp::kJoinTimeoutMs + CKLVApp::kJoinTimeoutMs / 2);
    for (int i = 0; i < CKLVApp::kWorkerCount; ++i)
        EXPECT_EQ(CKLVApp::WorkerPointer(static_cast<CKLVApp::Worker>(i)), nullptr);
    EXPECT_EQ(gMainWndw, nullptr);
}

} // namespace
