// The library's complex FFT at every level against FFTW (single precision, in
// place), forward and inverse, orders 4..24, and plan creation against
// FFTW_ESTIMATE.
//
//   bench_fft --benchmark_filter='/Order:(8|10|16|20)$' --benchmark_counters_tabular=true
//   bench_fft --benchmark_format=json | python3 bench/fft_table.py   (ratio table)
//
// For each order the levels and the FFTW plans run one after the other, so a
// table row compares figures taken side by side. MFLOPS = 5 N log2 N / t.
// "Lv<Level>" runs that level's bodies through the dispatch tables with a
// caller work buffer (as the correlations pass it); "LvGenericOwnWork" passes
// none, so orders above 12 allocate one per call. Levels the processor lacks
// are skipped.

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "vector/transform/vlFftPlan.h"
#include "vector/vlCore.h"

namespace {

constexpr int kMinOrder = 4, kMaxOrder = 24;
const char* const kLevelNames[] = {"Generic", "SSE", "SSE2", "SSE3", "SSSE3"};

int HostLevel() {
    static const int level = [] {
        vlCpuVariant v = VL_CPU_GENERIC;
        vlSelectCpuVariantFrom(vlHostCpuidSource(), &v);
        return static_cast<int>(v);
    }();
    return level;
}

void Fill(CF32* x, size_t n) {
    unsigned s = 12345;
    for (size_t i = 0; i < n; ++i) {
        s = s * 1103515245u + 12345u;
        x[i].re = static_cast<float>((s >> 8) & 0xFFFF) / 65536.0f - 0.5f;
        s = s * 1103515245u + 12345u;
        x[i].im = static_cast<float>((s >> 8) & 0xFFFF) / 65536.0f - 0.5f;
    }
}

void SetCounters(benchmark::State& state, int order) {
    const double n = std::ldexp(1.0, order);
    state.counters["MFLOPS"] = benchmark::Counter(5.0 * n * order * 1e-6 * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
    state.counters["N"] = n;
}

// Unnormalised, like FFTW's transforms: repeated in place, the values of both
// soon overflow, which costs SSE arithmetic nothing extra.
template <bool Inverse, bool CallerWork>
void Lv(benchmark::State& state, int level) {
    const int order = static_cast<int>(state.range(0));
    if (level > HostLevel()) {
        state.SkipWithError("level not supported by this processor");
        return;
    }
    const size_t n = static_cast<size_t>(1) << order;
    vlFftPlan* plan = nullptr;
    if (vlFftCreatePlan_CF32_Table[level](&plan, order, VL_FFT_SCALE_NONE, VL_HINT_DEFAULT) != VL_OK) {
        state.SkipWithError("plan creation failed");
        return;
    }
    size_t bytes = 0;
    vlFftGetWorkBufferSize_CF32(plan, &bytes);
    std::vector<U8> work(bytes + 1);
    CF32* data = vlAlignedAlloc_CF32(n);
    Fill(data, n);
    const auto run = Inverse ? vlFftInverse_CF32_InPlace_Table[level] : vlFftForward_CF32_InPlace_Table[level];
    U8* w = CallerWork ? work.data() : nullptr;
    for (auto _ : state) {
        run(data, plan, w);
        benchmark::DoNotOptimize(data);
        benchmark::ClobberMemory();
    }
    SetCounters(state, order);
    vlAlignedFree(data);
    vlFftFreePlan_CF32_Table[level](plan);
}

template <bool Inverse>
void Fftw(benchmark::State& state, unsigned flags) {
    const int order = static_cast<int>(state.range(0));
    const int n = 1 << order;
    fftwf_complex* data = fftwf_alloc_complex(static_cast<size_t>(n));
    // Planning with MEASURE overwrites the array; fill it afterwards.
    fftwf_plan plan = fftwf_plan_dft_1d(n, data, data, Inverse ? FFTW_BACKWARD : FFTW_FORWARD, flags);
    Fill(reinterpret_cast<CF32*>(data), static_cast<size_t>(n));
    for (auto _ : state) {
        fftwf_execute(plan);
        benchmark::DoNotOptimize(data);
        benchmark::ClobberMemory();
    }
    SetCounters(state, order);
    fftwf_destroy_plan(plan);
    fftwf_free(data);
}

void LvCreatePlan(benchmark::State& state, int level) {
    const int order = static_cast<int>(state.range(0));
    if (level > HostLevel()) {
        state.SkipWithError("level not supported by this processor");
        return;
    }
    for (auto _ : state) {
        vlFftPlan* plan = nullptr;
        vlFftCreatePlan_CF32_Table[level](&plan, order, VL_FFT_SCALE_INVERSE, VL_HINT_DEFAULT);
        benchmark::DoNotOptimize(plan);
        vlFftFreePlan_CF32_Table[level](plan);
    }
}

void FftwPlanEstimate(benchmark::State& state) {
    const int order = static_cast<int>(state.range(0));
    const int n = 1 << order;
    fftwf_complex* data = fftwf_alloc_complex(static_cast<size_t>(n));
    for (auto _ : state) {
        fftwf_plan plan = fftwf_plan_dft_1d(n, data, data, FFTW_FORWARD, FFTW_ESTIMATE);
        benchmark::DoNotOptimize(plan);
        fftwf_destroy_plan(plan);
    }
    fftwf_free(data);
}

void AtOrder(benchmark::internal::Benchmark* b, int order) {
    b->Arg(order)->ArgName("Order")->Unit(benchmark::kMicrosecond);
}

template <bool Inverse>
void RegisterDirection(const char* dir, int order) {
    using benchmark::RegisterBenchmark;
    using benchmark::State;
    const std::string d = dir;
    for (int level = 0; level < VL_CPU_VARIANT_COUNT; ++level)
        AtOrder(RegisterBenchmark((d + "/Lv" + kLevelNames[level]).c_str(),
                                  [level](State& s) { Lv<Inverse, true>(s, level); }),
                order);
    if (!Inverse)
        AtOrder(RegisterBenchmark((d + "/LvGenericOwnWork").c_str(),
                                  [](State& s) { Lv<Inverse, false>(s, VL_CPU_GENERIC); }),
                order);
    AtOrder(RegisterBenchmark((d + "/FftwMeasure").c_str(), [](State& s) { Fftw<Inverse>(s, FFTW_MEASURE); }),
            order);
    AtOrder(RegisterBenchmark((d + "/FftwMeasureNoSimd").c_str(),
                              [](State& s) { Fftw<Inverse>(s, FFTW_MEASURE | FFTW_NO_SIMD); }),
            order);
}

}  // namespace

// FFTW plans once per size (its wisdom makes the repeated MEASURE planning of
// a run cheap).
const bool kRegistered = [] {
    for (int order = kMinOrder; order <= kMaxOrder; ++order) RegisterDirection<false>("Forward", order);
    for (int order = kMinOrder; order <= kMaxOrder; ++order) RegisterDirection<true>("Inverse", order);
    for (int order = kMinOrder; order <= kMaxOrder; ++order) {
        for (int level = 0; level < VL_CPU_VARIANT_COUNT; ++level)
            AtOrder(benchmark::RegisterBenchmark((std::string("Plan/Lv") + kLevelNames[level]).c_str(),
                                                 [level](benchmark::State& s) { LvCreatePlan(s, level); }),
                    order);
        AtOrder(benchmark::RegisterBenchmark("Plan/FftwEstimate", FftwPlanEstimate), order);
    }
    return true;
}();
