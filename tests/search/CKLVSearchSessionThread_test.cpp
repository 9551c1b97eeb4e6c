// The search session's thread: searches started, stopped, changed and ended
// through its queue, with requests served between the steps.
#include "SearchSessionRig.h"

#include "common/ShellHarness.h"

#include "platform/Event.h"
#include "search/CKLVSearchSessionThread.h"
#include "search/CKSearchResultType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace searchtest;
using P = SearchParam;

constexpr int kWaitMs = 20000;

// Polls `done` until it holds or the bound runs out.
template <typename Done>
bool WaitUntil(Done done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

class SearchThreadTest : public lvtest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Three blocks of pulse search, a pulse in each.
        std::vector<CKComplex> x = Noise(3 * 1048576, 1e-4f, 21);
        for (int64_t at : {1000, 1049576, 2098152})
            for (int64_t i = at; i < at + 50; ++i)
                x[static_cast<std::size_t>(i)] = CKComplex{0.1f, 0.0f};
        data = std::make_unique<FakeDataMgr>(std::move(x), 1e6);
        // Each read waits for the gate while `holdReads` is set.
        data->beforeRead = [this](int64_t, int32_t) {
            readsStarted.fetch_add(1);
            if (holdReads.load())
                gate.Wait();
        };
        ASSERT_TRUE(search.StartThread());
        search.SetParam(false, static_cast<int>(P::CarrierOn), 0);
        search.SetParam(true, static_cast<int>(P::PulseOn), 0);
    }
    void TearDown() override
    {
        gate.Set();
        search.StopThread();
        data.reset();
        ShellTest::TearDown();
    }
    bool Done()
    {
        bool done = false;
        search.GetParam(done, static_cast<int>(P::Done), 0);
        return done;
    }
    // Starts a search whose first read is held; returns once it is.
    void StartHeld()
    {
        gate.Reset();
        holdReads = true;
        const int before = readsStarted.load();
        search.PutMessage(MsgSessionStart, 0, 0);
        ASSERT_TRUE(WaitUntil([&] { return readsStarted.load() > before; }));
    }
    void Release()
    {
        holdReads = false;
        gate.Set();
    }
    int Count(const std::vector<std::string>& log, const std::string& line)
    {
        return static_cast<int>(std::count(log.begin(), log.end(), line));
    }

    FakeResultThread results;
    std::unique_ptr<FakeDataMgr> data;
    CKLVSearchSessionThread search;
    plat::Event gate;
    std::atomic<bool> holdReads{false};
    std::atomic<int> readsStarted{0};
};

TEST_F(SearchThreadTest, ARunIsNotDoneUntilItEndsAndRequestsAreServedBetweenItsSteps)
{
    EXPECT_TRUE(Done()) << "before any search";
    StartHeld();
    // A get that comes while a step works is served before the next step.
    std::atomic<int> answer{-1};
    std::thread asker([&] { answer = Done() ? 1 : 0; });
    // The get is in the queue behind the held step.
    EXPECT_TRUE(WaitUntil([&] { return search.IsMessageInQueue(MsgGetParam, false); }));
    Release();
    asker.join();
    EXPECT_EQ(answer.load(), 0) << "the search was still running";
    ASSERT_TRUE(WaitUntil([&] { return Done(); }));
    const std::vector<std::string> log = results.Take();
    EXPECT_EQ(Count(log, "23 4"), 1);
    EXPECT_EQ(log.back(), "25 4");
    EXPECT_EQ(log[log.size() - 2], "NumResults 4 = 3");
    EXPECT_EQ(data->Reads().size(), 3u);
    EXPECT_TRUE(Reported().empty());
}

TEST_F(SearchThreadTest, AStepYieldsToWaitingRequestsOnlyOnce)
{
    // A continue that has already let requests go first runs its step even
    // when another request waits, so requests that keep coming cannot hold
    // the search back for ever.
    StartHeld();
    search.PutMessage(MsgSessionContinue, 1, 0);
    std::atomic<int> status{0};
    std::thread asker([&] {
        int s = 0;
        search.GetParam(s, static_cast<int>(P::Status), 0);
        status = s;
    });
    EXPECT_TRUE(WaitUntil([&] { return search.IsMessageInQueue(MsgGetParam, false); }));
    Release();
    asker.join();
    EXPECT_EQ(static_cast<uint32_t>(status.load()), CKLVSearchSession::kStatusProgress)
        << "the block was searched before the request was served";
    ASSERT_TRUE(WaitUntil([&] { return Done(); }));
}

TEST_F(SearchThreadTest, QueuedStartsAndContinuesMakeOneRunAnew)
{
    StartHeld();
    for (int i = 0; i < 3; ++i) {
        search.PutMessage(MsgSessionStart, 0, 0);
        search.PutMessage(MsgSessionContinue, 0, 0);
    }
    Release();
    ASSERT_TRUE(WaitUntil([&] { return Done(); }));
    const std::vector<std::string> log = results.Take();
    // The held run and one run from the start: each resets the window once.
    EXPECT_EQ(Count(log, "23 4"), 2);
    EXPECT_EQ(Count(log, "25 4"), 1);
    const auto reads = data->Reads();
    ASSERT_EQ(reads.size(), 4u);
    EXPECT_EQ(reads[1].first, 0) << "the second run starts from the first block";
}

TEST_F(SearchThreadTest, StopChangeAndNewFileThroughTheQueue)
{
    // Stop: the final message comes, the rest of the recording is not read.
    StartHeld();
    search.PutMessage(MsgSessionStop, 0, 0);
    Release();
    ASSERT_TRUE(WaitUntil([&] { return Done(); }));
    std::vector<std::string> log = results.Take();
    EXPECT_EQ(log.back(), "25 4");
    EXPECT_EQ(data->Reads().size(), 1u);

    // A changed setting: the run starts over, its windows reset again.
    StartHeld();
    std::thread setter([&] { search.SetParam(-30.0f, static_cast<int>(P::PulseThreshold)); });
    EXPECT_TRUE(WaitUntil([&] { return search.IsMessageInQueue(MsgSetParam, false); }));
    Release();
    setter.join();
    ASSERT_TRUE(WaitUntil([&] { return Done(); }));
    log = results.Take();
    EXPECT_EQ(Count(log, "23 4"), 2);
    EXPECT_EQ(log.back(), "25 4");

    // A new input file: the run ends without its final message, and the
    // times are chosen again.
    search.SetParam(false, static_cast<int>(P::PulseAutoTime), 0);
    StartHeld();
    search.PutMessage(MsgResetForNewFile, 0, 0);
    Release();
    ASSERT_TRUE(WaitUntil([&] { return Done(); }));
    log = results.Take();
    EXPECT_EQ(Count(log, "25 4"), 0);
    bool automatic = false;
    search.GetParam(automatic, static_cast<int>(P::PulseAutoTime), 0);
    EXPECT_TRUE(automatic);
    EXPECT_TRUE(Reported().empty());
}

TEST_F(SearchThreadTest, AnErrorIsReportedOnceAndTheSessionIsIdle)
{
    data->beforeRead = [](int64_t first, int32_t) {
        if (first > 0)
            throw new CKError("Error reading the data file.");
    };
    search.PutMessage(MsgSessionStart, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return Done(); }));
    lvtest::SyncWith(search);
    EXPECT_EQ(Reported(), std::vector<std::string>{"Error reading the data file."});
    // And no search without a kind: the same report, idle again.
    search.SetParam(false, static_cast<int>(P::PulseOn), 0);
    search.PutMessage(MsgSessionStart, 0, 0);
    lvtest::SyncWith(search);
    ASSERT_TRUE(WaitUntil([&] { return Done(); }));
    EXPECT_EQ(Reported().back(), CKLVSearchSession::kNoSearchTypeText);
}

} // namespace
