#include "platform/Event.h"
#include "platform/Sleep.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(EventTest, StaysSetUntilReset)
{
    plat::Event e;
    EXPECT_FALSE(e.IsSet());
    EXPECT_FALSE(e.WaitFor(0));
    EXPECT_FALSE(e.WaitFor(5));
    e.Set();
    // Manual reset: every wait passes until someone resets it.
    EXPECT_TRUE(e.WaitFor(0));
    EXPECT_TRUE(e.WaitFor(5));
    e.Wait();
    EXPECT_TRUE(e.IsSet());
    e.Reset();
    EXPECT_FALSE(e.IsSet());
    plat::Event initially(true);
    EXPECT_TRUE(initially.IsSet());
    // Set again while set changes nothing; after a reset a set counts again.
    initially.Set();
    EXPECT_TRUE(initially.WaitFor(0));
    initially.Reset();
    EXPECT_FALSE(initially.WaitFor(0));
    std::thread waiter([&] { initially.Wait(); });
    initially.Set();
    waiter.join();
    EXPECT_TRUE(initially.IsSet());
}

TEST(EventTest, SetWakesEveryWaiter)
{
    plat::Event e;
    plat::Event bothDone;
    std::atomic<int> woken{0};
    std::thread a([&] { e.Wait(); ++woken; });
    std::thread b([&] { e.Wait(); ++woken; });
    e.Set();
    a.join();
    b.join();
    EXPECT_EQ(woken.load(), 2);
}

TEST(SleepTest, RecorderKeepsPausesInsteadOfSleeping)
{
    {
        plat::SleepRecorder rec;
        // Would take minutes if slept.
        plat::SleepMs(100);
        plat::SleepMs(200000);
        std::thread([] { plat::SleepMs(0); }).join();
        EXPECT_EQ(rec.Pauses(), (std::vector<int>{100, 200000, 0}));
    }
    plat::SleepRecorder again;
    EXPECT_TRUE(again.Pauses().empty());
}

} // namespace
