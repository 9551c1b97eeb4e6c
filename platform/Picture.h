#pragma once
// An off-screen picture (32-bit RGB) that a window's owner paints with a
// Painter and then presents; the view only blits the latest one. Pictures may
// be made and painted on any thread; a presented picture is shared read-only.

#include "platform/Geometry.h"

#include <memory>
#include <string>

class QImage;

namespace plat {

class Picture {
public:
    // An empty picture (0 x 0).
    Picture();
    // A picture of the given size filled with `fill`.
    Picture(int width, int height, Rgb fill = MakeRgb(255, 255, 255));
    ~Picture();
    // A picture of width x height colours; rows follow each other without
    // padding, and with bottomUp row 0 is the bottom line. An empty picture
    // when the size is not positive or the pixels are missing.
    static Picture FromPixels(const Rgb* pixels, int width, int height, bool bottomUp);
    Picture(const Picture& other);
    Picture& operator=(const Picture& other);
    Picture(Picture&&) noexcept;
    Picture& operator=(Picture&&) noexcept;

    int Width() const;
    int Height() const;
    bool IsNull() const;
    // The colour at (x, y); 0 outside the picture.
    Rgb PixelAt(int x, int y) const;
    void Fill(Rgb colour);

    // Writes a PNG file; false when it cannot be written.
    bool SavePng(const std::string& path) const;

    // The platform's image, for the views and the painter.
    QImage& Native();
    const QImage& Native() const;

private:
    std::unique_ptr<QImage> image_;
};

} // namespace plat
