#pragma once
// A small drawing facade over the platform's painter, for pictures painted off
// screen (any thread). Coordinates are pixels of the picture; shapes are drawn
// with the current pen (outline) and brush (fill), text with the current font.

#include "platform/Geometry.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPaintDevice;

namespace plat {

class Picture;
class PrintJob;
class VectorDrawing;

// The face that stands for the desktop's dialog font ("MS Shell Dlg" and its
// relatives): one that every desktop installs (the font system itself
// depends on it), so layouts and pictures come out the same everywhere
// instead of following whatever the font system picks for an unknown name.
constexpr const char* kDialogFaceStandIn = "DejaVu Sans";

struct Font {
    std::string face = "MS Shell Dlg";
    int pointSize = 8;
    // Pixel height instead of points when above 0.
    int pixelHeight = 0;
    // Height of the character cell (ascent plus descent) in pixels when above
    // 0, as the desktop's positive font heights; it wins over the two above.
    int cellHeight = 0;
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


// The desktop's system colours the plot windows paint with, fixed so that
// pictures are the same on every machine.
namespace syscolour {
constexpr Rgb Window = 0xffffff;
constexpr Rgb Light3D = 0xe3e3e3;
constexpr Rgb WindowFrame = 0x646464;
} // namespace syscolour

class Painter {
public:
    // Paints on `picture`, which must outlive the painter.
    explicit Painter(Picture& picture);
    // Records a scalable drawing; it is complete when the painter ends.
    explicit Painter(VectorDrawing& drawing);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // False when the painter could not start on its device.
    bool IsActive() const;

    void SetAntialiasing(bool on);
    // A width of 0 draws one-pixel lines whatever the mapping; other widths
    // are logical units. Lines include both end points unless told otherwise.
    void SetPen(Rgb colour, int width = 1);
    // Off: lines and polylines stop one pixel short of their last point, as
    // the desktop draws a line to a point.
    void SetEndPointDrawn(bool drawn);
    void SetNoPen();
    void SetBrush(Rgb colour);
    void SetNoBrush();
    void SetFont(const Font& font);
    void SetTextColour(Rgb colour);
    // A colour fills each text's cell before the text is drawn (opaque);
    // nothing leaves what lies below (transparent, the default).
    void SetTextBackground(std::optional<Rgb> colour);

    // Maps the logical rectangle `window` onto the device rectangle
    // `viewport` (printing: the same drawing on a page); positions, pen widths
    // and fonts scale with it. Without a mapping one unit is one pixel.
    void SetMapping(const Rect& window, const Rect& viewport);
    void ResetMapping();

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
    friend class PrintJob;
    // Paints on a device of the platform's (a printer); null leaves the
    // painter inactive.
    explicit Painter(QPaintDevice* device);
    // Ends painting; false when the device failed.
    bool End();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace plat
