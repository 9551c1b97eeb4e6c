// The sample conversions of the export and the readers on one export block
// (100,000 complex points, as CKLVExportSession reads them), cache-hot, each
// through the baseline loops (/0) and the AVX2 loops (/1) in the same run.
//
//   cmake -B build/rel -DCMAKE_BUILD_TYPE=Release -DLV_BUILD_BENCH=ON -DLV_BUILD_TESTS=OFF
//   cmake --build build/rel --target bench_convert && build/rel/bench/bench_convert
//
// Counter `s_per_GiB`: the seconds the conversion takes over a 1 GiB kiq
// pair's worth of points (268,435,456, in 2,685 blocks), the unit the
// export's time budget is counted in.

#include <benchmark/benchmark.h>

#include "recording/CKSampleConvert.h"
#include "vector/vlCore.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

constexpr std::size_t kPoints = 100000;
constexpr double kExportPoints = 268435456.0;

template <typename T>
struct Aligned {
    explicit Aligned(std::size_t count) : p(static_cast<T*>(vlAlignedAlloc(count * sizeof(T))))
    {
        if (!p)
            std::abort();
    }
    ~Aligned() { vlAlignedFree(p); }
    Aligned(const Aligned&) = delete;
    Aligned& operator=(const Aligned&) = delete;
    T* p;
};

// A block as the export gets it from a kiq pair: int16 samples (a tone and
// some noise) times the reader's factor.
struct Block {
    static constexpr float kScale = 1.0f / (32767.0f * 65536.0f);
    Aligned<float> pairs{2 * kPoints};
    Aligned<int16_t> i{kPoints}, q{kPoints};
    Aligned<int16_t> both{2 * kPoints}; // as an Agilent bin file holds them
    Block()
    {
        uint32_t noise = 1;
        for (std::size_t k = 0; k < kPoints; ++k) {
            noise = noise * 1664525u + 1013904223u;
            const double phase = 0.01 * static_cast<double>(k);
            const int dither = static_cast<int>(noise >> 24) - 128;
            i.p[k] = static_cast<int16_t>(std::lround(30000.0 * std::cos(phase)) + dither);
            q.p[k] = static_cast<int16_t>(std::lround(30000.0 * std::sin(phase)) - dither);
            pairs.p[2 * k] = static_cast<float>(i.p[k]) * (kScale * 65536.0f);
            pairs.p[2 * k + 1] = static_cast<float>(q.p[k]) * (kScale * 65536.0f);
            both.p[2 * k] = i.p[k];
            both.p[2 * k + 1] = q.p[k];
        }
    }
};

Block& TheBlock()
{
    static Block block;
    return block;
}

void Finish(benchmark::State& state)
{
    CKSampleConvert::AllowWideVectors(true);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPoints));
    // The inverse of the rate of 1/blocks per iteration: seconds x blocks
    // per iteration.
    state.counters["s_per_GiB"] =
        benchmark::Counter(static_cast<double>(kPoints) / kExportPoints,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

bool Wide(benchmark::State& state)
{
    const bool wide = state.range(0) != 0;
    if (!CKSampleConvert::AllowWideVectors(wide) && wide)
        state.SkipWithError("no AVX2 loops on this processor");
    return wide;
}

// tiq: every part as int32.
void BM_StoreInt32(benchmark::State& state)
{
    Block& b = TheBlock();
    Wide(state);
    Aligned<int32_t> out(2 * kPoints);
    const double scaling = static_cast<double>(Block::kScale);
    for (auto _ : state) {
        CKSampleConvert::StoreInt32(b.pairs.p, 2 * kPoints, scaling, out.p);
        benchmark::DoNotOptimize(out.p);
        benchmark::ClobberMemory();
    }
    Finish(state);
}
BENCHMARK(BM_StoreInt32)->Arg(0)->Arg(1);

// Agilent bin: the parts as int16, as they lie.
void BM_StoreInt16(benchmark::State& state)
{
    Block& b = TheBlock();
    Wide(state);
    Aligned<int16_t> out(2 * kPoints);
    const float factor = 1.0f / (Block::kScale * 65536.0f);
    for (auto _ : state) {
        CKSampleConvert::StoreInt16(b.pairs.p, 2 * kPoints, factor, out.p);
        benchmark::DoNotOptimize(out.p);
        benchmark::ClobberMemory();
    }
    Finish(state);
}
BENCHMARK(BM_StoreInt16)->Arg(0)->Arg(1);

// kiq as the export did it before StoreInt16Pair: the parts as int16 as
// they lie, then parted into the I and the Q run by a second loop.
void BM_StoreInt16ThenParted(benchmark::State& state)
{
    Block& b = TheBlock();
    Wide(state);
    Aligned<int16_t> both(2 * kPoints), iPart(kPoints), qPart(kPoints);
    const float factor = 1.0f / (Block::kScale * 65536.0f);
    for (auto _ : state) {
        CKSampleConvert::StoreInt16(b.pairs.p, 2 * kPoints, factor, both.p);
        for (std::size_t k = 0; k < kPoints; ++k) {
            iPart.p[k] = both.p[2 * k];
            qPart.p[k] = both.p[2 * k + 1];
        }
        benchmark::DoNotOptimize(iPart.p);
        benchmark::DoNotOptimize(qPart.p);
        benchmark::ClobberMemory();
    }
    Finish(state);
}
BENCHMARK(BM_StoreInt16ThenParted)->Arg(0)->Arg(1);

// kiq as the export does it: straight into the I and the Q run.
void BM_StoreInt16Pair(benchmark::State& state)
{
    Block& b = TheBlock();
    Wide(state);
    Aligned<int16_t> iPart(kPoints), qPart(kPoints);
    const float factor = 1.0f / (Block::kScale * 65536.0f);
    for (auto _ : state) {
        CKSampleConvert::StoreInt16Pair(b.pairs.p, kPoints, factor, iPart.p, qPart.p);
        benchmark::DoNotOptimize(iPart.p);
        benchmark::DoNotOptimize(qPart.p);
        benchmark::ClobberMemory();
    }
    Finish(state);
}
BENCHMARK(BM_StoreInt16Pair)->Arg(0)->Arg(1);

// WARP: the real parts as bytes.
void BM_StoreRealPartsAsBytes(benchmark::State& state)
{
    Block& b = TheBlock();
    Wide(state);
    Aligned<uint8_t> out(kPoints);
    const float factor = 127.0f;
    for (auto _ : state) {
        CKSampleConvert::StoreRealPartsAsBytes(b.pairs.p, kPoints, factor, out.p);
        benchmark::DoNotOptimize(out.p);
        benchmark::ClobberMemory();
    }
    Finish(state);
}
BENCHMARK(BM_StoreRealPartsAsBytes)->Arg(0)->Arg(1);

// The data manager's read of a kiq pair: both runs into complex floats.
void BM_LoadInt16Pair(benchmark::State& state)
{
    Block& b = TheBlock();
    Wide(state);
    Aligned<float> out(2 * kPoints);
    const float factor = Block::kScale * 65536.0f;
    for (auto _ : state) {
        CKSampleConvert::LoadInt16Pair(b.i.p, b.q.p, kPoints, factor, factor, out.p);
        benchmark::DoNotOptimize(out.p);
        benchmark::ClobberMemory();
    }
    Finish(state);
}
BENCHMARK(BM_LoadInt16Pair)->Arg(0)->Arg(1);

// An Agilent bin file's read (a single kiq file's is the same per value).
void BM_LoadInt16(benchmark::State& state)
{
    Block& b = TheBlock();
    Wide(state);
    Aligned<float> out(2 * kPoints);
    const float factor = Block::kScale * 65536.0f;
    for (auto _ : state) {
        CKSampleConvert::LoadInt16(b.both.p, 2 * kPoints, factor, out.p);
        benchmark::DoNotOptimize(out.p);
        benchmark::ClobberMemory();
    }
    Finish(state);
}
BENCHMARK(BM_LoadInt16)->Arg(0)->Arg(1);

} // namespace
