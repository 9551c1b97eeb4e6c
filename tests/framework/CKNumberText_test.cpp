/*
 * Checks number formatting and scanning that must give the same text and values whatever the
 * locale. The formatting tests compare texts, mostly from tables. The scanning tests pass a text
 * pointer and a result by reference, and ExpectScans checks both after a success and after a
 * refusal. Two kinds of scan are set apart: one takes the leading digits and stops, the other
 * refuses a number with something else stuck to it. The Parse functions go further and want
 * nothing but one number in the text.
 */
#include "framework/CKNumberText.h"

#include "common/CommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>
#include <vector>

namespace {

// The last check is about room for the text: a sign, 309 digits, a point and 100 decimals make 411
// characters, and none may be cut off.
TEST(CKNumberTextTest, FormatsLikePrintfInTheCLocale)
{
    struct Case {
        double value;
        int decimals;
        const char* fixed;
    };
    // -0.0005 is no tie: the nearest double lies slightly further from zero than 0.0005, so it
    // rounds to -0.001. 2.5 is exact in binary and so is a real tie.
    const Case cases[] = {
        {1.5, 3, "1.500"},
        {-0.0005, 3, "-0.001"},
        {2.5, 0, "2"}, // ties go to even, as printf does
        {59.9996, 3, "60.000"},
        {1e30, 3, "1000000000000000019884624838656.000"},
        {std::numeric_limits<double>::infinity(), 3, "inf"},
        {1.25, -1, "1.250000"}, // a negative count means 6
    };
    for (const Case& c : cases)
        EXPECT_EQ(CKNumberText::FormatFixed(c.value, c.decimals), c.fixed) << c.value;

    // The count is of significant digits, not decimals. 17 are enough to tell any double from its
    // neighbours, so the stored value shows: ten digits before the point and seven after it.
    EXPECT_EQ(CKNumberText::FormatGeneral(2412345678.9, 17), "2412345678.9000001");
    // The float is widened to double first, and nine digits are enough to identify a float, so its
    // own rounding error appears in the last place.
    EXPECT_EQ(CKNumberText::FormatGeneral(0.1f, 9), "0.100000001");
    // Trailing zeros are dropped, so 17 digits still give a short text when the rest are zeros.
    EXPECT_EQ(CKNumberText::FormatGeneral(1e-300, 17), "1e-300");
    EXPECT_EQ(CKNumberText::FormatGeneral(1.0 / 3.0, 17), "0.33333333333333331");
    // The widest text there is still comes back whole.
    EXPECT_EQ(CKNumberText::FormatFixed(-std::numeric_limits<double>::max(), 100).size(),
              1u + 309u + 1u + 100u);
}

// Plain printf writes at least two exponent digits, as in 1e+05; here there are at least three, so
// the same value reads 1e+005. An exponent that already has three digits is not padded.
TEST(CKNumberTextTest, ScientificTextsCarryThreeExponentDigits)
{
    struct Case {
        double value;
        int decimals;
        bool upper;
        const char* text;
    };
    const Case cases[] = {
        {1.0, 6, false, "1.000000e+000"},
        {1.0 / 150e6, 9, true, "6.666666667E-009"},
        {-2.5e-5, 6, true, "-2.500000E-005"},
        {0.0, 6, false, "0.000000e+000"},
        {1e-300, 2, false, "1.00e-300"},
        {1.7976931348623157e308, 3, true, "1.798E+308"},
        {123456.0, 0, false, "1e+005"},
        {std::numeric_limits<double>::infinity(), 6, true, "INF"},
        {-std::numeric_limits<double>::infinity(), 6, false, "-inf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CKNumberText::FormatScientific(c.value, c.decimals, c.upper), c.text) << c.value;
        // The string starts with a character of its own to show that appending keeps what is
        // there.
        std::string appended = "x";
        CKNumberText::AppendScientific(appended, c.value, c.decimals, c.upper);
        EXPECT_EQ(appended, std::string("x") + c.text);
    }
    EXPECT_EQ(CKNumberText::FormatScientific(std::nan(""), 6, false), "nan");
}

// A scan of each text: whether it reads, the value and how far it moved;
// where it does not read, neither the value nor the text moves.
struct ScanCase {
    const char* text;
    bool ok;
    double value;
    // Counts from the start of the text, leading blanks included: "  1.5e3 rest" moves by 2 + 5 =
    // 7.
    int consumed;
    // Further characters that may end the number: "1562500<" reads with "<" here and is refused
    // without it.
    const char* ends = "";
};

template <typename Scan>
void ExpectScans(const std::vector<ScanCase>& cases, Scan scan)
{
    for (const ScanCase& c : cases) {
        const char* p = c.text;
        // No row that reads has the value -1, so a scan that reports success without storing a
        // value is caught.
        double v = -1;
        EXPECT_EQ(scan(p, v, c.ends), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
            EXPECT_EQ(p - c.text, c.consumed) << c.text;
        } else {
            EXPECT_EQ(v, -1) << c.text;
            EXPECT_EQ(p, c.text) << c.text;
        }
    }
}

TEST(CKNumberTextTest, ScansLikeScanf)
{
    // This scan stops at the first character that cannot belong to the number, so "1,5" gives 1
    // and leaves ",5". The lambda ignores the ends, which only the whole-number scan uses.
    ExpectScans(
        {
            {"  1.5e3 rest", true, 1500.0, 7},
            {"+.5", true, 0.5, 3},
            {"-90", true, -90.0, 3},
            {"inf", true, std::numeric_limits<double>::infinity(), 3},
            {"1,5", true, 1.0, 1},
            {"+-5", false, 0, 0},
            {"abc", false, 0, 0},
            {"", false, 0, 0},
            {"1e999", false, 0, 0},
        },
        [](const char*& p, double& v, std::string_view) { return CKNumberText::ScanDouble(p, v); });
    // The pointer carries over from call to call: the first scan stops after the lowest int, the
    // second skips the blank and reads 7.
    const char* p = " -2147483648 7";
    int n = 0;
    EXPECT_TRUE(CKNumberText::ScanInt(p, n));
    EXPECT_EQ(n, -2147483648);
    EXPECT_TRUE(CKNumberText::ScanInt(p, n));
    EXPECT_EQ(n, 7);
    // One more than the largest int is refused, not wrapped round.
    p = "2147483648";
    EXPECT_FALSE(CKNumberText::ScanInt(p, n));
    p = "3.9";
    EXPECT_TRUE(CKNumberText::ScanInt(p, n));
    EXPECT_EQ(n, 3);
    EXPECT_STREQ(p, ".9");
}

// A number read whole: what follows its digits must end it. The leading
// digits of "2,663630e-10", "0x10" or "900,5" are not the number the text
// means, and nothing is taken from them.
TEST(CKNumberTextTest, ReadsANumberWholeOrNotAtAll)
{
    ExpectScans(
        {
            {" 2.663630e-10", true, 2.66363e-10, 13},
            {"2.663630e-10 rest", true, 2.66363e-10, 12},
            {"1562500<", true, 1562500.0, 7, "<"},
            {"1562500<", false, 0, 0},
            {"2,663630e-10", false, 0, 0},
            {"0x10", false, 0, 0},
            {"1.2.3", false, 0, 0},
            {"5abc", false, 0, 0},
            {"2e", false, 0, 0},
            {"2MHz", false, 0, 0},
            {"-inf\t", true, -std::numeric_limits<double>::infinity(), 4},
            {"abc", false, 0, 0},
        },
        [](const char*& p, double& v, std::string_view ends) { return CKNumberText::ScanWholeDouble(p, v, ends); });
    const char* p = "3.9";
    int n = -1;
    EXPECT_FALSE(CKNumberText::ScanWholeInt(p, n));
    EXPECT_EQ(n, -1);
    // A blank ends a number, so the first one is read although another follows.
    p = "16 17";
    float f = 0;
    EXPECT_TRUE(CKNumberText::ScanWholeFloat(p, f));
    EXPECT_EQ(f, 16.0f);

    double v = 0;
    EXPECT_TRUE(CKNumberText::ParseDouble(" -1.5e3 ", v));
    EXPECT_EQ(v, -1500.0);
    // "1 2" fails here though a whole scan would take the 1: a parse allows only blanks around its
    // number.
    for (const char* text : {"", " ", "0,5", "12 Hz", "1 2", "0x10"})
        EXPECT_FALSE(CKNumberText::ParseDouble(text, v)) << text;
    // The explicit length keeps the null character and the x in the view, so a parser that stopped
    // at the null would wrongly accept 12.
    EXPECT_FALSE(CKNumberText::ParseDouble(std::string_view("12\0x", 4), v));
    EXPECT_TRUE(CKNumberText::ParseInt("-7", n));
    EXPECT_EQ(n, -7);
    EXPECT_FALSE(CKNumberText::ParseInt("7.0", n));
    EXPECT_TRUE(CKNumberText::ParseFloat("2.5", f));
    EXPECT_EQ(f, 2.5f);
}

TEST(CKNumberTextTest, IgnoresACommaLocale)
{
    lvtest::CommaLocale comma;
    // Under a locale with a decimal point the checks below would pass even for code that follows
    // the locale, so the test is skipped instead of passing for nothing.
    if (!comma.Available())
        GTEST_SKIP() << "no locale with a decimal comma is installed or can be built";
    EXPECT_EQ(CKNumberText::FormatFixed(1.5, 2), "1.50");
    EXPECT_EQ(CKNumberText::FormatGeneral(0.25, 17), "0.25");
    // A scan that followed the comma locale would stop at the point and give 2.
    const char* p = "2.75";
    double v = 0;
    EXPECT_TRUE(CKNumberText::ScanDouble(p, v));
    EXPECT_EQ(v, 2.75);
}

} // namespace
