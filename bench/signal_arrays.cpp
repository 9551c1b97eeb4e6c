// Sample containers and array math against plain C++ on the same data:
//  - LogMagdBm of 1 Mi samples against a loop of 20 * log10f(|z|) + 10;
//  - CKCArrayTD::Set and MakeCopy of 33,554,432 samples (the largest chunk a
//    read request fills) against memcpy, into a buffer that already exists and
//    into a fresh one (Set always fills a new buffer).
// Run: build with -DLV_BUILD_BENCH=ON, then bench/bench_signal_arrays.

#include "signal/CKArrayMath.h"
#include "signal/CKCArray.h"
#include "vector/vlCore.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// The program selects the instruction-set level once at start-up; so does
// this benchmark, before any case runs.
const int gLevel = [] {
    vlSelectCpuVariant();
    return vlActiveCpuVariant;
}();

const char* LevelName()
{
    static const char* const names[] = {"generic", "SSE", "SSE2", "SSE3", "SSSE3"};
    return names[gLevel];
}

std::vector<CKComplex> Noise(std::size_t n)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<CKComplex> v(n);
    for (CKComplex& z : v)
        z = CKComplex(d(rng), d(rng));
    return v;
}

constexpr int kLogSamples = 1 << 20;
constexpr int kChunkSamples = 33554432;
constexpr std::size_t kChunkBytes = std::size_t(kChunkSamples) * sizeof(CKComplex);

void BM_LogMagdBm(benchmark::State& state)
{
    const std::vector<CKComplex> src = Noise(kLogSamples);
    std::vector<float> dst(kLogSamples);
    for (auto _ : state) {
        CKArrayMath::LogMagdBm(src.data(), kLogSamples, dst.data(), -200.0f);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kLogSamples);
    state.SetLabel(LevelName());
}
BENCHMARK(BM_LogMagdBm)->Unit(benchmark::kMicrosecond);

void BM_LogMagdBm_PlainLoop(benchmark::State& state)
{
    const std::vector<CKComplex> src = Noise(kLogSamples);
    std::vector<float> dst(kLogSamples);
    for (auto _ : state) {
        for (int i = 0; i < kLogSamples; ++i) {
            const float a = std::sqrt(src[i].re * src[i].re + src[i].im * src[i].im);
            dst[i] = 20.0f * log10f(a) + 10.0f;
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kLogSamples);
}
BENCHMARK(BM_LogMagdBm_PlainLoop)->Unit(benchmark::kMicrosecond);

// ------------------------------------------------------------------ 33,554,432 samples

const std::vector<CKComplex>& Chunk()
{
    static const std::vector<CKComplex> chunk = Noise(kChunkSamples);
    return chunk;
}

void BM_CKCArrayTD_Set(benchmark::State& state)
{
    const std::vector<CKComplex>& src = Chunk();
    CKCArrayTD a;
    a.Set(kChunkSamples, src.data(), 1e6, 0.0);
    for (auto _ : state) {
        a.Set(kChunkSamples, src.data(), 1e6, 0.0);
        benchmark::DoNotOptimize(a.data);
    }
    state.SetBytesProcessed(state.iterations() * kChunkBytes);
    state.SetLabel(LevelName());
}
BENCHMARK(BM_CKCArrayTD_Set)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CKCArrayTD_MakeCopy(benchmark::State& state)
{
    CKCArrayTD a;
    a.Set(kChunkSamples, Chunk().data(), 1e6, 0.0);
    for (auto _ : state) {
        std::unique_ptr<CKCArrayTD> copy(a.MakeCopy());
        benchmark::DoNotOptimize(copy->data);
    }
    state.SetBytesProcessed(state.iterations() * kChunkBytes);
    state.SetLabel(LevelName());
}
BENCHMARK(BM_CKCArrayTD_MakeCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

// memcpy into a buffer that stays allocated (its pages already mapped).
void BM_Memcpy_ExistingBuffer(benchmark::State& state)
{
    const std::vector<CKComplex>& src = Chunk();
    std::vector<CKComplex> dst(kChunkSamples);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), kChunkBytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kChunkBytes);
}
BENCHMARK(BM_Memcpy_ExistingBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

// What Set does in plain C: a fresh buffer, memcpy, the old buffer freed.
void BM_Memcpy_FreshBuffer(benchmark::State& state)
{
    const std::vector<CKComplex>& src = Chunk();
    void* held = std::malloc(kChunkBytes);
    std::memcpy(held, src.data(), kChunkBytes);
    for (auto _ : state) {
        void* fresh = std::malloc(kChunkBytes);
        std::memcpy(fresh, src.data(), kChunkBytes);
        std::free(held);
        held = fresh;
        benchmark::DoNotOptimize(held);
    }
    std::free(held);
    state.SetBytesProcessed(state.iterations() * kChunkBytes);
}
BENCHMARK(BM_Memcpy_FreshBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
