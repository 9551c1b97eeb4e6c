// Natural logarithm, square root, complex magnitude and phase at every level,
// against a plain loop of the C library's functions and (when installed) every
// VOLK implementation of 32f_log2_32f, 32f_sqrt_32f, 32fc_magnitude_32f and
// 32fc_s32f_atan2_32f, at 4096 and 1 Mi elements. Names: see vl_bench.h.
//
//   build/rel/bench/bench_vl_math --benchmark_format=json | python3 bench/vl_table.py

#include <cmath>

#include "bench/vl_bench.h"
#include "vector/vlMath.h"

namespace {

using vlbench::Buffer;

const std::vector<int64_t> kSizes = {4096, 1 << 20};

// Kind is a template argument of run, so each test of K has a constant result and the compiler can
// remove the other operations from the timed loops.
enum Kind { kLog, kSqrt, kMagnitude, kPhase };

// level: -1 plain loop, -2 VOLK (impl null: its dispatcher).
template <Kind K>
void run(benchmark::State& state, int level, const char* impl) {
    const size_t n = static_cast<size_t>(state.range(0));
    Buffer<F32> x(n), y(n);
    Buffer<CF32> c(n);
    for (size_t i = 0; i < n; ++i) {
        // Inputs run from 0.01 to about 3689.65 and are never zero or negative, so the logarithm
        // stays finite and the square root real.
        x.p[i] = 0.01f + static_cast<float>(i % 9973) * 0.37f;
        // The angle goes from 0 to about 6.279, nearly a full turn, so the phase cases meet all
        // four quadrants. Its period, 4831, differs from the 9973 of the magnitudes, so the pairs
        // vary along the array.
        const float a = 0.0013f * static_cast<float>(i % 4831);
        c.p[i] = CF32{x.p[i] * std::cos(a), x.p[i] * std::sin(a)};
    }
    const int len = static_cast<int>(n);
    for (auto _ : state) {
        if (level >= 0) {
            // Results go to y and the inputs are left alone, so unlike in-place work each pass
            // computes the same values.
            if (K == kLog) vlNaturalLog_F32_Table[level](x.p, y.p, len);
            if (K == kSqrt) vlSqrt_F32_Table[level](x.p, y.p, len);
            if (K == kMagnitude) vlMagnitude_CF32_Table[level](c.p, y.p, len);
            if (K == kPhase) vlPhase_CF32_Table[level](c.p, y.p, len);
        } else if (level == -1) {
            for (size_t i = 0; i < n; ++i) {
                if (K == kLog) y.p[i] = std::log(x.p[i]);
                if (K == kSqrt) y.p[i] = std::sqrt(x.p[i]);
                // The largest sum of squares is about 1.36e7, far below the float limit, so the
                // plain formula can't overflow on this data.
                if (K == kMagnitude) y.p[i] = std::sqrt(c.p[i].re * c.p[i].re + c.p[i].im * c.p[i].im);
                if (K == kPhase) y.p[i] = std::atan2(c.p[i].im, c.p[i].re);
            }
        }
#ifdef LV_HAVE_VOLK
        else {
            const auto* cv = reinterpret_cast<const lv_32fc_t*>(c.p);
            const unsigned un = static_cast<unsigned>(n);
            if (impl) {
                // VOLK's function is the base-2 logarithm, while the levels and the plain loop
                // take the natural one: for 8 they give 3 and about 2.079. The two differ by a
                // constant factor, so compare times here, not values.
                if (K == kLog) volk_32f_log2_32f_manual(y.p, x.p, un, impl);
                if (K == kSqrt) volk_32f_sqrt_32f_manual(y.p, x.p, un, impl);
                if (K == kMagnitude) volk_32fc_magnitude_32f_manual(y.p, cv, un, impl);
                // The factor 1.0f leaves the angle in radians, as std::atan2 gives it.
                if (K == kPhase) volk_32fc_s32f_atan2_32f_manual(y.p, cv, 1.0f, un, impl);
            } else {
                if (K == kLog) volk_32f_log2_32f(y.p, x.p, un);
                if (K == kSqrt) volk_32f_sqrt_32f(y.p, x.p, un);
                if (K == kMagnitude) volk_32fc_magnitude_32f(y.p, cv, un);
                if (K == kPhase) volk_32fc_s32f_atan2_32f(y.p, cv, 1.0f, un);
            }
        }
#endif
        benchmark::DoNotOptimize(y.p);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

// Each instance of run has the same signature, so a plain function pointer is enough, and the
// lambdas keep a copy of it.
void registerAll(const char* name, void (*fn)(benchmark::State&, int, const char*)) {
    vlbench::Register(name, "plain", kSizes, [fn](benchmark::State& s) { fn(s, -1, nullptr); });
    vlbench::RegisterLevels(name, kSizes, [fn](benchmark::State& s, int level) { fn(s, level, nullptr); });
}

// This runs before main and needs kSizes to be initialised first, so keep it below that list.
const bool registered = [] {
    registerAll("ln", run<kLog>);
    registerAll("sqrt", run<kSqrt>);
    registerAll("magnitude", run<kMagnitude>);
    registerAll("phase", run<kPhase>);
#ifdef LV_HAVE_VOLK
    // The case is filed under "ln" so that it stands beside the natural logarithm of the levels.
    vlbench::RegisterVolk("ln", volk_32f_log2_32f_get_func_desc(), kSizes,
                          [](benchmark::State& s, const char* impl) { run<kLog>(s, -2, impl); });
    vlbench::RegisterVolk("sqrt", volk_32f_sqrt_32f_get_func_desc(), kSizes,
                          [](benchmark::State& s, const char* impl) { run<kSqrt>(s, -2, impl); });
    vlbench::RegisterVolk("magnitude", volk_32fc_magnitude_32f_get_func_desc(), kSizes,
                          [](benchmark::State& s, const char* impl) { run<kMagnitude>(s, -2, impl); });
    vlbench::RegisterVolk("phase", volk_32fc_s32f_atan2_32f_get_func_desc(), kSizes,
                          [](benchmark::State& s, const char* impl) { run<kPhase>(s, -2, impl); });
#endif
    return true;
}();

}  // namespace
