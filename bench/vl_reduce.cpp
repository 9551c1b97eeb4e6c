// Element-wise maximum, find-maximum-with-index and sum at every level, against
// a plain loop and (when installed) every VOLK implementation of 32f_x2_max_32f,
// 32f_index_max_32u and 32f_accumulator_s32f, at 4096 and 1 Mi elements.
// Names: see vl_bench.h. The sum runs with the program's hint
// (VL_HINT_PRECISION: double partial sums, "sum") and with VL_HINT_SPEED
// (single-precision blocks, "sum_fast"); its plain loops add in float
// ("plain") and in double ("plain-double").
//
//   build/rel/bench/bench_vl_reduce --benchmark_format=json | python3 bench/vl_table.py

#include <cstring>

#include "bench/vl_bench.h"
#include "vector/vlClamp.h"
#include "vector/vlReduce.h"

namespace {

using vlbench::Buffer;

// Defined above the registering lambda at the end because objects of one source file are
// initialized in order, so the sizes exist when it reads them.
const std::vector<int64_t> kSizes = {4096, 1 << 20};

// Reproducible values in [-1000, 1000).
struct Data : Buffer<F32> {
    Data(size_t n, unsigned seed) : Buffer<F32>(n) {
        // Adding 1 keeps seed 0 from giving state 0, which the xorshift steps below could never
        // leave.
        unsigned long long x = 0x9E3779B97F4A7C15ULL * (seed + 1);
        for (size_t i = 0; i < n; ++i) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            // The top 53 bits convert to double exactly and are scaled by 2000 / 2^53: 0 gives
            // -1000, and 2^52 gives 1000 - 1000 = 0.
            p[i] = static_cast<float>(static_cast<double>(x >> 11) * (2000.0 / 9007199254740992.0) - 1000.0);
        }
    }
};

void Processed(benchmark::State& state, size_t n) {
    // Items are elements, so 1000 iterations at n = 4096 count as 4096000; call it after the
    // timing loop, when the iteration count is final.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

// level: -1 plain loop, -2 VOLK (impl null: its dispatcher).
void maxElementwise(benchmark::State& state, int level, const char* impl) {
    const size_t n = static_cast<size_t>(state.range(0));
    // Filled before the loop, so generation is not timed; different seeds make the larger value
    // come sometimes from a and sometimes from b.
    Data a(n, 1), b(n, 2);
    for (auto _ : state) {
        if (level >= 0) {
            vlMaxElementwise_F32_InPlace_Table[level](a.p, b.p, static_cast<int>(n));
        } else if (level == -1) {
            // b is both operand and result: with a = 3 and b = 1 the first pass stores 3, and
            // later passes compare 3 with 3 and store nothing.
            for (size_t i = 0; i < n; ++i)
                if (a.p[i] > b.p[i]) b.p[i] = a.p[i];
        }
#ifdef LV_HAVE_VOLK
        else if (impl) {
            // The output comes first in VOLK's argument order, so b is again overwritten with the
            // maxima.
            volk_32f_x2_max_32f_manual(b.p, a.p, b.p, static_cast<unsigned>(n), impl);
        } else {
            volk_32f_x2_max_32f(b.p, a.p, b.p, static_cast<unsigned>(n));
        }
#endif
        // Exposing the pointer and then clobbering memory makes the stores to b count as observed;
        // otherwise the compiler could drop the plain loop's work.
        benchmark::DoNotOptimize(b.p);
        benchmark::ClobberMemory();
    }
    Processed(state, n);
}

void findMaxWithIndex(benchmark::State& state, int level, const char* impl) {
    const size_t n = static_cast<size_t>(state.range(0));
    Data a(n, 3);
    for (auto _ : state) {
        if (level >= 0) {
            float m;
            int index;
            vlFindMaxWithIndex_F32_Table[level](a.p, static_cast<int>(n), &m, &index);
            benchmark::DoNotOptimize(m);
            benchmark::DoNotOptimize(index);
        } else if (level == -1) {
            // Starting from element 0 needs n >= 1, which kSizes guarantees. The strict comparison
            // keeps the first of equal maxima: 2, 5, 5 gives index 1.
            float m = a.p[0];
            size_t index = 0;
            for (size_t i = 1; i < n; ++i)
                if (a.p[i] > m) m = a.p[i], index = i;
            benchmark::DoNotOptimize(m);
            benchmark::DoNotOptimize(index);
        }
#ifdef LV_HAVE_VOLK
        else {
            // VOLK's function reports only the position, so there is no maximum value to keep
            // alive here.
            uint32_t index;
            if (impl) volk_32f_index_max_32u_manual(&index, a.p, static_cast<uint32_t>(n), impl);
            else volk_32f_index_max_32u(&index, a.p, static_cast<uint32_t>(n));
            benchmark::DoNotOptimize(index);
        }
#endif
    }
    Processed(state, n);
}

// level: -1 plain float loop, -3 plain double loop, -2 VOLK.
void sum(benchmark::State& state, int level, int hint, const char* impl) {
    const size_t n = static_cast<size_t>(state.range(0));
    Data a(n, 4);
    for (auto _ : state) {
        float s = 0;
        if (level >= 0) {
            vlSum_F32_Table[level](a.p, static_cast<int>(n), &s, hint);
        } else if (level == -1) {
            // Each addition rounds to float, so small terms can vanish in a large sum: 16777216 +
            // 1 stays 16777216.
            for (size_t i = 0; i < n; ++i) s += a.p[i];
        } else if (level == -3) {
            // Floats widen to double exactly, and the total is rounded to float just once, after
            // the loop.
            double d = 0;
            for (size_t i = 0; i < n; ++i) d += a.p[i];
            s = static_cast<float>(d);
        }
#ifdef LV_HAVE_VOLK
        else if (impl) {
            volk_32f_accumulator_s32f_manual(&s, a.p, static_cast<unsigned>(n), impl);
        } else {
            volk_32f_accumulator_s32f(&s, a.p, static_cast<unsigned>(n));
        }
#endif
        benchmark::DoNotOptimize(s);
    }
    Processed(state, n);
}

// The lambda runs during static initialization, which registers the benchmarks without a call from
// main.
const bool registered = [] {
    using vlbench::Register;
    using vlbench::RegisterLevels;
    using Fn = void (*)(benchmark::State&, int, const char*);
    // Only operations with this signature fit the table; sum takes an extra hint and is registered
    // separately below.
    const struct {
        const char* name;
        Fn fn;
    } ops[] = {{"max_elementwise", maxElementwise}, {"find_max_with_index", findMaxWithIndex}};
    for (const auto& op : ops) {
        // The lambdas capture this copy by value, because they run after ops has gone out of
        // scope.
        const Fn fn = op.fn;
        Register(op.name, "plain", kSizes, [fn](benchmark::State& s) { fn(s, -1, nullptr); });
        RegisterLevels(op.name, kSizes, [fn](benchmark::State& s, int level) { fn(s, level, nullptr); });
    }
    for (const char* name : {"sum", "sum_fast"}) {
        // strcmp compares the text; == would compare the addresses of two literals.
        const int hint = std::strcmp(name, "sum") == 0 ? VL_HINT_PRECISION : VL_HINT_SPEED;
        // The plain loops and VOLK are registered under both names, so each sum variant has its
        // own baselines in the results.
        Register(name, "plain", kSizes, [](benchmark::State& s) { sum(s, -1, 0, nullptr); });
        Register(name, "plain-double", kSizes, [](benchmark::State& s) { sum(s, -3, 0, nullptr); });
        RegisterLevels(name, kSizes, [hint](benchmark::State& s, int level) { sum(s, level, hint, nullptr); });
#ifdef LV_HAVE_VOLK
        vlbench::RegisterVolk(name, volk_32f_accumulator_s32f_get_func_desc(), kSizes,
                              [](benchmark::State& s, const char* impl) { sum(s, -2, 0, impl); });
#endif
    }
#ifdef LV_HAVE_VOLK
    // These stay outside the ops loop because each operation has its own VOLK descriptor listing
    // its implementations.
    vlbench::RegisterVolk("max_elementwise", volk_32f_x2_max_32f_get_func_desc(), kSizes,
                          [](benchmark::State& s, const char* impl) { maxElementwise(s, -2, impl); });
    vlbench::RegisterVolk("find_max_with_index", volk_32f_index_max_32u_get_func_desc(), kSizes,
                          [](benchmark::State& s, const char* impl) { findMaxWithIndex(s, -2, impl); });
#endif
    return true;
}();

}  // namespace
