// The standard-signal and waveform searches on one block, and the share of
// their time that the correlation takes, next to FFTW.
//
//   bench_search --benchmark_counters_tabular=true
//
// Standard/<bits>/<carriers>: one block of 5 ms at 30.72 MHz (153,600
// samples of noise) searched for GSM (1), EDGE (2), 802.11a/g (4), LTE
// (8, 1.4 MHz) or all four (15), at one carrier or nine steps; the references
// are kept between blocks, as the search session's adapter keeps its object.
// Waveform/<reference length>: a block at the waveform's rate, four times as
// long as the reference but at least 2^20 samples, single normalisation.
// "Msamples/s" counts input samples per second.
//
// Correlate/<reference>/<block> is the correlation alone (CKCorrelate::Compute
// over every lag at which the reference lies inside the block: coefficients,
// magnitudes and peak), Fftw/<reference>/<block> the FFTW overlap-save of the
// same reference and block (coefficients only); the shapes are those of the
// searches above: GSM's 208-sample training sequence on the block decimated
// by 14 (10,971 samples), LTE's 2192-sample reference on the whole block, and
// the waveform search's three.

#include <benchmark/benchmark.h>

#include "BenchSignals.h"
#include "FftwOverlapSave.h"
#include "dsp/CKCorrelate.h"
#include "search/CKLTEInfo.h"
#include "search/CKStandardSearch.h"
#include "search/CKWaveformSearch.h"
#include "signal/CKCArray.h"
#include "vector/vlCore.h"

#include <vector>

namespace {

// The vector library's level for this processor, as the program selects it at
// start-up.
const int gLevel = [] {
    vlSelectCpuVariant();
    return vlActiveCpuVariant;
}();

constexpr double kRate = 30.72e6;
constexpr int kBlock = 153600;

void SetSamplesCounter(benchmark::State& state, double samples)
{
    state.counters["Msamples/s"] =
        benchmark::Counter(samples * 1e-6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void Standard(benchmark::State& state)
{
    CKLTEInfo::Initialize(1, 2, 1);
    const std::vector<CKComplex> x = benchsignals::Noise(kBlock, 1);
    const CKCArrayTD block(kBlock, x.data(), kRate, 0.0);
    CKStandardSearch s;
    s.standards = static_cast<uint8_t>(state.range(0));
    s.confidenceLimit = 90.0f;
    s.carrierStepping = state.range(1) > 1;
    s.carrierRange = 1e6;
    s.carrierIncrement = 250e3;
    s.SetInput(&block);
    s.Search(); // the references are made once
    for (auto _ : state) {
        s.SetInput(&block);
        s.Search();
        benchmark::DoNotOptimize(s.results);
    }
    SetSamplesCounter(state, kBlock);
    state.counters["level"] = gLevel;
}

void Waveform(benchmark::State& state)
{
    const int nw = static_cast<int>(state.range(0));
    const int n = 4 * nw > (1 << 20) ? 4 * nw : (1 << 20);
    const std::vector<CKComplex> w = benchsignals::Noise(static_cast<size_t>(nw), 2);
    const std::vector<CKComplex> x = benchsignals::Noise(static_cast<size_t>(n), 3);
    const CKCArrayTD ref(nw, w.data(), 1e6, 0.0);
    const CKCArrayTD block(n, x.data(), 1e6, 0.0);
    CKWaveformSearch s;
    s.SetWaveform(&ref);
    s.confidenceLimit = 90.0f;
    for (auto _ : state) {
        s.SetInput(&block);
        s.Search();
        benchmark::DoNotOptimize(s.results);
    }
    SetSamplesCounter(state, n);
}

// A reference and a block of the lengths the benchmark's arguments name.
struct CorrelationInputs {
    int nr, n;
    std::vector<CKComplex> r, x;
    explicit CorrelationInputs(const benchmark::State& state)
        : nr(static_cast<int>(state.range(0))), n(static_cast<int>(state.range(1))),
          r(benchsignals::Noise(static_cast<size_t>(nr), 4)), x(benchsignals::Noise(static_cast<size_t>(n), 5))
    {
    }
};

void Correlate(benchmark::State& state)
{
    const CorrelationInputs in(state);
    CKCorrelate c;
    for (auto _ : state) {
        c.Compute(in.nr, in.r.data(), in.x.data(), in.n);
        benchmark::DoNotOptimize(c.coefficients);
    }
    SetSamplesCounter(state, in.n);
}

void Fftw(benchmark::State& state)
{
    const CorrelationInputs in(state);
    const int lags = in.n - in.nr + 1;
    std::vector<CF32> dst(static_cast<size_t>(lags));
    FftwOverlapSave ols(in.nr);
    for (auto _ : state) {
        ols.Run(reinterpret_cast<const CF32*>(in.r.data()), reinterpret_cast<const CF32*>(in.x.data()), in.n,
                dst.data(), lags);
        benchmark::DoNotOptimize(dst.data());
    }
    SetSamplesCounter(state, in.n);
}

void CorrelationShapes(benchmark::internal::Benchmark* b)
{
    b->Args({208, 10971})->Args({2192, kBlock})->Args({1000, 1 << 20})->Args({16000, 1 << 20})->Args(
        {1000000, 4000000});
}

} // namespace

BENCHMARK(Standard)
    ->ArgsProduct({{1, 2, 4, 8, 15}, {1, 9}})
    ->ArgNames({"bits", "carriers"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Waveform)->Arg(1000)->Arg(16000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(Correlate)->Apply(CorrelationShapes)->Unit(benchmark::kMillisecond);
BENCHMARK(Fftw)->Apply(CorrelationShapes)->Unit(benchmark::kMillisecond);
