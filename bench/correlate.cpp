// Cross-correlation in the program's own call shape: a reference of 64, 256,
// 1024 or 4096 samples slid along 2^20 samples, lowLag 0, every lag with full
// overlap (2^20 - ref + 1 lags, src1 the reference). Each level's body runs
// through the dispatch table; the peer is an FFTW overlap-save harness with the
// same block size (N = the power of two >= 4 * ref, M = ref - 1) and plans
// made once with FFTW_MEASURE outside the timing, as a caller of FFTW would
// keep them; the reference spectrum is computed inside, as the library does on
// every call.
//
//   bench_correlate --benchmark_counters_tabular=true
//
// With these lengths the library sums directly for references of 64 and 256
// (lags * ref / 2^20 < 256) and takes the transform blocks for 1024 and 4096.
// "Msamples/s" counts lags per second.
//
// The element kernels are timed in the shape of the FIR filters: one output is
// vlMultiply_CF32 of the input window and the taps into a scratch array, then
// vlSum_CF32 of the scratch (VL_HINT_PRECISION, as the program passes), for
// 64, 1024 and 16384 taps, against a plain loop and VOLK's dot product.

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <string>
#include <vector>

#include "FftwOverlapSave.h"
#include "vector/vlCore.h"
#include "vector/vlTransform.h"

#ifdef LV_HAVE_VOLK
#include <volk/volk.h>
#endif

namespace {

constexpr int kLong = 1 << 20;

void Fill(CF32* x, size_t n, unsigned seed) {
    unsigned s = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        s = s * 1103515245u + 12345u;
        x[i].re = static_cast<float>((s >> 8) & 0xFFFF) / 65536.0f - 0.5f;
        s = s * 1103515245u + 12345u;
        x[i].im = static_cast<float>((s >> 8) & 0xFFFF) / 65536.0f - 0.5f;
    }
}

struct Inputs {
    std::vector<CF32> ref, sig;
    explicit Inputs(int refLen) : ref(static_cast<size_t>(refLen)), sig(kLong) {
        Fill(ref.data(), ref.size(), 1);
        Fill(sig.data(), sig.size(), 2);
    }
    int lags() const { return kLong - static_cast<int>(ref.size()) + 1; }
};

void SetCounters(benchmark::State& state, int lags) {
    state.counters["Msamples/s"] = benchmark::Counter(static_cast<double>(lags) * 1e-6 *
                                                          static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}

void Lv(benchmark::State& state, int level) {
    const Inputs in(static_cast<int>(state.range(0)));
    std::vector<CF32> dst(static_cast<size_t>(in.lags()));
    const auto xcorr = vlCrossCorrelate_CF32_Table[level];
    for (auto _ : state) {
        const vlStatus st = xcorr(in.ref.data(), static_cast<int>(in.ref.size()), in.sig.data(), kLong,
                                  dst.data(), in.lags(), 0);
        if (st != VL_OK) {
            state.SkipWithError("correlation failed");
            break;
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, in.lags());
}

void FftwOls(benchmark::State& state) {
    const Inputs in(static_cast<int>(state.range(0)));
    std::vector<CF32> dst(static_cast<size_t>(in.lags()));
    FftwOverlapSave ols(static_cast<int>(in.ref.size()));
    for (auto _ : state) {
        ols.Run(in.ref.data(), in.sig.data(), kLong, dst.data(), in.lags());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, in.lags());

    // The two must compute the same thing.
    std::vector<CF32> lib(dst.size());
    vlCrossCorrelate_CF32(in.ref.data(), static_cast<int>(in.ref.size()), in.sig.data(), kLong, lib.data(),
                          in.lags(), 0);
    double err = 0, norm = 0;
    for (size_t i = 0; i < dst.size(); ++i) {
        const double dr = dst[i].re - lib[i].re, di = dst[i].im - lib[i].im;
        err = std::max(err, std::sqrt(dr * dr + di * di));
        norm = std::max(norm, std::sqrt(static_cast<double>(lib[i].re) * lib[i].re +
                                        static_cast<double>(lib[i].im) * lib[i].im));
    }
    state.counters["maxErr/maxAbs"] = err / norm;
}

// ---------------------------------------------------------------------------
// FIR-shaped dot products

struct DotInputs {
    CF32* x;
    CF32* h;
    CF32* tmp;
    int n;
    explicit DotInputs(int taps) : n(taps) {
        x = vlAlignedAlloc_CF32(static_cast<size_t>(n));
        h = vlAlignedAlloc_CF32(static_cast<size_t>(n));
        tmp = vlAlignedAlloc_CF32(static_cast<size_t>(n));
        Fill(x, static_cast<size_t>(n), 3);
        Fill(h, static_cast<size_t>(n), 4);
    }
    ~DotInputs() {
        vlAlignedFree(x);
        vlAlignedFree(h);
        vlAlignedFree(tmp);
    }
    DotInputs(const DotInputs&) = delete;
    DotInputs& operator=(const DotInputs&) = delete;
};

void SetDotCounters(benchmark::State& state, int n) {
    state.counters["Mtaps/s"] = benchmark::Counter(static_cast<double>(n) * 1e-6 *
                                                       static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

void DotLv(benchmark::State& state, int level) {
    DotInputs in(static_cast<int>(state.range(0)));
    const auto mul = vlMultiply_CF32_Table[level];
    const auto sum = vlSum_CF32_Table[level];
    CF32 r{};
    for (auto _ : state) {
        mul(in.x, in.h, in.tmp, in.n);
        sum(in.tmp, in.n, &r, VL_HINT_PRECISION);
        benchmark::DoNotOptimize(r);
    }
    SetDotCounters(state, in.n);
}

void DotPlain(benchmark::State& state) {
    DotInputs in(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        float re = 0, im = 0;
        for (int i = 0; i < in.n; ++i) {
            re += in.x[i].re * in.h[i].re - in.x[i].im * in.h[i].im;
            im += in.x[i].re * in.h[i].im + in.x[i].im * in.h[i].re;
        }
        benchmark::DoNotOptimize(re);
        benchmark::DoNotOptimize(im);
    }
    SetDotCounters(state, in.n);
}

#ifdef LV_HAVE_VOLK
void DotVolk(benchmark::State& state) {
    DotInputs in(static_cast<int>(state.range(0)));
    lv_32fc_t r;
    for (auto _ : state) {
        volk_32fc_x2_dot_prod_32fc(&r, reinterpret_cast<const lv_32fc_t*>(in.x),
                                   reinterpret_cast<const lv_32fc_t*>(in.h), static_cast<unsigned>(in.n));
        benchmark::DoNotOptimize(r);
    }
    SetDotCounters(state, in.n);
}
#endif

void Taps(benchmark::internal::Benchmark* b) {
    for (int n : {64, 1024, 16384}) b->Arg(n);
}

void Refs(benchmark::internal::Benchmark* b) {
    for (int r : {64, 256, 1024, 4096}) b->Arg(r);
    b->Unit(benchmark::kMillisecond);
}

const char* const kLevelNames[] = {"Generic", "SSE", "SSE2", "SSE3", "SSSE3"};

const int kRegistered = [] {
    for (int level = 0; level < VL_CPU_VARIANT_COUNT; ++level)
        benchmark::RegisterBenchmark((std::string("Lv/") + kLevelNames[level]).c_str(), Lv, level)->Apply(Refs);
    benchmark::RegisterBenchmark("FftwOverlapSave", FftwOls)->Apply(Refs);
    for (int level = 0; level < VL_CPU_VARIANT_COUNT; ++level)
        benchmark::RegisterBenchmark((std::string("Dot/Lv/") + kLevelNames[level]).c_str(), DotLv, level)
            ->Apply(Taps);
    benchmark::RegisterBenchmark("Dot/PlainLoop", DotPlain)->Apply(Taps);
#ifdef LV_HAVE_VOLK
    benchmark::RegisterBenchmark("Dot/Volk", DotVolk)->Apply(Taps);
#endif
    return 0;
}();

}  // namespace
