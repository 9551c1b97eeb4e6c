// The scrolling spectrogram's model: one spectrum written as a new row of a
// full 501 x 400 raster, the raster scrolled by one row first, as every
// spectrum of a long playback does.
//
//   cmake --build build/rel --target bench_spectrogram && build/rel/bench/bench_spectrogram
//
// - BM_SpgmRowWriteAndScroll: AddASpectrumForward into the full picture
//   (power in dBm, clamp and scale of the row, colour lookup, and the 399
//   row copies of the scroll); time per row.
// - BM_SpgmRowWriteOnly: the same row written without the scroll (reverse
//   play into a picture with room), to show what the scroll costs.
// - BM_RowByRowScroll: for reference, a scroll done as rows - 1 row copies
//   over the same 501 x 400 words (what the ring of rows avoids).

#include <benchmark/benchmark.h>

#include "plots/CKScrollingSpgm.h"
#include "signal/CKCArrayFD.h"
#include "vector/vlCore.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kPoints = 501;
constexpr int kRows = 400;

std::unique_ptr<CKCSpectrumArray> MakeSpectrum()
{
    std::vector<CKComplex> bins(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        const float a = 1e-3f * static_cast<float>(1 + (i * 7919) % 1000);
        bins[i] = CKComplex{a * std::cos(0.1f * i), a * std::sin(0.1f * i)};
    }
    auto s = std::make_unique<CKCSpectrumArray>();
    s->Set(kPoints, bins.data(), -250e3, 1e3);
    return s;
}

void BM_SpgmRowWriteAndScroll(benchmark::State& state)
{
    vlSelectCpuVariant();
    CKScrollingSpgm spgm;
    spgm.SetBitmapSize(kPoints, kRows);
    auto spectrum = MakeSpectrum();
    for (int r = 0; r < kRows; ++r)
        spgm.AddASpectrumForward(spectrum.get(), 0.0f, -75.0f);
    for (auto _ : state) {
        spgm.AddASpectrumForward(spectrum.get(), 0.0f, -75.0f);
        benchmark::DoNotOptimize(spgm.raster.GetRowPointer(kRows - 1));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpgmRowWriteAndScroll)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_SpgmRowWriteOnly(benchmark::State& state)
{
    vlSelectCpuVariant();
    CKScrollingSpgm spgm;
    spgm.SetBitmapSize(kPoints, kRows);
    auto spectrum = MakeSpectrum();
    for (auto _ : state) {
        // Reverse play at the top row: a write and no scroll.
        spgm.currentRow = kRows - 1;
        spgm.AddASpectrumReverse(spectrum.get(), 0.0f, -75.0f);
        benchmark::DoNotOptimize(spgm.raster.GetRowPointer(kRows - 1));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpgmRowWriteOnly)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_RowByRowScroll(benchmark::State& state)
{
    std::vector<uint32_t> pixels(static_cast<std::size_t>(kPoints) * kRows, 0x123456u);
    const std::size_t n = kPoints;
    for (auto _ : state) {
        for (int r = 0; r + 1 < kRows; ++r)
            std::memmove(pixels.data() + r * n, pixels.data() + (r + 1) * n, n * sizeof(uint32_t));
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RowByRowScroll)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace
