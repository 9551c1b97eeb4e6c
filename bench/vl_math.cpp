// Natural logarithm, square root, complex magnitude and phase at every level,
// against a plain loop of the C library's functions and (when installed) VOLK's
// kernels (32f_log2_32f, 32f_sqrt_32f, 32fc_magnitude_32f, 32fc_s32f_atan2_32f),
// at 4096 and 1 Mi elements. Run: build/bench/bench/bench_vl_math.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "vector/vlCore.h"
#include "vector/vlMath.h"

#ifdef LV_HAVE_VOLK
#include <volk/volk.h>
#endif

namespace {

const char* const kLevels[] = {"Generic", "SSE", "SSE2", "SSE3", "SSSE3"};
const int kSizes[] = {4096, 1 << 20};

template <typename T>
struct Buf {
    explicit Buf(size_t n) : p(static_cast<T*>(std::aligned_alloc(64, ((n * sizeof(T) + 63) / 64) * 64))) {}
    ~Buf() { std::free(p); }
    Buf(const Buf&) = delete;
    Buf& operator=(const Buf&) = delete;
    T* p;
};

enum Kind { kLog, kSqrt, kMagnitude, kPhase };

template <Kind K>
void run(benchmark::State& state, int level) {
    const size_t n = static_cast<size_t>(state.range(0));
    Buf<F32> x(n), y(n);
    Buf<CF32> c(n);
    for (size_t i = 0; i < n; ++i) {
        x.p[i] = 0.01f + static_cast<float>(i % 9973) * 0.37f;
        const float a = 0.0013f * static_cast<float>(i % 4831);
        c.p[i] = CF32{x.p[i] * std::cos(a), x.p[i] * std::sin(a)};
    }
    const int len = static_cast<int>(n);
    for (auto _ : state) {
        if (level >= 0) {
            if (K == kLog) vlNaturalLog_F32_Table[level](x.p, y.p, len);
            if (K == kSqrt) vlSqrt_F32_Table[level](x.p, y.p, len);
            if (K == kMagnitude) vlMagnitude_CF32_Table[level](c.p, y.p, len);
            if (K == kPhase) vlPhase_CF32_Table[level](c.p, y.p, len);
        } else if (level == -1) {
            for (size_t i = 0; i < n; ++i) {
                if (K == kLog) y.p[i] = std::log(x.p[i]);
                if (K == kSqrt) y.p[i] = std::sqrt(x.p[i]);
                if (K == kMagnitude) y.p[i] = std::sqrt(c.p[i].re * c.p[i].re + c.p[i].im * c.p[i].im);
                if (K == kPhase) y.p[i] = std::atan2(c.p[i].im, c.p[i].re);
            }
        }
#ifdef LV_HAVE_VOLK
        else {
            const auto* cv = reinterpret_cast<const lv_32fc_t*>(c.p);
            if (K == kLog) volk_32f_log2_32f(y.p, x.p, static_cast<unsigned>(n));
            if (K == kSqrt) volk_32f_sqrt_32f(y.p, x.p, static_cast<unsigned>(n));
            if (K == kMagnitude) volk_32fc_magnitude_32f(y.p, cv, static_cast<unsigned>(n));
            if (K == kPhase) volk_32fc_s32f_atan2_32f(y.p, cv, 1.0f, static_cast<unsigned>(n));
        }
#endif
        benchmark::DoNotOptimize(y.p);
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
    registerAll("ln", run<kLog>);
    registerAll("sqrt", run<kSqrt>);
    registerAll("magnitude", run<kMagnitude>);
    registerAll("phase", run<kPhase>);
    return true;
}();

}  // namespace
