// The library's complex FFT against FFTW (single precision, in place), forward
// and inverse, orders 4..24, and plan creation against FFTW_ESTIMATE.
//
//   bench_fft --benchmark_filter='Order:(8|12|16|20)$' --benchmark_counters_tabular=true
//
// MFLOPS = 5 N log2 N / t. "Lv/<level>" runs that level's bodies through the
// dispatch tables (a caller work buffer, as the correlations pass it);
// "LvOwnWork" passes none, so orders above 12 allocate one per call.

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "vector/transform/vlFftPlan.h"

namespace {

constexpr int kMinOrder = 4, kMaxOrder = 24;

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

template <bool Inverse, bool CallerWork>
void Lv(benchmark::State& state, int level) {
    const int order = static_cast<int>(state.range(0));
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

void LvCreatePlan(benchmark::State& state) {
    const int order = static_cast<int>(state.range(0));
    for (auto _ : state) {
        vlFftPlan* plan = nullptr;
        vlFftCreatePlan_CF32_Table[VL_CPU_GENERIC](&plan, order, VL_FFT_SCALE_INVERSE, VL_HINT_DEFAULT);
        benchmark::DoNotOptimize(plan);
        vlFftFreePlan_CF32_Table[VL_CPU_GENERIC](plan);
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

void Orders(benchmark::internal::Benchmark* b) {
    for (int order = kMinOrder; order <= kMaxOrder; ++order) b->Arg(order);
    b->ArgName("Order")->Unit(benchmark::kMicrosecond);
}

}  // namespace

// Generic is the level this table is about; FFTW plans once per size (its
// wisdom makes the repeated MEASURE planning of a run cheap).
const bool kRegistered = [] {
    using benchmark::RegisterBenchmark;
    using benchmark::State;
    RegisterBenchmark("Forward/LvGeneric", [](State& s) { Lv<false, true>(s, VL_CPU_GENERIC); })->Apply(Orders);
    RegisterBenchmark("Forward/LvGenericOwnWork", [](State& s) { Lv<false, false>(s, VL_CPU_GENERIC); })
        ->Apply(Orders);
    RegisterBenchmark("Forward/FftwMeasure", [](State& s) { Fftw<false>(s, FFTW_MEASURE); })->Apply(Orders);
    RegisterBenchmark("Forward/FftwMeasureNoSimd", [](State& s) { Fftw<false>(s, FFTW_MEASURE | FFTW_NO_SIMD); })
        ->Apply(Orders);
    RegisterBenchmark("Inverse/LvGeneric", [](State& s) { Lv<true, true>(s, VL_CPU_GENERIC); })->Apply(Orders);
    RegisterBenchmark("Inverse/FftwMeasure", [](State& s) { Fftw<true>(s, FFTW_MEASURE); })->Apply(Orders);
    RegisterBenchmark("Inverse/FftwMeasureNoSimd", [](State& s) { Fftw<true>(s, FFTW_MEASURE | FFTW_NO_SIMD); })
        ->Apply(Orders);
    RegisterBenchmark("Plan/LvGeneric", LvCreatePlan)->Apply(Orders);
    RegisterBenchmark("Plan/FftwEstimate", FftwPlanEstimate)->Apply(Orders);
    return true;
}();
