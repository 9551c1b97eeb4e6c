#pragma once
// Mouse cursors of a window. The view picks the cursor for the pointer's
// position by itself, from zones the owner sets, so the cursor follows the
// mouse without a round trip to a busy owner.

#include "platform/Geometry.h"

#include <string_view>
#include <vector>

namespace plat {

enum class Cursor {
    Arrow,
    Wait,
    // The program's own 32 x 32 cursors.
    CrossHair,  // a cross-hair in a circle: reading values
    Marker,     // over or carrying a marker
    ZoomIn,     // a magnifier with a plus over a dashed frame
    ZoomOut,    // a magnifier with a minus
    TimeSelect, // an arrow at the corner of a dashed frame
};

// The first zone holding the pointer gives the cursor; outside all of them
// the window's own cursor shows. Rectangles are client pixels.
struct CursorZone {
    Rect area;
    Cursor cursor = Cursor::Arrow;
    friend bool operator==(const CursorZone&, const CursorZone&) = default;
};

Cursor CursorAt(const std::vector<CursorZone>& zones, Cursor elsewhere, Point at);

// The picture of one of the program's own cursors: 32 rows of 32 characters,
// 'X' black, '.' white, ' ' transparent.
struct CursorShape {
    const std::string_view* rows = nullptr;
    Point hotSpot;
};
constexpr int kCursorSize = 32;
// Null rows for the standard cursors (Arrow, Wait), which the desktop draws.
CursorShape ShapeOf(Cursor cursor);

} // namespace plat
