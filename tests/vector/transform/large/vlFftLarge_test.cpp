// Orders 25..30: the plans' work-buffer sizes, and forward and inverse
// transforms of two tones checked against their closed-form spectrum and
// against the input after the round trip. The expected values are computed on
// the fly: there is room for the data and the plan only.

#include <cmath>
#include <string>

#include "FftTestSupport.h"
#include "vector/VectorTestSupport.h"
#include "vector/vlCore.h"

namespace ffttest {
namespace {

struct TwoTones {
    explicit TwoTones(size_t n) : n(n), w(n, 1), k1(n / 3 + 5), k2((2 * n) / 5 + 1) {}
    // x[i] = w^(k1 i) + 0.5 w^(k2 i)
    cd operator()(size_t i) const { return w(k1 * i % n) + 0.5 * w(k2 * i % n); }
    size_t n;
    UnitRoots w;
    size_t k1, k2;
};

class FftLarge : public ::testing::TestWithParam<std::tuple<int, int>> {
protected:
    void SetUp() override {
        level_ = std::get<0>(GetParam());
        order_ = std::get<1>(GetParam());
        if (level_ > vltest::HostMaxLevel()) GTEST_SKIP() << "level not supported here";
        if (SharesBodiesWithLowerLevel(level_)) GTEST_SKIP() << "same bodies as a lower level";
    }
    int level_ = 0, order_ = 0;
};

TEST_P(FftLarge, TwoTonesForwardAndBack) {
    const size_t n = static_cast<size_t>(1) << order_;
    Plan plan(level_, order_, VL_FFT_SCALE_INVERSE);
    ASSERT_EQ(plan.status(), VL_OK);
    const size_t work = level_ == VL_CPU_GENERIC ? 32768 : plan->workBufferBytes;
    EXPECT_EQ(plan->workBufferBytes, work);
    size_t bytes = 0;
    ASSERT_EQ(vlFftGetWorkBufferSize_CF32(plan.get(), &bytes), VL_OK);
    EXPECT_EQ(bytes, work + 32);

    CF32* x = vlAlignedAlloc_CF32(n);
    ASSERT_NE(x, nullptr);
    const TwoTones tones(n);
    for (size_t i = 0; i < n; ++i) {
        const cd v = tones(i);
        x[i] = CF32{static_cast<F32>(v.real()), static_cast<F32>(v.imag())};
    }
    const Bodies b = BodiesOf(level_);
    ASSERT_EQ(b.forwardInPlace(x, plan.get(), nullptr), VL_OK);
    const double dn = static_cast<double>(n);
    EXPECT_LE(RelRmsErrorOf(x, n, [&](size_t k) {
                  return cd(k == tones.k1 ? dn : k == tones.k2 ? 0.5 * dn : 0.0, 0.0);
              }),
              5e-7);
    ASSERT_EQ(b.inverseInPlace(x, plan.get(), nullptr), VL_OK);
    EXPECT_LE(RelRmsErrorOf(x, n, [&](size_t i) { return tones(i); }), 1e-6);
    vlAlignedFree(x);
}

std::string LargeName(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
    return std::string(vltest::LevelName(std::get<0>(info.param))) + "_order" +
           std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Orders, FftLarge,
                         ::testing::Combine(::testing::ValuesIn(DistinctLevels()),
                                            ::testing::Range(25, 31)),
                         LargeName);

}  // namespace
}  // namespace ffttest
