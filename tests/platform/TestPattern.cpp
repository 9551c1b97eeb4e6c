/*
 * Paints one fixed picture through plat::Painter and measures what was painted. Draw sets pen,
 * font and text background just ahead of the calls that use them, so its steps depend on their
 * order. Make runs it on a new picture.
 */
#include "TestPattern.h"

#include <algorithm>
#include <climits>

namespace pattern {

plat::Rgb RasterColour(int column, int row)
{
    // Red differs by column and green by row, so no two cells match; column 3, row 2 gives 220,
    // 220, 80, still within a byte each.
    return plat::MakeRgb(40 + 60 * column, 60 + 80 * row, 200 - 40 * column);
}

plat::Font LabelFont(int escapement)
{
    plat::Font f;
    f.cellHeight = 14;
    f.escapement = escapement;
    return f;
}

void Draw(plat::Painter& p)
{
    p.FillRect({0, 0, kWidth, kHeight}, kBackground);
    p.FillRect(kRedFill, kRed);
    p.FillRect(kBlueFill, kBlue);

    p.SetEndPointDrawn(false);
    p.SetPen(kInk, 1);
    for (const auto& line : kLines)
        p.DrawLine(line[0], line[1]);
    p.DrawPolyline(kPolyline, 3);
    p.SetEndPointDrawn(true);

    plat::Rgb raster[kRasterColumns * kRasterRows];
    for (int row = 0; row < kRasterRows; ++row)
        for (int column = 0; column < kRasterColumns; ++column)
            raster[row * kRasterColumns + column] = RasterColour(column, row);
    p.DrawPixels(kRasterTarget, raster, kRasterColumns, kRasterRows, true);

    p.SetTextColour(kInk);
    p.SetFont(LabelFont());
    p.SetTextBackground(kTextBack);
    p.DrawTextAt(kOpaqueTextAt, kOpaqueText, plat::text::Left);
    p.SetTextBackground(std::nullopt);
    p.SetFont(LabelFont(900));
    p.DrawTextAt(kTurnedTextAt, kTurnedText, plat::text::Center | plat::text::Bottom);
}

plat::Picture Make()
{
    plat::Picture picture(kWidth, kHeight);
    {
        // The inner block ends the painter's life before the picture is returned.
        plat::Painter p(picture);
        Draw(p);
    }
    return picture;
}

plat::Rect InkBox(const plat::Picture& picture, plat::Rgb background, const plat::Rect& within)
{
    // Starts inside out, so the first pixel found sets all four sides: one at (5, 7) gives {5, 7,
    // 6, 8}. If none is found the box stays inverted, with left greater than right.
    plat::Rect box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int y = std::max(0, within.top); y < std::min(picture.Height(), within.bottom); ++y)
        for (int x = std::max(0, within.left); x < std::min(picture.Width(), within.right); ++x)
            if (picture.PixelAt(x, y) != background) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

} // namespace pattern
