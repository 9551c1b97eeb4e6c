/*
 * Checks how CKDate, CKTime and CKDateTime parse, print, normalise and compare, mostly through
 * tables of inputs and expected results. The fast normalisations are also run on seeded random
 * values against the slow loops WalkDate and WalkTime, which serve as the reference. Failures are
 * matched by message and by method name, and several tests then check that the object kept its old
 * value. The last test repeats a parse and a print under a locale with a decimal comma.
 */
#include "signal/CKDateTime.h"

#include "common/CommaLocale.h"
#include "common/ExpectError.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

using lvtest::RaisesError;

// The checks are not fatal, so a wrong day still lets month and year be reported and the calling
// loop go on.
void ExpectDate(const CKDate& d, int day, int month, int year)
{
    EXPECT_EQ(d.day, day);
    EXPECT_EQ(d.month, month);
    EXPECT_EQ(d.year, year);
}

// ------------------------------------------------------------------ parsing

TEST(CKDateTimeTest, ParsesAndFormatsBack)
{
    CKDateTime dt;
    dt.Set("5-Mar-2011 9:4:7.25");
    ExpectDate(dt.date, 5, 3, 2011);
    EXPECT_EQ(dt.time.hour, 9);
    EXPECT_EQ(dt.time.minute, 4);
    EXPECT_EQ(dt.time.seconds, 7.25);
    EXPECT_EQ(dt.Format(), "05-Mar-2011 09:04:07.250000");

    struct Case {
        const char* text;
        int day, month, year, hour, minute;
        double seconds;
    };
    // These rows fix how lenient the parser is: leading blanks are skipped, '-' and '/' may be
    // mixed, a tab may separate date and time, and words after the time are ignored. The month
    // name is found inside "xxDecember", a year of 99 stays 99, and seconds that are missing or
    // not a number read as 0.
    const Case cases[] = {
        {"31/Jan/2011 00:00:00", 31, 1, 2011, 0, 0, 0.0},
        {"  1-March/2012\t23:59:59.999999 trailing words", 1, 3, 2012, 23, 59, 59.999999},
        {"7-xxDecember-99 10:00:", 7, 12, 99, 10, 0, 0.0},
        {"7-Dec-2000abc 10:00:abc", 7, 12, 2000, 10, 0, 0.0},
    };
    for (const Case& c : cases) {
        CKDateTime v;
        v.Set(c.text);
        ExpectDate(v.date, c.day, c.month, c.year);
        EXPECT_EQ(v.time.hour, c.hour) << c.text;
        EXPECT_EQ(v.time.minute, c.minute) << c.text;
        EXPECT_EQ(v.time.seconds, c.seconds) << c.text;
    }
}

TEST(CKDateTimeTest, ParseErrors)
{
    struct Case {
        const char* text;
        const char* message;
        const char* method;
    };
    const std::string longWord(64, '1');
    // The time word has 6 + 58 = 64 characters and is refused by CKDateTime::Set for its length;
    // read as a number its seconds would be a valid 0.
    const std::string longTime = "1-Jan-2011 10:00:" + std::string(58, '0');
    // The date word is 32 + 9 = 41 characters long, short enough to get past CKDateTime::Set, so
    // it is CKDate::Set that refuses the 32-digit day, as a format error and not as a bad day
    // number.
    const std::string longDayField = std::string(32, '1') + "-Jan-2011 10:00:00";
    // Some rows point into the strings above, which must outlive the table. A missing field is a
    // format error, while a field that is present but out of range names the field. Month names
    // are case sensitive. The second colon is required: "10:00" fails here, although "10:00:" is
    // accepted in the previous test.
    const Case cases[] = {
        {"", "Zero length date-time string.", "CKDateTime::Set"},
        {" \t ", "Invalid date-time string.", "CKDateTime::Set"},
        {"12-Jan-2011", "Invalid date format.", "CKDateTime::Set"},
        {"12-Jan-2011 ", "Invalid time format.", "CKDateTime::Set"},
        {"12-Jan-2011  \t", "Invalid time format.", "CKDateTime::Set"},
        {longWord.c_str(), "Invalid date format.", "CKDateTime::Set"},
        {longTime.c_str(), "Invalid time format.", "CKDateTime::Set"},
        {"32-Jan-2011 00:00:00", "Invalid day number in the date.", "CKDate::Set"},
        {"0-Jan-2011 00:00:00", "Invalid day number in the date.", "CKDate::Set"},
        {"x-Jan-2011 00:00:00", "Invalid day number in the date.", "CKDate::Set"},
        {longDayField.c_str(), "Invalid date format.", "CKDate::Set"},
        {"5-mar-2011 00:00:00", "Invalid month in the date.", "CKDate::Set"},
        {"5-Mar-0 00:00:00", "Invalid year number in the date.", "CKDate::Set"},
        {"5-Mar-x 00:00:00", "Invalid year number in the date.", "CKDate::Set"},
        {"5- 00:00:00", "Invalid date format.", "CKDate::Set"},
        {"5-Mar 00:00:00", "Invalid date format.", "CKDate::Set"},
        {"5 00:00:00", "Invalid date format.", "CKDate::Set"},
        {"5-Mar-2011 24:00:00", "Invalid hour number in the time.", "CKTime::Set"},
        {"5-Mar-2011 10:60:00", "Invalid minute number in the time.", "CKTime::Set"},
        {"5-Mar-2011 10:00:60", "Invalid second number in the time.", "CKTime::Set"},
        {"5-Mar-2011 10:00:-1", "Invalid second number in the time.", "CKTime::Set"},
        {"5-Mar-2011 10:00:nan", "Invalid second number in the time.", "CKTime::Set"},
        {"5-Mar-2011 10:00", "Invalid time format.", "CKTime::Set"},
        {"5-Mar-2011 10:", "Invalid time format.", "CKTime::Set"},
        {"5-Mar-2011 10", "Invalid time format.", "CKTime::Set"},
    };
    for (const Case& c : cases) {
        // A failed parse changes nothing, also when the date part was good.
        CKDateTime v;
        v.Set(1, 2, 2003, 4, 5, 6.5);
        EXPECT_TRUE(RaisesError([&] { v.Set(c.text); }, c.message, c.method)) << c.text;
        // The same failure must match under the outer name too, so an error raised in CKDate::Set
        // or CKTime::Set also carries CKDateTime::Set.
        EXPECT_TRUE(RaisesError([&] { v.Set(c.text); }, c.message, "CKDateTime::Set")) << c.text;
        ExpectDate(v.date, 1, 2, 2003);
        EXPECT_EQ(v.time.hour, 4);
        EXPECT_EQ(v.time.minute, 5);
        EXPECT_EQ(v.time.seconds, 6.5);
    }
    CKDateTime v;
    // The cast selects the overload; a bare nullptr would fit both the string and the CKDateTime
    // pointer.
    EXPECT_TRUE(RaisesError([&] { v.Set(static_cast<const char*>(nullptr)); },
                            "Null pointer to date-time string.", "CKDateTime::Set"));
    EXPECT_TRUE(RaisesError([&] { v.Set(static_cast<const CKDateTime*>(nullptr)); },
                            "Null pointer to input date and time.", "CKDateTime::Set"));
    CKDate d;
    EXPECT_TRUE(RaisesError([&] { d.Set(nullptr); }, "Null pointer to date string.", "CKDate::Set"));
    EXPECT_TRUE(RaisesError([&] { d.Set(""); }, "Zero length date string.", "CKDate::Set"));
    EXPECT_TRUE(RaisesError([&] { d.Set("  "); }, "Invalid date string.", "CKDate::Set"));
    CKTime t;
    EXPECT_TRUE(RaisesError([&] { t.Set(nullptr); }, "Null pointer to time string.", "CKTime::Set"));
    EXPECT_TRUE(RaisesError([&] { t.Set(""); }, "Zero length time string.", "CKTime::Set"));
    EXPECT_TRUE(RaisesError([&] { t.Set(" "); }, "Invalid time string.", "CKTime::Set"));
}

TEST(CKDateTimeTest, CopyAndParts)
{
    CKDateTime a;
    EXPECT_TRUE(a.IsZero());
    a.Set(5, 3, 2011, 9, 4, 7.25);
    EXPECT_FALSE(a.IsZero());
    CKDateTime b;
    b.Set(&a);
    // A tolerance of 0 must still accept identical values, so the comparison has to include its
    // bound.
    EXPECT_TRUE(CKDateTime::IsEqual(a, b, 0.0));
    ExpectDate(b.GetDate(), 5, 3, 2011);
    EXPECT_EQ(b.GetTime().seconds, 7.25);
    // IsZero looks at the date alone: a time of 10:00:01 without a date still counts as zero.
    CKDateTime noDate;
    noDate.Set(0, 0, 0, 10, 0, 1.0);
    EXPECT_TRUE(noDate.IsZero());
}

// --------------------------------------------------------------- formatting

TEST(CKDateTimeTest, FormatRoundsAndCarries)
{
    struct Case {
        int hour, minute;
        double seconds;
        int decimals;
        const char* text;
    };
    // Rounding comes before the split into fields, so 59.9996 with three decimals becomes 60.000
    // and carries to 10:21:00.000 instead of printing "60.000". CKTime has no date to carry into,
    // so 23:59:59.9999996 wraps to midnight. The row with -1e-10 must not print a minus sign.
    const Case cases[] = {
        {10, 20, 9.5, 3, "10:20:09.500"},
        {10, 20, 10.5, 3, "10:20:10.500"},
        {10, 20, 9.9996, 3, "10:20:10.000"},
        {10, 20, 59.9996, 3, "10:21:00.000"},
        {10, 59, 59.96, 1, "11:00:00.0"},
        {23, 59, 59.9999996, 6, "00:00:00.000000"},
        {10, 20, 59.5, 0, "10:21:00"},
        {10, 20, 7.0, 0, "10:20:07"},
        {10, 20, -1e-10, 6, "10:20:00.000000"},
        {1, 2, 3.25, 2, "01:02:03.25"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CKTime(c.hour, c.minute, c.seconds).Format(c.decimals), c.text) << c.seconds;

    struct DateCase {
        int day, month, year, hour, minute;
        double seconds;
        const char* text;
    };
    // With a date present the rounding carry goes on into day, month and year: 59.9999996 at six
    // decimals turns 31 December 2011 into 1 January 2012. An all-zero date means no date and
    // takes no carry. A month outside 1 to 12 prints as Jan.
    const DateCase dates[] = {
        {5, 3, 2011, 9, 4, 7.25, "05-Mar-2011 09:04:07.250000"},
        {31, 12, 2011, 23, 59, 59.9999996, "01-Jan-2012 00:00:00.000000"},
        {28, 2, 2012, 23, 59, 59.9999999, "29-Feb-2012 00:00:00.000000"},
        {0, 0, 0, 23, 59, 59.9999999, "00-Jan-0000 00:00:00.000000"},
        {1, 13, 2011, 0, 0, 0.0, "01-Jan-2011 00:00:00.000000"},
    };
    for (const DateCase& c : dates) {
        CKDateTime v;
        v.Set(c.day, c.month, c.year, c.hour, c.minute, c.seconds);
        EXPECT_EQ(v.Format(), c.text);
    }

    // A normalised value just below a minute keeps a tiny negative remainder;
    // it shows as zero.
    CKDateTime v;
    // 59.9999999995 lies within 1e-9 of 60, so it counts as a full minute: the minute goes to 21
    // and about -5e-10 s is left over.
    v.Set(1, 1, 2011, 10, 20, 59.9999999995);
    v.Normalize();
    EXPECT_EQ(v.time.minute, 21);
    EXPECT_LT(v.time.seconds, 0.0);
    EXPECT_EQ(v.Format(), "01-Jan-2011 10:21:00.000000");
}

TEST(CKDateTimeTest, FormattedSecondsReadBackWithinHalfAUnit)
{
    std::mt19937_64 random(12345);
    std::uniform_real_distribution<double> anySecond(0.0, 60.0);
    // Besides random values, the list holds the places where rounding adds a digit, as from
    // 9.99999999 to 10, or carries into the minute.
    std::vector<double> values = {0.0, 1e-12, 0.5, 9.5, 9.99999999, 10.0, 59.5, 59.9,
                                  59.999999999, std::nextafter(60.0, 0.0)};
    for (int i = 0; i < 2000; ++i)
        values.push_back(anySecond(random));
    for (int decimals = 0; decimals <= 9; ++decimals) {
        // Half a unit of the last printed digit, for example 0.0005 s with three decimals.
        double half = 0.5 * std::pow(10.0, -decimals);
        for (double s : values) {
            CKTime t(10, 20, s);
            std::string text = t.Format(decimals);
            CKTime back;
            back.Set(text.c_str());
            // Whole times are compared and not the fields, because 59.5 with no decimals reads
            // back as 10:21:00, with another minute and 0 seconds.
            double original = 10 * 3600.0 + 20 * 60.0 + s;
            double read = back.hour * 3600.0 + back.minute * 60.0 + back.seconds;
            // The extra terms absorb double rounding: near 37200 s neighbouring doubles are about
            // 7e-12 apart. ASSERT stops at the first bad value and so avoids thousands of
            // messages.
            ASSERT_LE(std::fabs(read - original), half * (1 + 1e-9) + 1e-11)
                << s << " with " << decimals << " decimals gave " << text;
        }
    }
}

TEST(CKDateTimeTest, BufferFormsStayInBounds)
{
    CKDateTime v;
    v.Set(5, 3, 2011, 9, 4, 7.25);
    // The heap block is exactly as large as the size passed on, so a memory checker can catch a
    // write beyond it. The size counts the terminator, which leaves ten characters of the date.
    char* small = new char[11];
    v.Format(small, 11);
    EXPECT_STREQ(small, "05-Mar-201");
    // CKTime::Format takes the decimals, the size and then the buffer, while CKDateTime::Format
    // takes the buffer first. A size of 6 keeps five characters.
    CKTime(9, 4, 7.25).Format(3, 6, small);
    EXPECT_STREQ(small, "09:04");
    delete[] small;

    // Values no date or time should hold still stay inside the buffer.
    char* buffer = new char[32];
    CKTime(INT_MIN, INT_MIN, 1e300).Format(20, 32, buffer);
    EXPECT_EQ(std::strlen(buffer), 31u);
    CKTime(1, 2, std::numeric_limits<double>::quiet_NaN()).Format(3, 32, buffer);
    EXPECT_STREQ(buffer, "01:02:nan");
    // This form is given no size. The extreme values make 11 + 5 + 11 = 27 characters plus the
    // terminator, which fits in 32.
    CKDate(INT_MIN, 99, INT_MIN).Format(buffer);
    EXPECT_STREQ(buffer, "-2147483648-Jan--2147483648");
    // A null buffer or a size of 0 must simply return; these two calls pass by not failing.
    v.Format(nullptr, 10);
    CKTime().Format(3, 0, buffer);
    delete[] buffer;
}

// ----------------------------------------------------------- normalisation

TEST(CKDateTimeTest, ValidityAndDateNormalisation)
{
    // Each fourth year is a leap year here, with no exception for centuries, so 29 February 1900
    // is valid. WalkDate below uses the same rule.
    EXPECT_TRUE(CKDate(29, 2, 2012).IsValid());
    EXPECT_FALSE(CKDate(29, 2, 2011).IsValid());
    EXPECT_TRUE(CKDate(29, 2, 1900).IsValid());
    EXPECT_FALSE(CKDate(31, 4, 2011).IsValid());
    EXPECT_FALSE(CKDate(1, 1, 0).IsValid());
    EXPECT_FALSE(CKDate().IsValid());

    struct Case {
        CKDate in;
        CKDate out;
    };
    // Day 0 is the last day of the previous month, and day 366 of January 2011 is 1 January 2012.
    // An all-zero date stays as it is. The year never drops below 1: stepping back from January of
    // year 1 reaches December of year 0, which is raised to year 1 again, so day -400 goes round
    // that year and ends on 26 November.
    const Case cases[] = {
        {{0, 4, 2011}, {31, 3, 2011}},  {{0, 3, 2012}, {29, 2, 2012}},
        {{32, 12, 2011}, {1, 1, 2012}}, {{0, 1, 2011}, {31, 12, 2010}},
        {{0, 0, 0}, {0, 0, 0}},         {{1, 14, 2011}, {1, 2, 2012}},
        {{1, -1, 2011}, {1, 11, 2010}}, {{366, 1, 2011}, {1, 1, 2012}},
        {{15, 3, 0}, {15, 3, 1}},       {{-400, 1, 1}, {26, 11, 1}},
    };
    for (const Case& c : cases) {
        CKDate d = c.in;
        d.Normalize();
        ExpectDate(d, c.out.day, c.out.month, c.out.year);
    }
}

// The step-by-step walk the fast normalisation must agree with.
void WalkDate(long long& d, long long& m, long long& y)
{
    auto days = [](long long month, long long year) -> long long {
        if (month == 2)
            return year % 4 == 0 ? 29 : 28;
        return (month == 4 || month == 6 || month == 9 || month == 11) ? 30 : 31;
    };
    auto valid = [&] { return y > 0 && m >= 1 && m <= 12 && d >= 1 && d <= days(m, y); };
    while (!valid()) {
        // The month is brought into range first, because the day steps below need the right month
        // length, and for February the right year.
        while (m < 1) {
            m += 12;
            --y;
        }
        while (m > 12) {
            m -= 12;
            ++y;
        }
        // Going back adds the length of the month before, which for January is December's 31. The
        // month may become 0 here; the next pass turns it into 12 of the year before.
        if (d < 1) {
            d += (m == 1) ? 31 : days(m - 1, y);
            --m;
        } else if (d > days(m, y)) {
            d -= days(m, y);
            ++m;
        }
        // The clamp runs inside the loop, so later steps continue from year 1 instead of counting
        // further down.
        if (y < 1)
            y = 1;
    }
}

TEST(CKDateTimeTest, FastDateNormalisationMatchesTheWalk)
{
    std::mt19937 random(7);
    // 20000 days are about 55 years, so a date can cross many leap years, and the years below 1
    // exercise the clamp.
    std::uniform_int_distribution<int> day(-20000, 20000), month(-40, 40), year(-30, 3000);
    for (int i = 0; i < 20000; ++i) {
        CKDate d(day(random), month(random), year(random));
        // Normalize leaves the all-zero date alone, whereas the walk would turn it into 30
        // November of year 1.
        if (d.day == 0 && d.month == 0 && d.year == 0)
            continue;
        long long wd = d.day, wm = d.month, wy = d.year;
        WalkDate(wd, wm, wy);
        CKDate in = d;
        d.Normalize();
        ASSERT_TRUE(d.day == wd && d.month == wm && d.year == wy)
            << in.day << "/" << in.month << "/" << in.year << " gave " << d.day << "/" << d.month
            << "/" << d.year << ", walk " << wd << "/" << wm << "/" << wy;
    }
}

// The step-by-step time normalisation the fast one must agree with.
int WalkTime(CKTime& t)
{
    // Seconds come first, then minutes, then hours, since each step carries into the next field.
    while (t.seconds < 0) {
        t.seconds += 60;
        --t.minute;
    }
    // The 1e-9 margin counts a value just short of 60 as a full minute. It also undoes the step
    // above for tiny negative values: -1e-12 becomes almost 60 with the minute lowered, then drops
    // back to about -1e-12 with the minute restored.
    while (t.seconds + 1e-9 >= 60) {
        t.seconds -= 60;
        ++t.minute;
    }
    while (t.minute < 0) {
        t.minute += 60;
        --t.hour;
    }
    while (t.minute >= 60) {
        t.minute -= 60;
        ++t.hour;
    }
    // Whole days taken out of the hours, negative when the time lies before midnight; the caller
    // applies them to the date.
    int carry = 0;
    while (t.hour < 0) {
        t.hour += 24;
        --carry;
    }
    while (t.hour > 23) {
        t.hour -= 24;
        ++carry;
    }
    return carry;
}

TEST(CKDateTimeTest, FastTimeNormalisationMatchesTheWalk)
{
    std::mt19937_64 random(99);
    std::uniform_real_distribution<double> seconds(-2e5, 2e5);
    std::uniform_int_distribution<int> small(-100, 100);
    std::vector<double> values = {0.0, 60.0, 59.9999999995, 59.999999, -1e-12, -60.0, 119.9999999999};
    // Every third value is a whole number of seconds, so that exact multiples of 60 can turn up.
    // The range of 2e5 s covers a little over two days either way.
    for (int i = 0; i < 20000; ++i)
        values.push_back(i % 3 ? seconds(random) : std::round(seconds(random)));
    for (double s : values) {
        CKTime fast(small(random), small(random), s);
        CKTime walk = fast;
        int carry = fast.Normalize();
        int walkCarry = WalkTime(walk);
        // The seconds are compared exactly, so the fast version may not differ from the walk even
        // in the last bit.
        ASSERT_TRUE(carry == walkCarry && fast.hour == walk.hour && fast.minute == walk.minute &&
                    fast.seconds == walk.seconds)
            << s;
    }
}

TEST(CKDateTimeTest, DateTimeNormalisation)
{
    CKDateTime v;
    v.Set(31, 12, 2011, 23, 59, 59.5);
    v.AddSeconds(1.0);
    v.Normalize();
    EXPECT_EQ(v.Format(), "01-Jan-2012 00:00:00.500000");

    CKDateTime noDate;
    // Seconds still carry into minutes without a date: 90 s becomes 1 minute and 30 s.
    noDate.Set(0, 0, 0, 0, 0, 90.0);
    noDate.Normalize();
    EXPECT_TRUE(noDate.IsZero());
    EXPECT_EQ(noDate.time.minute, 1);
    EXPECT_EQ(noDate.time.seconds, 30.0);

    // A time of day without a date wraps at midnight and stays without a date.
    noDate.Set(0, 0, 0, 23, 0, 7200.0);
    noDate.Normalize();
    EXPECT_TRUE(noDate.IsZero());
    EXPECT_EQ(noDate.time.hour, 1);

    CKDateTime back;
    back.Set(1, 3, 2012, 0, 0, -0.25);
    back.Normalize();
    EXPECT_EQ(back.Format(), "29-Feb-2012 23:59:59.750000");

    // The largest accepted offset still ends at once: 1e12 s is 11574074 days
    // and 1:46:40, that is 7922 four-year cycles and 32 days.
    CKDateTime far;
    far.Set(1, 1, 2000, 0, 0, 1e12);
    far.Normalize();
    // The 7922 cycles add 4 * 7922 = 31688 years to 2000, and 32 days after 1 January is 2
    // February.
    EXPECT_EQ(far.Format(), "02-Feb-33688 01:46:40.000000");
}

TEST(CKDateTimeTest, NormaliseRefusesHugeSeconds)
{
    // The limit itself, 1e12, is accepted in the test above; anything beyond it, infinite or NaN
    // is refused, and the fields stay as they were.
    const double values[] = {std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(), 1.0000001e12, -1e300};
    for (double s : values) {
        CKDateTime v;
        v.Set(1, 1, 2000, 1, 2, s);
        EXPECT_TRUE(RaisesError([&] { v.Normalize(); }, "Invalid second number in the time.",
                                "CKTime::Normalize"));
        EXPECT_TRUE(RaisesError([&] { v.Normalize(); }, "Invalid second number in the time.",
                                "CKDateTime::Normalize"));
        EXPECT_EQ(v.time.minute, 2);
        ExpectDate(v.date, 1, 1, 2000);
    }
    // A year beyond the int range is refused and changes nothing.
    CKDateTime late;
    // The 60 s carry through minute, hour, day and month into a year one above INT_MAX.
    late.Set(31, 12, INT_MAX, 23, 59, 60.0);
    EXPECT_TRUE(RaisesError([&] { late.Normalize(); }, "Invalid year number in the date.",
                            "CKDateTime::Normalize"));
    ExpectDate(late.date, 31, 12, INT_MAX);
    CKDate huge(INT_MAX, INT_MAX, INT_MAX);
    EXPECT_TRUE(RaisesError([&] { huge.Normalize(); }, "Invalid year number in the date.",
                            "CKDate::Normalize"));
}

TEST(CKDateTimeTest, EqualWithinTolerance)
{
    CKDateTime a, b;
    a.Set(5, 3, 2011, 9, 4, 1.0);
    b.Set(5, 3, 2011, 9, 4, 1.0 + 5e-10);
    EXPECT_TRUE(CKDateTime::IsEqual(a, b, 1e-9));
    EXPECT_FALSE(CKDateTime::IsEqual(a, b, 1e-10));
    // The tolerance applies to the seconds alone, so a different minute makes the values unequal
    // even with a tolerance of 1e9.
    b.Set(5, 3, 2011, 9, 5, 1.0);
    EXPECT_FALSE(CKDateTime::IsEqual(a, b, 1e9));
    b.Set(6, 3, 2011, 9, 4, 1.0);
    EXPECT_FALSE(CKDateTime::IsEqual(a, b, 1.0));
    EXPECT_TRUE(CKTime::IsEqual(CKTime(1, 2, 3.0), CKTime(1, 2, 3.0 + 5e-10), 1e-9));
    EXPECT_FALSE(CKTime::IsEqual(CKTime(1, 2, 3.0), CKTime(2, 2, 3.0), 1.0));
}

TEST(CKDateTimeTest, IgnoresACommaLocale)
{
    lvtest::CommaLocale comma;
    if (!comma.Available())
        GTEST_SKIP() << "no locale with a decimal comma is installed or can be built";
    CKDateTime v;
    v.Set("5-Mar-2011 9:4:7.25");
    // A decimal comma in the locale changes how strtod and printf treat "7.25"; parsing and
    // printing must both keep the dot.
    EXPECT_EQ(v.time.seconds, 7.25);
    EXPECT_EQ(v.Format(), "05-Mar-2011 09:04:07.250000");
}

} // namespace
