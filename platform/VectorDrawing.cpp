/*
 * Records painting as SVG in memory: the generator given to the painter writes through a buffer
 * into a byte array, which is copied out as a string.
 */
#include "platform/VectorDrawing.h"

#include <QBuffer>
#include <QByteArray>
#include <QSvgGenerator>

#include <algorithm>

namespace plat {

// Declaration order matters: members are destroyed in reverse, so each outlives the one pointing
// at it.
struct VectorDrawing::Impl {
    QByteArray bytes;
    QBuffer buffer{&bytes};
    QSvgGenerator generator;
};

VectorDrawing::VectorDrawing(int width, int height, const std::string& title)
    : impl_(std::make_unique<Impl>())
{
    // Each side is at least one pixel: 0 x -5 becomes 1 x 1.
    const QSize size(std::max(width, 1), std::max(height, 1));
    impl_->generator.setOutputDevice(&impl_->buffer);
    impl_->generator.setSize(size);
    impl_->generator.setViewBox(QRect(QPoint(0, 0), size));
    // One unit is one screen pixel, so pixel-sized fonts keep their size.
    impl_->generator.setResolution(96);
    if (!title.empty())
        impl_->generator.setTitle(QString::fromStdString(title));
}

VectorDrawing::~VectorDrawing() = default;

std::string VectorDrawing::Svg() const
{
    return impl_->bytes.toStdString();
}

QPaintDevice* VectorDrawing::Device()
{
    return &impl_->generator;
}

} // namespace plat
