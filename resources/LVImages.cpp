/*
 * Paints two pictures by arithmetic alone. Each function creates its own Picture, draws on it
 * through a Painter and returns it; later strokes cover earlier ones, so the order of the calls
 * sets the layering. Coordinates are derived from the requested size, and y grows downwards, hence
 * the subtractions from a baseline.
 */
#include "resources/LVImages.h"

#include "platform/Painter.h"

#include <cmath>
#include <vector>

namespace res {

namespace {
constexpr double kPi = 3.14159265358979323846;

// A fixed pseudo-random sequence, so the picture is the same every time.
double Noise(int i)
{
    // Unsigned arithmetic wraps, so a large or negative i is well defined; the result runs from 0
    // to 0.999.
    unsigned x = static_cast<unsigned>(i) * 2654435761u + 12345u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return (x % 1000) / 1000.0;
}
} // namespace

plat::Picture DrawProductIcon(int size)
{
    if (size < 8)
        size = 8;
    const plat::Rgb background = plat::MakeRgb(240, 240, 240);
    plat::Picture pic(size, size, background);
    plat::Painter p(pic);
    p.SetAntialiasing(true);
    // The tile.
    p.SetPen(plat::MakeRgb(10, 40, 90), 1);
    p.SetBrush(plat::MakeRgb(20, 70, 150));
    p.DrawEllipse({1, 1, size - 1, size - 1});
    const int mid = size / 2;
    // In-phase and quadrature traces.
    std::vector<plat::Point> i, q;
    for (int x = 4; x <= size - 4; ++x) {
        double t = (x - 4) / static_cast<double>(size - 8) * 2.0 * kPi;
        // Both traces share this decaying amplitude: at size 32 it falls from 7.04 to about 2.74
        // pixels while 2 * t makes two full turns.
        double a = size * 0.22 * std::exp(-0.15 * t);
        i.push_back({x, mid - static_cast<int>(std::lround(a * std::cos(2 * t)))});
        q.push_back({x, mid - static_cast<int>(std::lround(a * std::sin(2 * t)))});
    }
    p.SetNoBrush();
    p.SetPen(plat::MakeRgb(255, 255, 255), std::max(1, size / 16));
    p.DrawPolyline(i);
    p.SetPen(plat::MakeRgb(255, 200, 40), std::max(1, size / 16));
    p.DrawPolyline(q);
    // A spectral peak rising from the bottom.
    p.SetPen(plat::MakeRgb(0, 220, 90), std::max(1, size / 20));
    p.DrawPolyline({{size / 4, size * 3 / 4}, {mid - size / 12, size * 3 / 4},
                    {mid, size / 5}, {mid + size / 12, size * 3 / 4}, {size * 3 / 4, size * 3 / 4}});
    return pic;
}

plat::Picture DrawAboutPicture(int width, int height)
{
    if (width < 16)
        width = 16;
    if (height < 16)
        height = 16;
    plat::Picture pic(width, height, plat::MakeRgb(8, 16, 32));
    plat::Painter p(pic);
    // Grid.
    p.SetPen(plat::MakeRgb(40, 60, 90), 1);
    for (int k = 1; k < 4; ++k) {
        // Multiplying first keeps the remainder: width 18 gives 13 for k = 3, where 18 / 4 * 3
        // would give 12.
        int x = width * k / 4;
        int y = height * k / 4;
        p.DrawLine({x, 0}, {x, height - 1});
        p.DrawLine({0, y}, {width - 1, y});
    }
    // Spectrum: noise floor with one carrier and a weaker neighbour.
    std::vector<plat::Point> trace;
    const double floor = height * 0.78;
    for (int x = 0; x < width; ++x) {
        double u = (x - width * 0.5) / (width * 0.045);
        double v = (x - width * 0.78) / (width * 0.03);
        double peak = height * 0.62 * std::exp(-0.5 * u * u) + height * 0.25 * std::exp(-0.5 * v * v);
        // Noise only lifts the trace, by less than 8% of the height. At height 64 the floor is
        // 49.92 and the carrier reaches about 10, or about 5 with the strongest noise, so the line
        // stays inside the picture.
        double y = floor - peak - Noise(x) * height * 0.08;
        trace.push_back({x, static_cast<int>(std::lround(y))});
    }
    p.SetAntialiasing(true);
    p.SetPen(plat::MakeRgb(60, 230, 110), 1);
    p.DrawPolyline(trace);
    // Frame.
    p.SetAntialiasing(false);
    // With no brush the rectangle is just an outline and leaves the trace visible.
    p.SetNoBrush();
    p.SetPen(plat::MakeRgb(150, 160, 180), 1);
    p.DrawRect({0, 0, width, height});
    return pic;
}

} // namespace res
