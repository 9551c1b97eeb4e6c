/*
 * Draws a two-dimensional chart: it keeps its own copies of the data sets, derives axis limits,
 * margins and tick labels from them, and turns values into pixels for a painter. DrawAll runs
 * CalcPlotArea, which settles limits, titles, plot rectangle and scales in that order, then draws
 * the frame. PlotData draws the data with those scales, so it must come after. Points pass in
 * blocks through shared work arrays, and each mapping overwrites the one before. Data set numbers
 * count from 1 in the setters and from 0 in the arrays. Errors travel as CKError pointers that
 * gather method names on their way up.
 */
#include "plots/CKPlot2D.h"
#include "plots/CKTextMetrics.h"

#include "framework/CKError.h"
#include "framework/CKFileFailure.h"
#include "framework/CKNumberText.h"
#include "platform/RegularFile.h"
#include "signal/CKArrayMath.h"
#include "signal/CKNumeric.h"
#include "signal/CKSignalAlloc.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <type_traits>

using cksignal::AllocBuffer;
using cksignal::FreeBuffer;

namespace {

const char kBadDatasetCount[] = "Invalid number of data sets.";
const char kBadDatasetNumber[] = "Invalid data set number.";
const char kNullInput[] = "Null pointer to input data.";
const char kBadPointCount[] = "Invalid number of input points.";

// Raises `message`; the caller's catch names the method.
[[noreturn]] void Raise(const char* message)
{
    throw new CKError(message);
}

// Tick labels as "%.*f" with at most 31 characters; a value that prints as
// zero shows no minus sign.
std::string FormatTick(double value, int decimals)
{
    std::string s = CKNumberText::FormatFixed(value, decimals);
    // With two decimals -0.004 prints as "-0.00"; nothing but zeros and the point follow the sign,
    // so it is dropped. "-0.01" holds a 1 and keeps its sign.
    if (!s.empty() && s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos)
        s.erase(0, 1);
    if (s.size() > 31)
        s.resize(31);
    return s;
}

// "%.12E" whatever the locale.
void AppendScientific(std::string& out, double value)
{
    // Twelve decimals need about 20 characters at most, sign and three-digit exponent included, so
    // the conversion cannot run out of room.
    char buf[64];
    std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value,
                                           std::chars_format::scientific, 12);
    // to_chars writes a lower-case exponent mark, so letters are raised to get 1.5E+00 rather than
    // 1.5e+00.
    for (char* p = buf; p < r.ptr; ++p)
        out += (*p >= 'a' && *p <= 'z') ? static_cast<char>(*p - 'a' + 'A') : *p;
}

// "%f" whatever the locale.
void AppendFixed(std::string& out, float value)
{
    // The largest float has 39 digits before the point; with sign, point and six decimals it stays
    // far below 400 characters.
    char buf[400];
    std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value),
                                           std::chars_format::fixed, 6);
    out.append(buf, r.ptr);
}

// Quotient rounded half away from zero, and whole steps (truncated), in
// double so that no quotient overflows.
double RoundQuotient(double q)
{
    return std::trunc(q > 0.0 ? q + 0.5 : q - 0.5);
}

// Places the ten steps of length l over [min, max]: the top on the first
// multiple of l not below max, then both ends move up while the data sit two
// or more steps higher above the bottom than below the top. False when the
// quotients do not fit a 32-bit integer: the step is too fine for the values
// (and adding it would not move them).
bool PlaceSteps(double max, double min, double l, double& top, double& bottom)
{
    const double kFits = 2147483647.0;
    // The comparisons are written negated so that a NaN fails them too and is refused like a step
    // that is too fine.
    if (!(l > 0.0) || !(std::fabs(max / l) < kFits) || !(std::fabs(min / l) < kFits))
        return false;
    // Rounding may put the top up to half a step below max, which the loop then makes good.
    // Example: max 93, min 12, step 10 gives 9 steps, top 90, raised to 100, and bottom 0.
    top = RoundQuotient(max / l) * l;
    for (int i = 0; max > top && i < 4; ++i)
        top += l;
    bottom = top - 10.0 * l;
    // Each move narrows the difference by two steps; the count bounds it.
    for (int i = 0; i < 64; ++i) {
        // Example: max 93, min 35, step 10 starts as 0..100 with 3 whole steps free below and 0
        // above. One move gives 10..110 with 2 and 1, a difference under two, and the loop stops.
        if (std::trunc((min - bottom) / l) - std::trunc((top - max) / l) < 2.0)
            break;
        top += l;
        bottom += l;
    }
    // Tells only whether the top covers max. Whether min lies above the bottom is left to the
    // caller, which needs it for the automatic step but not for a fixed one.
    return max <= top;
}

} // namespace

CKPlot2D::CKPlot2D()
{
    for (int i = 0; i < kMaxDatasets; ++i) {
        drawLines[i] = true;
        drawSymbols[i] = false;
        drawBars[i] = false;
        datasetColor[i] = PlotYellow;
    }
    // The desktop's font height of 14 is the character cell (ascent plus
    // descent), which the margins of the layout are made for.
    labelFont.face = "MS Shell Dlg";
    labelFont.cellHeight = 14;
    verticalFont = labelFont;
    verticalFont.escapement = 900;
}

CKPlot2D::~CKPlot2D()
{
    // The data sets and work arrays come from AllocBuffer and belong to this object, so they go
    // back through FreeBuffer and not through delete.
    for (int i = 0; i < kMaxDatasets; ++i)
        FreeDataset(i);
    FreeBuffer(workX_);
    FreeBuffer(workY_);
    FreeBuffer(workPX_);
    FreeBuffer(workPY_);
    FreeBuffer(workPoints_);
}

void CKPlot2D::FreeDataset(int i)
{
    FreeBuffer(xFloat[i]);
    FreeBuffer(yFloat[i]);
    FreeBuffer(xDouble[i]);
    FreeBuffer(yDouble[i]);
    // The null pointers and the zero count make DatasetHoldsData report the set as empty. hasData
    // and the set's line breaks are not touched here.
    xFloat[i] = yFloat[i] = nullptr;
    xDouble[i] = yDouble[i] = nullptr;
    numPoints[i] = 0;
}

void CKPlot2D::SetXLimits(double min, double max)
{
    // Taken as they stand, even equal or not finite; MakeDrawable mends them in the next
    // CalcPlotArea. With x autoscaling on, that call replaces them by the data's extremes unless
    // it continues a drawing.
    xMin = min;
    xMax = max;
}

void CKPlot2D::SetYLimits(double min, double max)
{
    yMin = min;
    yMax = max;
}

void CKPlot2D::SetNumDatasets(int n)
{
    if (n < 1 || n > kMaxDatasets)
        throw new CKError(kBadDatasetCount, "CKPlot2D::SetNumDatasets");
    // Changes the count and nothing else: arrays beyond a lowered count stay allocated, and a
    // raised count takes in sets that may still be empty, for which CheckDataset raises an error
    // when they are plotted.
    numDatasets = n;
}

namespace {
template <typename X>
void CopyDataset(CKPlot2D& plot, int index, const X* x, const float* y, int n)
{
    // The arguments are checked before anything is allocated or changed, so a refused call leaves
    // the plot as it was.
    if (!x || !y)
        Raise(kNullInput);
    if (n <= 0)
        Raise(kBadPointCount);
    if (index < 1 || index > plot.numDatasets)
        Raise(kBadDatasetNumber);
    const int i = index - 1;
    // Copied before the old arrays go, so a failed allocation keeps the old
    // data set whole (and a source inside it stays readable).
    X* newX = AllocBuffer<X>(static_cast<std::size_t>(n));
    float* newY = nullptr;
    try {
        newY = AllocBuffer<float>(static_cast<std::size_t>(n));
        CKArrayMath::CopyArray(x, n, newX);
        CKArrayMath::CopyArray(y, n, newY);
    } catch (CKError*) {
        FreeBuffer(newX);
        FreeBuffer(newY);
        throw;
    }
    // Both the float and the double arrays go, since the new data may have another type than the
    // old. After this exactly one x pointer is set again.
    FreeBuffer(plot.xFloat[i]);
    FreeBuffer(plot.yFloat[i]);
    FreeBuffer(plot.xDouble[i]);
    FreeBuffer(plot.yDouble[i]);
    plot.xFloat[i] = plot.yFloat[i] = nullptr;
    plot.xDouble[i] = plot.yDouble[i] = nullptr;
    if constexpr (std::is_same_v<X, double>)
        plot.xDouble[i] = newX;
    else
        plot.xFloat[i] = newX;
    plot.yFloat[i] = newY;
    plot.numPoints[i] = n;
    // These flags say which pointer is valid. DatasetHoldsData, CheckDataset and ForEachBlock
    // choose the array by them, so they must change together with the pointers.
    plot.xIsDouble[i] = std::is_same_v<X, double> ? 1 : 0;
    plot.yIsDouble[i] = 0;
    plot.hasData = true;
}
} // namespace

void CKPlot2D::SetDatasetData(int index, const float* x, const float* y, int n)
{
    try {
        CopyDataset(*this, index, x, y, n);
        // The old breaks are point indices into the old data. New data therefore start as one
        // unbroken line, and SetDatasetLineBreaks has to be called after this method. The index
        // was checked by CopyDataset.
        lineBreaks_[index - 1].clear();
    } catch (CKError* e) {
        e->AddFunctionName("CKPlot2D::SetDatasetData");
        throw;
    }
}

void CKPlot2D::SetDatasetData(int index, const double* x, const float* y, int n)
{
    try {
        CopyDataset(*this, index, x, y, n);
        lineBreaks_[index - 1].clear();
    } catch (CKError* e) {
        e->AddFunctionName("CKPlot2D::SetDatasetData");
        throw;
    }
}

void CKPlot2D::SetDatasetLineBreaks(int index, std::vector<int> starts)
{
    if (index < 1 || index > numDatasets)
        throw new CKError(kBadDatasetNumber, "CKPlot2D::SetDatasetLineBreaks");
    // PlotDataWithLines walks the breaks once, forwards, with a single iterator, so they must
    // ascend without repeats. The entries are indices from 0 of points that begin a new line; one
    // past the last point is never reached and has no effect.
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    lineBreaks_[index - 1] = std::move(starts);
}

void CKPlot2D::SetDatasetLabel(int index, const char* label)
{
    // Checked against the capacity and not against numDatasets, so labels may be set before the
    // count is raised.
    if (index < 1 || index > kMaxDatasets)
        throw new CKError(kBadDatasetNumber, "CKPlot2D::SetDatasetLabel");
    if (!label)
        throw new CKError("Null pointer to data set label.", "CKPlot2D::SetDatasetLabel");
    datasetLabel[index - 1] = std::string(label);
}

void CKPlot2D::SetDatasetColor(PlotColor color, int index)
{
    if (index < 1 || index > kMaxDatasets)
        throw new CKError(kBadDatasetNumber, "CKPlot2D::SetDatasetColor");
    datasetColor[index - 1] = color;
}

void CKPlot2D::SetTopRightNotation(const char* text)
{
    if (!text)
        throw new CKError("Null pointer to top right notation lable.",
                          "CKPlot2D::SetTopRightNotation");
    topRightNotation = std::string(text);
    // The breaks are offsets into the text just replaced and would cut the new one at the wrong
    // places.
    notationBreaks_.clear();
}

void CKPlot2D::SetTopRightNotation(const char* text, std::vector<std::size_t> lineBreaks)
{
    SetTopRightNotation(text);
    // Has to follow the call above, which clears the breaks.
    notationBreaks_ = std::move(lineBreaks);
}

void CKPlot2D::SetSchemeColors(PlotColor text, PlotColor background)
{
    textColor = text;
    backgroundColor = background;
    gridColor = PlotGrey;
}

void CKPlot2D::ClearLabels()
{
    xTitle.clear();
    yTitle.clear();
    // Reset rather than set to an empty string: the legend skips a set without a label, while an
    // empty label would still take its 5 pixel gap.
    for (auto& label : datasetLabel)
        label.reset();
}

void CKPlot2D::SetClientRect(const plat::Rect& rect)
{
    // Compared before the rectangle is overwritten. The background is repainted on each call, but
    // OnPlotAreaChanged runs just for a real change.
    const bool changed = !(rect == clientRect);
    clientRect = rect;
    RepaintBackground();
    if (changed)
        OnPlotAreaChanged();
}

// ---------------------------------------------------------------------------
// Limits and layout

bool CKPlot2D::RoundAxisLimits(double& max, double& min, double step)
{
    // Note the order of the parameters, max before min, the reverse of MakeDrawable. When the
    // result is false both keep their values.
    if (!std::isfinite(max) || !std::isfinite(min))
        return false;
    double top = 0.0, bottom = 0.0;
    // A given step fixes the axis at ten steps. Data that reach further down than that do not
    // widen it: the range hangs from the top, and lower values are drawn at the bottom edge.
    if (step > 0.0) {
        if (!PlaceSteps(max, min, step, top, bottom))
            return false;
        max = top;
        min = bottom;
        return true;
    }
    // Without a given step the candidates are tried from fine to coarse, and the first whose ten
    // steps cover the data once placed on multiples of the step is taken. Example: -3..47 spans
    // 50, so step 5 is wide enough, but it lands on 0..50 and misses -3; step 8 gives -24..56 and
    // is accepted.
    const double span = std::fabs(max - min);
    static const double kMantissas[] = {1.0, 2.0, 3.0, 4.0, 5.0, 8.0};
    for (int k = -6; k <= 300; ++k) {
        const double decade = std::pow(10.0, k);
        for (double c : kMantissas) {
            const double l = c * decade;
            if (!(10.0 * l >= span))
                continue;
            if (!PlaceSteps(max, min, l, top, bottom))
                continue;
            // Ten steps as wide as the data can still miss min, because the ends sit on multiples
            // of the step; the search then goes on with the next candidate.
            if (min >= bottom && max <= top) {
                max = top;
                min = bottom;
                return true;
            }
        }
    }
    // Reached when the span overflows or no candidate fits. RoundLimitsByType ignores the result,
    // and MakeDrawable sees to limits that cannot be drawn.
    return false;
}

void CKPlot2D::RoundLimitsByType(AxisType type, bool yAxis, double& min, double& max)
{
    // Axis types without a case of their own, relative time and relative frequency among them,
    // keep the exact extremes of the data, so the trace fills the plot from edge to edge.
    switch (type) {
    case AxisI:
    case AxisQ:
    case AxisReal:
    case AxisImaginary:
    case AxisAmplitude:
        RoundAxisLimits(max, min, 0.0);
        break;
    case AxisMagnitudeDb:
    case AxisMagnitudeDbm:
        // A range above 45 dB gets 10 dB per division, thus an axis of 100 dB: -97..-12 becomes
        // -110..-10. Smaller ranges choose their own step.
        RoundAxisLimits(max, min, max - min > 45.0 ? 10.0 : 0.0);
        break;
    case AxisPhaseDeg:
        // Phases that fill more than half a circle show the whole one, -180..180. A narrower
        // range, or one that leaves these bounds, is rounded like an amplitude.
        if (max <= 180.0 && min >= -180.0 && max - min > 180.0) {
            min = -180.0;
            max = 180.0;
        } else {
            RoundAxisLimits(max, min, 0.0);
        }
        break;
    case AxisProbability:
        // Probabilities on the y axis start at zero. Rounding may still place the bottom below it,
        // and then the range moves up whole: 0..0.42 takes step 0.05, becomes -0.05..0.45 and ends
        // as 0..0.5. On the x axis the data's extremes stay.
        if (yAxis) {
            min = 0.0;
            RoundAxisLimits(max, min, 0.0);
            if (min < 0.0) {
                max += -min;
                min = 0.0;
            }
        }
        break;
    default:
        break;
    }
}

void CKPlot2D::MakeDrawable(double& min, double& max)
{
    // CalcPlotArea divides by max - min, so a range of zero or infinite width must not get that
    // far. With both ends unusable there is nothing to build on and 0..1 is shown.
    if (!std::isfinite(min) && !std::isfinite(max)) {
        min = 0.0;
        max = 1.0;
        return;
    }
    // One usable end is kept and the other is put one unit away from it.
    if (!std::isfinite(min))
        min = max - 1.0;
    if (!std::isfinite(max))
        max = min + 1.0;
    if (max == min) {
        // One value (or one point): show it in the middle of a range one
        // hundredth of its size either side, or of one unit around zero.
        const double v = min;
        // A single value of 50 gives h = 0.5 and the range 49.5..50.5; zero gives -0.5..0.5.
        const double h = v != 0.0 ? std::fabs(v) * 0.01 : 0.5;
        min = v - h;
        max = v + h;
    }
    const double span = max - min;
    // The reciprocal is tested as well because a span near the smallest doubles is not zero, yet
    // its scale in pixels per unit would overflow. Values so large that the widening above
    // overflows end here too.
    if (span == 0.0 || !std::isfinite(span) || !std::isfinite(1.0 / span)) {
        min = 0.0;
        max = 1.0;
    }
}

bool CKPlot2D::DatasetHoldsData(int i) const
{
    if (numPoints[i] <= 0)
        return false;
    // The flag picks which of the two arrays counts; the other one is not looked at.
    const bool hasX = xIsDouble[i] ? xDouble[i] != nullptr : xFloat[i] != nullptr;
    const bool hasY = yIsDouble[i] ? yDouble[i] != nullptr : yFloat[i] != nullptr;
    return hasX && hasY;
}

bool CKPlot2D::DataExtremes(bool ofY, double& min, double& max) const
{
    // A cleared chart keeps its arrays until new data replace them.
    if (!hasData)
        return false;
    bool any = false;
    // numDatasets can be written from outside without SetNumDatasets, so it is bounded before it
    // serves as an index limit.
    const int used = std::clamp(numDatasets, 1, kMaxDatasets);
    for (int i = 0; i < used; ++i) {
        if (!DatasetHoldsData(i))
            continue;
        const bool isDouble = ofY ? yIsDouble[i] : xIsDouble[i];
        double lo = 0.0, hi = 0.0;
        if (isDouble) {
            const double* v = ofY ? yDouble[i] : xDouble[i];
            lo = CKArrayMath::FindMin(v, numPoints[i]);
            hi = CKArrayMath::FindMax(v, numPoints[i]);
        } else {
            const float* v = ofY ? yFloat[i] : xFloat[i];
            lo = CKArrayMath::FindMin(v, numPoints[i]);
            hi = CKArrayMath::FindMax(v, numPoints[i]);
        }
        // The first filled data set seeds the result whatever min and max held before. When no set
        // holds data they are left untouched and the result is false.
        if (!any || lo < min)
            min = lo;
        if (!any || hi > max)
            max = hi;
        any = true;
    }
    return any;
}

void CKPlot2D::EqualizeSpans()
{
    const double sx = xMax - xMin, sy = yMax - yMin;
    // A tiny relative difference counts as equal, so rounding errors do not shift an axis on each
    // call.
    if (!(sx > 0.0) || !(sy > 0.0) || std::fabs(sx - sy) <= 1e-12 * std::max(sx, sy))
        return;
    // The axis with the smaller span is widened to the other's; narrowing the wider one would cut
    // data off.
    const bool widenX = sx < sy;
    const double span = widenX ? sy : sx;
    double& lo = widenX ? xMin : yMin;
    double& hi = widenX ? xMax : yMax;
    // On a multiple of the wider axis's grid step when one still covers the
    // range, so that the labels stay as round as that axis's.
    const double step = span / 10.0;
    // Widened evenly about its middle, then moved to a multiple of the step if the old range still
    // fits. Example: x spans 10 and y is 1..4, so the step is 1 and y would start at -2.5; snapped
    // to -3 it becomes -3..7.
    double newLo = (lo + hi) / 2.0 - span / 2.0;
    const double snapped = std::round(newLo / step) * step;
    if (snapped <= lo && snapped + span >= hi)
        newLo = snapped;
    lo = newLo;
    hi = newLo + span;
}

namespace {
// The largest square in `area`, centred in it.
plat::Rect CentredSquare(const plat::Rect& area)
{
    // A window smaller than its margins gives a negative width or height; the side then becomes 0
    // rather than turning the rectangle inside out.
    const int side = std::max(std::min(area.Width(), area.Height()), 0);
    const int left = area.left + (area.Width() - side) / 2;
    const int top = area.top + (area.Height() - side) / 2;
    return {left, top, left + side, top + side};
}
} // namespace

void CKPlot2D::LayoutPlotArea()
{
    const plat::Rect& c = clientRect;
    const int top = c.top + ((legendOn || notationOn) ? kMarginTopWithText : kMarginTop);
    // Laid out first with a single text row, because the room for the notation is measured from
    // the plot rectangle this call sets.
    LayoutMargins(top);
    notationLabels_.clear();
    if (!notationOn || !topRightNotation || topRightNotation->empty())
        return;

    // The notation's row is the legend's, above the plot. A text too long for
    // it is not cut at the window's edge: it goes on to more rows, and the
    // plot gives up their height.
    const CKTextMetrics text(labelFont);
    // The notation ends at the plot's right edge and may reach left beyond the plot to the
    // window's edge gap, but not into legend text: there it has to stay kLabelGap away.
    const int edge = c.left + kEdgeGap;
    const int legendRight = LegendRight(text);
    const int leftLimit = legendRight > plotRect.left ? std::max(edge, legendRight + kLabelGap) : edge;
    if (plotRect.right - text.Width(*topRightNotation) >= leftLimit) {
        notationLabels_.push_back({{plotRect.right, plotRect.top - 4}, *topRightNotation,
                                   plat::text::Right | plat::text::Baseline});
        return;
    }
    const std::vector<std::string> lines = WrapNotation(text, c.Width() - 2 * kEdgeGap);
    // Beside a legend the last line would run into it: all go above it.
    const int firstRow = legendRight > plotRect.left ? 1 : 0;
    // Rows count upwards from the plot, row 0 being the legend's. With a legend and two lines,
    // firstRow is 1 and rows is 3: the first line goes to row 2, the second to row 1, and the
    // plot's top sinks by two text heights.
    const int rows = firstRow + static_cast<int>(lines.size());
    if (rows > 1)
        LayoutMargins(top + (rows - 1) * text.Height());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int row = firstRow + static_cast<int>(lines.size() - 1 - i);
        // Uses the plot rectangle after the second LayoutMargins, so the baselines follow the
        // lowered top.
        const int baseline = plotRect.top - 4 - row * text.Height();
        // A line that would stick out of the window on the left when it ends at the plot's right
        // edge starts at the window's edge gap instead.
        if (plotRect.right - text.Width(lines[i]) >= edge)
            notationLabels_.push_back({{plotRect.right, baseline}, lines[i], plat::text::Right | plat::text::Baseline});
        else
            notationLabels_.push_back({{edge, baseline}, lines[i], plat::text::Left | plat::text::Baseline});
    }
}

namespace {
// `s` cut at the blanks `at` (ascending) into lines of at most `width`
// pixels where it can be: each line takes as many of the pieces as fit.
// Lines carry no blanks at their ends.
std::vector<std::string> FillLines(const std::string& s, const std::vector<std::size_t>& at, int width,
                                   const CKTextMetrics& text)
{
    auto piece = [&](std::size_t from, std::size_t to) {
        while (from < to && s[from] == ' ')
            ++from;
        while (to > from && s[to - 1] == ' ')
            --to;
        return s.substr(from, to - from);
    };
    std::vector<std::string> lines;
    std::size_t lineStart = 0, lastBreak = 0;
    // Called with the end of the next piece. If the line up to there is too wide, it is closed at
    // the last break before it. Without such a break the line is a single piece and stays whole,
    // however wide. Example with room for 10 equal letters: "aaaa bbbb cccc" is closed before
    // "cccc", as 9 letters fit and 14 do not.
    auto close = [&](std::size_t end) {
        if (lastBreak > lineStart && text.Width(piece(lineStart, end)) > width) {
            lines.push_back(piece(lineStart, lastBreak));
            lineStart = lastBreak;
        }
    };
    for (std::size_t b : at) {
        close(b);
        lastBreak = b;
    }
    // The text after the last break has no break of its own behind it, so it is tested here once
    // more; what remains is the last line.
    close(s.size());
    lines.push_back(piece(lineStart, s.size()));
    // Neighbouring breaks in one run of blanks, or a text of blanks alone, leave empty pieces that
    // would otherwise take up a row.
    lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
    return lines;
}

std::vector<std::size_t> Blanks(const std::string& s)
{
    std::vector<std::size_t> at;
    for (std::size_t i = s.find(' '); i != std::string::npos; i = s.find(' ', i + 1))
        at.push_back(i);
    return at;
}
} // namespace

std::vector<std::string> CKPlot2D::WrapNotation(const CKTextMetrics& text, int width) const
{
    const std::string& s = *topRightNotation;
    // Where a field ends: the breaks given and runs of blanks.
    std::vector<std::size_t> breaks;
    // A given position that lies past the text or not on a blank is ignored, so it cannot split a
    // word.
    for (std::size_t at : notationBreaks_)
        if (at < s.size() && s[at] == ' ')
            breaks.push_back(at);
    for (std::size_t at = s.find("  "); at != std::string::npos; at = s.find("  ", at + 2))
        breaks.push_back(at);
    // FillLines needs its breaks ascending, and the two sources are mixed here; one position may
    // come from both.
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());

    // Whole fields while they fit a line; a field too long for one goes on
    // at its blanks, word by word.
    std::vector<std::string> lines;
    // The first pass breaks between fields, the second inside a field that is too wide by itself.
    // A single word wider than the line remains whole.
    for (const std::string& field : FillLines(s, breaks, width, text)) {
        if (text.Width(field) <= width) {
            lines.push_back(field);
            continue;
        }
        for (std::string& part : FillLines(field, Blanks(field), width, text))
            lines.push_back(std::move(part));
    }
    return lines;
}

int CKPlot2D::LegendRight(const CKTextMetrics& text) const
{
    // The plot's left edge as result means that the legend has no text; LayoutPlotArea tests for
    // that before it keeps clear of the legend.
    if (!legendOn)
        return plotRect.left;
    int x = plotRect.left, right = plotRect.left;
    for (int i = 0; i < std::clamp(numDatasets, 0, kMaxDatasets); ++i) {
        if (!datasetLabel[i])
            continue;
        right = x + text.Width(*datasetLabel[i]);
        // The gap of 5 pixels must match the one in DrawLegend, or the room kept free would differ
        // from the room used.
        x = right + 5;
    }
    return right;
}

void CKPlot2D::LayoutMargins(int top)
{
    const CKTextMetrics text(labelFont);
    const int cell = text.Height();
    const plat::Rect& c = clientRect;
    // Below the plot: the x labels 6 pixels down, the title under them.
    xTitleGap = std::max(20, 6 + cell);
    const int bottom = c.bottom - std::max(kMarginBottom, (xTitle.empty() ? 6 : xTitleGap) + cell + 1);
    int left = kMarginLeft, right = kMarginRight;
    // Each round widens a margin that a text overran; a wider margin leaves
    // fewer or shorter labels, so this settles in a round or two. A window too
    // narrow for its labels keeps a plot at least kMinPlot wide.
    constexpr int kMinPlot = 20;
    for (int round = 0; round < 8; ++round) {
        const plat::Rect area{c.left + left, top, c.right - right, bottom};
        // Set anew in each round, since the label methods below read plotRect, and its size
        // decides how many labels there are.
        plotRect = equalScales ? CentredSquare(area) : area;

        int widest = 0;
        // Widths alone matter here, so the ascent is passed as 0; it would only move the labels
        // vertically.
        for (const CKPlotLabel& label : YTickLabels(0))
            widest = std::max(widest, text.Width(label.text));
        yTitleGap = std::max(44, 3 + widest + kLabelGap);
        // The leftmost pixel the y texts reach: one line of the upright title beyond its gap, or
        // the widest label and its 3 pixels when there is no title.
        int textLeft = plotRect.left - (yTitle.empty() ? 3 + widest : yTitleGap + cell);

        // The x labels: as many as stand apart.
        const int plotWidth = plotRect.right - plotRect.left;
        int textRight = plotRect.right;
        // A step counts in tenths of the axis. The search starts at the one LabelStep allows for
        // the width and takes coarser ones until no two labels meet. Step 10 leaves the two ends
        // and is taken even if they touch.
        for (int step : {1, 2, 5, 10}) {
            if (step < LabelStep(plotWidth, 100, 300, 500))
                continue;
            // Stored before XTickLabels is called, which reads it; the last value tried is also
            // the one the drawing uses later.
            xLabelStep = step;
            std::vector<std::pair<plat::Rect, std::string>> boxes;
            for (const CKPlotLabel& label : XTickLabels())
                boxes.push_back({text.Box(label.at, label.text, label.align), label.text});
            // The extra middle label of a centred axis is appended last, so the boxes need sorting
            // before neighbours can be compared.
            std::sort(boxes.begin(), boxes.end(),
                      [](const auto& a, const auto& b) { return a.first.left < b.first.left; });
            bool apart = true;
            for (std::size_t i = 1; i < boxes.size(); ++i) {
                const plat::Rect &a = boxes[i - 1].first, &b = boxes[i].first;
                // The middle "0" of a centred axis may fall on the label of
                // the middle division: the same text in the same place.
                const bool same = boxes[i - 1].second == boxes[i].second && std::abs(a.left - b.left) <= 1;
                apart = apart && (same || a.right + kLabelGap <= b.left);
            }
            if (apart || step == 10) {
                // Labels are centred on their ticks, so those at the ends stick out half their
                // width beyond the plot. Only the boxes of the accepted step count for the
                // margins.
                for (const auto& [box, label] : boxes) {
                    textLeft = std::min(textLeft, box.left);
                    textRight = std::max(textRight, box.right);
                }
                break;
            }
        }

        const int growLeft = std::max(c.left + kEdgeGap - textLeft, 0);
        const int growRight = std::max(textRight - (c.right - kEdgeGap), 0);
        if (growLeft == 0 && growRight == 0)
            break;
        // Stops before the margins change, so plotRect still belongs to the margins in use; labels
        // may then run past the window's edge.
        if (c.Width() - (left + growLeft) - (right + growRight) < kMinPlot)
            break;
        left += growLeft;
        right += growRight;
    }
}

void CKPlot2D::CalcPlotArea(DrawMode mode)
{
    try {
        // A continued drawing adds to what is on the screen, so it keeps the limits: new ones
        // would not match the pixels already drawn.
        const bool continuation = mode == DrawMode::Continue;
        fullRedraw = !continuation;

        double lo = 0.0, hi = 0.0;
        if (autoscaleXOn && !continuation && DataExtremes(false, lo, hi)) {
            xMin = lo;
            xMax = hi;
            RoundLimitsByType(xAxisType, false, xMin, xMax);
        }

        if (DataExtremes(true, lo, hi)) {
            // The extremes seen are carried on from call to call, also while y autoscaling is off
            // or a drawing is continued.
            if (lo < dataYMin)
                dataYMin = lo;
            if (hi > dataYMax)
                dataYMax = hi;
            if (autoscaleYOn && !continuation) {
                yMin = lo;
                yMax = hi;
                RoundLimitsByType(yAxisType, true, yMin, yMax);
            }
        }

        // The order matters from here on: limits must be drawable before spans are compared,
        // titles and unit factors come from the final limits, the margins depend on those texts,
        // and the scales depend on the plot rectangle.
        MakeDrawable(xMin, xMax);
        MakeDrawable(yMin, yMax);
        if (equalScales)
            EqualizeSpans();

        if (xAxisType == AxisRelativeFreq && !centerRelativeFreq)
            CKAxisScale::MakeAxisLabel(xAxisType, true, xMin - referenceFreq,
                                       xMax - referenceFreq, xUnitFactor, xTitle);
        else
            CKAxisScale::MakeAxisLabel(xAxisType, xMin, xMax, xUnitFactor, xTitle);
        CKAxisScale::MakeAxisLabel(yAxisType, yMin, yMax, yUnitFactor, yTitle);

        // The plot rectangle follows the texts around it.
        LayoutPlotArea();
        // Pixels per unit of data. MakeDrawable has made sure that neither divisor is zero.
        xScale = (plotRect.right - plotRect.left) / (xMax - xMin);
        yScale = (plotRect.bottom - plotRect.top) / (yMax - yMin);
    } catch (CKError* e) {
        e->AddFunctionName("CKPlot2D::CalcPlotArea");
        throw;
    }
}

int CKPlot2D::LabelStep(int pixels, int a, int b, int c)
{
    // The result is the distance between labels in tenths of the axis. A plot 200 pixels high with
    // the limits 80, 130 and 230 gets 2, which makes six labels.
    if (pixels <= a)
        return 10;
    if (pixels <= b)
        return 5;
    if (pixels <= c)
        return 2;
    return 1;
}

std::vector<CKPlotLabel> CKPlot2D::XTickLabels() const
{
    std::vector<CKPlotLabel> labels;
    const int w = plotRect.right - plotRect.left;
    // LayoutMargins chooses the step by measuring the labels; the width alone decides as long as
    // it has set none.
    const int d = xLabelStep > 0 ? xLabelStep : LabelStep(w, 100, 300, 500);
    const double span = xMax - xMin;
    const bool relativeTime = xAxisType == AxisRelativeTime;
    const bool relativeFreq = xAxisType == AxisRelativeFreq;
    // These bounds serve only to choose the number of decimals. That number is shared by the whole
    // axis, and 10 / d + 1 is the number of labels, 6 for a step of 2.
    const double lo = relativeTime ? 0.0 : xMin / xUnitFactor;
    const double hi = relativeTime ? span / xUnitFactor : xMax / xUnitFactor;
    const int decimals = CalcNumDecimals(lo, hi, 10 / d + 1);
    const int y = plotRect.bottom + 6;
    for (int k = 0; k <= 10; k += d) {
        double value;
        if (relativeTime)
            value = span * k / 10.0;
        else if (relativeFreq && centerRelativeFreq)
            value = span * k / 10.0 - span / 2.0;
        else if (relativeFreq)
            value = (xMin - referenceFreq) + span * k / 10.0;
        else
            value = xMin + span * k / 10.0;
        // With w - 1 the last tick falls on the last pixel column inside the plot: left 60 and
        // width 401 put the middle tick at 260 and the last at 460.
        labels.push_back({{RoundToInt(plotRect.left + k * (w - 1) / 10.0), y},
                          FormatTick(value / xUnitFactor, decimals), plat::text::Center});
    }
    // The reference sits at the fifth tenth, which steps of 2 and 10 skip, so its zero is added.
    // With step 5 the label appears twice in the same place, which LayoutMargins allows for.
    if (relativeFreq && centerRelativeFreq && d > 1)
        labels.push_back({{plotRect.left + (w - 1) / 2, y}, FormatTick(0.0, decimals),
                          plat::text::Center});
    return labels;
}

std::vector<CKPlotLabel> CKPlot2D::YTickLabels(int fontAscent) const
{
    std::vector<CKPlotLabel> labels;
    const int h = plotRect.bottom - plotRect.top;
    const int d = LabelStep(h, 80, 130, 230);
    const int decimals = CalcNumDecimals(yMin / yUnitFactor, yMax / yUnitFactor, 10 / d + 1);
    for (int k = 0; k <= 10; k += d) {
        const double value = yMin + (yMax - yMin) * k / 10.0;
        // Pixel rows grow downwards, so higher values subtract. Half the ascent lowers the
        // baseline until the text is centred on its tick: bottom 300, height 201 and ascent 11
        // give 200 + 5 = 205 for the middle label.
        const int y = RoundToInt(plotRect.bottom - k * (h - 1) / 10.0) + fontAscent / 2;
        labels.push_back({{plotRect.left - 3, y}, FormatTick(value / yUnitFactor, decimals),
                          plat::text::Right | plat::text::Baseline});
    }
    return labels;
}

CKPlotLabel CKPlot2D::XTitleLabel() const
{
    return {{(plotRect.left + plotRect.right) / 2, plotRect.bottom + xTitleGap}, xTitle, plat::text::Center};
}

CKPlotLabel CKPlot2D::YTitleLabel() const
{
    return {{plotRect.left - yTitleGap, (plotRect.top + plotRect.bottom) / 2}, yTitle,
            plat::text::Center | plat::text::Bottom};
}

// ---------------------------------------------------------------------------
// Drawing everything but the data

void CKPlot2D::DrawAll(plat::Painter& dc, DrawMode mode)
{
    try {
        // Leaves before CalcPlotArea, so limits, scales and plot rectangle keep the values of the
        // last layout.
        if (!hasData && !frameWithoutData) {
            DrawBackground(dc);
            return;
        }
        // Must come first: the drawing methods below read the plot rectangle, titles and label
        // positions it sets. The background then precedes the rest because it paints over it.
        CalcPlotArea(mode);
        if (!hasData) {
            // No legend or notation: they speak of data sets not drawn.
            DrawBackground(dc);
            if (gridOn)
                DrawGrid(dc);
            DrawAxesLabels(dc);
            return;
        }
        DrawBackground(dc);
        if (gridOn)
            DrawGrid(dc);
        DrawAxesLabels(dc);
        DrawLegend(dc);
        DrawNotations(dc);
    } catch (CKError* e) {
        e->AddFunctionName("CKPlot2D::DrawAll");
        throw;
    }
}

void CKPlot2D::DrawBackground(plat::Painter& dc)
{
    try {
        const plat::Rgb colour = GetRGBColor(backgroundColor);
        if (fullRedraw) {
            dc.FillRect(clientRect, colour);
        } else {
            // A continued drawing clears the strips below and left of the plot, where the axis
            // labels stand, and leaves the trace inside it alone.
            dc.FillRect({plotRect.left, plotRect.bottom, clientRect.right, clientRect.bottom},
                        colour);
            dc.FillRect({clientRect.left, clientRect.top, plotRect.left, clientRect.bottom},
                        colour);
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKPlot2D::DrawBackground");
        throw;
    }
}

int CKPlot2D::ProjectX(double x) const
{
    if (x > xMax)
        x = xMax;
    // The negated comparison is true for NaN as well, which so lands on the minimum. Clamping
    // before the multiplication keeps the pixel inside the plot.
    if (!(x >= xMin))
        x = xMin; // NaN too
    return RoundToInt(plotRect.left + (x - xMin) * xScale);
}

int CKPlot2D::ProjectY(double y) const
{
    if (y > yMax)
        y = yMax;
    if (!(y >= yMin))
        y = yMin;
    return RoundToInt(plotRect.bottom - (y - yMin) * yScale);
}

void CKPlot2D::GridLines(int (&columns)[9], int (&rows)[9]) const
{
    // The inner lines at the tenths of the axes, without the frame. DrawGrid and FrameSignature
    // share them, so a line that moves also changes the signature.
    for (int i = 1; i <= 9; ++i) {
        columns[i - 1] = ProjectX(xMin + (xMax - xMin) * i / 10.0);
        rows[i - 1] = ProjectY(yMin + (yMax - yMin) * i / 10.0);
    }
}

namespace {

// Appends values to a signature, each closed so that no two sequences of
// values give the same text.
class Signature {
public:
    // The semicolon keeps 1 and 23 ("1;23;") apart from 12 and 3 ("12;3;").
    Signature& operator<<(long long v)
    {
        text_ += std::to_string(v);
        text_ += ';';
        return *this;
    }
    // The length goes in front because the text may itself contain semicolons or digits: "ab"
    // becomes "2;ab".
    Signature& operator<<(const std::string& s)
    {
        *this << static_cast<long long>(s.size());
        text_ += s;
        return *this;
    }
    Signature& operator<<(const plat::Rect& r) { return *this << r.left << r.top << r.right << r.bottom; }
    Signature& operator<<(const plat::Font& f)
    {
        return *this << f.face << f.pointSize << f.pixelHeight << f.cellHeight << f.bold << f.italic
                     << f.escapement;
    }
    Signature& operator<<(const std::vector<CKPlotLabel>& labels)
    {
        *this << static_cast<long long>(labels.size());
        for (const CKPlotLabel& l : labels)
            *this << l.at.x << l.at.y << l.text << l.align;
        return *this;
    }
    // Moves the text out, so the object is finished after this call.
    std::string Take() { return std::move(text_); }

private:
    std::string text_;
};

} // namespace

std::string CKPlot2D::FrameSignature() const
{
    // Gathers what the frame drawing depends on, so that equal signatures stand for an equal
    // frame. It reads the plot rectangle and notation lines of the last CalcPlotArea and must
    // follow it. Anything new that the background, grid, label, legend or notation methods draw by
    // has to be added here.
    Signature s;
    s << clientRect << plotRect << backgroundColor << gridColor << textColor << fullRedraw << gridOn;
    // The same condition as in DrawGrid: inner lines count only when they would be drawn.
    if (gridOn && (fullRedraw || gridPending)) {
        int columns[9], rows[9];
        GridLines(columns, rows);
        for (int i = 0; i < 9; ++i)
            s << columns[i] << rows[i];
    }
    s << XTickLabels() << YTickLabels(0) << std::vector<CKPlotLabel>{XTitleLabel(), YTitleLabel()} << labelFont
      << verticalFont;
    s << legendOn << notationOn;
    if (legendOn) {
        s << numDatasets;
        // Whether a label exists is recorded apart from its text, since a missing and an empty
        // label place the following ones differently.
        for (int i = 0; i < std::clamp(numDatasets, 0, kMaxDatasets); ++i)
            s << datasetLabel[i].has_value() << datasetLabel[i].value_or("") << datasetColor[i];
    }
    if (notationOn)
        s << topRightNotation.has_value() << topRightNotation.value_or("") << notationLabels_;
    return s.Take();
}

void CKPlot2D::DrawGrid(plat::Painter& dc)
{
    try {
        dc.SetPen(GetRGBColor(gridColor), 1);
        const plat::Rect& r = plotRect;
        const plat::Point frame[] = {
            {r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}, {r.left, r.top},
            {r.left, r.bottom}};
        // The outline is drawn on each call because the strip that DrawBackground clears below the
        // plot starts on the row of the bottom edge.
        dc.DrawPolyline(frame, 5);
        // In a continued drawing the inner lines would run over the trace already there, so they
        // are drawn only when gridPending asks for them, and the flag is then cleared.
        if (fullRedraw || gridPending) {
            int columns[9], rows[9];
            GridLines(columns, rows);
            for (int x : columns)
                dc.DrawLine({x, r.bottom}, {x, r.top});
            for (int y : rows)
                dc.DrawLine({r.left, y}, {r.right, y});
        }
        gridPending = false;
    } catch (CKError* e) {
        e->AddFunctionName("CKPlot2D::DrawGrid");
        throw;
    }
}

void CKPlot2D::DrawAxesLabels(plat::Painter& dc)
{
    try {
        dc.SetTextColour(GetRGBColor(textColor));
        dc.SetFont(labelFont);
        for (const CKPlotLabel& label : XTickLabels())
            dc.DrawTextAt(label.at, label.text, label.align);
        if (!xTitle.empty()) {
            const CKPlotLabel title = XTitleLabel();
            dc.DrawTextAt(title.at, title.text, title.align);
        }
        for (const CKPlotLabel& label : YTickLabels(dc.FontAscent()))
            dc.DrawTextAt(label.at, label.text, label.align);
        if (!yTitle.empty()) {
            const CKPlotLabel title = YTitleLabel();
            dc.SetFont(verticalFont);
            dc.DrawTextAt(title.at, title.text, title.align);
            // Puts the upright font back so that what is drawn next is not turned.
            dc.SetFont(labelFont);
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKPlot2D::DrawAxesLabels");
        throw;
    }
}

void CKPlot2D::CheckNumDatasets() const
{
    if (numDatasets < 1 || numDatasets > kMaxDatasets)
        Raise(kBadDatasetCount);
}

void CKPlot2D::DrawLegend(plat::Painter& dc)
{
    try {
        if (!legendOn)
            return;
        CheckNumDatasets();
        dc.SetFont(labelFont);
        int x = plotRect.left;
        // The same row and gap that LayoutPlotArea reckons with for a notation beside the legend.
        // The position advances by the painter's own measure of each label.
        const int y = plotRect.top - 4;
        for (int i = 0; i < numDatasets; ++i) {
            if (!datasetLabel[i])
                continue;
            dc.SetTextColour(GetRGBColor(datasetColor[i]));
            dc.DrawTextAt({x, y}, *datasetLabel[i], plat::text::Left | plat::text::Baseline);
            x += dc.TextExtent(*datasetLabel[i]).x + 5;
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKPlot2D::DrawLegend");
        throw;
    }
}

void CKPlot2D::DrawNotations(plat::Painter& dc)
{
    try {
        if (!notationOn || !topRightNotation)
            return;
        dc.SetFont(labelFont);
        dc.SetTextColour(GetRGBColor(textColor));
        // Wrapping and positions were settled in LayoutPlotArea; a text changed since then shows
        // after the next layout.
        for (const CKPlotLabel& line : notationLabels_)
            dc.DrawTextAt(line.at, line.text, line.align);
    } catch (CKError* e) {
        e->AddFunctionName("CKPlot2D::DrawNotations");
        throw;
    }
}

// ---------------------------------------------------------------------------
// Projection and data

void CKPlot2D::ProjectAPoint(double* x, double* y, int n, int32_t* px, int32_t* py) const
{
    try {
        if (!x || !y)
            Raise(kNullInput);
        if (!px || !py)
            Raise("Null pointer to output data.");
        if (n <= 0)
            Raise(kBadPointCount);
        // Works in place: x and y are overwritten, which is why MapBlock hands over copies. The
        // steps are those of ProjectX, done array by array. With limits 0..10, left edge 60 and 40
        // pixels per unit, 2.5 becomes 100 and then 160.
        CKArrayMath::LimitMaxValue(x, n, xMax);
        CKArrayMath::LimitMinValue(x, n, xMin);
        CKArrayMath::ArrayScalarAdd(x, -xMin, n);
        CKArrayMath::ArrayScalarMult(x, xScale, n);
        CKArrayMath::ArrayScalarAdd(x, static_cast<double>(plotRect.left), n);
        CKArrayMath::LimitMaxValue(y, n, yMax);
        CKArrayMath::LimitMinValue(y, n, yMin);
        CKArrayMath::ArrayScalarAdd(y, -yMin, n);
        // The negative scale turns the axis over, as pixel rows grow downwards: 5 at 20 pixels per
        // unit and bottom 250 gives -100 and then 150.
        CKArrayMath::ArrayScalarMult(y, -yScale, n);
        CKArrayMath::ArrayScalarAdd(y, static_cast<double>(plotRect.bottom), n);
        CKArrayMath::CopyArray(x, n, px);
        CKArrayMath::CopyArray(y, n, py);
        // A NaN passes the limits above and converts to an arbitrary bound;
        // the pixel limits keep it on the plot (and the painter's numbers small).
        const plat::Rect& r = plotRect;
        CKArrayMath::LimitMinValue(px, n, std::min(r.left, r.right));
        CKArrayMath::LimitMaxValue(px, n, std::max(r.left, r.right));
        CKArrayMath::LimitMinValue(py, n, std::min(r.top, r.bottom));
        CKArrayMath::LimitMaxValue(py, n, std::max(r.top, r.bottom));
    } catch (CKError* e) {
        e->AddFunctionName("CKPlot2D::ProjectAPoint");
        throw;
    }
}

void CKPlot2D::EnsureWork()
{
    // workPoints_ is allocated last, so when it is set the other four are too. The catch below
    // nulls those, so a failed attempt is repeated from the start by the next call.
    if (workPoints_)
        return;
    try {
        workX_ = AllocBuffer<double>(kBlock);
        workY_ = AllocBuffer<double>(kBlock);
        workPX_ = AllocBuffer<int32_t>(kBlock);
        workPY_ = AllocBuffer<int32_t>(kBlock);
        // Four points for each element, because a symbol takes two strokes with two ends each.
        workPoints_ = AllocBuffer<plat::Point>(4 * static_cast<std::size_t>(kBlock));
    } catch (CKError* e) {
        FreeBuffer(workX_);
        FreeBuffer(workY_);
        FreeBuffer(workPX_);
        FreeBuffer(workPY_);
        workX_ = workY_ = nullptr;
        workPX_ = workPY_ = nullptr;
        e->SetMessage("Error alloating memory.");
        throw;
    }
}

namespace {
template <typename T>
void ToDoubles(const T* src, int n, double* dst)
{
    CKArrayMath::CopyArray(src, n, dst);
}
} // namespace

// Projects up to kBlock points into workPX_ / workPY_.
template <typename X, typename Y>
void CKPlot2D::MapBlock(const X* x, const Y* y, int n, plat::Point* out)
{
    // At most kBlock points fit. The sources are copied into the work arrays, so the stored data
    // stay unchanged. Without `out` the pixels remain in workPX_ and workPY_ until the next block.
    EnsureWork();
    ToDoubles(x, n, workX_);
    ToDoubles(y, n, workY_);
    ProjectAPoint(workX_, workY_, n, workPX_, workPY_);
    if (out)
        for (int j = 0; j < n; ++j)
            out[j] = {workPX_[j], workPY_[j]};
}

namespace {
template <typename X, typename Y>
void MapAll(CKPlot2D& plot, const X* x, const Y* y, int n, plat::Point* out,
            void (CKPlot2D::*block)(const X*, const Y*, int, plat::Point*), int blockSize)
{
    if (!x || !y)
        Raise(kNullInput);
    if (!out)
        Raise("Null pointer to output data.");
    if (n <= 0)
        Raise(kBadPointCount);
    // The last block is shorter when n is no multiple of the block size.
    for (int start = 0; start < n; start += blockSize)
        (plot.*block)(x + start, y + start, std::min(blockSize, n - start), out + start);
}
} // namespace

void CKPlot2D::MapToPoints(const float* x, const float* y, int n, plat::Point* out)
{
    try {
        MapAll(*this, x, y, n, out, &CKPlot2D::MapBlock<float, float>, kBlock);
    } catch (CKError* e) {
        e->AddFunctionName("CKPlot2D::MapToPoints");
        throw;
    }
}

void CKPlot2D::MapToPoints(const double* x, const float* y, int n, plat::Point* out)
{
    try {
        MapAll(*this, x, y, n, out, &CKPlot2D::MapBlock<double, float>, kBlock);
    } catch (CKError* e) {
        e->AddFunctionName("CKPlot2D::MapToPoints");
        throw;
    }
}

void CKPlot2D::MapToPoints(const float* x, const double* y, int n, plat::Point* out)
{
    try {
        MapAll(*this, x, y, n, out, &CKPlot2D::MapBlock<float, double>, kBlock);
    } catch (CKError* e) {
        e->AddFunctionName("CKPlot2D::MapToPoints");
        throw;
    }
}

void CKPlot2D::MapToPoints(const double* x, const double* y, int n, plat::Point* out)
{
    try {
        MapAll(*this, x, y, n, out, &CKPlot2D::MapBlock<double, double>, kBlock);
    } catch (CKError* e) {
        e->AddFunctionName("CKPlot2D::MapToPoints");
        throw;
    }
}

void CKPlot2D::CheckDataset(int i) const
{
    // Tests much the same as DatasetHoldsData, but raises an error that names the cause, since
    // plotting or saving has been asked for. The index counts from 0.
    if (xIsDouble[i] ? !xDouble[i] : !xFloat[i])
        Raise("Null pointer to x data.");
    if (yIsDouble[i] ? !yDouble[i] : !yFloat[i])
        Raise("Null pointer to y data.");
    if (numPoints[i] <= 0)
        Raise(kBadPointCount);
    if (datasetColor[i] < PlotBlack || datasetColor[i] > PlotYellow)
        Raise("Invalid color for plotting data.");
}

namespace {
// Calls f(start, count) over the blocks of data set i, projected into the
// engine's work arrays.
template <typename F>
void ForEachBlock(CKPlot2D& plot, int i, int blockSize, F&& f,
                  void (CKPlot2D::*ff)(const float*, const float*, int, plat::Point*),
                  void (CKPlot2D::*df)(const double*, const float*, int, plat::Point*),
                  void (CKPlot2D::*fd)(const float*, const double*, int, plat::Point*),
                  void (CKPlot2D::*dd)(const double*, const double*, int, plat::Point*))
{
    const int n = plot.numPoints[i];
    for (int start = 0; start < n; start += blockSize) {
        const int m = std::min(blockSize, n - start);
        // The two flags select one of four mappings. No output array is passed, so f must use
        // workPX_ and workPY_ before it returns; the next block overwrites them.
        if (plot.xIsDouble[i] && plot.yIsDouble[i])
            (plot.*dd)(plot.xDouble[i] + start, plot.yDouble[i] + start, m, nullptr);
        else if (plot.xIsDouble[i])
            (plot.*df)(plot.xDouble[i] + start, plot.yFloat[i] + start, m, nullptr);
        else if (plot.yIsDouble[i])
            (plot.*fd)(plot.xFloat[i] + start, plot.yDouble[i] + start, m, nullptr);
        else
            (plot.*ff)(plot.xFloat[i] + start, plot.yFloat[i] + start, m, nullptr);
        f(start, m);
    }
}
} // namespace

void CKPlot2D::PlotData(plat::Painter& dc)
{
    try {
        // Bars go first and symbols last, so that filled bars do not hide the lines or the point
        // marks.
        PlotDataWithBars(dc);
        PlotDataWithLines(dc);
        PlotDataWithSymbols(dc);
    } catch (CKError* e) {
        e->AddFunctionName("CKPlot2D::PlotData");
        throw;
    }
}

void CKPlot2D::PlotDataWithLines(plat::Painter& dc)
{
    try {
        if (!hasData)
            return;
        CheckNumDatasets();
        for (int i = 0; i < numDatasets; ++i) {
            if (!drawLines[i])
                continue;
            CheckDataset(i);
            dc.SetPen(GetRGBColor(datasetColor[i]), 1);
            EnsureWork();
            // A block's polyline starts at the previous block's last point,
            // so the blocks join into one line, unless a new line begins on
            // the block's first point.
            const std::vector<int>& breaks = lineBreaks_[i];
            // A break at point 0 is skipped: a line starts there anyway, and drawing on it would
            // pass an empty polyline.
            auto nextBreak = std::upper_bound(breaks.begin(), breaks.end(), 0);
            plat::Point last{};
            // Blocks are one point shorter than the work arrays, which leaves a place for the
            // point carried over: a polyline has at most kBlock points.
            ForEachBlock(
                *this, i, kBlock - 1,
                [&](int start, int m) {
                    plat::Point* p = workPoints_;
                    int count = 0;
                    if (start > 0)
                        p[count++] = last;
                    for (int j = 0; j < m; ++j) {
                        if (nextBreak != breaks.end() && *nextBreak == start + j) {
                            ++nextBreak;
                            dc.DrawPolyline(p, count);
                            count = 0;
                        }
                        p[count++] = {workPX_[j], workPY_[j]};
                    }
                    // Kept before the buffer is used again for the next block. A block has at
                    // least one point, so count is not zero here.
                    last = p[count - 1];
                    dc.DrawPolyline(p, count);
                },
                &CKPlot2D::MapBlock<float, float>, &CKPlot2D::MapBlock<double, float>,
                &CKPlot2D::MapBlock<float, double>, &CKPlot2D::MapBlock<double, double>);
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKPlot2D::PlotDataWithLines");
        throw;
    }
}

void CKPlot2D::PlotDataWithSymbols(plat::Painter& dc)
{
    try {
        if (!hasData)
            return;
        CheckNumDatasets();
        for (int i = 0; i < numDatasets; ++i) {
            if (!drawSymbols[i])
                continue;
            CheckDataset(i);
            if (symbolSize <= 0)
                continue; // strokes of no length
            // Each stroke runs from centre - size up to, but not including,
            // centre + size, as the desktop draws a stroke to a point: the
            // arms reach one pixel less to the right and down.
            dc.SetPen(GetRGBColor(datasetColor[i]), 1);
            EnsureWork();
            const int s = symbolSize;
            ForEachBlock(
                *this, i, kBlock,
                [&](int, int m) {
                    plat::Point* p = workPoints_;
                    for (int j = 0; j < m; ++j) {
                        // Size 3 at pixel 100 gives a stroke from 97 to 102.
                        const int x = workPX_[j], y = workPY_[j];
                        *p++ = {x - s, y};
                        *p++ = {x + s - 1, y};
                        *p++ = {x, y - s};
                        *p++ = {x, y + s - 1};
                    }
                    // Points are read in pairs, each pair one stroke: two strokes for each data
                    // point.
                    dc.DrawLines(workPoints_, 2 * m);
                },
                &CKPlot2D::MapBlock<float, float>, &CKPlot2D::MapBlock<double, float>,
                &CKPlot2D::MapBlock<float, double>, &CKPlot2D::MapBlock<double, double>);
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKPlot2D::PlotDataWithSymbols");
        throw;
    }
}

void CKPlot2D::PlotDataWithBars(plat::Painter& dc)
{
    try {
        if (!hasData)
            return;
        CheckNumDatasets();
        for (int i = 0; i < numDatasets; ++i) {
            if (!drawBars[i])
                continue;
            CheckDataset(i);
            const plat::Rgb colour = GetRGBColor(datasetColor[i]);
            // Bars stand on the lower edge of the plot, the pixel row of yMin, and not on the row
            // of zero.
            const int bottom = ProjectY(yMin);
            for (int j = 0; j < numPoints[i]; ++j) {
                const double x = xIsDouble[i] ? xDouble[i][j] : xFloat[i][j];
                const double y = yIsDouble[i] ? yDouble[i][j] : yFloat[i][j];
                // Bars too short to see are left out.
                if (std::fabs(y / (yMax - yMin)) <= 0.001)
                    continue;
                // The projection clamps, so a bar that crosses the plot's side is cut there, and
                // one wholly outside shrinks to no width and is skipped below. A NaN value lands
                // on the bottom row and leaves no height.
                const plat::Rect bar{ProjectX(x - barWidth / 2.0), ProjectY(y),
                                     ProjectX(x + barWidth / 2.0), bottom};
                if (!bar.IsEmpty())
                    dc.FillRect(bar, colour);
            }
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKPlot2D::PlotDataWithBars");
        throw;
    }
}

// ---------------------------------------------------------------------------
// Text export

void CKPlot2D::SaveDataToFile(const char* fileName)
{
    try {
        // Without data the method returns quietly and creates no file.
        if (!hasData)
            return;
        if (!fileName)
            Raise("Null pointer to file name.");
        CheckNumDatasets();
        for (int i = 0; i < numDatasets; ++i)
            CheckDataset(i);
        // Rows are shared: each holds one x value, taken from the first data set, and the y value
        // of each set at that index. The x values of the other sets are not written. These checks
        // run before the file is opened.
        for (int i = 1; i < numDatasets; ++i)
            if (numPoints[i] != numPoints[0])
                Raise("Attempt to write a file with differing number of points in the data sets.");

        // The numbers go out as stored, not divided by the unit factors, so the units shown on the
        // axes would not fit them.
        const std::string xHead = CKAxisScale::StripUnitsFromText(xTitle);
        const std::string yHead = CKAxisScale::StripUnitsFromText(yTitle);

        // Only as a regular file, never through a symbolic link, and whole
        // or not at all: a failed write leaves the file as it was.
        plat::FileRefusal refusal = plat::FileRefusal::None;
        plat::FileReplacement out;
        std::FILE* file = out.BeginStream(fileName, refusal);
        if (!file) {
            // Read at once, before another call can change errno.
            const int error = errno;
            Raise(CKFileFailure::Named("Error creating output file.", fileName, CKFileFailure::Why(refusal, error))
                      .c_str());
        }
        auto writeFailed = [&] {
            const int error = errno;
            Raise(CKFileFailure::Named("Error writing to output file.", fileName,
                                       CKFileFailure::SystemWords(error) + out.RoomWords(error))
                      .c_str());
        };
        // The header has one column for x and one for each data set, a label standing before the y
        // title: two sets labelled A and B give x, "A " and the title, "B " and the title, parted
        // by tabs.
        std::string text = xHead;
        for (int i = 0; i < numDatasets; ++i) {
            text += '\t';
            if (datasetLabel[i])
                text += *datasetLabel[i] + " ";
            text += yHead;
        }
        text += '\n';
        auto flush = [&] {
            // A short count is a failed write and raises an error, which leaves the method before
            // Commit.
            if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file) != text.size())
                writeFailed();
            text.clear();
        };
        for (int j = 0; j < numPoints[0]; ++j) {
            if (xIsDouble[0])
                AppendScientific(text, xDouble[0][j]);
            else
                AppendFixed(text, xFloat[0][j]);
            for (int i = 0; i < numDatasets; ++i) {
                text += '\t';
                if (yIsDouble[i])
                    AppendScientific(text, yDouble[i][j]);
                else
                    AppendFixed(text, yFloat[i][j]);
            }
            text += '\n';
            // Rows are gathered to about 64 KiB before they are written, which saves calls and
            // keeps a long data set from building up in memory.
            if (text.size() > (1u << 16))
                flush();
        }
        // The rows still held in memory must reach the stream before Commit.
        flush();
        if (!out.Commit())
            writeFailed();
    } catch (CKError* e) {
        e->AddFunctionName("CKPlot2D::SaveDataToFile");
        throw;
    }
}
