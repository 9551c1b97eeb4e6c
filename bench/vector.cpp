// The vector library's block kernels and integer/float conversions at each
// level, against a plain loop, memcpy/memset and (when installed) VOLK.
//
//   cmake -B build/bench -DCMAKE_BUILD_TYPE=Release -DLV_BUILD_BENCH=ON -DLV_BUILD_TESTS=OFF
//   cmake --build build/bench --target bench_vector && build/bench/bench/bench_vector

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vector/vlConvert.h"
#include "vector/vlCore.h"
#include "vector/vlMove.h"

#ifdef LV_HAVE_VOLK
#include <volk/volk.h>
#endif

namespace {

const char* const kLevel[] = {"Generic", "SSE", "SSE2", "SSE3", "SSSE3"};

// 64-byte aligned, filled with something other than zeros.
struct Block {
    explicit Block(size_t bytes) : size(bytes), p(static_cast<U8*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64))) {
        for (size_t i = 0; i < bytes; ++i) p[i] = static_cast<U8>(i * 131 + 7);
    }
    ~Block() { std::free(p); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    size_t size;
    U8* p;
};

// An Intel processor with a 16 MB cache, so that the SIMD levels stream blocks
// of 8 MB and more (this machine may not report its cache in a usable form).
vlCpuidRegs FakeQuery(const vlCpuidSource*, U32 leaf, U32) {
    if (leaf == 0) return {2, 0x756E6547U, 0x6C65746EU, 0x49656E69U};
    if (leaf == 2) return {0x00004D01U, 0, 0, 0};
    return {0, 0, 0, 0};
}
int FakeHasCpuid(const vlCpuidSource*) { return 1; }
const vlCpuidSource kBigCacheCpu = {FakeHasCpuid, FakeQuery};

const std::vector<int64_t> kSizes = {4 << 10, 64 << 10, 1 << 20, 16 << 20};

void SetLabels(benchmark::State& state, const char* what, size_t bytesMoved) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytesMoved));
    state.SetLabel(what);
}

// ---------------------------------------------------------------------------
// Copy

void BM_Copy_Level(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const size_t n = static_cast<size_t>(state.range(1));
    const bool stream = state.range(2) != 0;
    Block src(n), dst(n);
    const vlCpuidSource* previous = vlSetCacheCpuidSource(stream ? &kBigCacheCpu : nullptr);
    for (auto _ : state) {
        vlCopy_U8_Table[level](src.p, dst.p, static_cast<int>(n));
        benchmark::DoNotOptimize(dst.p);
        benchmark::ClobberMemory();
    }
    vlSetCacheCpuidSource(previous);
    SetLabels(state, kLevel[level], n);
}

void BM_Copy_Memcpy(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    Block src(n), dst(n);
    for (auto _ : state) {
        std::memcpy(dst.p, src.p, n);
        benchmark::DoNotOptimize(dst.p);
        benchmark::ClobberMemory();
    }
    SetLabels(state, "memcpy", n);
}

__attribute__((noinline, optimize("no-tree-loop-distribute-patterns"))) void PlainCopy(const U8* s, U8* d, size_t n) {
    for (size_t i = 0; i < n; ++i) d[i] = s[i];
}

void BM_Copy_PlainLoop(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    Block src(n), dst(n);
    for (auto _ : state) {
        PlainCopy(src.p, dst.p, n);
        benchmark::ClobberMemory();
    }
    SetLabels(state, "plain loop", n);
}

// ---------------------------------------------------------------------------
// Zero-fill and fill

void BM_Zero_Level(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const size_t n = static_cast<size_t>(state.range(1));
    const bool stream = state.range(2) != 0;
    Block dst(n);
    const vlCpuidSource* previous = vlSetCacheCpuidSource(stream ? &kBigCacheCpu : nullptr);
    for (auto _ : state) {
        vlZeroFill_U8_Table[level](dst.p, static_cast<int>(n));
        benchmark::ClobberMemory();
    }
    vlSetCacheCpuidSource(previous);
    SetLabels(state, kLevel[level], n);
}

void BM_Zero_Memset(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    Block dst(n);
    for (auto _ : state) {
        std::memset(dst.p, 0, n);
        benchmark::ClobberMemory();
    }
    SetLabels(state, "memset", n);
}

__attribute__((noinline, optimize("no-tree-loop-distribute-patterns"))) void PlainZero(U8* d, size_t n) {
    for (size_t i = 0; i < n; ++i) d[i] = 0;
}

void BM_Zero_PlainLoop(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    Block dst(n);
    for (auto _ : state) {
        PlainZero(dst.p, n);
        benchmark::ClobberMemory();
    }
    SetLabels(state, "plain loop", n);
}

void BM_Fill_Level(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const size_t n = static_cast<size_t>(state.range(1));
    Block dst(n);
    for (auto _ : state) {
        vlFill_F32_Table[level](1.25f, reinterpret_cast<F32*>(dst.p), static_cast<int>(n / 4));
        benchmark::ClobberMemory();
    }
    SetLabels(state, kLevel[level], n);
}

__attribute__((noinline)) void PlainFill(F32 v, F32* d, size_t count) {
    for (size_t i = 0; i < count; ++i) d[i] = v;
}

void BM_Fill_PlainLoop(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    Block dst(n);
    for (auto _ : state) {
        PlainFill(1.25f, reinterpret_cast<F32*>(dst.p), n / 4);
        benchmark::ClobberMemory();
    }
    SetLabels(state, "plain loop", n);
}

// ---------------------------------------------------------------------------
// int16 -> float and float -> int16 (sizes in elements)

const std::vector<int64_t> kCounts = {1 << 10, 16 << 10, 256 << 10, 4 << 20};

std::vector<I16> Shorts(size_t n) {
    std::vector<I16> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<I16>(i * 2654435761U >> 16);
    return v;
}

std::vector<F32> Floats(size_t n) {
    std::vector<F32> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<F32>(static_cast<I32>(i * 2654435761U) >> 15) * 0.7f;
    return v;
}

void BM_I16ToF32_Level(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const size_t n = static_cast<size_t>(state.range(1));
    const auto src = Shorts(n);
    std::vector<F32> dst(n);
    for (auto _ : state) {
        vlConvert_I16_F32_Table[level](src.data(), dst.data(), static_cast<int>(n));
        benchmark::ClobberMemory();
    }
    SetLabels(state, kLevel[level], n * 6);
}

__attribute__((noinline)) void PlainI16ToF32(const I16* s, F32* d, size_t n) {
    for (size_t i = 0; i < n; ++i) d[i] = static_cast<F32>(s[i]);
}

void BM_I16ToF32_PlainLoop(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const auto src = Shorts(n);
    std::vector<F32> dst(n);
    for (auto _ : state) {
        PlainI16ToF32(src.data(), dst.data(), n);
        benchmark::ClobberMemory();
    }
    SetLabels(state, "plain loop", n * 6);
}

void BM_F32ToI16_Level(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const size_t n = static_cast<size_t>(state.range(1));
    const auto src = Floats(n);
    std::vector<I16> dst(n);
    for (auto _ : state) {
        vlConvertScaled_F32_I16_Table[level](src.data(), dst.data(), static_cast<int>(n), VL_ROUND_NEAREST, 0);
        benchmark::ClobberMemory();
    }
    SetLabels(state, kLevel[level], n * 6);
}

__attribute__((noinline)) void PlainF32ToI16(const F32* s, I16* d, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const F32 x = s[i] < 32767.0f ? s[i] : 32767.0f;
        d[i] = static_cast<I16>(x > -32768.0f ? std::nearbyint(x) : -32768.0f);
    }
}

void BM_F32ToI16_PlainLoop(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const auto src = Floats(n);
    std::vector<I16> dst(n);
    for (auto _ : state) {
        PlainF32ToI16(src.data(), dst.data(), n);
        benchmark::ClobberMemory();
    }
    SetLabels(state, "plain loop", n * 6);
}

#ifdef LV_HAVE_VOLK
void BM_I16ToF32_Volk(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const auto src = Shorts(n);
    std::vector<F32> dst(n);
    for (auto _ : state) {
        volk_16i_s32f_convert_32f(dst.data(), src.data(), 1.0f, static_cast<unsigned>(n));
        benchmark::ClobberMemory();
    }
    SetLabels(state, "VOLK", n * 6);
}

void BM_F32ToI16_Volk(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const auto src = Floats(n);
    std::vector<I16> dst(n);
    for (auto _ : state) {
        volk_32f_s32f_convert_16i(dst.data(), src.data(), 1.0f, static_cast<unsigned>(n));
        benchmark::ClobberMemory();
    }
    SetLabels(state, "VOLK", n * 6);
}
#endif

void LevelsBySize(benchmark::internal::Benchmark* b, const std::vector<int64_t>& sizes, bool withStream) {
    b->ArgNames({"level", "size", "stream"});
    for (int64_t size : sizes)
        for (int level = 0; level < VL_CPU_VARIANT_COUNT; ++level) {
            b->Args({level, size, 0});
            if (withStream && level >= VL_CPU_SSE2 && size >= (16 << 20)) b->Args({level, size, 1});
        }
}

BENCHMARK(BM_Copy_Level)->Apply([](auto* b) { LevelsBySize(b, kSizes, true); });
BENCHMARK(BM_Copy_Memcpy)->ArgName("size")->ArgsProduct({kSizes});
BENCHMARK(BM_Copy_PlainLoop)->ArgName("size")->ArgsProduct({kSizes});
BENCHMARK(BM_Zero_Level)->Apply([](auto* b) { LevelsBySize(b, kSizes, true); });
BENCHMARK(BM_Zero_Memset)->ArgName("size")->ArgsProduct({kSizes});
BENCHMARK(BM_Zero_PlainLoop)->ArgName("size")->ArgsProduct({kSizes});
BENCHMARK(BM_Fill_Level)->Apply([](auto* b) { LevelsBySize(b, kSizes, false); });
BENCHMARK(BM_Fill_PlainLoop)->ArgName("size")->ArgsProduct({kSizes});
BENCHMARK(BM_I16ToF32_Level)->Apply([](auto* b) { LevelsBySize(b, kCounts, false); });
BENCHMARK(BM_I16ToF32_PlainLoop)->ArgName("size")->ArgsProduct({kCounts});
BENCHMARK(BM_F32ToI16_Level)->Apply([](auto* b) { LevelsBySize(b, kCounts, false); });
BENCHMARK(BM_F32ToI16_PlainLoop)->ArgName("size")->ArgsProduct({kCounts});
#ifdef LV_HAVE_VOLK
BENCHMARK(BM_I16ToF32_Volk)->ArgName("size")->ArgsProduct({kCounts});
BENCHMARK(BM_F32ToI16_Volk)->ArgName("size")->ArgsProduct({kCounts});
#endif

}  // namespace
