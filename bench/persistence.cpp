// One persistence-spectrum update: a spectrum's trace drawn as line art,
// added to the hit counts, the square-root intensity and the colours of the
// whole picture rendered, and a decay step every eighth spectrum ("Medium
// Decay"), at 501 x 201 (the window's default picture) and 2001 x 801:
// - Raster: CKPersBitmap::NewData (the traces' pixels only, and the whole
//   picture in vector-library passes over cache-sized pieces after each
//   decay step: one spectrum in eight here);
// - RasterDeferred: what the window does, CKPersBitmap::AddTrace for each
//   spectrum and the picture made (Refresh) once every 25 spectra;
// - the peer, PlainLoop: the same raster work written as one plain loop per
//   pixel (count + line art, clamp, std::sqrt rounded, colour lookup, decay),
//   after the same rows and the same Bresenham lines.
// Both are fed the same 16 noisy tone spectra in turn; the set-up checks
// that they paint the same picture.
//
//   cmake -B build/rel -DCMAKE_BUILD_TYPE=Release -DLV_BUILD_BENCH=ON -DLV_BUILD_TESTS=OFF
//   cmake --build build/rel --target bench_persistence && build/rel/bench/bench_persistence
//
// Times are wall-clock (UseRealTime), microseconds per spectrum.

#include <benchmark/benchmark.h>

#include "plots/CKColorMap.h"
#include "plots/CKPersBitmap.h"
#include "vector/vlCore.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kSpectra = 16;
constexpr float kLower = -90.0f, kUpper = 10.0f;

// Noisy spectra of a tone: noise around -70 dBm, the tone at -20 dBm near
// the middle.
std::vector<std::vector<float>> Spectra(int points)
{
    std::mt19937 gen(7);
    std::normal_distribution<float> noise(-70.0f, 4.0f);
    std::vector<std::vector<float>> s(kSpectra, std::vector<float>(points));
    for (auto& trace : s) {
        for (int i = 0; i < points; ++i)
            trace[i] = noise(gen);
        for (int i = points / 2 - 2; i <= points / 2 + 2; ++i)
            trace[i] = -20.0f - 3.0f * std::abs(i - points / 2) + 0.5f * noise(gen) + 35.0f;
    }
    return s;
}

const CKColorMap& Map()
{
    static CKColorMap map;
    if (!map.colors) {
        vlSelectCpuVariant(); // as the program does at start-up
        map.CreateColorArray();
    }
    return map;
}

// The same work as CKPersBitmap::NewData, each pixel handled once in one loop.
struct PlainRaster {
    int points, rows;
    std::vector<int32_t> counts, art, traceRows;
    std::vector<int16_t> level;
    std::vector<plat::Rgb> image;
    int counter = 0;
    PlainRaster(int p, int r)
        : points(p), rows(r), counts(std::size_t(p) * r), art(counts.size()), traceRows(p),
          level(counts.size()), image(counts.size())
    {
    }

    void Line(int x0, int y0, int x1, int y1)
    {
        const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
        const int sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
        auto plot = [&](int x, int y) { art[std::size_t(y) * points + x] = CKPersBitmap::kLineValue; };
        if (dy < dx) {
            for (int x = x0, y = y0, d = 2 * dy - dx;; x += sx) {
                plot(x, y);
                if (x == x1)
                    break;
                if (d >= 0) {
                    y += sy;
                    d -= 2 * dx;
                }
                d += 2 * dy;
            }
        } else {
            for (int y = y0, x = x0, d = 2 * dx - dy;; y += sy) {
                plot(x, y);
                if (y == y1)
                    break;
                if (d >= 0) {
                    x += sx;
                    d -= 2 * dy;
                }
                d += 2 * dx;
            }
        }
    }

    void NewData(const float* values, const plat::Rgb* table)
    {
        const float factor = CKPersBitmap::LevelFactor(kUpper, kLower, rows);
        for (int i = 0; i < points; ++i)
            traceRows[i] = CKPersBitmap::LevelRow(values[i], factor, kLower, rows);
        std::memset(art.data(), 0, art.size() * sizeof(int32_t));
        for (int i = 0; i + 1 < points; ++i)
            Line(i, traceRows[i], i + 1, traceRows[i + 1]);
        const bool decay = ++counter >= 8;
        if (decay)
            counter = 0;
        const std::size_t n = counts.size();
        for (std::size_t k = 0; k < n; ++k) {
            int64_t c = int64_t{counts[k]} + art[k];
            c = c < 0 ? 0 : (c > CKPersBitmap::kMaxCount ? CKPersBitmap::kMaxCount : c);
            const int v = static_cast<int>(std::lrint(std::sqrt(static_cast<double>(c))));
            level[k] = static_cast<int16_t>(v);
            image[k] = art[k] != 0 ? CKPersBitmap::kOverlayColor : table[v];
            counts[k] = static_cast<int32_t>(decay ? c - 8 : c);
        }
    }
};

void CheckSame(int points, int rows)
{
    const auto spectra = Spectra(points);
    CKPersBitmap raster;
    raster.SetSize(points, rows);
    PlainRaster plain(points, rows);
    for (int k = 0; k < 3 * kSpectra; ++k) {
        raster.NewData(spectra[k % kSpectra].data(), points, kUpper, kLower, &Map());
        plain.NewData(spectra[k % kSpectra].data(), Map().colors);
    }
    if (std::memcmp(raster.image, plain.image.data(), plain.image.size() * 4) != 0 ||
        std::memcmp(raster.hitCounts, plain.counts.data(), plain.counts.size() * 4) != 0) {
        std::fprintf(stderr, "bench_persistence: the two updates differ at %d x %d\n", points, rows);
        std::exit(1);
    }
}

void Raster(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
    CheckSame(points, rows);
    const auto spectra = Spectra(points);
    CKPersBitmap raster;
    raster.SetSize(points, rows);
    int k = 0;
    for (auto _ : state) {
        raster.NewData(spectra[k].data(), points, kUpper, kLower, &Map());
        k = (k + 1) % kSpectra;
    }
    benchmark::DoNotOptimize(raster.image[0]);
}

// What the persistence window does: each spectrum only counted
// (AddTrace), the picture made when the window draws, here once every
// kDrawEvery spectra (a window draws at most every 40 ms, while playback
// brings several hundred to thousands of spectra a second).
constexpr int kDrawEvery = 25;

void RasterDeferred(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
    const auto spectra = Spectra(points);
    CKPersBitmap raster;
    raster.SetSize(points, rows);
    int k = 0, n = 0;
    for (auto _ : state) {
        raster.AddTrace(spectra[k].data(), points, kUpper, kLower, &Map());
        if (++n % kDrawEvery == 0)
            raster.Refresh(&Map());
        k = (k + 1) % kSpectra;
    }
    benchmark::DoNotOptimize(raster.image[0]);
}

void PlainLoop(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
    const auto spectra = Spectra(points);
    PlainRaster plain(points, rows);
    int k = 0;
    for (auto _ : state) {
        plain.NewData(spectra[k].data(), Map().colors);
        k = (k + 1) % kSpectra;
    }
    benchmark::DoNotOptimize(plain.image[0]);
}

} // namespace

BENCHMARK(Raster)->Args({501, 201})->Args({2001, 801})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(RasterDeferred)->Args({501, 201})->Args({2001, 801})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(PlainLoop)->Args({501, 201})->Args({2001, 801})->Unit(benchmark::kMicrosecond)->UseRealTime();
