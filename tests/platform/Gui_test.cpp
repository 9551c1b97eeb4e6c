#include "platform/Gui.h"
#include "platform/UiThread.h"
#include "platform/Unhandled.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override { plat::Gui::Install(&backend); }
    void TearDown() override { plat::Gui::Uninstall(); }
    plat::TestBackend backend;
};

TEST_F(GuiTest, RequestsFromWorkersRunOnTheGuiThread)
{
    EXPECT_TRUE(plat::Gui::IsGuiThread());
    std::atomic<int> ran{0};
    std::thread::id ranOn;
    std::thread worker([&] {
        EXPECT_FALSE(plat::Gui::IsGuiThread());
        plat::Gui::Post([&] { ranOn = std::this_thread::get_id(); ++ran; });
    });
    worker.join();
    EXPECT_EQ(ran.load(), 0) << "only served when the GUI thread pumps";
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return ran.load() == 1; }));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(GuiTest, WaitOnTheGuiThreadServesCallsFromTheThreadItWaitsFor)
{
    // The worker needs the GUI in the middle of its work while the GUI thread
    // waits for that work: the pumping wait serves it.
    plat::Event workDone;
    int answer = 0;
    std::thread worker([&] {
        int fromGui = 0;
        EXPECT_TRUE(plat::Gui::Call([&] { fromGui = 7; }));
        answer = fromGui * 6;
        workDone.Set();
    });
    plat::Gui::Wait(workDone);
    worker.join();
    EXPECT_EQ(answer, 42);
}

TEST_F(GuiTest, JoinFromTheGuiThreadServesTheEndingThread)
{
    plat::UiThread t;
    bool calledGui = false;
    plat::UiThread::Hooks hooks;
    hooks.exitInstance = [&] { calledGui = plat::Gui::Call([] {}); };
    ASSERT_TRUE(t.Start(hooks));
    t.PostQuit();
    t.Join();
    EXPECT_TRUE(calledGui);
}

TEST_F(GuiTest, BoundedJoinServesTheGuiAndLeavesAThreadThatGoesOn)
{
    // Ends only once the GUI has answered it: the bounded join must pump.
    plat::UiThread ending;
    plat::UiThread::Hooks endingHooks;
    endingHooks.exitInstance = [] { plat::Gui::Call([] {}); };
    ASSERT_TRUE(ending.Start(endingHooks));
    ending.PostQuit();
    EXPECT_TRUE(ending.JoinFor(5000));
    EXPECT_TRUE(ending.JoinFor(0)) << "an ended thread joins at once";

    // Busy in an event it does not leave until released: the join gives up.
    plat::Event release, busy;
    plat::UiThread stuck;
    ASSERT_TRUE(stuck.Start({}));
    ASSERT_TRUE(stuck.Post([&] {
        busy.Set();
        release.Wait();
    }));
    busy.Wait();
    stuck.PostQuit();
    EXPECT_FALSE(stuck.JoinFor(30));
    release.Set();
    EXPECT_TRUE(stuck.JoinFor(5000));

    plat::UiThread never;
    EXPECT_TRUE(never.JoinFor(0)) << "a thread that never ran has nothing to wait for";
}

// What must wait for the workers waits outside their calls: asked for in
// the middle of a worker's call (its prompt's loop, here pumping), it runs
// only once that call has returned to the worker; asked for with no call
// running, at once; and a call that does not return within the bound no
// longer holds it.
TEST_F(GuiTest, WhatWaitsForWorkersRunsOnceNoWorkersCallRunsOrAfterItsBound)
{
    int ran = 0;
    plat::Gui::WhenNoCallRuns([&] { ++ran; }, 60000);
    EXPECT_EQ(ran, 1) << "no call runs: at once";

    std::thread worker([&] {
        EXPECT_TRUE(plat::Gui::Call([&] {
            plat::Gui::WhenNoCallRuns([&] { ++ran; }, 60000);
            // The prompt's loop goes on serving: nothing runs it here.
            EXPECT_FALSE(plat::Gui::PumpUntil([&] { return ran > 1; }, 200));
        }));
    });
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return ran == 2; }));
    worker.join();

    std::thread stuck([&] {
        EXPECT_TRUE(plat::Gui::Call([&] {
            plat::Gui::WhenNoCallRuns([&] { ++ran; }, 50);
            EXPECT_TRUE(plat::Gui::PumpUntil([&] { return ran == 3; })) << "the bound ran out inside the call";
        }));
    });
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return ran == 3; }));
    stuck.join();
    plat::Gui::ProcessPending();
    EXPECT_EQ(ran, 3) << "once only";
}

TEST_F(GuiTest, RunServesUntilQuit)
{
    std::thread worker([] {
        plat::Gui::Post([] { plat::Gui::Post([] { plat::Gui::Quit(5); }); });
    });
    EXPECT_EQ(plat::Gui::Run(), 5);
    worker.join();
}

TEST_F(GuiTest, ErrorsOfPostedRequestsStopAtTheLastResort)
{
    static std::atomic<int> handled{0};
    plat::SetUnhandledHandler([](std::exception_ptr) { ++handled; });
    plat::Gui::Post([] { throw std::runtime_error("lost"); });
    bool after = false;
    plat::Gui::Post([&] { after = true; });
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return after; }));
    EXPECT_EQ(handled.load(), 1);
    plat::SetUnhandledHandler(nullptr);

    // A call carries its exception back to the caller instead.
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        EXPECT_THROW(plat::Gui::Call([] { throw std::logic_error("back"); }), std::logic_error);
        returned = true;
    });
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return returned.load(); }));
    worker.join();
}

TEST(GuiWithoutBackendTest, PostsAndCallsFailWhenNoGuiServes)
{
    EXPECT_FALSE(plat::Gui::IsInstalled());
    EXPECT_FALSE(plat::Gui::Post([] {}));
    EXPECT_FALSE(plat::Gui::Call([] {}));

    // A call still waiting when the GUI goes away is released unrun.
    auto backend = std::make_unique<plat::TestBackend>();
    plat::Gui::Install(backend.get());
    std::atomic<bool> posted{false};
    bool result = true;
    std::thread worker([&] {
        posted = true;
        result = plat::Gui::Call([] {});
    });
    while (!posted.load())
        std::this_thread::yield();
    // Give the worker's request time to be queued; whether it is or not, the
    // call must return false without the GUI serving it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    plat::Gui::Uninstall();
    backend.reset();
    worker.join();
    EXPECT_FALSE(result);
}

} // namespace
