/*
 * Runs worker threads built on CKUIThread against real queues and checks start-up, serving order,
 * error reporting, idling and shutdown. A test plugs handlers into a TestWorker, starts it, puts
 * messages from the test thread, and calls Sync or WaitForExit before it reads what the worker
 * recorded. Where timing matters, an event holds the worker inside a handler so that the queue can
 * be filled in a known order. Failures take two paths: an error on the worker goes to the scripted
 * prompter, while a failed request raises a CKError in the requesting thread, which Raised turns
 * into strings.
 */
#include "FrameworkHarness.h"

#include "platform/Event.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using fwtest::Served;
using fwtest::TestWorker;

class CKUIThreadTest : public fwtest::GuiFixture {};

// Raises the error of `fn` and returns its message and call stack.
template <class Fn>
std::pair<std::string, std::string> Raised(Fn fn)
{
    // Errors are thrown as heap pointers, so the catcher owns them. Both texts are copied before
    // the delete, and a null text becomes an empty string.
    try {
        fn();
    } catch (CKError* e) {
        std::pair<std::string, std::string> out(e->GetMessage() ? e->GetMessage() : "",
                                                e->GetCallStack() ? e->GetCallStack() : "");
        delete e;
        return out;
    }
    // Reached when fn returns normally; the marker lets a test compare for success in the same way
    // as for an error text.
    return {"(no error)", ""};
}

TEST_F(CKUIThreadTest, EachWorkerPostsOneReadyNoticeToTheGui)
{
    // Plain vectors are enough here because the notices run on the GUI thread, which is also the
    // thread that pumps and reads them; onGuiThread checks exactly that.
    std::vector<CKUIThread*> notices;
    std::vector<bool> onGuiThread;
    CKUIThread::SetReadyNoticeTarget([&](CKUIThread* w) {
        notices.push_back(w);
        onGuiThread.push_back(plat::Gui::IsGuiThread());
    });
    TestWorker a("A"), b("B");
    a.Record(MsgPreset);
    ASSERT_TRUE(a.StartThread());
    ASSERT_TRUE(b.StartThread());
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return notices.size() >= 2; }));
    // However long it runs and however much it serves, no second notice.
    for (int i = 0; i < 20; ++i)
        a.PutMessage(MsgPreset);
    // Both workers are brought up to date first and the GUI's pending calls are run next, so a
    // surplus notice would already be counted when the size is checked.
    a.Sync();
    b.Sync();
    plat::Gui::ProcessPending();
    ASSERT_EQ(notices.size(), 2u);
    // The two threads start independently, so either notice may come first.
    EXPECT_TRUE((notices[0] == &a && notices[1] == &b) || (notices[0] == &b && notices[1] == &a));
    EXPECT_EQ(onGuiThread, (std::vector<bool>{true, true}));
    EXPECT_TRUE(a.ReadyPosted());
}

TEST_F(CKUIThreadTest, QuitIsServedAfterEarlierMessagesAndNothingAfterIt)
{
    TestWorker w;
    plat::Event gate;
    w.Record(MsgSessionStart, [&](intptr_t, intptr_t) { gate.Wait(); });
    w.Record(MsgPreset);
    ASSERT_TRUE(w.StartThread());
    w.PutMessage(MsgSessionStart, 1, 0);
    // Queued while the worker is held in its first handler; a second start
    // must not disturb them.
    w.PutMessage(MsgPreset, 2, 0);
    EXPECT_FALSE(w.StartThread());
    w.PutMessage(MsgPreset, 3, 0);
    w.PutMessage(MsgQuit);
    w.PutMessage(MsgPreset, 4, 0);
    // Until here the worker sits in its first handler, so 2, 3, the quit and 4 are all queued
    // before any of them is looked at.
    gate.Set();
    w.WaitForExit();
    EXPECT_EQ(w.ServedMessages(),
              (std::vector<Served>{{MsgSessionStart, 1, 0}, {MsgPreset, 2, 0}, {MsgPreset, 3, 0}}));
    EXPECT_FALSE(w.IsServing());
    // Once the loop has ended the queue is closed, so the put returns false instead of waiting for
    // a receiver that is gone.
    EXPECT_FALSE(w.PutMessage(MsgPreset, 5, 0));
}

TEST_F(CKUIThreadTest, FailuresAreReportedWithTheIdleTrailAndTheWorkerGoesOn)
{
    // Each failing message is followed by one that must still be served.
    struct Case {
        int32_t id;
        const char* message;
        const char* stack;
    };
    // The innermost function comes first in a stack. An unhandled id is raised in OnIdle itself,
    // while a throwing handler leaves its own name with OnIdle added below it.
    const Case cases[] = {
        {99, "Unhandled message in thread queue.", "TestWorker::OnIdle\n"},
        {MsgSessionStop, "Unhandled message in thread queue.", "TestWorker::OnIdle\n"},
        {MsgResetForNewFile, "Bad reset.", "TestWorker::OnMsgResetForNewFile\nTestWorker::OnIdle\n"},
        {MsgSetParamNoWait, "Unhandled message in thread queue.", "TestWorker::OnIdle\n"},
    };
    const std::string dir = fwtest::MakeTempDir();
    TestWorker w;
    w.Record(MsgPreset);
    w.On(MsgResetForNewFile, [](intptr_t, intptr_t) {
        throw new CKError("Bad reset.", "TestWorker::OnMsgResetForNewFile");
    });
    ASSERT_TRUE(w.StartThread());
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = dir + "/details" + std::to_string(n) + ".txt";
        // The answers must be queued before the failing message is put, since the worker may
        // report the error immediately. Ok leads to the save dialog, which takes the path.
        prompter.PushAnswer(plat::Answer::Ok);
        prompter.PushPath(path);
        if (c.id == MsgSetParamNoWait) {
            // The worker takes no no-wait requests; the record is still freed.
            w.PutMessage(CKQueueMessage(MsgSetParamNoWait,
                                        reinterpret_cast<intptr_t>(new CKGetSetData), 0,
                                        &CKGetSetData::DisposeNoWait));
        } else {
            w.PutMessage(c.id, 0, 0);
        }
        // The case number travels in param1, so the final list shows that the worker survived each
        // failure and kept the order. Sync then makes sure the report is written before the file
        // is read.
        w.PutMessage(MsgPreset, n, 0);
        w.Sync();
        const std::string text = fwtest::ReadFile(path);
        EXPECT_NE(text.find(std::string("Error: ") + c.message + "\nCall Stack: " + c.stack + "\n\n"),
                  std::string::npos)
            << text;
        ++n;
    }
    auto calls = prompter.Calls();
    // Each failure asks twice, once with the message box and once with the save dialog, so four
    // cases give eight calls.
    ASSERT_EQ(calls.size(), 2 * std::size(cases));
    EXPECT_EQ(calls[0].box.text,
              "Unhandled message in thread queue.\n\nWould you like to write the error details to a file?");
    std::vector<Served> expected;
    for (int i = 0; i < n; ++i)
        expected.push_back({MsgPreset, i, 0});
    EXPECT_EQ(w.ServedMessages(), expected);
}

TEST_F(CKUIThreadTest, TheQuietQueueHandlerRunsOnTheWorkerAndItsErrorsAreReported)
{
    // Each time the queue is found empty the handler runs, on the worker; its
    // error is reported as a message's is, and the worker goes on.
    TestWorker w;
    std::atomic<int> quiet{0};
    std::atomic<bool> onWorker{true};
    w.OnQuiet([&] {
        onWorker = onWorker && w.Thread().IsCurrent();
        if (++quiet == 1)
            throw new CKError("Quiet failure.", "TestWorker::OnQuiet");
    });
    // One answer is enough because only the first quiet run throws; No means that no path is asked
    // for.
    prompter.PushAnswer(plat::Answer::No);
    ASSERT_TRUE(w.StartThread());
    // The deadline turns a handler that stops running into a failed expectation rather than an
    // endless loop. Each Sync gives the worker something to serve, after which it finds its queue
    // empty again.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (quiet.load() < 3 && std::chrono::steady_clock::now() < deadline)
        w.Sync();
    EXPECT_GE(quiet.load(), 3);
    EXPECT_TRUE(onWorker.load());
    auto calls = prompter.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].box.text.rfind("Quiet failure.", 0), 0u) << calls[0].box.text;
}

TEST_F(CKUIThreadTest, AnIdleWorkerSleepsUntilAMessageOrItsQuietHandlerWantsIt)
{
    // Nothing queued: the worker neither polls its queue nor runs its quiet
    // handler again (it did once a millisecond); a message from another
    // thread wakes it at once, however long it slept.
    TestWorker w;
    std::atomic<int> quiet{0};
    std::atomic<int> served{0};
    w.OnQuiet([&] { ++quiet; });
    w.On(MsgPreset, [&](intptr_t, intptr_t) { ++served; });
    ASSERT_TRUE(w.StartThread());
    w.Sync();
    // Leaves time for the quiet run that follows the Sync, so that it is not mistaken for a
    // repeated one in the count below.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int settled = quiet.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(quiet.load(), settled);
    for (int i = 1; i <= 50; ++i) {
        std::thread sender([&] { w.PutMessage(MsgPreset); });
        sender.join();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (served.load() < i && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        // The sender has been joined, so message i was already put; the next one is sent only
        // after it is served, which gives the worker a chance to fall asleep again each round.
        ASSERT_EQ(served.load(), i);
    }

    // A handler that wants to run again in 20 ms runs again with no message
    // coming, and not once a millisecond.
    TestWorker timed;
    std::atomic<int> runs{0};
    timed.OnQuiet([&] { ++runs; }, 20);
    ASSERT_TRUE(timed.StartThread());
    timed.Sync();
    const int start = runs.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // With a 20 ms interval, 300 ms allows about 15 runs, and the upper bound is 300 / 20 + 2 =
    // 17. A run every millisecond would far exceed it, while the low minimum of 2 tolerates a slow
    // machine.
    const int ran = runs.load() - start;
    EXPECT_GE(ran, 2);
    EXPECT_LE(ran, 300 / 20 + 2);
}

TEST_F(CKUIThreadTest, RequestsToAWorkerThatIsNotServingFailAtOnce)
{
    const std::string details = fwtest::MakeTempDir() + "/init.txt";
    prompter.PushAnswer(plat::Answer::Ok);
    prompter.PushPath(details);
    enum How { Quit, InitFalse, InitThrows };
    for (How how : {Quit, InitFalse, InitThrows}) {
        TestWorker w;
        if (how == InitFalse)
            w.init = [] { return false; };
        if (how == InitThrows)
            w.init = []() -> bool { throw new CKError(1); };
        // This handler would answer 5 if it were reached, so the error below comes from the worker
        // not serving and not from a missing handler.
        w.get = [](CKGetSetData& r) { r.dataType = GetSetDataType::Int; r.intValue = 5; };
        ASSERT_TRUE(w.StartThread());
        if (how == Quit)
            w.PutMessage(MsgQuit);
        w.WaitForExit();

        auto start = std::chrono::steady_clock::now();
        auto err = Raised([&] {
            int v = 0;
            w.GetParam(v, 1, 0);
        });
        auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(err.first, CKThreadQueue::kNotServingText) << how;
        EXPECT_EQ(err.second, "CKThreadQueue::PutMessage\nCKUIThread::GetParam\n") << how;
        EXPECT_LT(elapsed, std::chrono::milliseconds(100)) << how;
        // Forty puts exceed the 30 slots of the ring, so a put that queued instead of refusing
        // would block the test.
        for (int i = 0; i < 40; ++i)
            EXPECT_FALSE(w.PutMessage(MsgPreset, i, 0));
        // A worker whose start failed ends before its ready notice.
        EXPECT_EQ(w.ReadyPosted(), how == Quit) << how;
    }
    // Only the throwing start-up is reported (box and save dialog), with its trail.
    auto calls = prompter.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].box.text,
              "Error allocating memory.\n\nWould you like to write the error details to a file?");
    EXPECT_NE(fwtest::ReadFile(details).find("Call Stack: TestWorker::InitInstance\n"),
              std::string::npos);
}

TEST_F(CKUIThreadTest, ARequestWaitingWhenTheLoopEndsIsReleasedWithAnError)
{
    TestWorker w;
    plat::Event gate;
    w.Record(MsgSessionStart, [&](intptr_t, intptr_t) { gate.Wait(); });
    w.set = [](CKGetSetData&) {};
    ASSERT_TRUE(w.StartThread());
    w.PutMessage(MsgSessionStart);
    w.PutMessage(MsgQuit);
    std::pair<std::string, std::string> err;
    std::thread requester([&] { err = Raised([&] { w.SetParam(3, 7, 0); }); });
    // The gate may open only once the request is in the queue behind the quit. Otherwise the
    // worker could close first, and the error would come from PutMessage instead of Close.
    while (!w.IsMessageInQueue(MsgSetParam, false))
        std::this_thread::yield();
    gate.Set();
    requester.join();
    EXPECT_EQ(err.first, CKThreadQueue::kNotServingText);
    EXPECT_EQ(err.second, "CKThreadQueue::Close\nCKUIThread::SetParam\n");
}

// Without StartThread the queue has not been initialized, so the request raises a different error
// from the one a finished worker gives.
TEST_F(CKUIThreadTest, AWorkerThatNeverStartedRaisesTheCodingError)
{
    TestWorker w;
    auto err = Raised([&] {
        bool b;
        w.GetParam(b, 1, 0);
    });
    EXPECT_EQ(err.first, "Coding error: Initialize() must be called first.");
    EXPECT_EQ(err.second, "CKThreadQueue::PutMessage\nCKUIThread::GetParam\n");
}

TEST_F(CKUIThreadTest, AWorkerPostsToItsOwnFullQueueWithoutWaiting)
{
    TestWorker w;
    plat::Event posted;
    w.Record(MsgSessionContinue);
    w.Record(MsgSessionStart, [&](intptr_t, intptr_t) {
        // The ring holds 30 messages, and the only thread that could make room is the one putting
        // these 45. If it waited for room it would never return.
        for (intptr_t i = 0; i < 45; ++i)
            w.PutMessage(MsgSessionContinue, i, 0);
        posted.Set();
    });
    ASSERT_TRUE(w.StartThread());
    w.PutMessage(MsgSessionStart);
    // Waits for the last of the 45 puts before Sync is called, so that Sync cannot return with
    // part of them still unserved.
    plat::Gui::Wait(posted);
    w.Sync();
    auto served = w.ServedMessages();
    ASSERT_EQ(served.size(), 46u);
    // Index 0 is the MsgSessionStart that triggered the posts, so message i is found at i + 1, and
    // 1 + 45 gives the size of 46.
    for (intptr_t i = 0; i < 45; ++i)
        EXPECT_EQ(served[static_cast<std::size_t>(i) + 1].param1, i);

    // Nor may it wait for a request to itself.
    std::pair<std::string, std::string> err;
    w.Record(MsgSessionStop, [&](intptr_t, intptr_t) {
        // The error is caught inside the handler so that it does not reach the worker's error
        // reporting; err is read only after the Sync below.
        err = Raised([&] {
            int v;
            w.GetParam(v, 1, 0);
        });
    });
    w.PutMessage(MsgSessionStop);
    w.Sync();
    EXPECT_EQ(err.first, "Coding error: a thread must not wait for a request to itself.");
}

TEST_F(CKUIThreadTest, WaitUntilServedReturnsOnceEverythingQueuedBeforeItIsServed)
{
    // The worker has no get or set handlers: the wait must not reach them.
    TestWorker w;
    plat::Event gate;
    w.Record(MsgSessionStart, [&](intptr_t, intptr_t) { gate.Wait(); });
    w.Record(MsgPreset);
    ASSERT_TRUE(w.StartThread());
    w.PutMessage(MsgSessionStart, 1, 0);
    // Within the ring: the test thread must not wait for room.
    for (intptr_t i = 2; i < 20; ++i)
        w.PutMessage(MsgPreset, i, 0);
    std::atomic<bool> returned{false};
    std::pair<std::string, std::string> err;
    std::thread waiter([&] {
        err = Raised([&] { w.WaitUntilServed(); });
        returned = true;
    });
    // Once MsgSync is in the queue the waiter has made its request, so the check that it has not
    // returned is made while it really has something to wait for.
    while (!w.IsMessageInQueue(MsgSync, false))
        std::this_thread::yield();
    EXPECT_FALSE(returned.load()) << "returned with the worker held in its first message";
    gate.Set();
    waiter.join();
    EXPECT_EQ(err.first, "(no error)") << err.second;
    // One MsgSessionStart plus the presets 2 to 19 make 1 + 18 = 19; the wait's own MsgSync does
    // not appear among the recorded messages.
    EXPECT_EQ(w.ServedMessages().size(), 19u);

    // A worker that no longer serves fails the wait at once.
    w.PutMessage(MsgQuit);
    w.WaitForExit();
    err = Raised([&] { w.WaitUntilServed(); });
    EXPECT_EQ(err.first, CKThreadQueue::kNotServingText);
    EXPECT_EQ(err.second, "CKThreadQueue::PutMessage\nCKUIThread::WaitUntilServed\n");
}

} // namespace
