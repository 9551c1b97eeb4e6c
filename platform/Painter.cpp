/*
 * Draws shapes, text and pictures through a QPainter that the constructor begins on a picture, a
 * vector drawing or another paint device. The setters change the QPainter's own state or the few
 * settings Impl keeps beside it: text colour, text background, escapement and the end point rule.
 * Later drawing calls combine both, so a setter affects only what is drawn after it. Fonts pass
 * through MakeQFont, which picks the family and turns a cell height into a pixel size. Painting
 * lasts until End or the destructor.
 */
#include "platform/Painter.h"

#include "platform/Picture.h"
#include "platform/VectorDrawing.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <map>
#include <mutex>
#include <tuple>

namespace plat {

namespace {
QColor ToQt(Rgb c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }
// Passes a corner and a size, since QRect's own right and bottom are inclusive (left + width - 1).
QRect ToQt(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

QPolygon ToQt(const std::vector<Point>& points)
{
    QPolygon poly;
    for (Point p : points)
        poly << QPoint(p.x, p.y);
    return poly;
}

bool IsDialogFace(const std::string& face)
{
    static const char* const kNames[] = {"", "MS Shell Dlg", "MS Shell Dlg 2", "MS Sans Serif",
                                         "Microsoft Sans Serif"};
    // Case does not matter, so "ms shell dlg" matches too.
    for (const char* name : kNames)
        if (QString::fromStdString(face).compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The pixel size whose cell (ascent plus descent) is at most `cell` pixels,
// measured once per face and style.
int PixelSizeForCell(const QFont& font, int cell)
{
    // The cache is shared by painters on all threads, so each access holds the lock. Measuring
    // happens outside it: two threads may measure the same key at once, but both then store the
    // same size.
    static std::mutex lock;
    static std::map<std::tuple<QString, bool, bool, int>, int> known;
    const auto key = std::make_tuple(font.families().join(','), font.bold(), font.italic(), cell);
    {
        std::lock_guard<std::mutex> hold(lock);
        auto it = known.find(key);
        if (it != known.end())
            return it->second;
    }
    QFont probe = font;
    // Starts at the cell height and steps down to the first size that fits. For a cell of 16, if
    // size 14 measures 13 + 4 = 17 and size 13 measures 12 + 4 = 16, the result is 13. The loop
    // stops at 1 without measuring, so a positive cell gives a valid pixel size.
    int size = cell;
    for (; size > 1; --size) {
        probe.setPixelSize(size);
        QFontMetrics fm(probe);
        if (fm.ascent() + fm.descent() <= cell)
            break;
    }
    std::lock_guard<std::mutex> hold(lock);
    known[key] = size;
    return size;
}
} // namespace

QFont MakeQFont(const Font& font)
{
    QFont f;
    const QString face = IsDialogFace(font.face) ? QString::fromUtf8(kDialogFaceStandIn)
                                                 : QString::fromStdString(font.face);
    // The stand-in is the last resort before the font system's own choice.
    f.setFamilies({face, QString::fromUtf8(kDialogFaceStandIn)});
    f.setStyleHint(QFont::SansSerif);
    // Bold and italic must be set before PixelSizeForCell, which measures this font and uses both
    // in its cache key.
    f.setBold(font.bold);
    f.setItalic(font.italic);
    if (font.cellHeight > 0)
        f.setPixelSize(PixelSizeForCell(f, font.cellHeight));
    else if (font.pixelHeight > 0)
        f.setPixelSize(font.pixelHeight);
    else
        f.setPointSize(font.pointSize > 0 ? font.pointSize : 8);
    return f;
}

struct Painter::Impl {
    explicit Impl(QPaintDevice* device)
    {
        // With a null device, or when begin fails, the QPainter stays inactive and IsActive
        // reports it.
        if (device)
            painter.begin(device);
    }
    QPainter painter;
    QColor textColour = Qt::black;
    std::optional<QColor> textBackground;
    int escapement = 0; // of the current font
    bool endPointDrawn = true;

    // Gives a pen the cap that the end point rule asks for: a square cap covers the last point, a
    // flat cap does not. SetPen and SetEndPointDrawn both go through here, so the rule holds
    // whichever is called first.
    QPen Pen(QPen pen) const
    {
        pen.setCapStyle(endPointDrawn ? Qt::SquareCap : Qt::FlatCap);
        return pen;
    }
    // Text in the current text colour, with its cell filled first when the
    // background is opaque. `origin` is the start of the baseline.
    void Text(QPoint origin, const QString& s)
    {
        if (textBackground) {
            QFontMetrics fm = painter.fontMetrics();
            painter.fillRect(QRect(origin.x(), origin.y() - fm.ascent(), fm.horizontalAdvance(s),
                                   fm.ascent() + fm.descent()),
                             *textBackground);
        }
        // Text borrows the pen for its colour; the saved one goes back so that outlines keep
        // theirs.
        QPen saved = painter.pen();
        painter.setPen(textColour);
        painter.drawText(origin, s);
        painter.setPen(saved);
    }
};

Painter::Painter(Picture& picture) : impl_(std::make_unique<Impl>(&picture.Native())) {}

Painter::Painter(VectorDrawing& drawing) : impl_(std::make_unique<Impl>(drawing.Device())) {}

Painter::Painter(QPaintDevice* device) : impl_(std::make_unique<Impl>(device)) {}

// Defined here because the unique_ptr needs the complete Impl to delete it.
Painter::~Painter() = default;

bool Painter::IsActive() const { return impl_->painter.isActive(); }

// False as well when painting never started or has already ended.
bool Painter::End() { return impl_->painter.isActive() && impl_->painter.end(); }

void Painter::SetAntialiasing(bool on)
{
    impl_->painter.setRenderHint(QPainter::Antialiasing, on);
    impl_->painter.setRenderHint(QPainter::TextAntialiasing, on);
}

void Painter::SetPen(Rgb colour, int width)
{
    QPen pen(ToQt(colour));
    pen.setWidth(width);
    impl_->painter.setPen(impl_->Pen(pen));
}

void Painter::SetEndPointDrawn(bool drawn)
{
    impl_->endPointDrawn = drawn;
    // Reapplies the current pen with the new cap, keeping its colour, width and style, so SetNoPen
    // stays in force.
    impl_->painter.setPen(impl_->Pen(impl_->painter.pen()));
}

void Painter::SetNoPen() { impl_->painter.setPen(Qt::NoPen); }
void Painter::SetBrush(Rgb colour) { impl_->painter.setBrush(ToQt(colour)); }
void Painter::SetNoBrush() { impl_->painter.setBrush(Qt::NoBrush); }
void Painter::SetFont(const Font& font)
{
    impl_->painter.setFont(MakeQFont(font));
    // The QFont carries no direction, so the angle is kept aside for DrawTextAt; DrawText and
    // TextExtent ignore it.
    impl_->escapement = font.escapement;
}
void Painter::SetTextColour(Rgb colour) { impl_->textColour = ToQt(colour); }

void Painter::SetTextBackground(std::optional<Rgb> colour)
{
    if (colour)
        impl_->textBackground = ToQt(*colour);
    else
        impl_->textBackground.reset();
}

void Painter::SetMapping(const Rect& window, const Rect& viewport)
{
    // A window of 300 x 200 on a viewport of 600 x 400 draws every unit two pixels wide and high.
    impl_->painter.setWindow(ToQt(window));
    impl_->painter.setViewport(ToQt(viewport));
    impl_->painter.setViewTransformEnabled(true);
}

void Painter::ResetMapping() { impl_->painter.setViewTransformEnabled(false); }

void Painter::FillRect(const Rect& r, Rgb colour) { impl_->painter.fillRect(ToQt(r), ToQt(colour)); }

void Painter::DrawRect(const Rect& r)
{
    // The outline lies inside the rectangle, as on the desktop.
    impl_->painter.drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
}

// As in DrawRect, one is taken off each side because Qt's outline reaches one pixel past the given
// size: a width of 10 is passed as 9, and a one-pixel pen then covers 10 columns.
void Painter::DrawEllipse(const Rect& r)
{
    impl_->painter.drawEllipse(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
}

void Painter::DrawLine(Point from, Point to)
{
    impl_->painter.drawLine(from.x, from.y, to.x, to.y);
}

void Painter::DrawPolyline(const std::vector<Point>& points)
{
    impl_->painter.drawPolyline(ToQt(points));
}

static_assert(sizeof(Point) == sizeof(QPoint) && alignof(Point) == alignof(QPoint),
              "points are handed to the painter without copying");

void Painter::DrawPolyline(const Point* points, int count)
{
    // A null pointer or a count of zero or less draws nothing.
    if (points && count > 0)
        impl_->painter.drawPolyline(reinterpret_cast<const QPoint*>(points), count);
}

void Painter::DrawLines(const Point* points, int count)
{
    // Here `count` is the number of lines, so the array must hold 2 * count points.
    if (points && count > 0)
        impl_->painter.drawLines(reinterpret_cast<const QPoint*>(points), count);
}

void Painter::DrawPolygon(const std::vector<Point>& points)
{
    impl_->painter.drawPolygon(ToQt(points));
}

void Painter::DrawText(const Rect& r, const std::string& text, unsigned flags)
{
    // Center wins over Right and VCenter over Bottom when both are set. Flags of 9 (Center and
    // Bottom) give AlignHCenter with AlignBottom. Baseline has no effect here.
    int align = 0;
    align |= (flags & text::Center) ? Qt::AlignHCenter : (flags & text::Right) ? Qt::AlignRight
                                                                              : Qt::AlignLeft;
    align |= (flags & text::VCenter) ? Qt::AlignVCenter : (flags & text::Bottom) ? Qt::AlignBottom
                                                                                : Qt::AlignTop;
    if (flags & text::WordBreak)
        align |= Qt::TextWordWrap;
    QPainter& p = impl_->painter;
    const QString s = QString::fromStdString(text);
    // Fills only the area the laid-out text takes, cut to the rectangle, not the whole of `r`.
    if (impl_->textBackground)
        p.fillRect(p.boundingRect(ToQt(r), align, s).intersected(ToQt(r)), *impl_->textBackground);
    QPen saved = p.pen();
    p.setPen(impl_->textColour);
    p.drawText(ToQt(r), align, s);
    p.setPen(saved);
}

void Painter::DrawTextAt(Point at, const std::string& text, unsigned flags)
{
    QString s = QString::fromStdString(text);
    QPainter& p = impl_->painter;
    QFontMetrics fm = p.fontMetrics();
    // The offsets of the baseline's start from the anchor, in the text's own
    // (unrotated) frame.
    int dx = 0;
    if (flags & text::Center)
        dx = -fm.horizontalAdvance(s) / 2;
    else if (flags & text::Right)
        dx = -fm.horizontalAdvance(s);
    // Baseline wins over Bottom, and Bottom over VCenter. With ascent 12 and descent 4 the
    // baseline lies 12 below the point by default, 4 above it for Bottom, and 4 below it for
    // VCenter, which puts the cell from -8 to +8.
    int dy = fm.ascent();
    if (flags & text::Baseline)
        dy = 0;
    else if (flags & text::Bottom)
        dy = -fm.descent();
    else if (flags & text::VCenter)
        dy = fm.ascent() - fm.height() / 2;
    if (impl_->escapement % 3600 == 0) {
        impl_->Text(QPoint(at.x + dx, at.y + dy), s);
    } else {
        // Moving the origin to the anchor first makes the rotation turn about that point. Qt turns
        // clockwise for positive angles, hence the minus: 900 becomes -90 degrees. The restore
        // keeps the turn from reaching later drawing.
        p.save();
        p.translate(at.x, at.y);
        p.rotate(-impl_->escapement / 10.0);
        impl_->Text(QPoint(dx, dy), s);
        p.restore();
    }
}

Point Painter::TextExtent(const std::string& text) const
{
    QFontMetrics fm = impl_->painter.fontMetrics();
    return {fm.horizontalAdvance(QString::fromStdString(text)), fm.height()};
}

int Painter::FontAscent() const { return impl_->painter.fontMetrics().ascent(); }
int Painter::FontDescent() const { return impl_->painter.fontMetrics().descent(); }

void Painter::DrawPicture(Point at, const Picture& picture, const Rect& source)
{
    impl_->painter.drawImage(QPoint(at.x, at.y), picture.Native(), ToQt(source));
}

void Painter::DrawPicture(const Rect& target, const Picture& picture)
{
    if (target.IsEmpty() || picture.IsNull())
        return;
    impl_->painter.drawImage(ToQt(target), picture.Native());
}

void Painter::DrawPixels(const Rect& target, const Rgb* pixels, int width, int height, bool bottomUp)
{
    if (target.IsEmpty() || !pixels || width <= 0 || height <= 0)
        return;
    // The pixels are copied into a picture of their own, which also puts bottom-up rows in order.
    Picture raster = Picture::FromPixels(pixels, width, height, bottomUp);
    if (!raster.IsNull())
        impl_->painter.drawImage(ToQt(target), raster.Native());
}

} // namespace plat
