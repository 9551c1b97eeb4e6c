/*
 * Pins the exact text that the formatting functions give for times, frequencies, power levels and
 * sample rates, mostly by tables of input and expected output. The text comes back as a string,
 * goes into a caller's buffer of a stated size, or goes into the controls of a dialog. The string
 * form is the reference for the buffer form, which must hold the same text cut to fit. Only the
 * dialog test needs the GUI fixture, and the last test repeats some formats under a locale with a
 * decimal comma.
 */
#include "FrameworkHarness.h"

#include "framework/CKUnitFormat.h"
#include "platform/Window.h"

#include "common/CommaLocale.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(CKUnitFormatTest, FormatTime)
{
    struct Case {
        double seconds;
        const char* text;
    };
    // The magnitude picks the unit and the sign is kept, so -0.5 becomes -500 msec. Scaled values
    // carry three decimals, but picoseconds carry four. Zero and the infinities have no scale to
    // pick and stay in sec.
    const Case cases[] = {
        {0.0015, "1.500 msec"},  {2e-12, "2.0000 psec"},   {-0.5, "-500.000 msec"},
        {0.0, "0.0 sec"},        {3.5e-9, "3.500 nsec"},   {2.5e-5, "25.000 usec"},
        {12.0, "12.000 sec"},    {kInf, "inf sec"},        {-kInf, "-inf sec"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatTime(c.seconds), c.text) << c.seconds;
}

TEST(CKUnitFormatTest, FormatTimeWithResolution)
{
    struct Case {
        double seconds;
        double resolution;
        const char* text;
    };
    // The decimals follow the resolution expressed in the chosen unit. 0.0015 is shown in msec,
    // where 1e-4 sec is 0.1 msec, hence one decimal, and 1e-6 sec is 0.001 msec, hence three. The
    // sign of the resolution does not count, and one coarser than the unit leaves no decimals.
    const Case cases[] = {
        {0.0015, 1e-6, "1.500 msec"},
        {0.0015, 1e-4, "1.5 msec"},
        {0.0015, -1e-4, "1.5 msec"},
        {2.0, 10.0, "2 sec"},
        {0.0, 1e-6, "0.0 sec"},
        {0.0015, 0.0, "1.500 msec"}, // no resolution: as FormatTime
        {0.0015, kNaN, "1.500 msec"},
        {1.0, 1e-30, "1.00000000000000000 sec"}, // at most 17 decimals
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatTimeWithResolution(c.seconds, c.resolution), c.text) << c.resolution;
}

TEST(CKUnitFormatTest, FormatFrequencyAndDecimals)
{
    struct Case {
        double hertz;
        const char* text;
    };
    // Trailing zeros are dropped and four decimals are the limit: 123456.789 Hz is 123.456789 kHz
    // and rounds to 123.4568. Zero is the exception and keeps all four.
    const Case cases[] = {
        {1.5e6, "1.5 MHz"},          {1e6, "1 MHz"},         {150e6, "150 MHz"},
        {915.25e6, "915.25 MHz"},    {123456.789, "123.4568 kHz"}, {2.4e9, "2.4 GHz"},
        {0.0, "0.0000 Hz"},          {-2.5e3, "-2.5 kHz"},   {999.5, "999.5 Hz"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFrequency(c.hertz), c.text) << c.hertz;

    struct Decimals {
        double value;
        int needed;
    };
    // Large values get fewer decimals than their digits would need: 123.456789 gets four,
    // 1234.56789 three and 123456789.5 none. Zero and values too small to show, such as 1e-5, get
    // the full four, and values that are not finite get none.
    const Decimals decimals[] = {
        {0.0, 4},  {1e-5, 4},     {2e-5, 4},   {1.0, 0},        {1.5, 1},   {0.25, 2},
        {0.5, 1},  {123.456789, 4}, {-7.25, 2}, {123456789.5, 0}, {1234.56789, 3}, {1e300, 0}, {kInf, 0},
        {kNaN, 0},
    };
    for (const Decimals& d : decimals)
        EXPECT_EQ(GetDecimalsNeeded(d.value), d.needed) << d.value;
}

TEST(CKUnitFormatTest, PowerAndFieldTexts)
{
    EXPECT_EQ(FormatPower(-73.456f), "-73.46 dBm");
    EXPECT_EQ(FormatPower(-200.0f), "-200.00 dBm");

    struct Case {
        bool time;
        double value;
        const char* number;
        const char* unit;
    };
    // Number and unit come back apart because they go into separate controls. An unscaled sample
    // rate has four decimals, a scaled one three: 500 gives 500.0000 sps, 4e3 gives 4.000 ksps.
    const Case cases[] = {
        {true, 0.0, "0.0", "sec"},         {true, 2e-12, "2.0000", "psec"},
        {true, 0.25, "250.000", "msec"},   {false, 0.0, "0.0000", "sps"},
        {false, 500.0, "500.0000", "sps"}, {false, 30.72e6, "30.720", "Msps"},
        {false, 4e3, "4.000", "ksps"},     {false, 2.5e9, "2.500", "Gsps"},
    };
    for (const Case& c : cases) {
        std::string number, unit;
        if (c.time)
            GetTimeText(c.value, number, unit);
        else
            GetSampleRateText(c.value, number, unit);
        EXPECT_EQ(number, c.number) << c.value;
        EXPECT_EQ(unit, c.unit) << c.value;
    }
}

class CKUnitFormatDialogTest : public fwtest::GuiFixture {};

TEST_F(CKUnitFormatDialogTest, FieldTextsGoIntoTheDialogsControls)
{
    // The time and sample-rate fields of the file information dialogs.
    plat::Window dialog;
    ASSERT_TRUE(dialog.Create("Input", {0, 0, 300, 200}));
    // Each control starts as "-", so a text that was not written cannot pass for a result. The
    // checks below use plain numbers, which also pins the values of these constants.
    for (int id : {kSampleRateNumberId, kTimeNumberId, kSampleRateUnitId, kTimeUnitId})
        ASSERT_TRUE(dialog.AddControl({id, plat::ControlKind::StaticText, 0, 0, 50, 10, "-"}));

    SetTimeText(2e-12, &dialog);
    SetSampleRateText(30.72e6, &dialog);
    EXPECT_EQ(dialog.GetItemText(1243), "2.0000");
    EXPECT_EQ(dialog.GetItemText(1246), "psec");
    EXPECT_EQ(dialog.GetItemText(1242), "30.720");
    EXPECT_EQ(dialog.GetItemText(1245), "Msps");

    // A second write must replace both number and unit, or the zero would stand beside the old
    // psec and Msps.
    SetTimeText(0.0, &dialog);
    SetSampleRateText(0.0, &dialog);
    EXPECT_EQ(dialog.GetItemText(1243), "0.0");
    EXPECT_EQ(dialog.GetItemText(1246), "sec");
    EXPECT_EQ(dialog.GetItemText(1242), "0.0000");
    EXPECT_EQ(dialog.GetItemText(1245), "sps");

    // A null dialog is accepted; the test only asks that the calls return.
    SetTimeText(1.0, nullptr);
    SetSampleRateText(1.0, nullptr);
    dialog.DestroyWindow();
}

TEST(CKUnitFormatTest, InsertThousandsSeparators)
{
    struct Case {
        const char* text;
        std::size_t bufferSize;
        const char* result;
    };
    // The size must cover the separators and the end mark. "1,234,567" takes 9 characters and one
    // more byte, so size 10 is enough, while size 9 leaves the text as it was.
    const Case cases[] = {
        {"1234567", 32, "1,234,567"}, {"123", 32, "123"},         {"1234567", 9, "1234567"},
        {"1234567", 10, "1,234,567"}, {"1234", 6, "1,234"},       {"123456", 32, "123,456"},
        {"", 32, ""},
    };
    for (const Case& c : cases) {
        // The array is larger than every size passed in, so the size argument alone decides
        // whether the separators fit.
        char buffer[64] = {};
        std::strcpy(buffer, c.text);
        InsertThousandsSeparators(buffer, c.bufferSize);
        EXPECT_STREQ(buffer, c.result) << c.text << " in " << c.bufferSize;
        std::string s = c.text;
        InsertThousandsSeparators(s);
        // The string form has no size limit. It would separate the digits in the row with size 9
        // too, where the buffer form is expected to leave them alone.
        if (c.bufferSize == 32) {
            EXPECT_EQ(s, c.result);
        }
    }
    // A buffer without an end mark inside its size is not touched.
    char full[4] = {'1', '2', '3', '4'};
    InsertThousandsSeparators(full, sizeof full);
    // The array has no end mark, so a string comparison would read beyond it.
    EXPECT_EQ(std::memcmp(full, "1234", 4), 0);
    InsertThousandsSeparators(nullptr, 10);
}

TEST(CKUnitFormatTest, BufferFormsStayInBounds)
{
    // Exactly 32 bytes each, so AddressSanitizer sees any write beyond them.
    auto check = [](const std::string& whole, auto&& write) {
        char* buffer = new char[32];
        write(buffer, 32);
        // At most 31 characters fit beside the end mark. A longer text must be cut there and still
        // be terminated.
        EXPECT_EQ(std::strlen(buffer), whole.size() < 31 ? whole.size() : 31u);
        EXPECT_EQ(std::string(buffer), whole.substr(0, 31));
        delete[] buffer;
    };
    check(FormatTime(1e30), [](char* b, std::size_t n) { FormatTime(1e30, b, n); });
    check(FormatTime(-1e300), [](char* b, std::size_t n) { FormatTime(-1e300, b, n); });
    check(FormatTime(kNaN), [](char* b, std::size_t n) { FormatTime(kNaN, b, n); });
    check(FormatPower(3e38f), [](char* b, std::size_t n) { FormatPower(3e38f, b, n); });
    check(FormatTimeWithResolution(1e30, 0.0),
          [](char* b, std::size_t n) { FormatTimeWithResolution(1e30, 0.0, b, n); });
    check(FormatTimeWithResolution(1e30, 1e-300),
          [](char* b, std::size_t n) { FormatTimeWithResolution(1e30, 1e-300, b, n); });
    check(FormatFrequency(1e300), [](char* b, std::size_t n) { FormatFrequency(1e300, b, n); });
    // Shows that the text for 1e30 really is too long for 32 bytes; otherwise the checks above
    // would not reach the cut.
    EXPECT_GT(FormatTime(1e30).size(), 32u);
    EXPECT_EQ(FormatPower(3e38f).substr(0, 4), "3000");

    // One byte has room for the end mark alone, so the result is an empty string.
    char one[1] = {'x'};
    FormatTime(1.0, one, 1);
    EXPECT_EQ(one[0], '\0');
    FormatTime(1.0, nullptr, 32);
    FormatPower(1.0f, one, 0);
}

TEST(CKUnitFormatTest, CalcPercentComplete)
{
    struct Case {
        int step;
        int steps;
        int percent;
    };
    // The scale is not linear: 1 of 2 steps gives 31 and 3 of 4 gives 61, though the last step
    // still gives 100. A step count of zero or less and a negative step give 0, and a step past
    // the end stays at 100.
    const Case cases[] = {
        {1, 2, 31}, {3, 4, 61}, {9, 10, 84}, {7, 7, 100}, {0, 7, 0},
        {1, 0, 0},  {0, 0, 0},  {5, -3, 0},  {-1, 5, 0},  {6, 5, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalcPercentComplete(c.step, c.steps), c.percent) << c.step << "/" << c.steps;
}

TEST(CKUnitFormatTest, IgnoresACommaLocale)
{
    lvtest::CommaLocale comma;
    if (!comma.Available())
        GTEST_SKIP() << "no locale with a decimal comma is installed or can be built";
    // Standard C formatting follows the locale's decimal mark and would give "1,500 msec" here, so
    // the point in these texts must not depend on the locale.
    EXPECT_EQ(FormatTime(0.0015), "1.500 msec");
    EXPECT_EQ(FormatFrequency(915.25e6), "915.25 MHz");
    EXPECT_EQ(FormatPower(-73.456f), "-73.46 dBm");
}

} // namespace
