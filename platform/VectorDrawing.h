#pragma once
// A scalable drawing: a Painter records into it what it would paint on a
// picture, and it comes out as SVG, the form documents paste as a drawing
// (the clipboard's vector copy of a plot). Any thread.

#include <memory>
#include <string>

class QPaintDevice;

namespace plat {

class VectorDrawing {
public:
    // A drawing of width x height pixels.
    VectorDrawing(int width, int height, const std::string& title = std::string());
    ~VectorDrawing();
    VectorDrawing(const VectorDrawing&) = delete;
    VectorDrawing& operator=(const VectorDrawing&) = delete;

    // The SVG document; complete once the painter that drew it has ended.
    std::string Svg() const;

private:
    friend class Painter;
    QPaintDevice* Device();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace plat
