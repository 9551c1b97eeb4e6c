/*
 * Checks plat::Sys against what the C library and the kernel report for this process. The stored
 * arguments and the new handler belong to the whole process, so the tests that change them end by
 * clearing the arguments and putting the earlier handler back. The scheduling change is made in a
 * thread of its own, which leaves the test's thread with its policy.
 */
#include "platform/Sys.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <new>
#include <regex>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace {

TEST(SysTest, ProgramFolderIsTheFolderOfThisExecutable)
{
    EXPECT_EQ(plat::Sys::ProgramFolder(), std::string(LV_BINARY_DIR) + "/tests/platform");
}

TEST(SysTest, CommandLineIsTheFirstArgumentWhole)
{
    char prog[] = "lumivra";
    char spaced[] = "/data/my recording_I.kiq";
    char other[] = "second";
    char empty[] = "";
    struct Case {
        std::vector<char*> args;
        const char* expected;
    };
    const Case cases[] = {
        {{prog}, ""},
        {{prog, spaced}, "/data/my recording_I.kiq"},
        {{prog, spaced, other}, "/data/my recording_I.kiq"},
        {{prog, empty}, ""},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv = c.args;
        // Like the argv of main, the vector ends in a null pointer that the count leaves out:
        // {prog, spaced} gives a count of 2 and three entries.
        argv.push_back(nullptr);
        EXPECT_EQ(plat::Sys::CommandLineOf(static_cast<int>(c.args.size()), argv.data()),
                  c.expected);
    }
    std::vector<char*> argv{prog, spaced, nullptr};
    plat::Sys::SetArguments(2, argv.data());
    EXPECT_EQ(plat::Sys::CommandLine(), "/data/my recording_I.kiq");
    plat::Sys::SetArguments(0, nullptr);
    EXPECT_EQ(plat::Sys::CommandLine(), "");
}

TEST(SysTest, LocalTimeFormats)
{
    std::string t = plat::Sys::FormatLocalTime("%d-%m-%Y %H:%M");
    EXPECT_TRUE(std::regex_match(t, std::regex(R"(\d\d-\d\d-\d{4} \d\d:\d\d)"))) << t;
    std::tm tm{};
    ASSERT_TRUE(plat::Sys::LocalTime(tm));
    // tm_year counts from 1900, so 120 is the year 2020.
    EXPECT_GE(tm.tm_year, 120);
    EXPECT_EQ(plat::Sys::FormatLocalTime(nullptr), "");
}

void ThrowingHandler()
{
    throw std::bad_alloc();
}

TEST(SysTest, AllocationFailureHandlerIsTheProcessNewHandler)
{
    std::new_handler before = std::get_new_handler();
    plat::Sys::InstallAllocationFailureHandler(&ThrowingHandler);
    EXPECT_EQ(std::get_new_handler(), &ThrowingHandler);
    // Left installed, the handler would stay in force for later tests in this process.
    std::set_new_handler(before);
}

TEST(SysTest, AThreadCanLetTheThreadsItWakesRunOn)
{
    // Only the calling thread changes: batch scheduling for it, the others
    // as they were.
    const int before = ::sched_getscheduler(0);
    // Neither start value can satisfy the checks below; the join makes the thread's writes visible
    // before they are read.
    int policy = -1;
    bool taken = false;
    std::thread t([&] {
        taken = plat::Sys::PreferWakersOverThisThread();
        policy = ::sched_getscheduler(0);
    });
    t.join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(policy, SCHED_BATCH);
    EXPECT_EQ(::sched_getscheduler(0), before);
}

TEST(SysTest, NetworkStartUpTurnsBrokenPipesIntoErrors)
{
    ASSERT_TRUE(plat::Sys::StartNetwork());
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // With no reader left, a write to the pipe fails at once instead of landing in its buffer.
    close(fds[0]);
    // Without the start-up this write would end the process with SIGPIPE.
    errno = 0;
    EXPECT_EQ(write(fds[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(fds[1]);
    plat::Sys::StopNetwork();
}

} // namespace
