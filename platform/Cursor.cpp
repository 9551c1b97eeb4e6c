/*
 * Holds the pictures of the program's own cursors as text, and answers two separate questions:
 * which cursor belongs at a point, and what that cursor looks like. CursorAt searches the owner's
 * zones and yields a Cursor; ShapeOf turns such a value into a picture and its hot spot. The
 * pictures are constants with static storage, so the row pointer ShapeOf hands out stays valid for
 * the whole run. Nothing here changes after start, and the two functions need no particular order
 * of calls.
 */
#include "platform/Cursor.h"

namespace plat {

namespace {

// Drawn here, as resources: black strokes with a white rim, so they show on
// dark and light plots alike.

constexpr std::string_view kCrossHair[kCursorSize] = {
    "                                ",
    "                                ",
    "              ...               ",
    "              .X.               ",
    "              .X.               ",
    "           ....X....            ",
    "         ...XXXXXXX...          ",
    "        ..XXX..X..XXX..         ",
    "       ..XX....X....XX..        ",
    "      ..X...  .X.  ...X..       ",
    "      .XX.    .X.    .XX.       ",
    "     ..X..    .X.    ..X..      ",
    "     .XX.     .X.     .XX.      ",
    "     .X..     ...     ..X.      ",
    "  ....X.................X....   ",
    "  .XXXXXXXXXX..X..XXXXXXXXXX.   ",
    "  ....X.................X....   ",
    "     .X..     ...     ..X.      ",
    "     .XX.     .X.     .XX.      ",
    "     ..X..    .X.    ..X..      ",
    "      .XX.    .X.    .XX.       ",
    "      ..X...  .X.  ...X..       ",
    "       ..XX....X....XX..        ",
    "        ..XXX..X..XXX..         ",
    "         ...XXXXXXX...          ",
    "           ....X....            ",
    "              .X.               ",
    "              .X.               ",
    "              ...               ",
    "                                ",
    "                                ",
    "                                ",
};

// The figure spans columns and rows 8 to 22, an odd 15 pixels, so it has a true middle pixel at
// (15, 15), where its lines cross. The box is filled with white, not left transparent, so it hides
// the plot beneath it. If the figure is moved within the picture, the hot spot in ShapeOf must
// move by the same amount.
constexpr std::string_view kMarker[kCursorSize] = {
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "              ...               ",
    "              .X.               ",
    "              .X.               ",
    "           ....X....            ",
    "           .XXXXXXX.            ",
    "           .X..X..X.            ",
    "        ....X..X..X....         ",
    "        .XXXXXXXXXXXXX.         ",
    "        ....X..X..X....         ",
    "           .X..X..X.            ",
    "           .XXXXXXX.            ",
    "           ....X....            ",
    "              .X.               ",
    "              .X.               ",
    "              ...               ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
};

// The dashed frame runs round the whole picture, two black pixels on and two white off: black at
// columns 1 and 2, 5 and 6, up to 29 and 30, so both ends of a side finish on a full dash. Row 0,
// row 31 and the outer columns are its white rim. Between frame and magnifier the picture is
// transparent, while the lens itself is white.
constexpr std::string_view kZoomIn[kCursorSize] = {
    "................................",
    ".XX..XX..XX..XX..XX..XX..XX..XX.",
    ".X............................X.",
    "...                          ...",
    "...    .........             ...",
    ".X.   ..XXX.XXX..            .X.",
    ".X.  ..X.......X..           .X.",
    "... ..X.........X..          ...",
    "... .X.....X.....X.          ...",
    ".X. .X.....X.....X.          .X.",
    ".X. .X.....X.....X.          .X.",
    "... ....XXXXXXX....          ...",
    "... .X.....X.....X.          ...",
    ".X. .X.....X.....X.          .X.",
    ".X. .X.....X.....X.          .X.",
    "... ..X........XXX..         ...",
    "...  ..X.......XXXX..        ...",
    ".X.   ..XXX.XXXXXXXX..       .X.",
    ".X.    .........XXXXX..      .X.",
    "...            ..XXXXX..     ...",
    "...             ..XXXXX..    ...",
    ".X.              ..XXXXX..   .X.",
    ".X.               ..XXXXX.   .X.",
    "...                ..XXXX.   ...",
    "...                 ..XXX.   ...",
    ".X.                  .....   .X.",
    ".X.                          .X.",
    "...                          ...",
    "...                          ...",
    ".X............................X.",
    ".XX..XX..XX..XX..XX..XX..XX..XX.",
    "................................",
};

// Lens and handle lie on the same pixels as in kZoomIn, so with the hot spot they share, the
// magnifier stays put when one cursor replaces the other. A change to the lens position in one
// picture belongs in the other too.
constexpr std::string_view kZoomOut[kCursorSize] = {
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "       .........                ",
    "      ..XXX.XXX..               ",
    "     ..X.......X..              ",
    "    ..X.........X..             ",
    "    .X...........X.             ",
    "    .X...........X.             ",
    "    .X...........X.             ",
    "    ....XXXXXXX....             ",
    "    .X...........X.             ",
    "    .X...........X.             ",
    "    .X...........X.             ",
    "    ..X........XXX..            ",
    "     ..X.......XXXX..           ",
    "      ..XXX.XXXXXXXX..          ",
    "       .........XXXXX..         ",
    "               ..XXXXX..        ",
    "                ..XXXXX..       ",
    "                 ..XXXXX..      ",
    "                  ..XXXXX.      ",
    "                   ..XXXX.      ",
    "                    ..XXX.      ",
    "                     .....      ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
};

// The arrow points down and right, its tip at column 11, row 11, and the frame's top-left black
// corner follows at (12, 12). The frame is hollow: columns 14 to 27 are transparent beside its
// upright sides, so the plot shows through.
constexpr std::string_view kTimeSelect[kCursorSize] = {
    "                                ",
    "                                ",
    "  ...                           ",
    "  .X..                          ",
    "  ..X..                         ",
    "   ..X..  ...                   ",
    "    ..X....X.                   ",
    "     ..X..XX.                   ",
    "      ..XXXX.                   ",
    "      ..XXXX.                   ",
    "     ..XXXXX.                   ",
    "     .XXXXXX................... ",
    "     .......XX..XX..XX..XX..XX. ",
    "           .X................X. ",
    "           ...              ... ",
    "           ...              ... ",
    "           .X.              .X. ",
    "           .X.              .X. ",
    "           ...              ... ",
    "           ...              ... ",
    "           .X.              .X. ",
    "           .X.              .X. ",
    "           ...              ... ",
    "           ...              ... ",
    "           .X.              .X. ",
    "           .X.              .X. ",
    "           ...              ... ",
    "           ...              ... ",
    "           .X................X. ",
    "           .XX..XX..XX..XX..XX. ",
    "           .................... ",
    "                                ",
};

} // namespace

// The order of the zones is their priority. With a large zone (0, 0, 100, 100) listed before a
// small one (40, 40, 60, 60), the point (50, 50) gets the large zone's cursor; the small zone has
// to come first to show. An empty list gives `elsewhere`.
Cursor CursorAt(const std::vector<CursorZone>& zones, Cursor elsewhere, Point at)
{
    for (const CursorZone& zone : zones)
        if (zone.area.Contains(at))
            return zone.cursor;
    return elsewhere;
}

// A caller must test `rows` for null before reading the picture. When it is not null it points to
// kCursorSize rows; the array type fixes that number but not the length of a row, so each literal
// must be kept at 32 characters by hand.
CursorShape ShapeOf(Cursor cursor)
{
    // There is no default label, so that a compiler which checks switches over enums can report a
    // new Cursor value that has no case here.
    switch (cursor) {
    // The lone black pixel at the middle of the cross, set off from each arm by two white ones.
    case Cursor::CrossHair: return {kCrossHair, {15, 15}};
    case Cursor::Marker: return {kMarker, {15, 15}};
    // The middle of the plus; in ZoomOut the same pixel is the middle of the minus.
    case Cursor::ZoomIn: return {kZoomIn, {11, 11}};
    case Cursor::ZoomOut: return {kZoomOut, {11, 11}};
    // The frame's corner, not the arrow's tip, marks the position.
    case Cursor::TimeSelect: return {kTimeSelect, {12, 12}};
    case Cursor::Arrow:
    case Cursor::Wait: break;
    }
    return {};
}

} // namespace plat
