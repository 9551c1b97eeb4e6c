// Element-wise arithmetic: complex product, constant product and addition at
// every level, against a plain loop and (when installed) every VOLK
// implementation of 32fc_x2_multiply_32fc, 32f_s32f_multiply_32f and
// 32f_x2_add_32f, at 4096 and 1 Mi elements. Names: see vl_bench.h.
//
//   build/rel/bench/bench_vl_arith --benchmark_format=json | python3 bench/vl_table.py

#include "bench/vl_bench.h"
#include "vector/vlArith.h"

namespace {

using vlbench::Buffer;

// Counts are elements, not bytes: 4096 is 32 KiB per complex buffer but 16 KiB per float buffer.
const std::vector<int64_t> kSizes = {4096, 1 << 20};

void fillUnitComplex(CF32* c, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        // Angles run from 0 to 6.282 in steps of 0.001, almost one full turn, and then repeat.
        const float a = 0.001f * static_cast<float>(i % 6283);
        c[i] = CF32{__builtin_cosf(a), __builtin_sinf(a)};
    }
}

void fillFloats(F32* f, size_t n) {
    // Values cycle from 0.5 to 1.499, so none starts as zero or denormal, which could change the
    // speed of the arithmetic.
    for (size_t i = 0; i < n; ++i) f[i] = 0.5f + static_cast<float>(i % 1000) * 0.001f;
}

// In-place work keeps its values bounded: unit-magnitude complex factors, a
// constant alternating between 2 and 0.5, additions of small values.
// level: -1 plain loop, -2 VOLK (impl null: its dispatcher).
void complexMultiply(benchmark::State& state, int level, const char* impl) {
    const size_t n = static_cast<size_t>(state.range(0));
    Buffer<CF32> s(n), d(n);
    fillUnitComplex(s.p, n);
    // The destination is a factor as well as the result, and each pass multiplies what the last
    // one left. With both buffers at magnitude 1 the products stay near 1, however many passes are
    // run.
    fillUnitComplex(d.p, n);
    for (auto _ : state) {
        if (level >= 0) {
            vlMultiply_CF32_InPlace_Table[level](s.p, d.p, static_cast<int>(n));
        } else if (level == -1) {
            for (size_t i = 0; i < n; ++i) {
                // Both factors are copied first because d.p[i] is overwritten with the result. For
                // a = b = i the next line gives -1 + 0i.
                const CF32 a = d.p[i], b = s.p[i];
                d.p[i] = CF32{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
            }
        }
#ifdef LV_HAVE_VOLK
        else {
            // The casts rely on CF32 being laid out as two floats, real part first. VOLK gets dv
            // as both output and first input, to match the in-place work of the levels.
            auto* dv = reinterpret_cast<lv_32fc_t*>(d.p);
            const auto* sv = reinterpret_cast<const lv_32fc_t*>(s.p);
            if (impl) volk_32fc_x2_multiply_32fc_manual(dv, dv, sv, static_cast<unsigned>(n), impl);
            else volk_32fc_x2_multiply_32fc(dv, dv, sv, static_cast<unsigned>(n));
        }
#endif
        benchmark::DoNotOptimize(d.p);
        benchmark::ClobberMemory();
    }
    // Items are elements, so the rate compares directly between the float and the complex cases.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

void constMultiply(benchmark::State& state, int level, const char* impl) {
    const size_t n = static_cast<size_t>(state.range(0));
    Buffer<F32> d(n);
    fillFloats(d.p, n);
    float c = 2.0f;
    for (auto _ : state) {
        if (level >= 0) {
            vlMultiplyConst_F32_InPlace_Table[level](c, d.p, static_cast<int>(n));
        } else if (level == -1) {
            for (size_t i = 0; i < n; ++i) d.p[i] *= c;
        }
#ifdef LV_HAVE_VOLK
        else if (impl) {
            volk_32f_s32f_multiply_32f_manual(d.p, d.p, c, static_cast<unsigned>(n), impl);
        } else {
            volk_32f_s32f_multiply_32f(d.p, d.p, c, static_cast<unsigned>(n));
        }
#endif
        // Doubling on every pass would take 0.5 to infinity after 129 passes. Doubling and halving
        // in turn are exact here, so every second pass restores the starting values.
        c = c == 2.0f ? 0.5f : 2.0f;
        benchmark::DoNotOptimize(d.p);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

void add(benchmark::State& state, int level, const char* impl) {
    const size_t n = static_cast<size_t>(state.range(0));
    Buffer<F32> s(n), d(n);
    // The sums grow from pass to pass but can't run away: at 32 the spacing of floats is about
    // 3.8e-6, so adding 1e-6 rounds back to the same value.
    for (size_t i = 0; i < n; ++i) s.p[i] = 1e-6f;
    fillFloats(d.p, n);
    for (auto _ : state) {
        if (level >= 0) {
            vlAdd_F32_InPlace_Table[level](s.p, d.p, static_cast<int>(n));
        } else if (level == -1) {
            for (size_t i = 0; i < n; ++i) d.p[i] += s.p[i];
        }
#ifdef LV_HAVE_VOLK
        else if (impl) {
            volk_32f_x2_add_32f_manual(d.p, d.p, s.p, static_cast<unsigned>(n), impl);
        } else {
            volk_32f_x2_add_32f(d.p, d.p, s.p, static_cast<unsigned>(n));
        }
#endif
        benchmark::DoNotOptimize(d.p);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

// fn is captured by value, since the cases run after this function has returned. The null impl is
// not used for levels of -1 and above.
void registerAll(const char* name, void (*fn)(benchmark::State&, int, const char*)) {
    vlbench::Register(name, "plain", kSizes, [fn](benchmark::State& s) { fn(s, -1, nullptr); });
    vlbench::RegisterLevels(name, kSizes, [fn](benchmark::State& s, int level) { fn(s, level, nullptr); });
}

// Registration happens during static initialisation, before main, and reads kSizes, which must
// therefore be defined above it.
const bool registered = [] {
    registerAll("complex_multiply", complexMultiply);
    registerAll("const_multiply", constMultiply);
    registerAll("add", add);
#ifdef LV_HAVE_VOLK
    // The level -2 selects the VOLK branch, where a null impl means the dispatcher. The operation
    // name must match the one given to registerAll, so that the results fall under the same
    // operation.
    vlbench::RegisterVolk("complex_multiply", volk_32fc_x2_multiply_32fc_get_func_desc(), kSizes,
                          [](benchmark::State& s, const char* impl) { complexMultiply(s, -2, impl); });
    vlbench::RegisterVolk("const_multiply", volk_32f_s32f_multiply_32f_get_func_desc(), kSizes,
                          [](benchmark::State& s, const char* impl) { constMultiply(s, -2, impl); });
    vlbench::RegisterVolk("add", volk_32f_x2_add_32f_get_func_desc(), kSizes,
                          [](benchmark::State& s, const char* impl) { add(s, -2, impl); });
#endif
    return true;
}();

}  // namespace
