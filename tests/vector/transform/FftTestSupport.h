#pragma once
// Helpers of the FFT tests: references independent of the library (a naive DFT
// and a double-precision radix-2 FFT), signals, error measures, a plan holder
// and a fixture that runs a case once per distinct level body.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

#include "vector/transform/vlFftPlan.h"

namespace ffttest {

using cd = std::complex<double>;

// Complex product without the library call that std::complex makes for it.
inline cd Mul(cd a, cd b) {
    return cd(a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real());
}

// exp(sign * 2*pi*i * k / N) for k in 0..N-1: products of two short tables of
// long double roots (one for the high, one for the low half of k's bits), so
// large N costs little memory and every value is accurate to double rounding.
class UnitRoots {
public:
    UnitRoots(size_t n, int sign);
    cd operator()(size_t k) const { return Mul(high_[(k & mask_) >> shift_], low_[k & lowMask_]); }

private:
    size_t mask_, lowMask_;
    int shift_;
    std::vector<cd> high_, low_;
};

// Reference transforms: unnormalised, forward (sign -1) or inverse (+1).
// Naive DFT with exactly reduced angles (n*k mod N).
std::vector<cd> NaiveDft(const std::vector<cd>& x, bool inverse);
// Iterative radix-2 decimation-in-frequency FFT in double, in place.
void ReferenceFft(std::vector<cd>& x, bool inverse);
// The naive DFT up to order 12, the radix-2 reference above.
std::vector<cd> Reference(const CF32* x, size_t n, bool inverse);

// Uniform values in [-1, 1), reproducible by seed.
void FillSignal(CF32* x, size_t n, unsigned seed);
std::vector<CF32> RandomSignal(size_t n, unsigned seed);
std::vector<cd> ToDouble(const CF32* x, size_t n);
inline std::vector<cd> ToDouble(const std::vector<CF32>& x) { return ToDouble(x.data(), x.size()); }

// sqrt(sum |got - factor*ref|^2 / sum |factor*ref|^2)
double RelRmsError(const CF32* got, const std::vector<cd>& ref, double factor = 1.0);
// The same against expected(k) computed on the fly.
template <typename Expected>
double RelRmsErrorOf(const CF32* got, size_t n, Expected expected) {
    double err = 0, norm = 0;
    for (size_t k = 0; k < n; ++k) {
        const cd r = expected(k);
        const double dr = got[k].re - r.real(), di = got[k].im - r.imag();
        err += dr * dr + di * di;
        norm += r.real() * r.real() + r.imag() * r.imag();
    }
    return norm > 0 ? std::sqrt(err / norm) : std::sqrt(err);
}

// The scaling fields a plan of this order gets from creation with `scaling`.
// The tables do not depend on the scaling, so tests of large orders switch one
// plan's scaling instead of building one plan per scaling.
void SetScaling(vlFftPlan* plan, int scaling);

// The bodies of one level, as the dispatch tables hold them.
struct Bodies {
    vlFftCreatePlan_CF32_Fn create;
    vlFftFreePlan_CF32_Fn free;
    vlFftForward_CF32_InPlace_Fn forwardInPlace;
    vlFftInverse_CF32_InPlace_Fn inverseInPlace;
    vlFftForward_CF32_Fn forward;
    vlFftInverse_CF32_Fn inverse;
    vlFftGetPlanSizes_CF32_Fn sizes;
};
Bodies BodiesOf(int level);
// True when a lower level's slots hold exactly the same bodies: running the
// level again would test nothing new.
bool SharesBodiesWithLowerLevel(int level);

// A plan made by a level's create body, freed by its free body.
class Plan {
public:
    Plan(int level, int order, int scaling, int hint = VL_HINT_DEFAULT);
    ~Plan();
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;
    vlFftPlan* get() const { return plan_; }
    vlFftPlan* operator->() const { return plan_; }
    vlStatus status() const { return status_; }

private:
    Bodies bodies_;
    vlFftPlan* plan_ = nullptr;
    vlStatus status_;
};

// Runs a case once per level of DistinctLevels() that this processor can run.
class FftLevelTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override;
    int level() const { return GetParam(); }
    Bodies bodies() const { return BodiesOf(level()); }
};

// The levels whose slots hold bodies of their own (until the SIMD bodies
// exist, the generic level only): the cases of the other levels would repeat
// the generic ones.
std::vector<int> DistinctLevels();

#define FFT_INSTANTIATE_LEVELS(Suite)                                                       \
    INSTANTIATE_TEST_SUITE_P(Levels, Suite, ::testing::ValuesIn(::ffttest::DistinctLevels()), \
                             ::ffttest::LevelName)
std::string LevelName(const ::testing::TestParamInfo<int>& info);

// Orders above 14 at which a SIMD level is checked by default: its cut-over
// and the orders around it, the first split levels, the odd split (radix-2
// column stage) and the depth-1 rows: SSE 21-22, SSE2 15-19 and 24, SSE3 15-18
// and 21, SSSE3 16-22. Every order up to 14 is default; the others up to 26
// run under the large label.
bool DefaultSimdOrder(int level, int order);

// Holds each of `levels` at `order` against the double reference and against
// the generic level (relative RMS <= 5e-7), forward and inverse, with both
// directions scaled by 1/sqrt(N) so that every row and leaf scales itself.
// The reference and the generic result are computed once.
void ExpectAgreement(int order, const std::vector<int>& levels);

// workBufferBytes of a plan of `order` at `level`, written out from the
// levels' split and work-order tables: generic 0 up to order 12, then the
// largest 32 * 2^a of its split levels; the SIMD levels 8N up to the cut-over,
// then four columns or the innermost rows (SSE), or a column group, the
// innermost rows and, from the cut-over + 2, two 4096-point tiles.
size_t ExpectedWorkBufferBytes(int level, int order);

// A plan of `level` at `order` (scaling 2) with the expected workBufferBytes,
// and a forward then inverse transform of two tones, held against their
// closed-form spectrum and against the input. The expected values are computed
// on the fly, so there is room for the data and the plan only.
void ExpectTwoTonesForwardAndBack(int level, int order);

// Replaces the allocator table for one scope: allocations fail from the
// `failAt`-th one on (0 = the first), and live blocks are counted.
class FailingAllocator {
public:
    explicit FailingAllocator(int failAt);
    ~FailingAllocator();
    int allocations() const;
    int live() const;

private:
    vlAllocator saved_;
};

}  // namespace ffttest
