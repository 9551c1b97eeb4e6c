/*
 * Checks how read options become a plan for reading a recording. CheckPartialRead tests the
 * options alone, while CKReadPlan::Make combines them with the number of points in the file and
 * the sample rate into a first point, a count, a start time and a flag for reaching the end.
 * Tables of cases pin the rounding, the clipping at the end of the file, the order of the checks
 * and the limits of 32-bit counts. Errors are compared by their exact text.
 */
#include "recording/CKPartialRead.h"

#include "common/ExpectError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using lvtest::RaisesError;

// A valid partial read with both amounts given in points. The tests start from it and change
// single fields, so that a case differs only in what it is about.
CKReadOptions ByPoints(int64_t skip, int32_t count)
{
    CKReadOptions o;
    o.partialRead = 1;
    o.skipByPoints = 1;
    o.readByPoints = 1;
    o.skipPoints = skip;
    o.readPoints = count;
    return o;
}

TEST(CKPartialReadTest, PlansSkipCountStartTimeAndEnd)
{
    struct Case {
        const char* what;
        CKReadOptions options;
        int64_t pointsInFile;
        double rate;
        int64_t first;
        int32_t count;
        double startTime;
        bool end;
    };
    // The flag for points stays set beside the one for time, and the expected first point 500 (0.5
    // s at 1000 Hz) shows that the time wins.
    CKReadOptions bySkipTime = ByPoints(0, 10);
    bySkipTime.skipByTime = 1;
    bySkipTime.skipTime = 0.5;
    CKReadOptions roundUp = bySkipTime;
    // 0.0005 s * 1000 Hz is half a point and rounds up to 1. The start time follows the rounded
    // point, so the plan says 0.001 and not the 0.0005 asked for.
    roundUp.skipTime = 0.0005;
    CKReadOptions roundDown = bySkipTime;
    roundDown.skipTime = 0.0004;
    CKReadOptions byReadTime = ByPoints(10, 0);
    byReadTime.readByTime = 1;
    byReadTime.readTime = 0.0205; // 20.5 points, half away from zero
    CKReadOptions whole;
    whole.skipPoints = -5; // ignored
    whole.readPoints = -5;
    // A count past the end is cut: skipping 599 of 600 points leaves 1 of the 50 wanted, starting
    // at 599 / 1000 = 0.599 s. The end flag is set only if the last point is included, so 1000 of
    // 1001 leaves it false. With a rate of 0 the start time is 0 instead of a division by zero.
    const Case cases[] = {
        {"rest of the file", ByPoints(0, 1000), 600, 1000.0, 0, 600, 0.0, true},
        {"exactly the file", ByPoints(0, 1000), 1000, 1000.0, 0, 1000, 0.0, true},
        {"one short of the end", ByPoints(0, 1000), 1001, 1000.0, 0, 1000, 0.0, false},
        {"last point", ByPoints(599, 50), 600, 1000.0, 599, 1, 0.599, true},
        {"skip by time", bySkipTime, 100000, 1000.0, 500, 10, 0.5, false},
        {"skip time rounds up", roundUp, 100000, 1000.0, 1, 10, 0.001, false},
        {"skip time rounds down", roundDown, 100000, 1000.0, 0, 10, 0.0, false},
        {"count by time", byReadTime, 100000, 1000.0, 10, 21, 0.01, false},
        {"whole file", whole, 777, 50.0, 0, 777, 0.0, true},
        {"no rate", ByPoints(5, 5), 20, 0.0, 5, 5, 0.0, false},
    };
    for (const Case& c : cases) {
        CKReadPlan p = CKReadPlan::Make(c.options, c.pointsInFile, c.rate, CKSkipRounding::To64Bits);
        EXPECT_EQ(p.firstPoint, c.first) << c.what;
        EXPECT_EQ(p.count, c.count) << c.what;
        EXPECT_DOUBLE_EQ(p.startTime, c.startTime) << c.what;
        EXPECT_EQ(p.reachesEnd, c.end) << c.what;
    }
}

TEST(CKPartialReadTest, SkipsBeyondTwoGigapointsByTimeIn64Bits)
{
    CKReadOptions o = ByPoints(0, 4);
    o.skipByTime = 1;
    o.skipTime = 3000.0; // 3e9 points at 1 MHz
    CKReadPlan p = CKReadPlan::Make(o, 4000000000LL, 1e6, CKSkipRounding::To64Bits);
    EXPECT_EQ(p.firstPoint, 3000000000LL);
    EXPECT_EQ(p.count, 4);
    // The 32-bit rounding of the other readers saturates instead of wrapping.
    p = CKReadPlan::Make(o, 4000000000LL, 1e6, CKSkipRounding::To32Bits);
    // 3e9 is cut to 2,147,483,647, which still lies inside the file of 4e9 points, so the plan is
    // made without an error.
    EXPECT_EQ(p.firstPoint, std::numeric_limits<int32_t>::max());
}

TEST(CKPartialReadTest, ChecksComeInTheirOrderWithTheirTexts)
{
    struct Case {
        CKReadOptions options;
        const char* message;
    };
    CKReadOptions noSkip = ByPoints(0, 1);
    noSkip.skipByPoints = 0;
    CKReadOptions negativeSkip = ByPoints(-1, -1); // the skip is tested first
    CKReadOptions negativeSkipTime = ByPoints(0, 1);
    negativeSkipTime.skipByTime = 1;
    negativeSkipTime.skipTime = -0.1;
    // Comparisons with NaN are false, so a plain test for "less than zero" would let it through;
    // it has to be refused like a negative time.
    CKReadOptions nanSkipTime = negativeSkipTime;
    nanSkipTime.skipTime = std::nan("");
    CKReadOptions negativeCount = ByPoints(0, -1);
    CKReadOptions negativeReadTime = ByPoints(0, 1);
    negativeReadTime.readByTime = 1;
    negativeReadTime.readTime = -1.0;
    CKReadOptions nanReadTime = negativeReadTime;
    nanReadTime.readTime = std::nan("");
    CKReadOptions noRead = ByPoints(0, 1);
    noRead.readByPoints = 0;
    const Case cases[] = {
        {noSkip, "Programming error: Either the skip points or skip time must be set."},
        {negativeSkip, "Invalid number of points to skip for partial file reading."},
        {negativeSkipTime, "Invalid time to skip for partial file reading."},
        {nanSkipTime, "Invalid time to skip for partial file reading."},
        {negativeCount, "Invalid number of points to read for partial file reading."},
        {negativeReadTime, "Invalid time to read for partial file reading."},
        {nanReadTime, "Invalid time to read for partial file reading."},
        {noRead, "Programming error: Either the read points or read time must be set."},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(RaisesError([&] { c.options.CheckPartialRead(); }, c.message)) << c.message;

    // Neither a way to skip nor a valid count is set, and either would raise an error if
    // partialRead were 1.
    CKReadOptions whole = noSkip;
    whole.partialRead = 0;
    whole.readPoints = -3;
    whole.CheckPartialRead(); // a whole-file read ignores the rest
}

TEST(CKPartialReadTest, RefusesSkipsAtTheEndAndOversizedWholeReads)
{
    const char* skipText = "The number of skip points exceeds the number of points in the file.";
    // Points count from 0, so 599 is the last one in a file of 600 and a skip of 600 is the first
    // to be refused. By the same rule an empty file refuses even a skip of 0.
    EXPECT_TRUE(RaisesError([] { CKReadPlan::Make(ByPoints(600, 1), 600, 1.0, CKSkipRounding::To64Bits); },
                            skipText));
    EXPECT_TRUE(RaisesError([] { CKReadPlan::Make(ByPoints(0, 1), 0, 1.0, CKSkipRounding::To64Bits); },
                            skipText));
    CKReadOptions whole;
    // The count is a 32-bit number: 2^31 points are one too many, and 2^31 - 1 is the largest
    // whole read.
    EXPECT_TRUE(RaisesError([&] { CKReadPlan::Make(whole, 1LL << 31, 1.0, CKSkipRounding::To64Bits); },
                            "The file holds too many points to be read at once."));
    EXPECT_EQ(CKReadPlan::Make(whole, (1LL << 31) - 1, 1.0, CKSkipRounding::To64Bits).count,
              std::numeric_limits<int32_t>::max());
}

} // namespace
