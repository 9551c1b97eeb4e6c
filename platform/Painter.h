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
};

// Text placement in a rectangle.
namespace text {
constexpr unsigned Left = 0;
constexpr unsigned Center = 1;
constexpr unsigned Right = 2;
constexpr unsigned VCenter = 4;
constexpr unsigned Bottom = 8;
constexpr unsigned WordBreak = 16;
} // namespace text

class Painter {
public:
    // Paints on `picture`, which must outlive the painter.
    explicit Painter(Picture& picture);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    void SetAntialiasing(bool on);
    // A width of 0 draws one-pixel lines.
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
    void DrawPolygon(const std::vector<Point>& points);
    void DrawText(const Rect& r, const std::string& text, unsigned flags = text::Left);
    // The size the text takes with the current font.
    Point TextExtent(const std::string& text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace plat
