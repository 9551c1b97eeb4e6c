/*
 * Pins down how an axis gets its title and unit factor, how many decimals its labels need, and
 * which colour value a plot colour stands for. The larger tests are tables run through a loop,
 * where a row holds the inputs and the exact result, so a shifted unit bound or a changed rounding
 * shows up as a failed row. Refused inputs go through RaisesError together with the expected
 * message and method name, which makes the wording of the errors part of the contract.
 */
#include "plots/CKAxisScale.h"

#include "common/ExpectError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// One MakeAxisLabel call and its result. byLimits picks the overload that takes the flag; factor
// is the size of the title's unit in base units, such as 1e-3 for msec.
struct LabelCase {
    AxisType type;
    bool byLimits;
    double min, max;
    const char* title;
    double factor;
};

TEST(CKAxisScaleTest, AxisTitlesAndUnitFactors)
{
    // The limits 0.0005 and 0.002 give msec because 0.002 is not below 1e-3; with 0.0009 instead,
    // both are below it and usec is chosen. For relative time, 10.0 to 10.0005 is a span of
    // 0.0005, hence usec although the limits themselves are large.
    const LabelCase cases[] = {
        // Both limits must lie below a unit's bound.
        {AxisTime, false, 0.0005, 0.002, "Time (msec)", 1e-3},
        {AxisTime, false, 0.0005, 0.0009, "Time (usec)", 1e-6},
        {AxisTime, false, -5e-10, 5e-10, "Time (psec)", 1e-12},
        {AxisTime, false, 0.0, 2e-9, "Time (nsec)", 1e-9},
        {AxisTime, false, 0.0, 1.0, "Time (sec)", 1.0},
        {AxisTime, false, -30.0, 2.0, "Time (sec)", 1.0},
        {AxisPulseWidth, false, 1e-7, 2e-6, "Pulse Width (usec)", 1e-6},
        {AxisPulseWidth, false, 1e-7, 9e-7, "Pulse Width (nsec)", 1e-9},
        // The span decides for relative time.
        {AxisRelativeTime, false, 10.0, 10.0005, "Relative Time (usec)", 1e-6},
        {AxisRelativeTime, false, 100.0, 100.0, "Relative Time (psec)", 1e-12},
        {AxisFrequency, false, 0.999e9, 1.001e9, "Frequency (GHz)", 1e9},
        {AxisFrequency, false, -999.0, 999.0, "Frequency (Hz)", 1.0},
        {AxisFrequency, false, 1e3, 2e3, "Frequency (kHz)", 1e3}, // 1e3 is not below 1e3
        {AxisFrequency, false, 5e12, 6e12, "Frequency (GHz)", 1e9},
        {AxisRelativeFreq, false, 99e6, 101e6, "Relative Freq (MHz)", 1e6},
        // With byLimits a relative-frequency axis looks at both limits...
        {AxisRelativeFreq, true, -500e3, 300e3, "Relative Freq (kHz)", 1e3},
        // ...and only it: other types ignore the flag.
        {AxisRelativeTime, true, 10.0, 10.0005, "Relative Time (usec)", 1e-6},
        {AxisI, false, -1e6, 1e6, "I", 1.0},
        {AxisQ, false, 0, 1, "Q", 1.0},
        {AxisReal, false, 0, 1, "Real", 1.0},
        {AxisImaginary, false, 0, 1, "Imaginary", 1.0},
        {AxisAmplitude, false, 0, 1, "Amplitude", 1.0},
        {AxisMagnitude, false, 0, 1, "Magnitude", 1.0},
        {AxisMagnitudeDb, false, 0, 1, "Magnitude (dB)", 1.0},
        {AxisMagnitudeDbm, false, 0, 1, "Magnitude (dBm)", 1.0},
        {AxisPowerDbm, false, 0, 1, "Magnitude (dBm)", 1.0},
        {AxisPhaseDeg, false, 0, 1, "Phase (deg)", 1.0},
        {AxisProbability, false, 0, 1, "Probability (%)", 1.0},
        {AxisPulseWidthLog, false, 0, 1, "Pulse Width (log(sec))", 1.0},
        {AxisAvgPowerDbm, false, 0, 1, "Avg Power (dBm)", 1.0},
        {AxisPeakPowerDbm, false, 0, 1, "Peak Power (dBm)", 1.0},
    };
    for (const LabelCase& c : cases) {
        // Start values that no case expects, so a call that leaves either output untouched fails.
        double factor = -1.0;
        std::string title = "old title";
        if (c.byLimits)
            CKAxisScale::MakeAxisLabel(c.type, true, c.min, c.max, factor, title);
        else
            CKAxisScale::MakeAxisLabel(c.type, c.min, c.max, factor, title);
        EXPECT_EQ(title, c.title) << "type " << c.type << " " << c.min << ".." << c.max;
        // Compared exactly: the factor has to equal the literal, not a product that is off by a
        // rounding step.
        EXPECT_EQ(factor, c.factor) << c.title;
        EXPECT_LE(title.size(), 31u);
    }
}

TEST(CKAxisScaleTest, SingleValueLabelsPickTheUnitByTheValue)
{
    // With one value there is no span to go by, so its magnitude decides for the relative types
    // too: -3e-7 is below 1e-6 in size and gives nsec, and -12e3 gives kHz, not Hz.
    const struct {
        AxisType type;
        double value;
        const char* title;
        double factor;
    } cases[] = {
        {AxisTime, -3e-7, "Time (nsec)", 1e-9},
        {AxisRelativeTime, 0.25, "Relative Time (msec)", 1e-3},
        {AxisPulseWidth, 2.0, "Pulse Width (sec)", 1.0},
        {AxisFrequency, 2.4e9, "Frequency (GHz)", 1e9},
        {AxisRelativeFreq, -12e3, "Relative Freq (kHz)", 1e3},
        {AxisMagnitudeDbm, -50.0, "Magnitude (dBm)", 1.0},
    };
    for (const auto& c : cases) {
        double factor = 0.0;
        std::string title;
        CKAxisScale::MakeLabel(c.type, c.value, factor, title);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(factor, c.factor) << c.title;
    }
}

TEST(CKAxisScaleTest, TypesOutsideTheTableAreRefused)
{
    double factor = 1.0;
    std::string title;
    // The label table above uses 19 different types and 19 itself is refused; a type added with
    // that value would have to leave this list.
    for (int type : {19, -1, 1000}) {
        EXPECT_TRUE(lvtest::RaisesError(
            [&] { CKAxisScale::MakeAxisLabel(static_cast<AxisType>(type), 0, 1, factor, title); },
            "Invalid axis type.", "CKAxisScale::MakeAxisLabel"));
        EXPECT_TRUE(lvtest::RaisesError(
            [&] { CKAxisScale::MakeLabel(static_cast<AxisType>(type), 1, factor, title); },
            "Invalid axis type.", "CKAxisScale::MakeLabel"));
    }
}

// Being below a bound is never true for NaN or infinity, so the smaller units are all turned down
// and the largest is left. The lower limit 0.0 would pass even the smallest bound by itself, which
// shows that one bad limit is enough.
TEST(CKAxisScaleTest, NonFiniteLimitsFallBackToTheLargestUnit)
{
    double factor = 0.0;
    std::string title;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CKAxisScale::MakeAxisLabel(AxisTime, 0.0, nan, factor, title);
    EXPECT_EQ(title, "Time (sec)");
    CKAxisScale::MakeAxisLabel(AxisFrequency, 0.0, HUGE_VAL, factor, title);
    EXPECT_EQ(title, "Frequency (GHz)");
}

TEST(CKAxisScaleTest, StripUnitsAndUnitsText)
{
    // The text is cut at the bracket, and the blank before it stays in the result.
    EXPECT_EQ(CKAxisScale::StripUnitsFromText("Magnitude (dBm)"), "Magnitude ");
    EXPECT_EQ(CKAxisScale::StripUnitsFromText("Time (sec)"), "Time ");
    EXPECT_EQ(CKAxisScale::StripUnitsFromText("Amplitude"), "Amplitude");
    EXPECT_EQ(CKAxisScale::StripUnitsFromText(""), "");
    // The longest accepted text has 63 characters; one more raises an error instead of being cut.
    EXPECT_EQ(CKAxisScale::StripUnitsFromText(std::string(63, 'x')), std::string(63, 'x'));
    EXPECT_TRUE(lvtest::RaisesError(
        [] { CKAxisScale::StripUnitsFromText(std::string(64, 'x')); }, "Error copying string.",
        "CKAxisScale::StripUnitsFromText"));

    // The unit runs from the first opening bracket to the first closing one after it, so the
    // nested case loses its inner closing bracket. Without a closing bracket the rest of the text
    // counts as the unit.
    EXPECT_EQ(GetUnitsText("Time (msec)"), "msec");
    EXPECT_EQ(GetUnitsText("Pulse Width (log(sec))"), "log(sec");
    EXPECT_EQ(GetUnitsText("Amplitude"), "");
    EXPECT_EQ(GetUnitsText("Open (unit"), "unit");
    EXPECT_EQ(GetUnitsText("()"), "");
    // An overlong unit is cut, not refused: 40 letters give 31.
    EXPECT_EQ(GetUnitsText("x (" + std::string(40, 'u') + ")"), std::string(31, 'u'));
}

TEST(CKAxisScaleTest, DecimalsForARowOfLabels)
{
    // The labels are spread evenly from first to last, and the value that needs the most decimals
    // decides. From 0 to 1 with 11 labels the step is 1 / 10 = 0.1, so one decimal; from -110 to
    // -10 with 6 labels the step is 20, so none.
    const struct {
        double first, last;
        int count;
        int decimals;
    } cases[] = {
        {0.0, 1.0, 11, 1},
        {0.0, 0.25, 2, 2},
        {0.0, 2.5, 2, 1},
        {0.0, 25.0, 2, 0},
        {0.0, 100.0, 2, 0},
        {-1e-6, 1e-6, 3, 0},   // values of 1e-5 or less are ignored
        {0.0, 1.0, 0, 1},      // a count below 1
        {0.125, 0.125, 1, 3},  // one value: only `first`
        {0.0, 1e-3, 3, 4},     // 0.0005 needs 4
        {0.0, 1.23456e-3, 2, 4}, // more than 4 are cut to 4
        {-40.0, 60.0, 11, 0},
        {-110.0, -10.0, 6, 0},
        {12.0, 42.0, 11, 0},
        {0.0, 0.7, 3, 2},      // 0.35
        {999.5, 1000.5, 2, 1},
        {0.0, std::numeric_limits<double>::infinity(), 2, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalcNumDecimals(c.first, c.last, c.count), c.decimals)
            << c.first << ".." << c.last << " x" << c.count;
    // NaN gives 0 decimals, like the infinite limit in the last row of the table.
    EXPECT_EQ(CalcNumDecimals(std::nan(""), 1.0, 2), 0);
}

TEST(CKAxisScaleTest, PlotColours)
{
    // Red sits in the high byte and blue in the low one, the reverse of a Windows COLORREF. Green
    // is deliberately checked as 0xb4, not full intensity.
    EXPECT_EQ(GetRGBColor(PlotBlack), 0x000000u);
    EXPECT_EQ(GetRGBColor(PlotWhite), 0xffffffu);
    EXPECT_EQ(GetRGBColor(PlotGrey), 0x808080u);
    EXPECT_EQ(GetRGBColor(PlotRed), 0xff0000u);
    EXPECT_EQ(GetRGBColor(PlotGreen), 0x00b400u);
    EXPECT_EQ(GetRGBColor(PlotBlue), 0x0000ffu);
    EXPECT_EQ(GetRGBColor(PlotYellow), 0xffff00u);
    for (int bad : {7, -1})
        EXPECT_TRUE(lvtest::RaisesError([&] { GetRGBColor(static_cast<PlotColor>(bad)); },
                                        "Invalid color.", "GetRGBColor"));
}

} // namespace
