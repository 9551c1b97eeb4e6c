#include "platform/Gui.h"
#include "platform/UiThread.h"
#include "platform/Unhandled.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A log that several threads append to.
struct Log {
    std::mutex lock;
    std::vector<std::string> items;
    void Add(std::string s)
    {
        std::lock_guard<std::mutex> hold(lock);
        items.push_back(std::move(s));
    }
    std::vector<std::string> Get()
    {
        std::lock_guard<std::mutex> hold(lock);
        return items;
    }
};

TEST(UiThreadTest, ServesEventsInOrderAndIdlesBetween)
{
    Log log;
    plat::Event gate;
    plat::Event idleSeen;
    plat::UiThread t;
    plat::UiThread::Hooks hooks;
    hooks.onIdle = [&](long) {
        idleSeen.Set();
        return false; // sleep until the next event
    };
    ASSERT_TRUE(t.Start(hooks));
    idleSeen.Wait();
    // Hold the loop in the first event so the others queue up behind it.
    ASSERT_TRUE(t.Post([&] { gate.Wait(); log.Add("first"); }));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(t.Post([&log, i] { log.Add("e" + std::to_string(i)); }));
    idleSeen.Reset();
    gate.Set();
    int value = 0;
    ASSERT_TRUE(t.Call([&] { value = 42; }));
    EXPECT_EQ(value, 42);
    EXPECT_EQ(log.Get(), (std::vector<std::string>{"first", "e0", "e1", "e2", "e3", "e4"}));
    idleSeen.Wait(); // back to idle after the burst
    t.PostQuit(3);
    t.Join();
    EXPECT_EQ(t.ExitCode(), 3);
    EXPECT_FALSE(t.IsServing());
}

TEST(UiThreadTest, NothingIsServedOnceTheLoopHasEnded)
{
    plat::UiThread t;
    EXPECT_FALSE(t.Post([] {})) << "not started";
    EXPECT_FALSE(t.Call([] {}));

    plat::Event gate;
    bool ranAfterQuit = false;
    ASSERT_TRUE(t.Start({}));
    ASSERT_TRUE(t.Post([&] { gate.Wait(); }));
    ASSERT_TRUE(t.Post([&] { ranAfterQuit = true; }));
    // A call queued behind the quit is released unrun, not left hanging.
    bool callResult = true;
    std::thread caller([&] { callResult = t.Call([&] { ranAfterQuit = true; }); });
    t.PostQuit();
    gate.Set();
    caller.join();
    t.Join();
    EXPECT_FALSE(callResult);
    EXPECT_FALSE(ranAfterQuit);
    EXPECT_FALSE(t.Post([] {}));
    EXPECT_FALSE(t.Call([] {}));
    EXPECT_FALSE(t.Start({})) << "a thread runs once";
}

TEST(UiThreadTest, FailedInitSkipsTheLoopButRunsExit)
{
    for (bool throws : {false, true}) {
        bool idled = false;
        bool exited = false;
        std::exception_ptr caught;
        plat::UiThread t;
        plat::UiThread::Hooks hooks;
        hooks.initInstance = [throws]() -> bool {
            if (throws)
                throw std::runtime_error("init failed");
            return false;
        };
        hooks.onIdle = [&](long) { idled = true; return false; };
        hooks.exitInstance = [&] { exited = true; };
        hooks.onException = [&](std::exception_ptr e) { caught = e; };
        ASSERT_TRUE(t.Start(hooks));
        t.Join();
        EXPECT_FALSE(idled);
        EXPECT_TRUE(exited);
        EXPECT_EQ(caught != nullptr, throws);
        EXPECT_FALSE(t.Post([] {}));
    }
}

TEST(UiThreadTest, CallRunsOnTheThreadAndCarriesExceptionsBack)
{
    plat::UiThread t;
    ASSERT_TRUE(t.Start({}));
    std::thread::id ranOn;
    ASSERT_TRUE(t.Call([&] { ranOn = std::this_thread::get_id(); }));
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_THROW(t.Call([] { throw std::logic_error("x"); }), std::logic_error);
    // A call from the thread to itself runs at once instead of waiting.
    bool nested = false;
    ASSERT_TRUE(t.Call([&] { t.Call([&] { nested = true; }); }));
    EXPECT_TRUE(nested);
}

TEST(UiThreadTest, EscapingErrorsGoToTheHandlerAndTheLoopGoesOn)
{
    static std::atomic<int> lastResort{0};
    plat::SetUnhandledHandler([](std::exception_ptr) { ++lastResort; });
    std::atomic<int> own{0};
    {
        plat::UiThread withHandler;
        plat::UiThread::Hooks hooks;
        hooks.onException = [&](std::exception_ptr) { ++own; };
        ASSERT_TRUE(withHandler.Start(hooks));
        withHandler.Post([] { throw 1; });
        bool after = false;
        ASSERT_TRUE(withHandler.Call([&] { after = true; }));
        EXPECT_TRUE(after);
        EXPECT_EQ(own.load(), 1);
    }
    {
        plat::UiThread plain;
        ASSERT_TRUE(plain.Start({}));
        plain.Post([] { throw std::runtime_error("x"); });
        ASSERT_TRUE(plain.Call([] {}));
        EXPECT_EQ(lastResort.load(), 1);
    }
    plat::SetUnhandledHandler(nullptr);
}

TEST(UiThreadTest, AWakeRunsTheIdleStepOfASleepingLoopAndIsNeverLost)
{
    // The idle step finds "work" only when the test has put some; it says it
    // is done, so the loop sleeps, and only a Wake may run it again. A Wake
    // that comes while the step runs (after it looked) must not be lost.
    std::mutex lock;
    int work = 0;
    int idleSteps = 0;
    int served = 0;
    plat::Event servedAll;
    constexpr int kRounds = 200;
    plat::UiThread t;
    plat::UiThread::Hooks hooks;
    hooks.onIdle = [&](long) {
        std::lock_guard<std::mutex> hold(lock);
        ++idleSteps;
        if (work > 0) {
            --work;
            if (++served == kRounds)
                servedAll.Set();
            return true;
        }
        return false;
    };
    ASSERT_TRUE(t.Start(hooks));
    for (int i = 0; i < kRounds; ++i) {
        {
            std::lock_guard<std::mutex> hold(lock);
            ++work;
        }
        t.Wake();
        if (i % 10 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(servedAll.WaitFor(20000));

    // With nothing to do it sleeps: no idle step in a quiet stretch.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int before;
    {
        std::lock_guard<std::mutex> hold(lock);
        before = idleSteps;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    {
        std::lock_guard<std::mutex> hold(lock);
        EXPECT_EQ(idleSteps, before);
    }

    // A modal loop sleeps on through a Wake (it serves events only).
    plat::Event inModal;
    std::atomic<bool> done{false};
    t.Post([&] {
        inModal.Set();
        t.RunModalLoop([&] { return done.load(); });
    });
    inModal.Wait();
    {
        std::lock_guard<std::mutex> hold(lock);
        ++work;
        before = idleSteps;
    }
    t.Wake();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        std::lock_guard<std::mutex> hold(lock);
        EXPECT_EQ(idleSteps, before);
    }
    t.Post([&] { done = true; });
    // Back in the main loop, the wake that came meanwhile is served.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(lock);
            if (work == 0 || std::chrono::steady_clock::now() > deadline)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        EXPECT_EQ(work, 0);
    }
    t.PostQuit();
    t.Join();
}

TEST(UiThreadTest, ModalLoopServesEventsUntilDone)
{
    plat::UiThread t;
    ASSERT_TRUE(t.Start({}));
    Log log;
    bool done = false;
    bool modalResult = false;
    plat::Event inModal;
    ASSERT_TRUE(t.Post([&] {
        inModal.Set();
        modalResult = t.RunModalLoop([&] { return done; });
        log.Add("after modal");
    }));
    inModal.Wait();
    t.Post([&] { log.Add("served in modal"); });
    t.Post([&] { done = true; });
    t.Post([&] { log.Add("outer"); });
    ASSERT_TRUE(t.Call([] {}));
    EXPECT_TRUE(modalResult);
    EXPECT_EQ(log.Get(), (std::vector<std::string>{"served in modal", "after modal", "outer"}));

    // A quit ends the modal loop too.
    plat::Event inSecond;
    t.Post([&] {
        inSecond.Set();
        modalResult = t.RunModalLoop([] { return false; });
    });
    inSecond.Wait();
    t.PostQuit();
    t.Join();
    EXPECT_FALSE(modalResult);
}

TEST(UiThreadTest, DelayedEventsRunWhenDueInOrderAndNeverEarly)
{
    using Clock = std::chrono::steady_clock;
    Log log;
    plat::Event idleSeen;
    plat::UiThread t;
    plat::UiThread::Hooks hooks;
    hooks.onIdle = [&](long) {
        idleSeen.Set();
        return false; // the loop sleeps: only a due timer may wake it
    };
    ASSERT_TRUE(t.Start(hooks));
    idleSeen.Wait();
    const Clock::time_point posted = Clock::now();
    Clock::time_point ranLate{}, ranEarly{};
    plat::Event done;
    ASSERT_TRUE(t.PostAfter(60, [&] {
        ranLate = Clock::now();
        log.Add("late");
        done.Set();
    }));
    ASSERT_TRUE(t.PostAfter(20, [&] {
        ranEarly = Clock::now();
        log.Add("early");
    }));
    ASSERT_TRUE(t.PostAfter(20, [&] { log.Add("early 2"); }));
    ASSERT_TRUE(t.Post([&] { log.Add("now"); }));
    ASSERT_TRUE(done.WaitFor(20000));
    EXPECT_EQ(log.Get(), (std::vector<std::string>{"now", "early", "early 2", "late"}));
    EXPECT_GE(ranEarly - posted, std::chrono::milliseconds(20));
    EXPECT_GE(ranLate - posted, std::chrono::milliseconds(60));

    // A timer still waiting when the loop ends is dropped unrun.
    bool ran = false;
    ASSERT_TRUE(t.PostAfter(60000, [&] { ran = true; }));
    t.PostQuit();
    t.Join();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(t.PostAfter(0, [] {}));
}

} // namespace
