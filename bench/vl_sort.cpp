// Index sort against std::sort of (key, index) pairs, at 10^3, 10^5 and 10^6
// random floats (and a duplicate-heavy variant). Both sides start every
// iteration from a copy of the same unsorted keys, and both produce the sorted
// keys and the original positions.
//
// Arguments: level (library cases only), element count, distinct values
// (0: all random).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "vector/vlSort.h"

namespace {

std::vector<float> Keys(size_t n, int distinct) {
    std::vector<float> v(n);
    unsigned long long x = 0x2545F4914F6CDD1DULL;
    for (float& f : v) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        f = distinct > 0 ? static_cast<float>(x % static_cast<unsigned>(distinct))
                         : static_cast<float>(static_cast<double>(x >> 11) / 9007199254740992.0);
    }
    return v;
}

const std::vector<std::vector<int64_t>> kCases = {{0, 2, 4}, {1000, 100000, 1000000}, {0, 16}};

void BM_IndexSort_Lumivra(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const size_t n = static_cast<size_t>(state.range(1));
    const std::vector<float> keys = Keys(n, static_cast<int>(state.range(2)));
    std::vector<float> values(n);
    std::vector<I32> index(n);
    const auto fn = vlSortAscendingWithIndex_F32_InPlace_Table[level];
    for (auto _ : state) {
        std::memcpy(values.data(), keys.data(), n * sizeof(float));
        fn(values.data(), index.data(), static_cast<int>(n));
        benchmark::DoNotOptimize(values.data());
        benchmark::DoNotOptimize(index.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}
BENCHMARK(BM_IndexSort_Lumivra)->ArgsProduct(kCases)->Unit(benchmark::kMicrosecond);

void BM_IndexSort_StdSortPairs(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const std::vector<float> keys = Keys(n, static_cast<int>(state.range(1)));
    std::vector<float> values(n);
    std::vector<std::pair<float, I32>> pairs(n);
    for (auto _ : state) {
        std::memcpy(values.data(), keys.data(), n * sizeof(float));
        for (size_t i = 0; i < n; ++i) pairs[i] = {values[i], static_cast<I32>(i)};
        std::sort(pairs.begin(), pairs.end(),
                  [](const std::pair<float, I32>& a, const std::pair<float, I32>& b) { return a.first < b.first; });
        benchmark::DoNotOptimize(pairs.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}
BENCHMARK(BM_IndexSort_StdSortPairs)->ArgsProduct({{1000, 100000, 1000000}, {0, 16}})->Unit(benchmark::kMicrosecond);

}  // namespace
