// Index sort at every level against std::sort of (key, index) pairs, at 10^3,
// 10^5 and 10^6 random floats ("index_sort") and keys of 16 distinct values
// ("index_sort_dup16"). Both sides start every iteration from a copy of the
// same unsorted keys, and both produce the sorted keys and the original
// positions. Names: see vl_bench.h.
//
//   build/rel/bench/bench_vl_sort --benchmark_format=json | python3 bench/vl_table.py

#include <algorithm>
#include <cstring>
#include <utility>

#include "bench/vl_bench.h"
#include "vector/vlSort.h"

namespace {

const std::vector<int64_t> kSizes = {1000, 100000, 1000000};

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

void Library(benchmark::State& state, int level, int distinct) {
    const size_t n = static_cast<size_t>(state.range(0));
    const std::vector<float> keys = Keys(n, distinct);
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

void StdSortPairs(benchmark::State& state, int distinct) {
    const size_t n = static_cast<size_t>(state.range(0));
    const std::vector<float> keys = Keys(n, distinct);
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

const bool registered = [] {
    for (const auto& [name, distinct] : {std::pair<const char*, int>{"index_sort", 0}, {"index_sort_dup16", 16}}) {
        const int d = distinct;
        vlbench::RegisterLevels(name, kSizes, [d](benchmark::State& s, int level) { Library(s, level, d); });
        vlbench::Register(name, "std::sort", kSizes, [d](benchmark::State& s) { StdSortPairs(s, d); });
    }
    return true;
}();

}  // namespace
