/*
 * Lays out rectangles by integer arithmetic on the arguments alone, so no call depends on an
 * earlier one. The tiling and cascade functions return an empty list for a count of zero or less,
 * which also keeps the divisions by count valid. CentreOn ends in FitInto, and ClampToArea asks
 * Overlaps before it moves anything.
 */
#include "platform/Arrange.h"

#include <algorithm>

namespace plat {

std::vector<Rect> TileStacked(const Rect& area, int count)
{
    std::vector<Rect> out;
    if (count <= 0)
        return out;
    // Height 100 with count 3 gives 33 each: tops at 0, 33 and 66 below the area's top, and one
    // row left bare.
    const int h = area.Height() / count;
    for (int i = 0; i < count; ++i)
        out.push_back({area.left, area.top + i * h, area.right, area.top + (i + 1) * h});
    return out;
}

std::vector<Rect> TileSideBySide(const Rect& area, int count)
{
    std::vector<Rect> out;
    if (count <= 0)
        return out;
    const int w = area.Width() / count;
    for (int i = 0; i < count; ++i)
        out.push_back({area.left + i * w, area.top, area.left + (i + 1) * w, area.bottom});
    return out;
}

std::vector<Rect> Cascade(const Rect& area, int count, int step)
{
    std::vector<Rect> out;
    if (count <= 0)
        return out;
    // Width 400, count 3 and step 50 give a width of 250; the third, moved by 100, ends at 350,
    // one step short of the edge.
    const Rect first{area.left, area.top, std::max(area.left, area.right - step * count),
                     std::max(area.top, area.bottom - step * count)};
    for (int i = 0; i < count; ++i)
        out.push_back(first.Offset(i * step, i * step));
    return out;
}

bool Overlaps(const Rect& a, const Rect& b)
{
    // Strict comparisons: rectangles that only share an edge do not overlap.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Inside(const Rect& inner, const Rect& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

Rect FitInto(const Rect& r, const Rect& area)
{
    const int width = std::min(r.Width(), area.Width());
    const int height = std::min(r.Height(), area.Height());
    // The cut width keeps the upper bound from falling below area.left, as std::clamp requires.
    const int left = std::clamp(r.left, area.left, area.right - width);
    const int top = std::clamp(r.top, area.top, area.bottom - height);
    return {left, top, left + width, top + height};
}

Rect CentreOn(const Rect& over, int width, int height, const Rect& area)
{
    const int left = over.left + (over.Width() - width) / 2;
    const int top = over.top + (over.Height() - height) / 2;
    return FitInto({left, top, left + width, top + height}, area);
}

Rect ClampToArea(const Rect& frame, const Rect& area)
{
    if (!Overlaps(frame, area))
        return frame;
    Rect r = frame;
    // The height is cut first, so that moving one edge inside cannot push the other out.
    r.bottom = r.top + std::min(r.Height(), area.Height());
    if (r.top < area.top)
        r = r.Offset(0, area.top - r.top);
    if (r.bottom > area.bottom)
        r = r.Offset(0, area.bottom - r.bottom);
    return r;
}

} // namespace plat
