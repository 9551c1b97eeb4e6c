// The view spectrogram's computation (CKViewSpgm::ComputeSpgm) of 2^22
// complex samples at 1 MHz: a Gaussian window (alpha 4.30) of 1025 samples
// (the engine keeps windows odd: the RBW of a 1024-sample window, made odd),
// rows 512 samples apart (50 % overlap), 8191 rows of 1024 frequencies over
// the whole band, on the FFT's bins (one FFT per row), half a bin off (one
// FFT per row of the samples turned down by half a bin) and on the view's own
// grid from -fs/2 to +fs/2 (the chirp-Z transform per row). The peer is
// scipy.signal.spectrogram of the same samples with a 1024-sample Gaussian
// window of the same shape, 512 samples of overlap and 1024 frequencies
// (two-sided), timed on one core by the driver bench/view_spgm_vs_scipy.py,
// which runs this program and scipy side by side.
//
// Run: build with -DLV_BUILD_BENCH=ON, then
//   /usr/bin/python3 bench/view_spgm_vs_scipy.py build/rel/bench/bench_view_spgm

#include "BenchSignals.h"
#include "dsp/CKDSPWindow.h"
#include "plots/CKViewSpgm.h"
#include "signal/CKCArray.h"
#include "vector/vlCore.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

// The vector library's best level for this CPU, as the program selects it.
const int gLevel = [] {
    vlSelectCpuVariant();
    return vlActiveCpuVariant;
}();

constexpr int kSamples = 1 << 22;
constexpr double kRate = 1e6;
constexpr int kStep = 512;
constexpr int kColumns = 1024;
constexpr int kRows = (kSamples - 1025) / kStep + 1; // 8191

void BM_ViewSpgmCompute(benchmark::State& state)
{
    const std::vector<CKComplex> x = benchsignals::Noise(kSamples, 7u);
    CKViewSpgm m;
    m.SetBitmapSize(kColumns, kRows);
    m.autoRBW = false;
    m.rbw = CKDSPWindow::CalcResBW(kRate, 1024, WindowShape::Gaussian430);
    // (int)(range x rate / (rows - 1)) + 1 = 512.
    m.timeRange = 511.5 * (kRows - 1) / kRate;
    // 1024 columns from -fs/2 in steps of fs/1024, as an FFT's bins.
    m.autoSpan = false;
    // Arg 1: on the bins, so the rows take one FFT each; arg 0: half a bin
    // off, one FFT each of the samples turned down by half a bin; arg 2: the
    // view's own grid, the whole band with both edges (-fs/2 .. +fs/2 in
    // 1023 steps), which is no FFT's and takes the chirp-Z transform.
    if (state.range(0) == 2) {
        m.freqMin = -kRate / 2;
        m.freqMax = kRate / 2;
    } else {
        const double offset = state.range(0) ? 0.0 : kRate / kColumns / 2;
        m.freqMin = -kRate / 2 + offset;
        m.freqMax = kRate / 2 - kRate / kColumns + offset;
    }
    auto array = std::make_unique<CKCArrayTD>(kSamples, x.data(), kRate, 0.0);
    m.SetInputData(array.get(), 0.0);
    array.reset();
    // The model lives as long as the manager: its rows are reused by every
    // computation after the first, whose fresh pages are timed apart
    // ("first").
    const auto t0 = std::chrono::steady_clock::now();
    m.ComputeSpgm();
    state.counters["first_ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    for (auto _ : state) {
        m.ComputeSpgm();
        benchmark::DoNotOptimize(m.tdSpgm->output);
    }
    if (m.tdSpgm->numRows != kRows || m.tdSpgm->windowLength != 1025 || m.tdSpgm->timeStepIncrement != kStep)
        state.SkipWithError("not the grid asked for");
    state.counters["rows"] = m.tdSpgm->numRows;
    state.counters["window"] = m.tdSpgm->windowLength;
    state.counters["level"] = gLevel;
}

} // namespace

BENCHMARK(BM_ViewSpgmCompute)
    ->Name("ViewSpgm/Compute/4194304")
    ->ArgName("grid")
    ->Arg(1)
    ->Arg(0)
    ->Arg(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
