// SIGTERM and SIGINT while an EndSignals lives: each one becomes a request on
// the GUI thread, the process goes on until that request ends it, and the
// handlers the process had before come back afterwards.
#include "platform/EndSignals.h"
#include "platform/Gui.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace {

class EndSignalsTest : public ::testing::Test {
protected:
    void SetUp() override { plat::Gui::Install(&backend); }
    void TearDown() override { plat::Gui::Uninstall(); }

    plat::TestBackend backend;
};

std::atomic<int> gCounted{0};
extern "C" void CountSignal(int)
{
    ++gCounted;
}

struct sigaction Disposition(int signal)
{
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    return now;
}

// The disposition of `signal` set for the test and put back after it.
class ScopedDisposition {
public:
    ScopedDisposition(int signal, void (*handler)(int)) : signal_(signal)
    {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, &before_);
    }
    ~ScopedDisposition() { ::sigaction(signal_, &before_, nullptr); }

private:
    int signal_;
    struct sigaction before_ {};
};

TEST_F(EndSignalsTest, EachSignalRunsTheRequestOnTheGuiThreadOnce)
{
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        ScopedDisposition fallback(signal, &CountSignal);
        gCounted = 0;
        int runs = 0;
        bool onGui = false;
        {
            plat::EndSignals ending([&] {
                ++runs;
                onGui = plat::Gui::IsGuiThread();
            });
            ASSERT_TRUE(ending.Installed());
            ASSERT_EQ(::raise(signal), 0);
            ASSERT_TRUE(plat::Gui::PumpUntil([&] { return runs == 1; }));
            EXPECT_TRUE(onGui);
            // Taken up, so the next one asks again instead of ending the
            // process.
            ASSERT_EQ(::raise(signal), 0);
            ASSERT_TRUE(plat::Gui::PumpUntil([&] { return runs == 2; }));
        }
        plat::Gui::ProcessPending();
        EXPECT_EQ(runs, 2);
        EXPECT_EQ(gCounted.load(), 0) << "the handler before was not called while the object lived";
        // Gone: the handler the process had before answers again.
        ASSERT_EQ(::raise(signal), 0);
        EXPECT_EQ(gCounted.load(), 1);
    }
}

TEST_F(EndSignalsTest, ASignalIgnoredAtTheStartStaysIgnored)
{
    ScopedDisposition ignored(SIGINT, SIG_IGN);
    plat::EndSignals ending([] {});
    ASSERT_TRUE(ending.Installed());
    EXPECT_EQ(Disposition(SIGINT).sa_handler, SIG_IGN);
    EXPECT_NE(Disposition(SIGTERM).sa_handler, SIG_DFL);
}

TEST_F(EndSignalsTest, OnlyOneHoldsTheHandlers)
{
    plat::EndSignals first([] {});
    plat::EndSignals second([] {});
    EXPECT_TRUE(first.Installed());
    EXPECT_FALSE(second.Installed());
}

// A GUI thread that does not take the first signal up (here: it never
// pumps) does not keep the user from ending the process: the second one
// ends it as the signal's default action does.
TEST_F(EndSignalsTest, ASecondSignalBeforeTheFirstIsTakenUpEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(
            {
                ScopedDisposition plain(signal, SIG_DFL);
                plat::EndSignals ending([] {});
                ::raise(signal);
                ::raise(signal);
                // Not reached.
                std::_Exit(3);
            },
            ::testing::KilledBySignal(signal), "");
    }
}

} // namespace
