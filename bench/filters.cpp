// FIR filtering, decimation and frequency shifting against liquid-dsp.
//
//  - Decim/<d>: CKCDecimate::Decimate of 2^20 complex samples by 2, 3, 5, 7 and
//    45 (stages 5, 3, 3), the input copy included, one decimator kept from
//    iteration to iteration as a search keeps it; against liquid-dsp's
//    firdecim_crcf with the same taps, one decimator per stage chained through
//    buffers (45: 5, 3, 3), created once outside the timing as a caller keeps
//    them.
//  - FIR79: CKCFIR::ApplyInPlace of 2^20 samples with the 79 taps of the
//    factor-2 stage; against firfilt_crcf_execute_block with the same taps.
//  - Shift: CKCIQDemod::Demodulate of 2^20 samples; against
//    nco_crcf_mix_block_down with the oscillator of liquid-dsp's fast table
//    (LIQUID_NCO) and its precise one (LIQUID_VCO).
//
// The counter "ns/sample" is the time per input sample.
//
// Run: build with -DLV_BUILD_BENCH=ON (liquid-dsp from scripts/bench-deps), then
//   bench/bench_filters --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "BenchSignals.h"
#include "dsp/CKCDecimate.h"
#include "dsp/CKCIQDemod.h"
#include "dsp/CKDecimationTaps.h"
#include "dsp/CKFIR.h"
#include "vector/vlCore.h"

#include <benchmark/benchmark.h>

#include <complex>
#include <cstring>
#include <cstdio>
#include <vector>

#ifdef LV_HAVE_LIQUID
#include <liquid/liquid.h>
#endif

namespace {

const int gLevel = [] {
    vlSelectCpuVariant();
    return vlActiveCpuVariant;
}();

constexpr int kSamples = 1 << 20;
constexpr double kRate = 1e6;
constexpr double kShift = 123456.7;

using benchsignals::Noise;

void PerSample(benchmark::State& state)
{
    state.counters["ns/sample"] = benchmark::Counter(
        static_cast<double>(kSamples) * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
    state.counters["level"] = gLevel;
}

struct StageTaps {
    int d;
    const float* taps;
    int count;
};

StageTaps TapsOf(int d)
{
    using namespace decimationtaps;
    switch (d) {
    case 2: return {2, kBy2, kCountBy2};
    case 3: return {3, kBy3, kCountBy3};
    case 5: return {5, kBy5, kCountBy5};
    default: return {7, kBy7, kCountBy7};
    }
}

// The stages of a factor, in the order the decimator runs them.
std::vector<int> Stages(int factor)
{
    std::vector<int> s;
    for (int p : {7, 5, 3, 2}) {
        while (factor % p == 0) {
            s.push_back(p);
            factor /= p;
        }
    }
    return s;
}

void DecimLv(benchmark::State& state, int factor)
{
    const std::vector<CKComplex> x = Noise(kSamples, 1);
    CKCDecimate dec;
    dec.SetDecimationRate(factor);
    for (auto _ : state) {
        dec.Decimate(x.data(), kSamples, kRate);
        benchmark::DoNotOptimize(dec.data);
        benchmark::ClobberMemory();
    }
    PerSample(state);
}

void FirLv(benchmark::State& state)
{
    const std::vector<CKComplex> x = Noise(kSamples, 1);
    std::vector<CKComplex> y = x;
    CKCFIR fir;
    fir.SetTaps(decimationtaps::kBy2, decimationtaps::kCountBy2);
    for (auto _ : state) {
        fir.ApplyInPlace(y.data(), kSamples);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    PerSample(state);
}

void ShiftLv(benchmark::State& state)
{
    const std::vector<CKComplex> x = Noise(kSamples, 1);
    CKCIQDemod demod;
    for (auto _ : state) {
        demod.Demodulate(x.data(), kSamples, kRate, kShift);
        benchmark::DoNotOptimize(demod.data);
        benchmark::ClobberMemory();
    }
    PerSample(state);
}

#ifdef LV_HAVE_LIQUID
using lc = liquid_float_complex;

void DecimLiquid(benchmark::State& state, int factor)
{
    const std::vector<CKComplex> x = Noise(kSamples, 1);
    const std::vector<int> stages = Stages(factor);
    std::vector<firdecim_crcf> q;
    std::vector<std::vector<lc>> buffers;
    int n = kSamples;
    for (int d : stages) {
        const StageTaps t = TapsOf(d);
        q.push_back(firdecim_crcf_create(static_cast<unsigned>(d), const_cast<float*>(t.taps),
                                         static_cast<unsigned>(t.count)));
        n /= d;
        buffers.emplace_back(static_cast<std::size_t>(n));
    }
    for (auto _ : state) {
        const lc* in = reinterpret_cast<const lc*>(x.data());
        int count = kSamples;
        for (std::size_t s = 0; s < stages.size(); ++s) {
            const int outputs = count / stages[s];
            firdecim_crcf_execute_block(q[s], const_cast<lc*>(in), static_cast<unsigned>(outputs),
                                        buffers[s].data());
            in = buffers[s].data();
            count = outputs;
        }
        benchmark::DoNotOptimize(buffers.back().data());
        benchmark::ClobberMemory();
    }
    for (firdecim_crcf f : q)
        firdecim_crcf_destroy(f);
    PerSample(state);
}

void FirLiquid(benchmark::State& state)
{
    const std::vector<CKComplex> x = Noise(kSamples, 1);
    std::vector<CKComplex> y(kSamples);
    firfilt_crcf q = firfilt_crcf_create(const_cast<float*>(decimationtaps::kBy2),
                                         decimationtaps::kCountBy2);
    for (auto _ : state) {
        firfilt_crcf_execute_block(q, reinterpret_cast<lc*>(const_cast<CKComplex*>(x.data())),
                                   kSamples, reinterpret_cast<lc*>(y.data()));
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    firfilt_crcf_destroy(q);
    PerSample(state);
}

void ShiftLiquid(benchmark::State& state, liquid_ncotype type)
{
    const std::vector<CKComplex> x = Noise(kSamples, 1);
    std::vector<CKComplex> y(kSamples);
    nco_crcf q = nco_crcf_create(type);
    nco_crcf_set_frequency(q, static_cast<float>(2.0 * M_PI * kShift / kRate));
    for (auto _ : state) {
        nco_crcf_mix_block_down(q, reinterpret_cast<lc*>(const_cast<CKComplex*>(x.data())),
                                reinterpret_cast<lc*>(y.data()), kSamples);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    nco_crcf_destroy(q);
    PerSample(state);
}
#endif

// Each case of the library next to its peer, so that the two run close in
// time on a shared machine.
const int kRegistered = [] {
    for (int d : {2, 3, 5, 7, 45}) {
        char name[32];
        std::snprintf(name, sizeof name, "Decim/Lv/%d", d);
        benchmark::RegisterBenchmark(name, DecimLv, d)->Unit(benchmark::kMillisecond);
#ifdef LV_HAVE_LIQUID
        std::snprintf(name, sizeof name, "Decim/Liquid/%d", d);
        benchmark::RegisterBenchmark(name, DecimLiquid, d)->Unit(benchmark::kMillisecond);
#endif
    }
    benchmark::RegisterBenchmark("FIR79/Lv", FirLv)->Unit(benchmark::kMillisecond);
#ifdef LV_HAVE_LIQUID
    benchmark::RegisterBenchmark("FIR79/Liquid", FirLiquid)->Unit(benchmark::kMillisecond);
#endif
    benchmark::RegisterBenchmark("Shift/Lv", ShiftLv)->Unit(benchmark::kMillisecond);
#ifdef LV_HAVE_LIQUID
    benchmark::RegisterBenchmark("Shift/LiquidNCO", ShiftLiquid, LIQUID_NCO)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Shift/LiquidVCO", ShiftLiquid, LIQUID_VCO)
        ->Unit(benchmark::kMillisecond);
#endif
    return 0;
}();

} // namespace
