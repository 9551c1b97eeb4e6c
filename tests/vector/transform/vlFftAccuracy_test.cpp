// Accuracy of the transforms against references that share no code with the
// library, over order x direction x scaling, and the transform properties that
// catch permutation and twiddle-index faults.

#include <algorithm>
#include <memory>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "FftTestSupport.h"
#include "vector/VectorTestSupport.h"

namespace ffttest {
namespace {

constexpr double kTolerance = 5e-7;

// Above this order one plan serves every scaling (see SetScaling): a plan and
// the reference cost hundreds of MB there.
constexpr int kOnePlanFromOrder = 17;

struct ScalingCase {
    int scaling;
    bool forwardScaled, inverseScaled;
    bool sqrt;  // 1/sqrt(N) instead of 1/N
};
constexpr ScalingCase kScalings[] = {
    {VL_FFT_SCALE_FORWARD, true, false, false},
    {VL_FFT_SCALE_INVERSE, false, true, false},
    {VL_FFT_SCALE_SQRT, true, true, true},
    {VL_FFT_SCALE_NONE, false, false, false},
};

double Factor(const ScalingCase& s, bool inverse, size_t n) {
    const bool scaled = inverse ? s.inverseScaled : s.forwardScaled;
    if (!scaled) return 1.0;
    return s.sqrt ? 1.0 / std::sqrt(static_cast<double>(n)) : 1.0 / static_cast<double>(n);
}

// One case per level and order; every direction and scaling inside it.
class FftAccuracy : public ::testing::TestWithParam<std::tuple<int, int>> {
protected:
    void SetUp() override {
        level_ = std::get<0>(GetParam());
        order_ = std::get<1>(GetParam());
        if (level_ > vltest::HostMaxLevel()) GTEST_SKIP() << "level not supported here";
        if (SharesBodiesWithLowerLevel(level_)) GTEST_SKIP() << "same bodies as a lower level";
    }
    int level_ = 0, order_ = 0;
};

TEST_P(FftAccuracy, MatchesReferenceInEveryDirectionAndScaling) {
    const size_t n = static_cast<size_t>(1) << order_;
    const unsigned seed = static_cast<unsigned>(order_);
    std::vector<CF32> y(n);
    FillSignal(y.data(), n, seed);
    // The inverse DFT is the forward one read at -k.
    const std::vector<cd> forward = Reference(y.data(), n, false);

    const Bodies b = BodiesOf(level_);
    std::unique_ptr<Plan> shared;
    if (order_ >= kOnePlanFromOrder) shared = std::make_unique<Plan>(level_, order_, VL_FFT_SCALE_NONE);
    for (const ScalingCase& s : kScalings) {
        std::unique_ptr<Plan> own;
        vlFftPlan* plan;
        if (shared) {
            plan = shared->get();
            SetScaling(plan, s.scaling);
        } else {
            own = std::make_unique<Plan>(level_, order_, s.scaling);
            plan = own->get();
        }
        ASSERT_NE(plan, nullptr);
        for (bool inv : {false, true}) {
            // An unscaled direction runs the same code under scalings 2 and 8
            // (forward) or 1 and 8 (inverse); large orders check it once.
            const bool scaled = inv ? s.inverseScaled : s.forwardScaled;
            if (shared && !scaled && s.scaling != VL_FFT_SCALE_NONE) continue;
            FillSignal(y.data(), n, seed);
            ASSERT_EQ((inv ? b.inverseInPlace : b.forwardInPlace)(y.data(), plan, nullptr), VL_OK);
            const double f = Factor(s, inv, n);
            const double err = RelRmsErrorOf(y.data(), n, [&](size_t k) {
                return forward[inv ? (n - k) % n : k] * f;
            });
            EXPECT_LE(err, kTolerance) << (inv ? "inverse" : "forward") << ", scaling " << s.scaling;
        }
    }
}

std::string AccuracyName(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
    return std::string(vltest::LevelName(std::get<0>(info.param))) + "_order" +
           std::to_string(std::get<1>(info.param));
}

// The generic level at every order to 24; the SIMD levels up to 16 here, their
// larger orders in vlFftSimd_test.cpp (one reference shared by the levels).
std::vector<std::tuple<int, int>> AccuracyCases() {
    std::vector<std::tuple<int, int>> cases;
    for (int level : DistinctLevels())
        for (int order = 0; order <= (level == VL_CPU_GENERIC ? 24 : 16); ++order) cases.emplace_back(level, order);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Orders, FftAccuracy, ::testing::ValuesIn(AccuracyCases()), AccuracyName);

class FftProperties : public FftLevelTest {};

// Orders covering every path: the fixed kernels, both parities of the passes,
// the chunked orders, the one-level splits, chunked rows at depth 1 (21); for
// the SIMD levels the fused kernels, each cut-over (10, 15, 16, 17) and the
// orders just above it (4x4, then 64x64 tile permutations). The larger orders
// are left to the accuracy tables (and 22 to the shift theorem): each costs
// seconds under the sanitizers.
const int kPathOrders[] = {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};

TEST_P(FftProperties, OrderTwoExactCases) {
    Plan plan(level(), 2, VL_FFT_SCALE_NONE);
    ASSERT_EQ(plan.status(), VL_OK);
    const CF32 input[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const CF32 fwd[4] = {{0, 0}, {4, 0}, {0, 0}, {0, 0}};
    const CF32 inv[4] = {{0, 0}, {0, 0}, {0, 0}, {4, 0}};
    for (bool inverse : {false, true}) {
        CF32 y[4];
        std::copy(input, input + 4, y);
        ASSERT_EQ((inverse ? bodies().inverseInPlace : bodies().forwardInPlace)(y, plan.get(), nullptr), VL_OK);
        const CF32* expect = inverse ? inv : fwd;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(y[i].re, expect[i].re) << i << (inverse ? " inverse" : " forward");
            EXPECT_EQ(y[i].im, expect[i].im) << i << (inverse ? " inverse" : " forward");
        }
    }
}

TEST_P(FftProperties, SmallOrdersDirectly) {
    {  // order 0 copies, or scales by 1 with scaling 4
        Plan plan(level(), 0, VL_FFT_SCALE_SQRT);
        CF32 v[1] = {{3.5f, -2.0f}};
        ASSERT_EQ(bodies().forwardInPlace(v, plan.get(), nullptr), VL_OK);
        EXPECT_EQ(v[0].re, 3.5f);
        EXPECT_EQ(v[0].im, -2.0f);
    }
    for (bool inv : {false, true}) {  // order 1: (x0 + x1, x0 - x1) in both directions
        Plan plan(level(), 1, inv ? VL_FFT_SCALE_INVERSE : VL_FFT_SCALE_FORWARD);
        CF32 v[2] = {{1, 2}, {3, -4}};
        ASSERT_EQ((inv ? bodies().inverseInPlace : bodies().forwardInPlace)(v, plan.get(), nullptr), VL_OK);
        EXPECT_EQ(v[0].re, 2.0f);
        EXPECT_EQ(v[0].im, -1.0f);
        EXPECT_EQ(v[1].re, -1.0f);
        EXPECT_EQ(v[1].im, 3.0f);
    }
}

// Impulse, constant and tone: closed-form spectra, scaled by 1/N.
TEST_P(FftProperties, ImpulseConstantAndTone) {
    for (int order : kPathOrders) {
        const size_t n = static_cast<size_t>(1) << order;
        Plan plan(level(), order, VL_FFT_SCALE_FORWARD);
        ASSERT_EQ(plan.status(), VL_OK);
        const double s = 1.0 / static_cast<double>(n);
        std::vector<CF32> y(n, CF32{0, 0});

        y[0] = CF32{1, 0};
        ASSERT_EQ(bodies().forwardInPlace(y.data(), plan.get(), nullptr), VL_OK);
        EXPECT_LE(RelRmsErrorOf(y.data(), n, [&](size_t) { return cd(s, 0); }), 1e-7)
            << "impulse, order " << order;

        std::fill(y.begin(), y.end(), CF32{1, 0});
        ASSERT_EQ(bodies().forwardInPlace(y.data(), plan.get(), nullptr), VL_OK);
        EXPECT_LE(RelRmsErrorOf(y.data(), n, [&](size_t k) { return cd(k == 0 ? 1.0 : 0.0, 0); }), 1e-7)
            << "constant, order " << order;

        const size_t k0 = (3 * n / 7 + 1) % n;
        const UnitRoots w(n, 1);
        for (size_t i = 0; i < n; ++i) {
            const cd v = w(k0 * i % n);
            y[i] = CF32{static_cast<F32>(v.real()), static_cast<F32>(v.imag())};
        }
        ASSERT_EQ(bodies().forwardInPlace(y.data(), plan.get(), nullptr), VL_OK);
        EXPECT_LE(RelRmsErrorOf(y.data(), n, [&](size_t k) { return cd(k == k0 ? 1.0 : 0.0, 0); }), 5e-7)
            << "tone at " << k0 << ", order " << order;
    }
}

// Forward then inverse: the input again for scalings 2 and 4, N times it for 8.
TEST_P(FftProperties, RoundTrips) {
    for (int order : kPathOrders) {
        const size_t n = static_cast<size_t>(1) << order;
        const unsigned seed = 100 + order;
        std::vector<CF32> y(n), x(n);
        FillSignal(x.data(), n, seed);
        Plan plan(level(), order, VL_FFT_SCALE_NONE);
        for (int scaling : {VL_FFT_SCALE_INVERSE, VL_FFT_SCALE_SQRT, VL_FFT_SCALE_NONE}) {
            SetScaling(plan.get(), scaling);
            y = x;
            ASSERT_EQ(bodies().forwardInPlace(y.data(), plan.get(), nullptr), VL_OK);
            ASSERT_EQ(bodies().inverseInPlace(y.data(), plan.get(), nullptr), VL_OK);
            const double factor = scaling == VL_FFT_SCALE_NONE ? static_cast<double>(n) : 1.0;
            EXPECT_LE(RelRmsErrorOf(y.data(), n, [&](size_t k) { return cd(x[k].re, x[k].im) * factor; }), 5e-7)
                << "order " << order << ", scaling " << scaling;
        }
    }
}

// sum |X|^2 = N * sum |x|^2 for the unscaled forward transform.
TEST_P(FftProperties, Parseval) {
    for (int order : kPathOrders) {
        const size_t n = static_cast<size_t>(1) << order;
        std::vector<CF32> y(n);
        FillSignal(y.data(), n, 200 + order);
        double ex = 0, ey = 0;
        for (const CF32& v : y) ex += static_cast<double>(v.re) * v.re + static_cast<double>(v.im) * v.im;
        Plan plan(level(), order, VL_FFT_SCALE_NONE);
        ASSERT_EQ(bodies().forwardInPlace(y.data(), plan.get(), nullptr), VL_OK);
        for (const CF32& v : y) ey += static_cast<double>(v.re) * v.re + static_cast<double>(v.im) * v.im;
        EXPECT_NEAR(ey / (ex * static_cast<double>(n)), 1.0, 1e-6) << "order " << order;
    }
}

// A circular shift by d multiplies X[k] by w_N^(k*d): a misplaced point or a
// wrong block twiddle breaks the relation at the indexes it touches.
TEST_P(FftProperties, ShiftTheorem) {
    std::vector<int> orders(std::begin(kPathOrders), std::end(kPathOrders));
    orders.push_back(22);
    for (int order : orders) {
        if (order < 2) continue;
        const size_t n = static_cast<size_t>(1) << order;
        const size_t shift = n / 4 + 3 * (n / 64) + 1;
        Plan plan(level(), order, VL_FFT_SCALE_NONE);
        std::vector<CF32> a(n), b(n);
        for (bool inv : {false, true}) {
            FillSignal(a.data(), n, 300 + order);
            for (size_t i = 0; i < n; ++i) b[(i + shift) % n] = a[i];
            auto run = inv ? bodies().inverseInPlace : bodies().forwardInPlace;
            ASSERT_EQ(run(a.data(), plan.get(), nullptr), VL_OK);
            ASSERT_EQ(run(b.data(), plan.get(), nullptr), VL_OK);
            const UnitRoots w(n, inv ? 1 : -1);
            const double err = RelRmsErrorOf(b.data(), n, [&](size_t k) {
                return Mul(cd(a[k].re, a[k].im), w(k * shift % n));
            });
            EXPECT_LE(err, 1e-6) << (inv ? "inverse" : "forward") << ", order " << order;
        }
    }
}

FFT_INSTANTIATE_LEVELS(FftProperties);

}  // namespace
}  // namespace ffttest
