// Element-wise maximum, find-maximum-with-index and sum: the vector library at
// the generic, SSE2 and SSSE3 levels against a plain loop and, when installed,
// VOLK (which runs the best kernel it finds for this processor).
//
//   bench_vl_reduce --benchmark_filter=Sum
// Arguments of each case: level (library cases only), element count.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "vector/vlClamp.h"
#include "vector/vlCore.h"
#include "vector/vlReduce.h"

#ifdef LV_HAVE_VOLK
#include <volk/volk.h>
#endif

namespace {

// 32-byte aligned arrays of reproducible values in [-1000, 1000).
struct Data {
    explicit Data(size_t n, unsigned seed) : size(n) {
        ptr = static_cast<float*>(vlAlignedAlloc(n * sizeof(float) + 32));
        unsigned long long x = 0x9E3779B97F4A7C15ULL * (seed + 1);
        for (size_t i = 0; i < n; ++i) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            ptr[i] = static_cast<float>(static_cast<double>(x >> 11) * (2000.0 / 9007199254740992.0) - 1000.0);
        }
    }
    ~Data() { vlAlignedFree(ptr); }
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;
    float* ptr;
    size_t size;
};

void Bytes(benchmark::State& state, size_t n, size_t arrays) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n * 4 * arrays));
}

const std::vector<std::vector<int64_t>> kLevelsAndSizes = {{0, 2, 4}, {4096, 1 << 20}};
const std::vector<int64_t> kSizes = {4096, 1 << 20};

// --- element-wise maximum ----------------------------------------------------

void BM_MaxElementwise_Lumivra(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const size_t n = static_cast<size_t>(state.range(1));
    Data a(n, 1), b(n, 2);
    const auto fn = vlMaxElementwise_F32_InPlace_Table[level];
    for (auto _ : state) {
        fn(a.ptr, b.ptr, static_cast<int>(n));
        benchmark::DoNotOptimize(b.ptr);
        benchmark::ClobberMemory();
    }
    Bytes(state, n, 2);
}
BENCHMARK(BM_MaxElementwise_Lumivra)->ArgsProduct(kLevelsAndSizes);

void BM_MaxElementwise_PlainLoop(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    Data a(n, 1), b(n, 2);
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i)
            if (a.ptr[i] > b.ptr[i]) b.ptr[i] = a.ptr[i];
        benchmark::DoNotOptimize(b.ptr);
        benchmark::ClobberMemory();
    }
    Bytes(state, n, 2);
}
BENCHMARK(BM_MaxElementwise_PlainLoop)->ArgsProduct({kSizes});

#ifdef LV_HAVE_VOLK
void BM_MaxElementwise_Volk(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    Data a(n, 1), b(n, 2);
    for (auto _ : state) {
        volk_32f_x2_max_32f(b.ptr, a.ptr, b.ptr, static_cast<unsigned>(n));
        benchmark::DoNotOptimize(b.ptr);
        benchmark::ClobberMemory();
    }
    Bytes(state, n, 2);
}
BENCHMARK(BM_MaxElementwise_Volk)->ArgsProduct({kSizes});
#endif

// --- maximum with its index ---------------------------------------------------

void BM_FindMaxWithIndex_Lumivra(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const size_t n = static_cast<size_t>(state.range(1));
    Data a(n, 3);
    const auto fn = vlFindMaxWithIndex_F32_Table[level];
    float m;
    int index;
    for (auto _ : state) {
        fn(a.ptr, static_cast<int>(n), &m, &index);
        benchmark::DoNotOptimize(m);
        benchmark::DoNotOptimize(index);
    }
    Bytes(state, n, 1);
}
BENCHMARK(BM_FindMaxWithIndex_Lumivra)->ArgsProduct(kLevelsAndSizes);

void BM_FindMaxWithIndex_PlainLoop(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    Data a(n, 3);
    for (auto _ : state) {
        float m = a.ptr[0];
        size_t index = 0;
        for (size_t i = 1; i < n; ++i)
            if (a.ptr[i] > m) m = a.ptr[i], index = i;
        benchmark::DoNotOptimize(m);
        benchmark::DoNotOptimize(index);
    }
    Bytes(state, n, 1);
}
BENCHMARK(BM_FindMaxWithIndex_PlainLoop)->ArgsProduct({kSizes});

#ifdef LV_HAVE_VOLK
void BM_FindMaxWithIndex_Volk(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    Data a(n, 3);
    uint32_t index;
    for (auto _ : state) {
        volk_32f_index_max_32u(&index, a.ptr, static_cast<uint32_t>(n));
        benchmark::DoNotOptimize(index);
    }
    Bytes(state, n, 1);
}
BENCHMARK(BM_FindMaxWithIndex_Volk)->ArgsProduct({kSizes});
#endif

// --- sum ---------------------------------------------------------------------

// Hint 2 (the program's call: double partial sums) and hint 1 (single-precision
// blocks).
void BM_Sum_Lumivra(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const size_t n = static_cast<size_t>(state.range(1));
    const int hint = static_cast<int>(state.range(2));
    Data a(n, 4);
    const auto fn = vlSum_F32_Table[level];
    float s;
    for (auto _ : state) {
        fn(a.ptr, static_cast<int>(n), &s, hint);
        benchmark::DoNotOptimize(s);
    }
    Bytes(state, n, 1);
}
BENCHMARK(BM_Sum_Lumivra)->ArgsProduct({{0, 2, 4}, kSizes, {VL_HINT_PRECISION, VL_HINT_SPEED}});

void BM_Sum_PlainLoopFloat(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    Data a(n, 4);
    for (auto _ : state) {
        float s = 0;
        for (size_t i = 0; i < n; ++i) s += a.ptr[i];
        benchmark::DoNotOptimize(s);
    }
    Bytes(state, n, 1);
}
BENCHMARK(BM_Sum_PlainLoopFloat)->ArgsProduct({kSizes});

void BM_Sum_PlainLoopDouble(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    Data a(n, 4);
    for (auto _ : state) {
        double s = 0;
        for (size_t i = 0; i < n; ++i) s += a.ptr[i];
        benchmark::DoNotOptimize(s);
    }
    Bytes(state, n, 1);
}
BENCHMARK(BM_Sum_PlainLoopDouble)->ArgsProduct({kSizes});

#ifdef LV_HAVE_VOLK
void BM_Sum_Volk(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    Data a(n, 4);
    float s;
    for (auto _ : state) {
        volk_32f_accumulator_s32f(&s, a.ptr, static_cast<unsigned>(n));
        benchmark::DoNotOptimize(s);
    }
    Bytes(state, n, 1);
}
BENCHMARK(BM_Sum_Volk)->ArgsProduct({kSizes});
#endif

}  // namespace
