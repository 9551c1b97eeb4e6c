#include "platform/Painter.h"

#include "platform/Picture.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPolygon>

namespace plat {

namespace {
QColor ToQt(Rgb c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }
QRect ToQt(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

QPolygon ToQt(const std::vector<Point>& points)
{
    QPolygon poly;
    for (Point p : points)
        poly << QPoint(p.x, p.y);
    return poly;
}
} // namespace

QFont MakeQFont(const Font& font)
{
    QFont f(QString::fromStdString(font.face));
    f.setStyleHint(QFont::SansSerif);
    if (font.pixelHeight > 0)
        f.setPixelSize(font.pixelHeight);
    else
        f.setPointSize(font.pointSize > 0 ? font.pointSize : 8);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    return f;
}

struct Painter::Impl {
    explicit Impl(QImage& image) : painter(&image) {}
    QPainter painter;
    QColor textColour = Qt::black;
    int escapement = 0; // of the current font
};

Painter::Painter(Picture& picture) : impl_(std::make_unique<Impl>(picture.Native())) {}

Painter::~Painter() = default;

void Painter::SetAntialiasing(bool on)
{
    impl_->painter.setRenderHint(QPainter::Antialiasing, on);
    impl_->painter.setRenderHint(QPainter::TextAntialiasing, on);
}

void Painter::SetPen(Rgb colour, int width)
{
    QPen pen(ToQt(colour));
    pen.setWidth(width);
    impl_->painter.setPen(pen);
}

void Painter::SetNoPen() { impl_->painter.setPen(Qt::NoPen); }
void Painter::SetBrush(Rgb colour) { impl_->painter.setBrush(ToQt(colour)); }
void Painter::SetNoBrush() { impl_->painter.setBrush(Qt::NoBrush); }
void Painter::SetFont(const Font& font)
{
    impl_->painter.setFont(MakeQFont(font));
    impl_->escapement = font.escapement;
}
void Painter::SetTextColour(Rgb colour) { impl_->textColour = ToQt(colour); }

void Painter::FillRect(const Rect& r, Rgb colour) { impl_->painter.fillRect(ToQt(r), ToQt(colour)); }

void Painter::DrawRect(const Rect& r)
{
    // The outline lies inside the rectangle, as on the desktop.
    impl_->painter.drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
}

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
    if (points && count > 0)
        impl_->painter.drawPolyline(reinterpret_cast<const QPoint*>(points), count);
}

void Painter::DrawLines(const Point* points, int count)
{
    if (points && count > 0)
        impl_->painter.drawLines(reinterpret_cast<const QPoint*>(points), count);
}

void Painter::DrawPolygon(const std::vector<Point>& points)
{
    impl_->painter.drawPolygon(ToQt(points));
}

void Painter::DrawText(const Rect& r, const std::string& text, unsigned flags)
{
    int align = 0;
    align |= (flags & text::Center) ? Qt::AlignHCenter : (flags & text::Right) ? Qt::AlignRight
                                                                              : Qt::AlignLeft;
    align |= (flags & text::VCenter) ? Qt::AlignVCenter : (flags & text::Bottom) ? Qt::AlignBottom
                                                                                : Qt::AlignTop;
    if (flags & text::WordBreak)
        align |= Qt::TextWordWrap;
    QPen saved = impl_->painter.pen();
    impl_->painter.setPen(impl_->textColour);
    impl_->painter.drawText(ToQt(r), align, QString::fromStdString(text));
    impl_->painter.setPen(saved);
}

void Painter::DrawTextAt(Point at, const std::string& text, unsigned flags)
{
    QString s = QString::fromStdString(text);
    QFontMetrics fm(impl_->painter.font());
    // The offsets of the baseline's start from the anchor, in the text's own
    // (unrotated) frame.
    int dx = 0;
    if (flags & text::Center)
        dx = -fm.horizontalAdvance(s) / 2;
    else if (flags & text::Right)
        dx = -fm.horizontalAdvance(s);
    int dy = fm.ascent();
    if (flags & text::Baseline)
        dy = 0;
    else if (flags & text::Bottom)
        dy = -fm.descent();
    else if (flags & text::VCenter)
        dy = fm.ascent() - fm.height() / 2;
    QPainter& p = impl_->painter;
    QPen saved = p.pen();
    p.setPen(impl_->textColour);
    if (impl_->escapement % 3600 == 0) {
        p.drawText(QPoint(at.x + dx, at.y + dy), s);
    } else {
        p.save();
        p.translate(at.x, at.y);
        p.rotate(-impl_->escapement / 10.0);
        p.drawText(QPoint(dx, dy), s);
        p.restore();
    }
    p.setPen(saved);
}

Point Painter::TextExtent(const std::string& text) const
{
    QFontMetrics fm(impl_->painter.font());
    return {fm.horizontalAdvance(QString::fromStdString(text)), fm.height()};
}

int Painter::FontAscent() const { return QFontMetrics(impl_->painter.font()).ascent(); }
int Painter::FontDescent() const { return QFontMetrics(impl_->painter.font()).descent(); }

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
    Picture raster = Picture::FromPixels(pixels, width, height, bottomUp);
    if (!raster.IsNull())
        impl_->painter.drawImage(ToQt(target), raster.Native());
}

} // namespace plat
