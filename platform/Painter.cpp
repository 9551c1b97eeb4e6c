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
void Painter::SetFont(const Font& font) { impl_->painter.setFont(MakeQFont(font)); }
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

Point Painter::TextExtent(const std::string& text) const
{
    QFontMetrics fm(impl_->painter.font());
    return {fm.horizontalAdvance(QString::fromStdString(text)), fm.height()};
}

} // namespace plat
