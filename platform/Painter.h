#pragma once
// A small drawing facade over the platform's painter, for pictures painted off
// screen (any thread). Coordinates are pixels of the picture; shapes are drawn
// with the current pen (outline) and brush (fill), text with the current font.

#include "platform/Geometry.h"

#include <memory>
#include <string>
#include <vector>

namespace plat {

class Picture;

struct Font {
    std::string face = "MS Shell Dlg";
    int pointSize = 8;
    // Pixel height instead of points when above 0.
    int pixelHeight = 0;
    bool bold = false;
    bool italic = false;
    // Direction of the baseline in tenths of a degree counter-clockwise, as
    // the desktop's escapement: 900 reads from bottom to top.
    int escapement = 0;
};

// Text placement in a rectangle.
namespace text {
constexpr unsigned Left = 0;
constexpr unsigned Center = 1;
constexpr unsigned Right = 2;
constexpr unsigned VCenter = 4;
constexpr unsigned Bottom = 8;
constexpr unsigned WordBreak = 16;
// DrawTextAt only: the point lies on the baseline.
constexpr unsigned Baseline = 32;
} // namespace text


class Painter {
public:
    // Paints on `picture`, which must outlive the painter.
    explicit Painter(Picture& picture);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    void SetAntialiasing(bool on);
    // A width of 0 draws one-pixel lines. Lines include both end points.
    void SetPen(Rgb colour, int width = 1);
    void SetNoPen();
    void SetBrush(Rgb colour);
    void SetNoBrush();
    void SetFont(const Font& font);
    void SetTextColour(Rgb colour);

    void FillRect(const Rect& r, Rgb colour);
    void DrawRect(const Rect& r);
    void DrawEllipse(const Rect& r);
    void DrawLine(Point from, Point to);
    void DrawPolyline(const std::vector<Point>& points);
    void DrawPolyline(const Point* points, int count);
    // count separate lines, from points[2i] to points[2i + 1].
    void DrawLines(const Point* points, int count);
    void DrawPolygon(const std::vector<Point>& points);
    void DrawText(const Rect& r, const std::string& text, unsigned flags = text::Left);
    // Text anchored at a point, as the desktop's text alignment does: across,
    // the point is the text's left end (Left), middle (Center) or right end
    // (Right); along, its top (default), middle (VCenter), bottom (Bottom) or
    // baseline (Baseline). The font's escapement turns the text about the point.
    void DrawTextAt(Point at, const std::string& text, unsigned flags = text::Left);
    // The size the text takes with the current font.
    Point TextExtent(const std::string& text) const;
    // Pixels of the current font above and below the baseline.
    int FontAscent() const;
    int FontDescent() const;

    // Copies the part `source` of a picture to `at`, unscaled.
    void DrawPicture(Point at, const Picture& picture, const Rect& source);
    // Stretches a whole picture over `target`, nearest pixel.
    void DrawPicture(const Rect& target, const Picture& picture);
    // Stretches a raster of width x height colours over `target`, nearest
    // pixel. Rows follow each other without padding; with bottomUp, row 0 is
    // the bottom line of the picture.
    void DrawPixels(const Rect& target, const Rgb* pixels, int width, int height, bool bottomUp);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace plat
