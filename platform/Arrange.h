#pragma once
// Where child windows go in a frame's child area, and where a frame may stand
// over the main window's plot area. Pure arithmetic on pixel rectangles;
// divisions are integer divisions and what they leave over stays uncovered.

#include "platform/Geometry.h"

#include <vector>

namespace plat {

// `count` rectangles one above the other, each the full width and
// area.Height() / count high.
std::vector<Rect> TileStacked(const Rect& area, int count);
// `count` rectangles side by side, each the full height and area.Width() /
// count wide.
std::vector<Rect> TileSideBySide(const Rect& area, int count);
// The first from the area's top-left corner to (right - step * count, bottom
// - step * count), each next one moved right and down by `step`. A size that
// would come out negative is 0.
std::vector<Rect> Cascade(const Rect& area, int count, int step = 50);

// Whether the two rectangles overlap.
bool Overlaps(const Rect& a, const Rect& b);
// Whether `inner` lies wholly in `outer`.
bool Inside(const Rect& inner, const Rect& outer);
// `r` within `area`: its width and height cut to the area's, then moved the
// least way that puts it inside.
Rect FitInto(const Rect& r, const Rect& area);
// A `width` x `height` rectangle centred on `over` (integer halves of what
// is left over), then put within `area` as FitInto does.
Rect CentreOn(const Rect& over, int width, int height, const Rect& area);

// A frame that overlaps `area` keeps within it vertically: its height is cut
// to the area's, it moves down to the area's top when above it and up so its
// bottom meets the area's when below. A frame that does not overlap the area
// is left as it is, and so is its horizontal place.
Rect ClampToArea(const Rect& frame, const Rect& area);

} // namespace plat
