/*
 * Turns mouse drags in a plot into new axis limits and zoom ratios. StartRubberBand,
 * TrackRubberBand and EndRubberBand follow one drag and record its two ends in client pixels; the
 * Calc methods then map those ends onto the plot edges and limits the caller passes in. They give
 * results only once `applied` is set, which EndRubberBand does for a drag that is long enough. The
 * tool in `mode` decides whether the drag is mapped or the span is simply doubled.
 */
#include "plots/CKZoomSettings.h"

#include "platform/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

bool IsToolMode(int mode)
{
    return mode >= ToolZoomOut && mode <= ToolTimeSelect;
}

void CKZoomSettings::StartRubberBand(plat::Window& owner, int x, int y)
{
    startX = endX = x;
    startY = endY = y;
    // The band is one pixel wide and high from the start, so it differs from the all-zero
    // rectangle that EraseRubberBand takes for no band.
    bandRect = {x, y, x + 1, y + 1};
    dragging = true;
    owner.SetRubberBand(bandRect);
}

void CKZoomSettings::TrackRubberBand(plat::Window& owner, int x, int y)
{
    if (!dragging)
        return;
    // Sorting the corners keeps left <= right and top <= bottom when the drag goes up or to the
    // left.
    bandRect = {std::min(startX, x), std::min(startY, y), std::max(startX, x),
                std::max(startY, y)};
    owner.SetRubberBand(bandRect);
}

void CKZoomSettings::EraseRubberBand(plat::Window& owner)
{
    if (bandRect == plat::Rect{})
        return;
    owner.ClearRubberBand();
    bandRect = {};
}

bool CKZoomSettings::IsBeyondMinDrag(plat::Point from, plat::Point to)
{
    // The comparison is strict: a move of 5 pixels is still a click, one of 6 in either direction
    // is a drag.
    return std::abs(to.x - from.x) > kMinDrag || std::abs(to.y - from.y) > kMinDrag;
}

bool CKZoomSettings::EndRubberBand(plat::Point at)
{
    if (!dragging)
        return false;
    endX = at.x;
    endY = at.y;
    dragging = false;
    // A short drag has already replaced the stored ends and ended the drag, but leaves `applied`
    // as it was. After an earlier accepted drag it is still true, so only the return value tells
    // whether this drag counted.
    if (!IsBeyondMinDrag({startX, startY}, at))
        return false;
    applied = true;
    return true;
}

namespace {

// The span doubled around the limits; a span of at most 2 grows by 2 on each side.
void DoubleSpan(double min, double max, double& newMin, double& newMax)
{
    // Limits 0 and 10 give half 5 and the range -5 to 15; limits 0 and 1 give half 2 and the range
    // -2 to 3.
    const double half = max - min > 2.0 ? (max - min) / 2.0 : 2.0;
    newMin = min - half;
    newMax = max + half;
}

// Pixels between the first and the last pixel of a plot of the given edges;
// a plot one pixel wide counts as one, so no drag divides by zero.
double PixelSpan(int from, int to)
{
    return std::max(to - from - 1, 1);
}

} // namespace

bool CKZoomSettings::CalcXRange(int left, int right, double xMin, double xMax)
{
    if (!applied)
        return false;
    if (mode == ToolZoomIn || mode == ToolTimeSelect) {
        const double w = PixelSpan(left, right);
        // With edges 100 and 301, w is 200; on limits 0 to 10 an end at pixel 200 maps to 100 * 10
        // / 200 = 5. Ends outside the plot are not clipped here and map beyond the current limits.
        const double a = (endX - left) * (xMax - xMin) / w + xMin;
        const double b = (startX - left) * (xMax - xMin) / w + xMin;
        newXMin = std::min(a, b);
        newXMax = std::max(a, b);
    } else {
        DoubleSpan(xMin, xMax, newXMin, newXMax);
    }
    return true;
}

bool CKZoomSettings::CalcYRange(int top, int bottom, double yMin, double yMax)
{
    if (!applied)
        return false;
    if (mode == ToolZoomIn) {
        const double h = PixelSpan(top, bottom);
        // Pixel rows grow downwards while values grow upwards, so the offset from the top is taken
        // off yMax.
        const double g = yMax - (endY - top) * (yMax - yMin) / h;
        const double d = yMax - (startY - top) * (yMax - yMin) / h;
        newYMin = std::min(g, d);
        newYMax = std::max(g, d);
        // A purely horizontal drag has both ends on one row and would otherwise give a range of no
        // height.
        if (!(newYMax > newYMin + 1e-4))
            newYMax = newYMin + 1e-4;
    } else {
        DoubleSpan(yMin, yMax, newYMin, newYMax);
    }
    return true;
}

namespace {

bool ZoomRatio(ToolMode mode, int a, int b, int from, int to, double& ratio, int& offset)
{
    if (mode != ToolZoomIn) {
        ratio = 2.0;
        offset = 0;
        return true;
    }
    // Ends are clipped to the plot first: a drag from 100 to 450 on edges 0 and 400 gives lo 100,
    // hi 400, ratio 0.75 and offset 0.
    const int lo = std::max(std::min(a, b), from);
    const int hi = std::min(std::max(a, b), to);
    offset = to - hi;
    ratio = static_cast<double>(hi - lo) / std::max(to - from, 1);
    return true;
}

} // namespace

bool CKZoomSettings::CalcXZoomRatio(int left, int right, int& offset)
{
    // Before a drag is applied the call stops at `applied`, leaving both xRatio and the caller's
    // offset untouched.
    return applied && ZoomRatio(mode, startX, endX, left, right, xRatio, offset);
}

bool CKZoomSettings::CalcYZoomRatio(int top, int bottom, int& offset)
{
    return applied && ZoomRatio(mode, startY, endY, top, bottom, yRatio, offset);
}
