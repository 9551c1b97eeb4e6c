// Element-wise arithmetic: complex product, constant product and addition at
// every level, against a plain loop and (when installed) VOLK's kernels, at 4096
// and 1 Mi elements. Run: build/bench/bench/bench_vl_arith (LV_BUILD_BENCH=ON).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vector/vlArith.h"
#include "vector/vlCore.h"

#ifdef LV_HAVE_VOLK
#include <volk/volk.h>
#endif

namespace {

const char* const kLevels[] = {"Generic", "SSE", "SSE2", "SSE3", "SSSE3"};
const int kSizes[] = {4096, 1 << 20};

template <typename T>
struct Buf {
    explicit Buf(size_t n) : p(static_cast<T*>(std::aligned_alloc(64, ((n * sizeof(T) + 63) / 64) * 64))), n(n) {}
    ~Buf() { std::free(p); }
    Buf(const Buf&) = delete;
    Buf& operator=(const Buf&) = delete;
    T* p;
    size_t n;
};

void fillUnitComplex(CF32* c, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const float a = 0.001f * static_cast<float>(i % 6283);
        c[i] = CF32{__builtin_cosf(a), __builtin_sinf(a)};
    }
}

void fillFloats(F32* f, size_t n) {
    for (size_t i = 0; i < n; ++i) f[i] = 0.5f + static_cast<float>(i % 1000) * 0.001f;
}

// In-place work keeps its values bounded: unit-magnitude complex factors, a
// constant alternating between 2 and 0.5, additions of small values.
void complexMultiply(benchmark::State& state, int level) {
    const size_t n = static_cast<size_t>(state.range(0));
    Buf<CF32> s(n), d(n);
    fillUnitComplex(s.p, n);
    fillUnitComplex(d.p, n);
    for (auto _ : state) {
        if (level >= 0) {
            vlMultiply_CF32_InPlace_Table[level](s.p, d.p, static_cast<int>(n));
        } else if (level == -1) {
            for (size_t i = 0; i < n; ++i) {
                const CF32 a = d.p[i], b = s.p[i];
                d.p[i] = CF32{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
            }
        }
#ifdef LV_HAVE_VOLK
        else {
            volk_32fc_x2_multiply_32fc(reinterpret_cast<lv_32fc_t*>(d.p), reinterpret_cast<const lv_32fc_t*>(d.p),
                                       reinterpret_cast<const lv_32fc_t*>(s.p), static_cast<unsigned>(n));
        }
#endif
        benchmark::DoNotOptimize(d.p);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

void constMultiply(benchmark::State& state, int level) {
    const size_t n = static_cast<size_t>(state.range(0));
    Buf<F32> d(n);
    fillFloats(d.p, n);
    float c = 2.0f;
    for (auto _ : state) {
        if (level >= 0) {
            vlMultiplyConst_F32_InPlace_Table[level](c, d.p, static_cast<int>(n));
        } else if (level == -1) {
            for (size_t i = 0; i < n; ++i) d.p[i] *= c;
        }
#ifdef LV_HAVE_VOLK
        else {
            volk_32f_s32f_multiply_32f(d.p, d.p, c, static_cast<unsigned>(n));
        }
#endif
        c = c == 2.0f ? 0.5f : 2.0f;
        benchmark::DoNotOptimize(d.p);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

void add(benchmark::State& state, int level) {
    const size_t n = static_cast<size_t>(state.range(0));
    Buf<F32> s(n), d(n);
    for (size_t i = 0; i < n; ++i) s.p[i] = 1e-6f;
    fillFloats(d.p, n);
    for (auto _ : state) {
        if (level >= 0) {
            vlAdd_F32_InPlace_Table[level](s.p, d.p, static_cast<int>(n));
        } else if (level == -1) {
            for (size_t i = 0; i < n; ++i) d.p[i] += s.p[i];
        }
#ifdef LV_HAVE_VOLK
        else {
            volk_32f_x2_add_32f(d.p, d.p, s.p, static_cast<unsigned>(n));
        }
#endif
        benchmark::DoNotOptimize(d.p);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

void registerAll(const char* name, void (*fn)(benchmark::State&, int)) {
    vlCpuFeatures f;
    vlReadCpuFeatures(&f);
    const int top = vlHighestSupportedVariant(&f);
    auto reg = [&](const std::string& who, int level) {
        for (int n : kSizes) benchmark::RegisterBenchmark((std::string(name) + "/" + who).c_str(), fn, level)->Arg(n);
    };
    reg("plain", -1);
    for (int l = 0; l <= top; ++l) reg(kLevels[l], l);
#ifdef LV_HAVE_VOLK
    reg("volk", -2);
#endif
}

const bool registered = [] {
    registerAll("complex_multiply", complexMultiply);
    registerAll("const_multiply", constMultiply);
    registerAll("add", add);
    return true;
}();

}  // namespace
