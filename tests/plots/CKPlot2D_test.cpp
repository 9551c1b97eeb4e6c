/*
 * Exercises the plot engine without a window: each test builds an engine object, sets public
 * fields and calls its methods, then compares fields, labels or pixels with values worked out by
 * hand. The usual path is client rectangle, axis types or fixed limits, SetDatasetData, then
 * CalcPlotArea, which works out the plot rectangle, limits and scales. Tick labels and projected
 * points are read after that call because they depend on its results. The rounding functions are
 * static and are also tested directly. Errors arrive as thrown CKError pointers and are checked by
 * message and method name.
 */
#include "plots/CKPlot2D.h"

#include "PlotsTestSupport.h"
#include "common/ExpectError.h"
#include "signal/CKSignalAlloc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// The engine measures its labels in the platform's fonts to lay out the
// plot area.
class CKPlot2DTest : public ::testing::Test {
protected:
    void SetUp() override { lvtest::EnsureFonts(); }
};

// Stands in both for a limit that is not a number and for a coordinate that is not one; the engine
// must turn either into something it can draw.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Counts the window hooks the engine calls.
class HookedPlot : public CKPlot2D {
public:
    int repaints = 0;
    int areaChanges = 0;
    void RepaintBackground() override { ++repaints; }
    void OnPlotAreaChanged() override { ++areaChanges; }
};

// Builds n evenly spaced samples, so the extremes are first and first + step * (n - 1): Ramp(4,
// 10, -1) gives 10, 9, 8, 7. Multiplying by the index instead of adding repeatedly keeps float
// rounding from piling up along the ramp.
std::vector<float> Ramp(int n, float first, float step)
{
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = first + step * i;
    return v;
}

TEST_F(CKPlot2DTest, StartsAsAYellowOnBlackIQChart)
{
    CKPlot2D plot;
    EXPECT_TRUE(plot.gridOn);
    EXPECT_TRUE(plot.autoscaleXOn && plot.autoscaleYOn);
    EXPECT_FALSE(plot.legendOn || plot.notationOn || plot.hasData);
    EXPECT_EQ(plot.numDatasets, 1);
    for (int i = 0; i < CKPlot2D::kMaxDatasets; ++i) {
        EXPECT_TRUE(plot.drawLines[i]);
        EXPECT_FALSE(plot.drawSymbols[i] || plot.drawBars[i]);
        EXPECT_EQ(plot.datasetColor[i], PlotYellow);
    }
    EXPECT_EQ(plot.textColor, PlotYellow);
    EXPECT_EQ(plot.gridColor, PlotGrey);
    EXPECT_EQ(plot.backgroundColor, PlotBlack);
    EXPECT_EQ(plot.xAxisType, AxisI);
    EXPECT_EQ(plot.yAxisType, AxisQ);
    // The seen extremes start inverted, minimum above maximum, and beyond the float range of about
    // 3.4e38. The first finite sample therefore replaces both.
    EXPECT_EQ(plot.dataYMin, 1e39);
    EXPECT_EQ(plot.dataYMax, -1e39);
    EXPECT_EQ(plot.labelFont.face, "MS Shell Dlg");
    EXPECT_EQ(plot.labelFont.cellHeight, 14);
    EXPECT_EQ(plot.labelFont.escapement, 0);
    EXPECT_EQ(plot.verticalFont.cellHeight, 14);
    // Escapement counts tenths of a degree, as in Windows fonts, so 900 is text turned by 90
    // degrees.
    EXPECT_EQ(plot.verticalFont.escapement, 900);
}

// When several arguments are bad at once, the first test to fail decides the message: pointers,
// then the point count, then the data set number. The first call breaks all three rules and must
// still report the pointer.
TEST_F(CKPlot2DTest, DataSetArgumentsAreTestedInOrder)
{
    CKPlot2D plot;
    float x[2] = {0, 1}, y[2] = {0, 1};
    const char* method = "CKPlot2D::SetDatasetData";
    // The cast picks the float overload; a bare nullptr would fit the float and the double x
    // pointer equally well and not compile.
    EXPECT_TRUE(lvtest::RaisesError([&] { plot.SetDatasetData(9, static_cast<const float*>(nullptr), y, 0); },
                                    "Null pointer to input data.", method));
    EXPECT_TRUE(lvtest::RaisesError([&] { plot.SetDatasetData(9, x, nullptr, 2); },
                                    "Null pointer to input data.", method));
    EXPECT_TRUE(lvtest::RaisesError([&] { plot.SetDatasetData(9, x, y, 0); },
                                    "Invalid number of input points.", method));
    // Data set numbers count from 1, so 0 is out of range even though the arrays behind them are
    // indexed from 0.
    EXPECT_TRUE(lvtest::RaisesError([&] { plot.SetDatasetData(0, x, y, 2); },
                                    "Invalid data set number.", method));
    // Data may go only to sets within the current count: with two in use, 3 is refused although
    // the arrays have room for eight.
    plot.SetNumDatasets(2);
    EXPECT_TRUE(lvtest::RaisesError([&] { plot.SetDatasetData(3, x, y, 2); },
                                    "Invalid data set number.", method));
    // A refused call must leave the plot without data, not half set up.
    EXPECT_FALSE(plot.hasData);
    // Labels and colours may be set for any of the eight.
    plot.SetDatasetLabel(5, "five");
    // Data set 5 lands in slot 4, the shift from 1-based numbers to 0-based arrays.
    EXPECT_EQ(plot.datasetLabel[4], std::optional<std::string>("five"));
    plot.SetDatasetColor(PlotRed, 8);
    EXPECT_EQ(plot.datasetColor[7], PlotRed);
    EXPECT_TRUE(lvtest::RaisesError([&] { plot.SetDatasetLabel(9, "x"); },
                                    "Invalid data set number.", "CKPlot2D::SetDatasetLabel"));
    EXPECT_TRUE(lvtest::RaisesError([&] { plot.SetDatasetLabel(1, nullptr); },
                                    "Null pointer to data set label.", "CKPlot2D::SetDatasetLabel"));
    EXPECT_TRUE(lvtest::RaisesError([&] { plot.SetDatasetColor(PlotRed, 0); },
                                    "Invalid data set number.", "CKPlot2D::SetDatasetColor"));
    EXPECT_TRUE(lvtest::RaisesError([&] { plot.SetTopRightNotation(nullptr); },
                                    "Null pointer to top right notation lable.",
                                    "CKPlot2D::SetTopRightNotation"));
    // The values just outside the accepted range of 1 to 8.
    for (int n : {0, 9})
        EXPECT_TRUE(lvtest::RaisesError([&] { plot.SetNumDatasets(n); },
                                        "Invalid number of data sets.", "CKPlot2D::SetNumDatasets"));
}

// X values keep the type they came in. A flag per data set tells which of the two x arrays holds
// them, and the pointer for the other type is null, so a reader must look at the flag first. The y
// values are float in both cases.
TEST_F(CKPlot2DTest, DataSetsAreCopiedInTheirKind)
{
    CKPlot2D plot;
    plot.SetNumDatasets(2);
    std::vector<float> x = Ramp(4, 0, 1), y = Ramp(4, 10, -1);
    std::vector<double> xd = {0.5, 1.5, 2.5};
    plot.SetDatasetData(1, x.data(), y.data(), 4);
    plot.SetDatasetData(2, xd.data(), y.data(), 3);
    x[0] = 99; // the engine keeps its own copy
    EXPECT_TRUE(plot.hasData);
    EXPECT_EQ(plot.numPoints[0], 4);
    EXPECT_EQ(plot.xIsDouble[0], 0);
    EXPECT_EQ(plot.xFloat[0][0], 0.0f);
    EXPECT_EQ(plot.yFloat[0][3], 7.0f);
    EXPECT_EQ(plot.numPoints[1], 3);
    EXPECT_EQ(plot.xIsDouble[1], 1);
    EXPECT_EQ(plot.xFloat[1], nullptr);
    EXPECT_EQ(plot.xDouble[1][2], 2.5);
    // Replacing a double data set by a float one drops the doubles.
    plot.SetDatasetData(2, x.data(), y.data(), 2);
    EXPECT_EQ(plot.xIsDouble[1], 0);
    EXPECT_EQ(plot.xDouble[1], nullptr);
    EXPECT_EQ(plot.xFloat[1][0], 99.0f);
    // A data set may be set from its own arrays.
    plot.SetDatasetData(1, plot.xFloat[0] + 1, plot.yFloat[0] + 1, 3);
    EXPECT_EQ(plot.xFloat[0][0], 1.0f);
    EXPECT_EQ(plot.yFloat[0][2], 7.0f);
}

// A replacement that runs out of memory must be all or nothing: the point count and the old arrays
// stay together, since a new count over old arrays, or the reverse, would break every later read.
TEST_F(CKPlot2DTest, AFailedCopyKeepsTheOldDataSet)
{
    CKPlot2D plot;
    std::vector<float> x = Ramp(5, 0, 1);
    plot.SetDatasetData(1, x.data(), x.data(), 5);
    // Both settings must interrupt the same call, so a failure after one allocation has already
    // succeeded is covered too.
    for (int failAt : {1, 2}) {
        cksignal::gFailAllocationAfter = failAt;
        try {
            plot.SetDatasetData(1, x.data(), x.data(), 3);
            ADD_FAILURE() << "no error";
        } catch (CKError* e) {
            EXPECT_EQ(e->code, ErrorCode::AllocatingMemory);
            // The error is thrown as a pointer, and whoever catches it owns it.
            delete e;
        }
        // The setting is global and outlives the call, so it is cleared here before anything later
        // in the program can trip over it.
        cksignal::gFailAllocationAfter = 0;
        EXPECT_EQ(plot.numPoints[0], 5);
        EXPECT_EQ(plot.xFloat[0][4], 4.0f);
    }
}

// Clearing labels empties the axis titles and data set labels but leaves the top right notation,
// and a new colour scheme changes text and background but leaves the grid colour.
TEST_F(CKPlot2DTest, LabelsAndClientRectangle)
{
    HookedPlot plot;
    plot.SetDatasetLabel(1, "a");
    plot.SetTopRightNotation("note");
    plot.xTitle = "x";
    plot.yTitle = "y";
    plot.ClearLabels();
    EXPECT_TRUE(plot.xTitle.empty() && plot.yTitle.empty());
    EXPECT_FALSE(plot.datasetLabel[0].has_value());
    EXPECT_EQ(plot.topRightNotation, std::optional<std::string>("note"));

    plot.SetSchemeColors(PlotBlack, PlotWhite);
    EXPECT_EQ(plot.textColor, PlotBlack);
    EXPECT_EQ(plot.backgroundColor, PlotWhite);
    EXPECT_EQ(plot.gridColor, PlotGrey);

    plot.SetClientRect({0, 0, 200, 100});
    plot.SetClientRect({0, 0, 200, 100});
    plot.SetClientRect({0, 0, 201, 100});
    // Every SetClientRect call repaints, even with an unchanged rectangle, while the area hook
    // fires only on a change: three calls, of which the second repeats the first, give 3 and 2.
    EXPECT_EQ(plot.repaints, 3);
    EXPECT_EQ(plot.areaChanges, 2);
}

// ---------------------------------------------------------------------------
// Limits

struct RoundCase {
    AxisType type;
    bool yAxis;
    // The data extremes passed in, followed by the axis limits expected back.
    double min, max;
    double wantMin, wantMax;
};

// Spare room on a rounded axis is shared between both ends. Data -3.3 to 7.9 with step 2 would fit
// -4 to 16, which leaves four whole steps free above and none below; lowering it by two steps
// gives -8 to 12, with two free at either end. In the same way 0 to 60 dBm on a 100 dB axis
// becomes -20 to 80.
TEST_F(CKPlot2DTest, AutoscaledLimitsAreRoundedByAxisType)
{
    const RoundCase cases[] = {
        // dB(m): fixed step 10 over a range above 45, else automatic.
        {AxisMagnitudeDbm, true, 0, 60, -20, 80},
        {AxisMagnitudeDbm, true, -95, -20, -110, -10},
        {AxisMagnitudeDb, true, 12.3, 40, 12, 42},
        {AxisMagnitudeDbm, false, 0, 60, -20, 80},
        // Phase: exactly +-180 when the data spread over more than half of it.
        {AxisPhaseDeg, true, -170, 175, -180, 180},
        {AxisPhaseDeg, true, 10, 100, 0, 100},
        {AxisPhaseDeg, false, -170, 175, -180, 180},
        // Probability starts at 0, on y only.
        {AxisProbability, true, 0, 37, 0, 40},
        {AxisProbability, true, 0, 33, 0, 40},
        {AxisProbability, true, 5, 37, 0, 40},
        {AxisProbability, false, 5, 37, 5, 37},
        // I, Q, real, imaginary, amplitude: automatic steps.
        {AxisI, true, -0.7, 0.9, -1.0, 1.0},
        {AxisQ, false, 0.0, 0.001, 0.0, 0.001},
        {AxisAmplitude, true, -3.3, 7.9, -8.0, 12.0}, // step 2, balanced twice
        // Exact extremes.
        {AxisTime, false, 0.1, 0.9, 0.1, 0.9},
        {AxisRelativeTime, false, 0.1, 0.9, 0.1, 0.9},
        {AxisFrequency, false, 1e6, 3e6, 1e6, 3e6},
        {AxisRelativeFreq, false, 1e6, 3e6, 1e6, 3e6},
        {AxisMagnitude, true, 0.1, 0.9, 0.1, 0.9},
        {AxisPowerDbm, false, -150, 20, -150, 20},
        {AxisPulseWidth, true, 0.1, 0.9, 0.1, 0.9},
        {AxisPeakPowerDbm, true, -33, -3, -33, -3},
    };
    for (const RoundCase& c : cases) {
        // The limits are rounded in place, so copies go in and the originals remain for the
        // failure message.
        double min = c.min, max = c.max;
        CKPlot2D::RoundLimitsByType(c.type, c.yAxis, min, max);
        EXPECT_NEAR(min, c.wantMin, 1e-9) << "type " << c.type << (c.yAxis ? " y " : " x ")
                                          << c.min << ".." << c.max;
        EXPECT_NEAR(max, c.wantMax, 1e-9) << "type " << c.type << (c.yAxis ? " y " : " x ")
                                          << c.min << ".." << c.max;
    }
}

TEST_F(CKPlot2DTest, AutomaticStepsSpanTenStepsAndCoverTheData)
{
    // Whatever the data, the rounded axis is ten steps of a 1-2-3-4-5-8
    // series and holds both extremes.
    const double ranges[][2] = {{-1.0, 1.0},   {0.013, 0.0131}, {-250.0, 3.0},
                                {1e6, 1.5e6},  {-7e-5, -6e-5},  {42.0, 42.0},
                                {-0.5, 1e4},   {0.0, 0.0}};
    for (const auto& r : ranges) {
        // RoundAxisLimits takes the maximum first, the reverse of RoundLimitsByType. Swapping two
        // doubles compiles silently.
        double max = r[1], min = r[0];
        // A step of 0.0 asks for the automatic choice; any other value here would be taken as a
        // fixed step. Ranges of zero width, such as 42 to 42, must succeed as well.
        ASSERT_TRUE(CKPlot2D::RoundAxisLimits(max, min, 0.0)) << r[0] << ".." << r[1];
        EXPECT_LE(min, r[0]);
        EXPECT_GE(max, r[1]);
        const double step = (max - min) / 10.0;
        // Scales the step to lie between 1 and 10: 0.2 has a logarithm near -0.7, the floor is -1,
        // and 0.2 / 0.1 is 2. The small addition matters for exact powers of ten, whose logarithm
        // may land just below the integer and would then give a mantissa of 10, which is not in
        // the series.
        const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
        bool inSeries = false;
        for (double m : {1.0, 2.0, 3.0, 4.0, 5.0, 8.0})
            inSeries = inSeries || std::fabs(mantissa - m) < 1e-6;
        EXPECT_TRUE(inSeries) << r[0] << ".." << r[1] << " step " << step;
    }
}

TEST_F(CKPlot2DTest, EachStepOfTheSeriesAndTheFixedDecibelStep)
{
    // The first step l of 1, 2, 3, 4, 5, 8 x 10^k whose ten steps cover the
    // span and, once placed, the data; worked by hand.
    const RoundCase cases[] = {
        {AxisAmplitude, true, 0.5, 9.7, 0, 10},      // 1
        {AxisAmplitude, true, 1, 19, 0, 20},         // 2
        {AxisAmplitude, true, 1, 28, 0, 30},         // 3
        {AxisAmplitude, true, 2, 38, 0, 40},         // 4
        {AxisAmplitude, true, 3, 47, 0, 50},         // 5
        {AxisAmplitude, true, 5, 77, 0, 80},         // 8
        {AxisAmplitude, true, 5e-6, 77e-6, 0, 8e-5}, // 8e-6
        {AxisAmplitude, true, 1e3, 28e3, 0, 3e4},    // 3e3
        // 1 covers the span but not the placed data: 2, moved up twice.
        {AxisAmplitude, true, 0.5, 10.4, -4, 16},
        // Decibels: a span of exactly 45 takes the automatic step, more
        // than 45 the fixed step of 10.
        {AxisMagnitudeDbm, true, -45, 0, -50, 0},
        {AxisMagnitudeDbm, true, -45.5, 0, -80, 20},
        {AxisMagnitudeDb, false, -45.5, 0, -80, 20},
    };
    for (const RoundCase& c : cases) {
        double min = c.min, max = c.max;
        CKPlot2D::RoundLimitsByType(c.type, c.yAxis, min, max);
        // The tolerance grows with the expected value, because these limits run from 8e-5 to 3e4;
        // the constant part serves limits of 0.
        EXPECT_NEAR(min, c.wantMin, 1e-12 + 1e-12 * std::fabs(c.wantMin)) << c.min << ".." << c.max;
        EXPECT_NEAR(max, c.wantMax, 1e-12 + 1e-12 * std::fabs(c.wantMax)) << c.min << ".." << c.max;
    }
}

TEST_F(CKPlot2DTest, RoundingStaysBoundedForTinyRangesOfLargeValues)
{
    // A constant far above the finest step would overflow a 32-bit quotient;
    // those steps are skipped instead.
    for (double v : {5000.0, 1e15, -3e200}) {
        double max = v, min = v;
        ASSERT_TRUE(CKPlot2D::RoundAxisLimits(max, min, 0.0)) << v;
        EXPECT_LE(min, v);
        EXPECT_GE(max, v);
        // The limits must differ strictly, since the scales divide by their difference.
        EXPECT_GT(max, min);
    }
    double max = 1e12, min = -5.0;
    // A range of 1e12 in steps of 1e-9 would need about 1e21 steps. The call reports failure and
    // leaves the caller's limit as it was, as it also does for a limit that is not a number.
    EXPECT_FALSE(CKPlot2D::RoundAxisLimits(max, min, 1e-9)); // fixed step too fine
    EXPECT_EQ(max, 1e12);
    max = kNaN;
    min = 0.0;
    EXPECT_FALSE(CKPlot2D::RoundAxisLimits(max, min, 0.0));
    EXPECT_EQ(min, 0.0);
}

TEST_F(CKPlot2DTest, PlotAreaLimitsAndScales)
{
    CKPlot2D plot;
    plot.SetClientRect({0, 0, 600, 400});
    plot.yAxisType = AxisMagnitudeDbm;
    plot.xAxisType = AxisTime;
    std::vector<float> t = Ramp(61, 0.0f, 0.001f), p = Ramp(61, 0.0f, 1.0f);
    plot.SetDatasetData(1, t.data(), p.data(), 61);
    plot.CalcPlotArea();
    // The margins here are 60 left, 10 top, 30 right and 35 bottom, which leaves 510 by 355
    // pixels. Later tests add 90 to a wanted width and 45 to a wanted height for this reason.
    EXPECT_EQ(plot.plotRect, (plat::Rect{60, 10, 570, 365}));
    EXPECT_TRUE(plot.fullRedraw);
    EXPECT_DOUBLE_EQ(plot.xMin, 0.0);
    EXPECT_FLOAT_EQ(plot.xMax, 0.06f);
    EXPECT_EQ(plot.yMin, -20.0);
    EXPECT_EQ(plot.yMax, 80.0);
    // A scale is pixels per data unit, in seconds here; the milliseconds of the title enter
    // through the unit factor alone.
    EXPECT_DOUBLE_EQ(plot.xScale, 510 / plot.xMax);
    EXPECT_DOUBLE_EQ(plot.yScale, 355 / 100.0);
    EXPECT_EQ(plot.xTitle, "Time (msec)");
    EXPECT_EQ(plot.xUnitFactor, 1e-3);
    EXPECT_EQ(plot.yTitle, "Magnitude (dBm)");
    // The seen extremes keep the raw data, 0 to 60, not the rounded axis of -20 to 80.
    EXPECT_EQ(plot.dataYMin, 0.0);
    EXPECT_EQ(plot.dataYMax, 60.0);

    // The legend or the notation takes more room at the top.
    plot.notationOn = true;
    plot.CalcPlotArea();
    EXPECT_EQ(plot.plotRect.top, 17);

    // The seen y extremes only widen, with or without autoscaling.
    plot.autoscaleYOn = false;
    plot.yMin = -50;
    plot.yMax = 10;
    // Runs from -5 to 25: the lower extreme widens to -5, while the upper one stays at 60 from the
    // earlier data.
    std::vector<float> p2 = Ramp(61, -5.0f, 0.5f);
    plot.SetDatasetData(1, t.data(), p2.data(), 61);
    plot.CalcPlotArea();
    EXPECT_EQ(plot.yMin, -50.0);
    EXPECT_EQ(plot.yMax, 10.0);
    EXPECT_EQ(plot.dataYMin, -5.0);
    EXPECT_EQ(plot.dataYMax, 60.0);
}

TEST_F(CKPlot2DTest, OnlyTheCallerMakesADrawingAContinuation)
{
    CKPlot2D plot;
    plot.SetClientRect({0, 0, 300, 200});
    plot.autoscaleXOn = false;
    plot.xMin = 0.0;
    plot.xMax = 10.0;
    // Data that start right of the left limit are a drawing of their own
    // unless the caller says otherwise (a histogram under a user minimum
    // below its lowest bin, a constellation under manual limits).
    std::vector<float> late = Ramp(5, 5.0f, 1.0f);
    plot.SetDatasetData(1, late.data(), late.data(), 5);
    plot.CalcPlotArea();
    EXPECT_TRUE(plot.fullRedraw);
    // Same data and same limits as the call before, so the argument alone turns the redraw into a
    // continuation.
    plot.CalcPlotArea(CKPlot2D::DrawMode::Continue);
    EXPECT_FALSE(plot.fullRedraw);

    // A continuation draws in the scale of what it continues: autoscaling
    // waits for the next fresh drawing, while the y extremes still widen.
    plot.autoscaleXOn = plot.autoscaleYOn = true;
    std::vector<float> first = Ramp(11, 0.0f, 0.1f), second = Ramp(11, 1.0f, 0.3f);
    // Puts the seen extremes back to their inverted start, so the samples 5 to 9 used above cannot
    // mask what follows.
    plot.dataYMin = 1e39;
    plot.dataYMax = -1e39;
    plot.SetDatasetData(1, first.data(), first.data(), 11);
    plot.CalcPlotArea();
    const double x0 = plot.xMin, x1 = plot.xMax, y0 = plot.yMin, y1 = plot.yMax;
    plot.SetDatasetData(1, second.data(), second.data(), 11);
    plot.CalcPlotArea(CKPlot2D::DrawMode::Continue);
    EXPECT_EQ(plot.xMin, x0);
    EXPECT_EQ(plot.xMax, x1);
    EXPECT_EQ(plot.yMin, y0);
    EXPECT_EQ(plot.yMax, y1);
    // The second ramp ends at 1 + 0.3 * 10 = 4, beyond the limits kept from the first, and still
    // counts as seen.
    EXPECT_DOUBLE_EQ(plot.dataYMax, 4.0);
    plot.CalcPlotArea();
    EXPECT_GE(plot.xMax, 4.0) << "a fresh drawing autoscales again";
}

// These axis types take the exact extremes, so a single point gives equal limits and would lead to
// a division by zero. The range has to open on both sides, also around 0, where widening by a
// share of the value would add nothing.
TEST_F(CKPlot2DTest, DegenerateLimitsStillGiveFiniteScales)
{
    CKPlot2D plot;
    plot.SetClientRect({0, 0, 300, 200});
    plot.xAxisType = AxisTime;
    plot.yAxisType = AxisMagnitude;
    float x = 2.0f, y = 0.0f;
    plot.SetDatasetData(1, &x, &y, 1);
    plot.CalcPlotArea();
    EXPECT_LT(plot.xMin, 2.0);
    EXPECT_GT(plot.xMax, 2.0);
    EXPECT_LT(plot.yMin, 0.0);
    EXPECT_GT(plot.yMax, 0.0);
    EXPECT_TRUE(std::isfinite(plot.xScale) && plot.xScale > 0);
    EXPECT_TRUE(std::isfinite(plot.yScale) && plot.yScale > 0);
    plat::Point p;
    plot.MapToPoints(&x, &y, 1, &p);
    // The point sits in the middle of the widened range. Horizontally that is 165; vertically it
    // is 87.5, a tie that goes to the even 88, while the integer division gives 87 and so needs
    // the 1.
    EXPECT_EQ(p, (plat::Point{(60 + 270) / 2, (10 + 165) / 2 + 1}));

    // Limits that are not numbers become a usable range too.
    plot.autoscaleXOn = plot.autoscaleYOn = false;
    plot.xMin = kNaN;
    plot.yMax = std::numeric_limits<double>::infinity();
    plot.CalcPlotArea();
    EXPECT_TRUE(std::isfinite(plot.xScale));
    EXPECT_TRUE(std::isfinite(plot.yScale));
}

// ---------------------------------------------------------------------------
// Tick labels

TEST_F(CKPlot2DTest, LabelCountsFollowThePlotSize)
{
    // Each pair of widths sits on both sides of a threshold, the larger size gaining labels. An
    // axis has ten divisions: 11 labels mark all of them, 6 every second one and 3 the divisions
    // 0, 5 and 10.
    const struct {
        int pixels, labels;
    } xCases[] = {{100, 2}, {101, 3}, {300, 3}, {301, 6}, {500, 6}, {501, 11}},
      yCases[] = {{80, 2}, {81, 3}, {130, 3}, {131, 6}, {230, 6}, {231, 11}};
    CKPlot2D plot;
    float v[2] = {0, 1};
    plot.SetDatasetData(1, v, v, 2);
    for (const auto& c : xCases) {
        plot.SetClientRect({0, 0, c.pixels + 90, 300});
        plot.CalcPlotArea();
        // Guards the margin arithmetic: if the margins change, the test stops here instead of
        // blaming the label count.
        ASSERT_EQ(plot.plotRect.right - plot.plotRect.left, c.pixels);
        EXPECT_EQ(plot.XTickLabels().size(), static_cast<size_t>(c.labels)) << c.pixels;
    }
    for (const auto& c : yCases) {
        plot.SetClientRect({0, 0, 300, c.pixels + 45});
        plot.CalcPlotArea();
        ASSERT_EQ(plot.plotRect.bottom - plot.plotRect.top, c.pixels);
        EXPECT_EQ(plot.YTickLabels(13).size(), static_cast<size_t>(c.labels)) << c.pixels;
    }
}

// Keeps the order of the labels, so a whole axis can be compared in one go.
std::vector<std::string> Texts(const std::vector<CKPlotLabel>& labels)
{
    std::vector<std::string> out;
    for (const CKPlotLabel& l : labels)
        out.push_back(l.text);
    return out;
}

TEST_F(CKPlot2DTest, TickLabelPositionsAndTexts)
{
    CKPlot2D plot;
    plot.SetClientRect({0, 0, 600, 400}); // plot 60..570 x 10..365
    plot.autoscaleXOn = plot.autoscaleYOn = false;
    plot.xMin = -1.0;
    plot.xMax = 1.0;
    plot.yMin = -40.0;
    plot.yMax = 60.0;
    plot.yAxisType = AxisMagnitudeDbm;
    float v[2] = {0, 1};
    plot.SetDatasetData(1, v, v, 2);
    plot.CalcPlotArea();
    std::vector<CKPlotLabel> x = plot.XTickLabels();
    ASSERT_EQ(x.size(), 11u);
    EXPECT_EQ(Texts(x), (std::vector<std::string>{"-1.0", "-0.8", "-0.6", "-0.4", "-0.2", "0.0",
                                                  "0.2", "0.4", "0.6", "0.8", "1.0"}));
    for (int k = 0; k <= 10; ++k) {
        // left + k (w - 1) / 10, halves away from zero: 50.9 per division.
        EXPECT_EQ(x[k].at.x, static_cast<int>(60 + k * 50.9 + 0.5)) << k;
        EXPECT_EQ(x[k].at.y, 365 + 6);
        EXPECT_EQ(x[k].align, plat::text::Center);
    }
    std::vector<CKPlotLabel> y = plot.YTickLabels(13);
    ASSERT_EQ(y.size(), 11u);
    EXPECT_EQ(y[0].text, "-40");
    EXPECT_EQ(y[10].text, "60");
    // Labels climb from the bottom edge by (355 - 1) / 10 = 35.4 pixels and are then set 6 lower:
    // division 5 is 365 - 177 + 6 = 194, division 10 is 365 - 354 + 6 = 17.
    for (int k = 0; k <= 10; ++k) {
        EXPECT_EQ(y[k].at.x, 57);
        EXPECT_EQ(y[k].at.y, static_cast<int>(std::floor(365 - k * 35.4 + 0.5)) + 6) << k;
        EXPECT_EQ(y[k].align, plat::text::Right | plat::text::Baseline);
    }
}

TEST_F(CKPlot2DTest, RelativeAxesLabelOffsets)
{
    CKPlot2D plot;
    plot.SetClientRect({0, 0, 390, 300}); // 300 pixels wide: labels at 0, 5 and 10
    plot.autoscaleXOn = false;
    float v[2] = {0, 1};
    plot.SetDatasetData(1, v, v, 2);

    // Relative time counts from the left limit.
    plot.xAxisType = AxisRelativeTime;
    plot.xMin = 10.0;
    // The 2 ms span decides unit and labels; the start at 10 s is subtracted and does not appear.
    plot.xMax = 10.002;
    plot.CalcPlotArea();
    EXPECT_EQ(plot.xTitle, "Relative Time (msec)");
    EXPECT_EQ(Texts(plot.XTickLabels()), (std::vector<std::string>{"0", "1", "2"}));

    // Relative frequency: offsets from the reference frequency, the unit
    // chosen by both reduced limits.
    plot.xAxisType = AxisRelativeFreq;
    // Less the reference, the limits are -500 kHz and +500 kHz. Neither reaches 1 MHz, so the unit
    // is kHz.
    plot.referenceFreq = 100e6;
    plot.xMin = 99.5e6;
    plot.xMax = 100.5e6;
    plot.CalcPlotArea();
    EXPECT_EQ(plot.xTitle, "Relative Freq (kHz)");
    EXPECT_EQ(Texts(plot.XTickLabels()), (std::vector<std::string>{"-500", "0", "500"}));

    // Centred: -span/2 to +span/2 whatever the reference, the unit by the
    // span, and a "0" in the middle when the step skips it.
    plot.centerRelativeFreq = true;
    // Shows that the reference plays no part once the axis is centred. The unit now follows the
    // whole span of 1 MHz, so the same limits read -0.5 to 0.5.
    plot.referenceFreq = 0.0;
    plot.CalcPlotArea();
    EXPECT_EQ(plot.xTitle, "Relative Freq (MHz)");
    EXPECT_EQ(Texts(plot.XTickLabels()), (std::vector<std::string>{"-0.5", "0.0", "0.5", "0.0"}));
    plot.SetClientRect({0, 0, 590, 300}); // 500 pixels: every second division
    plot.CalcPlotArea();
    std::vector<CKPlotLabel> labels = plot.XTickLabels();
    // Divisions 0, 2, 4, 6, 8 and 10 give six labels from -0.5 to 0.5, none of them zero, and the
    // centre label is appended as the seventh. It comes last in the list, not in order of
    // position.
    ASSERT_EQ(labels.size(), 7u);
    EXPECT_EQ(labels.back().text, "0.0");
    EXPECT_EQ(labels.back().at.x, 60 + 499 / 2);
    EXPECT_EQ(labels[2].text, "-0.1");
}

TEST_F(CKPlot2DTest, LabelsNeverShowMinusZero)
{
    CKPlot2D plot;
    plot.SetClientRect({0, 0, 600, 400});
    plot.autoscaleXOn = false;
    plot.xMin = -0.6;
    plot.xMax = 0.4; // -0.6 + 0.1 * 6 is a hair below zero
    float v[2] = {0, 1};
    plot.SetDatasetData(1, v, v, 2);
    plot.CalcPlotArea();
    // Formatted as it stands, the tiny negative remainder would print as "-0.0".
    EXPECT_EQ(plot.XTickLabels()[6].text, "0.0");
}

// ---------------------------------------------------------------------------
// Projection

TEST_F(CKPlot2DTest, ProjectionMapsLimitsToTheFrameAndClampsOutsiders)
{
    CKPlot2D plot;
    // One pixel per data unit on both axes, so the expected points read off directly: x becomes 60
    // + x and y becomes 110 - y, growing upwards.
    plot.SetClientRect({0, 0, 190, 145}); // plot 60..160 x 10..110
    plot.autoscaleXOn = plot.autoscaleYOn = false;
    plot.xMin = 0.0;
    plot.xMax = 100.0;
    plot.yMin = 0.0;
    plot.yMax = 100.0;
    float v[1] = {0};
    plot.SetDatasetData(1, v, v, 1);
    plot.CalcPlotArea();
    ASSERT_EQ(plot.plotRect, (plat::Rect{60, 10, 160, 110}));
    const float x[] = {0.0f, 100.0f, 50.0f, 12.5f, 13.5f, -5.0f, 500.0f, NAN, 0.0f};
    const float y[] = {0.0f, 100.0f, 50.0f, 0.5f, 1.5f, -1.0f, 110.0f, 0.0f, NAN};
    const plat::Point want[] = {{60, 110}, {160, 10}, {110, 60}, {72, 110}, {74, 108},
                                {60, 110}, {160, 10}};
    // The last two samples each have one coordinate that is not a number. Their exact pixel is
    // left open; they must merely stay within the frame.
    plat::Point out[9];
    plot.MapToPoints(x, y, 9, out);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(out[i], want[i]) << i; // 72.5, 109.5, 73.5, 108.5 are ties: to even
    for (int i = 7; i < 9; ++i)
        EXPECT_TRUE(out[i].x >= 60 && out[i].x <= 160 && out[i].y >= 10 && out[i].y <= 110)
            << "a NaN stays on the plot, point " << i;

    const double xd[] = {25.0, 75.0};
    const double yd[] = {25.0, 75.0};
    plat::Point outd[2];
    plot.MapToPoints(xd, yd, 2, outd);
    EXPECT_EQ(outd[0], (plat::Point{85, 85}));
    EXPECT_EQ(outd[1], (plat::Point{135, 35}));
    // 12.5 maps to 72.5, which becomes 73 here but 72 in MapToPoints. A marker placed through
    // ProjectX can therefore sit one pixel off the matching point of a curve.
    EXPECT_EQ(plot.ProjectX(12.5), 73) << "single points round halves away from zero";
    EXPECT_EQ(plot.ProjectY(kNaN), 110);

    const char* method = "CKPlot2D::MapToPoints";
    EXPECT_TRUE(lvtest::RaisesError([&] { plot.MapToPoints(x, static_cast<float*>(nullptr), 1, out); },
                                    "Null pointer to input data.", method));
    EXPECT_TRUE(lvtest::RaisesError([&] { plot.MapToPoints(x, y, 1, nullptr); },
                                    "Null pointer to output data.", method));
    EXPECT_TRUE(lvtest::RaisesError([&] { plot.MapToPoints(x, y, 0, out); },
                                    "Invalid number of input points.", method));
}

TEST_F(CKPlot2DTest, LongDataSetsAreProjectedWhole)
{
    CKPlot2D plot;
    plot.SetClientRect({0, 0, 1090, 145}); // 1000 pixels wide
    plot.autoscaleXOn = plot.autoscaleYOn = false;
    plot.xMin = 0.0;
    plot.xMax = 100000.0;
    const int n = 100001; // several projection blocks
    std::vector<double> x(n);
    std::vector<float> y(n, 0.5f);
    for (int i = 0; i < n; ++i)
        x[i] = i;
    plot.SetDatasetData(1, x.data(), y.data(), n);
    plot.CalcPlotArea();
    std::vector<plat::Point> out(n);
    plot.MapToPoints(x.data(), y.data(), n, out.data());
    // Sampling every 997th point hits changing offsets and ties as well: i = 49850 gives 498.5,
    // which nearbyint takes to the even 498 in the default rounding mode, just as the array
    // projection does.
    for (int i = 0; i < n; i += 997)
        ASSERT_EQ(out[i].x, 60 + static_cast<int>(std::nearbyint(i / 100.0))) << i;
    // The loop ends at 99700, so the last point, which falls on the right edge, is checked
    // separately.
    EXPECT_EQ(out[n - 1].x, 1060);
}

} // namespace
