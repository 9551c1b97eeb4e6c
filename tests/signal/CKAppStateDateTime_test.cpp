/*
 * Checks how a date and time is stored in and read back from the settings file. The tests write
 * through CKAppState's static functions, compare the file's whole text, and read the value back.
 * The file name is state shared by those calls, so the fixture points it at a fresh temporary
 * folder before each test, and the error test redirects it to paths that can't be opened.
 */
#include "framework/CKAppState.h"
#include "signal/CKDateTime.h"

#include "common/CommaLocale.h"
#include "common/ExpectError.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using lvtest::RaisesError;
using lvtest::ReadWholeFile;
using lvtest::WriteWholeFile;

class CKAppStateDateTimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so nothing is written without
        // a folder.
        ASSERT_FALSE(folder.path.empty());
        fileName = folder.File("settings.config");
        CKAppState::SetFileName(fileName.c_str());
        // Leaves an empty file that exists: reading from it returns false, whereas a missing file
        // raises an error.
        CKAppState::ResetContents();
    }

    lvtest::TempFolder folder;
    std::string fileName;
};

TEST_F(CKAppStateDateTimeTest, WritesRoundedMicrosecondsAndReadsBack)
{
    struct Case {
        int day, month, year, hour, minute;
        double seconds;
        const char* line;
        double readSeconds;
    };
    // Seconds are rounded to whole microseconds before being split, so a carry can run through
    // every field: 59.9999999 s on 31 December 2011 becomes midnight of 1 January 2012. A zero
    // date stays zero.
    const Case cases[] = {
        {7, 3, 2009, 14, 5, 9.25, "2009 3 7 14 5 9 250000 ", 9.25},
        {7, 3, 2009, 14, 5, 9.9999996, "2009 3 7 14 5 10 0 ", 10.0},
        {7, 3, 2009, 14, 5, 9.0000004, "2009 3 7 14 5 9 0 ", 9.0},
        {7, 3, 2009, 14, 5, 0.1234567, "2009 3 7 14 5 0 123457 ", 0.123457},
        {7, 3, 2009, 14, 5, 59.9999996, "2009 3 7 14 6 0 0 ", 0.0},
        {31, 12, 2011, 23, 59, 59.9999999, "2012 1 1 0 0 0 0 ", 0.0},
        {0, 0, 0, 10, 0, 1.5, "0 0 0 10 0 1 500000 ", 1.5},
    };
    for (const Case& c : cases) {
        CKAppState::ResetContents();
        CKDateTime v;
        v.Set(c.day, c.month, c.year, c.hour, c.minute, c.seconds);
        CKAppState::SetValue(v);
        EXPECT_EQ(ReadWholeFile(fileName), std::string("Playback:time origin = ") + c.line + "\n");
        CKDateTime back;
        ASSERT_TRUE(CKAppState::GetValue(back));
        // Exact equality holds against the rounded value, not the one set: 0.1234567 comes back as
        // 0.123457.
        EXPECT_EQ(back.time.seconds, c.readSeconds) << c.line;
    }
}

TEST_F(CKAppStateDateTimeTest, MissingOrShortLinesLeaveTheValue)
{
    CKDateTime v;
    v.Set(1, 2, 2003, 4, 5, 6.5);
    EXPECT_FALSE(CKAppState::GetValue(v));
    // Six numbers, with the microseconds missing.
    WriteWholeFile(fileName, "Playback:time origin = 2009 3 7 14 5 9\n");
    EXPECT_FALSE(CKAppState::GetValue(v));
    EXPECT_TRUE(CKDateTime::IsEqual(v, [] {
        CKDateTime w;
        w.Set(1, 2, 2003, 4, 5, 6.5);
        return w;
    }(), 0.0));
}

TEST_F(CKAppStateDateTimeTest, Errors)
{
    CKDateTime v;
    v.Set(1, 1, 2000, 0, 0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(RaisesError([&] { CKAppState::SetValue(v); }, "Invalid second number in the time.",
                            "CKAppState::SetValue"));
    EXPECT_EQ(ReadWholeFile(fileName), "");

    std::string missing = folder.File("missing.config");
    CKAppState::SetFileName(missing.c_str());
    EXPECT_TRUE(RaisesError([&] { CKAppState::GetValue(v); },
                            "Error opening state file \"" + missing + "\": No such file or directory.",
                            "CKAppState::GetValue"));
    std::string noFolder = folder.File("none/x.config");
    CKAppState::SetFileName(noFolder.c_str());
    // Finite seconds again, since the NaN would raise its own error instead.
    v.Set(1, 1, 2000, 0, 0, 1.0);
    EXPECT_TRUE(RaisesError([&] { CKAppState::SetValue(v); },
                            "Error opening state file \"" + noFolder + "\": No such file or directory.",
                            "CKAppState::SetValue"));
}

TEST_F(CKAppStateDateTimeTest, IgnoresACommaLocale)
{
    lvtest::CommaLocale comma;
    if (!comma.Available())
        GTEST_SKIP() << "no locale with a decimal comma is installed or can be built";
    CKDateTime v;
    v.Set(7, 3, 2009, 14, 5, 9.25);
    CKAppState::SetValue(v);
    // The time origin line holds only integers; this fraction would show a decimal comma.
    CKAppState::SetValue("Playback:RBW", 0.5);
    EXPECT_EQ(ReadWholeFile(fileName),
              "Playback:time origin = 2009 3 7 14 5 9 250000 \nPlayback:RBW = 0.5\n");
}

} // namespace
