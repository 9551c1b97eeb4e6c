/*
 * Keeps an off-screen image in a QImage that each Picture owns through a pointer. The pointer is
 * never null, even in an empty or moved-from picture, and the accessors rely on this by
 * dereferencing it unchecked. Colours go in and come out without alpha, while the stored pixels
 * stay opaque.
 */
#include "platform/Picture.h"

#include <QImage>

#include <cstddef>

namespace plat {

Picture::Picture() : image_(std::make_unique<QImage>()) {}

// Negative sizes count as 0, which gives a null image that the fill leaves alone.
Picture::Picture(int width, int height, Rgb fill)
    : image_(std::make_unique<QImage>(width > 0 ? width : 0, height > 0 ? height : 0,
                                      QImage::Format_RGB32))
{
    image_->fill(QColor::fromRgb(fill));
}

Picture::~Picture() = default;

Picture Picture::FromPixels(const Rgb* pixels, int width, int height, bool bottomUp)
{
    Picture picture;
    if (!pixels || width <= 0 || height <= 0)
        return picture;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return picture;
    for (int y = 0; y < height; ++y) {
        // With bottomUp and a height of 3, y = 0 reads source row 2. The cast comes before the
        // multiplication so that large rasters do not overflow int.
        const Rgb* src = pixels + static_cast<std::size_t>(bottomUp ? height - 1 - y : y) * width;
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The format keeps an opaque alpha byte over the colour.
        for (int x = 0; x < width; ++x)
            dst[x] = 0xff000000u | src[x];
    }
    *picture.image_ = std::move(image);
    return picture;
}

Picture::Picture(const Picture& other) : image_(std::make_unique<QImage>(*other.image_)) {}

Picture& Picture::operator=(const Picture& other)
{
    if (this != &other)
        *image_ = *other.image_;
    return *this;
}

Picture::Picture(Picture&& other) noexcept : image_(std::move(other.image_))
{
    // Gives the source a fresh empty image so that it remains usable.
    other.image_ = std::make_unique<QImage>();
}

Picture& Picture::operator=(Picture&& other) noexcept
{
    // The source receives this picture's old image, so neither pointer becomes null.
    std::swap(image_, other.image_);
    return *this;
}

int Picture::Width() const { return image_->width(); }
int Picture::Height() const { return image_->height(); }
bool Picture::IsNull() const { return image_->isNull(); }

Rgb Picture::PixelAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= image_->width() || y >= image_->height())
        return 0;
    // Drops the alpha byte: 0xff102030 becomes 0x102030.
    return static_cast<Rgb>(image_->pixel(x, y)) & 0x00ffffffu;
}

void Picture::Fill(Rgb colour)
{
    image_->fill(QColor::fromRgb(colour));
}

bool Picture::SavePng(const std::string& path) const
{
    return image_->save(QString::fromStdString(path), "PNG");
}

QImage& Picture::Native() { return *image_; }
const QImage& Picture::Native() const { return *image_; }

} // namespace plat
