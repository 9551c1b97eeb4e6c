#pragma once
// A drawing that exercises what plots paint: fills, lines that stop short of
// their end point, a polyline, turned text, opaque text and a bottom-up
// raster stretched over a rectangle. The tests check it pixel by pixel at the
// positions below and write it to image files, PDF and the screen.

#include "platform/Geometry.h"
#include "platform/Painter.h"
#include "platform/Picture.h"

#include <string>

namespace pattern {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

constexpr plat::Rgb kBackground = 0xffffff;
constexpr plat::Rgb kRed = 0xff0000;
constexpr plat::Rgb kBlue = 0x0000ff;
constexpr plat::Rgb kInk = 0x000000;
constexpr plat::Rgb kTextBack = 0xe1e1e1;

// Two fills that touch: right and bottom edges lie outside.
constexpr plat::Rect kRedFill{10, 10, 60, 40};
constexpr plat::Rect kBlueFill{60, 10, 100, 40};
// Lines drawn to a point that is itself left out.
constexpr plat::Point kLines[][2] = {{{10, 50}, {60, 50}}, {{70, 50}, {70, 90}}, {{80, 50}, {120, 90}}};
constexpr plat::Point kPolyline[] = {{130, 50}, {170, 50}, {170, 90}};
// The raster: 4 columns, 3 rows, row 0 at the bottom, each cell stretched to
// 10 x 10 pixels.
constexpr int kRasterColumns = 4;
constexpr int kRasterRows = 3;
constexpr plat::Rect kRasterTarget{200, 150, 240, 180};
plat::Rgb RasterColour(int column, int row);
// Opaque text, left and top aligned here.
constexpr plat::Point kOpaqueTextAt{10, 200};
inline const std::string kOpaqueText = "Time Origin";
// Turned text: reads upwards, centred on its anchor, its bottom to the left.
constexpr plat::Point kTurnedTextAt{290, 120};
inline const std::string kTurnedText = "Magnitude (dBm)";

// The plots' label font: a 14-pixel cell, turned by `escapement` tenths of a
// degree.
plat::Font LabelFont(int escapement = 0);

// Draws the pattern on a painter whose units are the pattern's pixels.
void Draw(plat::Painter& p);
plat::Picture Make();

// The smallest rectangle holding every pixel not of `background`.
plat::Rect InkBox(const plat::Picture& picture, plat::Rgb background, const plat::Rect& within);

} // namespace pattern
