/*
 * Checks the windows of CKDSPWindow against their formulas evaluated in double, along with the
 * errors it raises and its relations between sample rate, length and resolution. A window is set
 * up by shape and length, built by Make and used by Apply, so a setter alone leaves the arrays as
 * they were. Made runs that sequence for the numeric tests. The rejection tests match error code,
 * text and trail, then read the object back to see what the failure left.
 */
#include "dsp/CKDSPWindow.h"

#include "DspTestSupport.h"
#include "signal/CKSignalAlloc.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using dsptest::Raises;
using dsptest::Trail;

const char kBadLength[] = "Invalid number of points in window.";
const char kBadShape[] = "Invalid window shape.";

// Runs the setters before Make, since Make builds from the fields they fill. The values are copied
// out because the window object ends with this function, and the complex twin is compared on the
// way: same real part, imaginary part zero.
std::vector<float> Made(int shape, int n)
{
    CKDSPWindow w;
    w.SetShape(shape);
    w.SetNumPoints(n);
    w.Make();
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(w.complexValues[i].re, w.values[i]);
        EXPECT_EQ(w.complexValues[i].im, 0.0f);
    }
    return std::vector<float>(w.values, w.values + n);
}

double Mean(const std::vector<float>& v)
{
    double s = 0.0;
    for (float x : v)
        s += x;
    return s / static_cast<double>(v.size());
}

TEST(CKDSPWindowTest, HammingOfFourPoints)
{
    const std::vector<float> w = Made(WindowShape::Hamming, 4);
    const double r = 0.45652 / 0.54348;
    // The cosine at the four points is 1, 0, -1, 0, so the values are 1 - r, 1, 1 + r, 1. With r
    // about 0.84 that is 0.16, 1, 1.84, 1, whose mean is 1.
    const double want[4] = {1.0 - r, 1.0, 1.0 + r, 1.0};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(w[i], want[i], 2e-6) << i;
    EXPECT_NEAR(w[0], 0.16, 0.001);
    EXPECT_NEAR(w[2], 1.84, 0.001);
}

TEST(CKDSPWindowTest, RectangularIsAllOnes)
{
    for (int n : {1, 2, 3, 100}) {
        const std::vector<float> w = Made(WindowShape::Rectangular, n);
        for (float v : w)
            EXPECT_EQ(v, 1.0f);
    }
}

// The cosine sums are periodic (symmetric about N/2) and start at
// (a0 - a1 + a2 - a3)/a0; the Gaussians are symmetric about (N-1)/2 and follow
// their formula. Every shape has mean 1.
TEST(CKDSPWindowTest, ShapesHaveMeanOneAndTheirSymmetry)
{
    struct CosineSum {
        int shape;
        double a[4];
    };
    const CosineSum sums[] = {
        {WindowShape::Hamming, {0.54348, 0.45652, 0, 0}},
        {WindowShape::BlackmanHarris3, {0.42323, 0.49755, 0.07922, 0}},
        {WindowShape::BlackmanHarris4, {0.35875, 0.48829, 0.14128, 0.01168}},
    };
    for (const CosineSum& c : sums) {
        // A cosine with m turns over N points sums to zero unless N divides m, which leaves a0 /
        // a0 = 1 as the mean. N = 3 would break this for the four-term shape, whose last term
        // makes three turns.
        for (int n : {4, 7, 64, 1001, 1839}) {
            SCOPED_TRACE(testing::Message() << "shape " << c.shape << ", N " << n);
            const std::vector<float> w = Made(c.shape, n);
            EXPECT_NEAR(Mean(w), 1.0, 2e-6);
            // All cosines are 1 at index 0. For the three-term shape this gives (0.42323 - 0.49755
            // + 0.07922) / 0.42323, about 0.0116.
            EXPECT_NEAR(w[0], (c.a[0] - c.a[1] + c.a[2] - c.a[3]) / c.a[0], 1e-6);
            // Index 0 is left out because its mirror image would be w[n], one past the end.
            for (int i = 1; i < n; ++i)
                ASSERT_NEAR(w[i], w[n - i], 2e-5) << i;
            for (int i = 0; i < n; ++i) {
                const double t = 2.0 * M_PI * i / n;
                const double v = (c.a[0] - c.a[1] * std::cos(t) + c.a[2] * std::cos(2 * t) -
                                  c.a[3] * std::cos(3 * t)) / c.a[0];
                ASSERT_NEAR(w[i], v, 2e-5) << i;
            }
        }
    }
    const std::pair<int, double> gaussians[] = {
        {WindowShape::Gaussian278, 2.78}, {WindowShape::Gaussian346, 3.46}, {WindowShape::Gaussian430, 4.3}};
    for (const auto& [shape, alpha] : gaussians) {
        // Lengths start at 3 because the formula divides by c = (N - 1) / 2, which is 0 for a
        // single point.
        for (int n : {3, 8, 1001, 1839}) {
            SCOPED_TRACE(testing::Message() << "shape " << shape << ", N " << n);
            const std::vector<float> w = Made(shape, n);
            EXPECT_NEAR(Mean(w), 1.0, 2e-6);
            const double c = (n - 1) / 2.0;
            double sum = 0.0;
            for (int i = 0; i < n; ++i)
                sum += std::exp(-0.5 * std::pow((i - c) * alpha / c, 2));
            for (int i = 0; i < n; ++i) {
                // Mirrored values must be identical floats, where the cosine shapes above are
                // given a tolerance.
                ASSERT_EQ(w[i], w[n - 1 - i]) << i;
                const double v = std::exp(-0.5 * std::pow((i - c) * alpha / c, 2)) / (sum / n);
                ASSERT_NEAR(w[i], v, 1e-6 * v + 1e-7) << i;
            }
        }
    }
}

TEST(CKDSPWindowTest, MakeGaussianChecksItsArguments)
{
    float out[5] = {};
    // One point has its centre at 0, where the formula would be 0 / 0; the expected result is a
    // plain 1.
    CKDSPWindow::MakeGaussian(out, 3.46, 1);
    EXPECT_EQ(out[0], 1.0f);
    const std::string trail = Trail({"CKDSPWindow::MakeGaussian"});
    EXPECT_TRUE(Raises([&] { CKDSPWindow::MakeGaussian(out, 0.0, 5); }, 0,
                       "Invalid window parameter: alpha.", trail));
    // NaN compares false with everything, so a test of the form alpha <= 0 would not catch it.
    EXPECT_TRUE(Raises([&] { CKDSPWindow::MakeGaussian(out, std::nan(""), 5); }, 0,
                       "Invalid window parameter: alpha.", trail));
    EXPECT_TRUE(Raises([&] { CKDSPWindow::MakeGaussian(out, 3.46, 0); }, 0, kBadLength, trail));
    EXPECT_TRUE(Raises([&] { CKDSPWindow::MakeGaussian(nullptr, 3.46, 5); }, 0, "NULL pointer.", trail));
}

TEST(CKDSPWindowTest, SettersAndMakeReject)
{
    CKDSPWindow w;
    EXPECT_EQ(w.numPoints, 0);
    EXPECT_EQ(w.shape, WindowShape::Rectangular);
    // Both values are outside the accepted shapes. A refused setter must keep the earlier field,
    // which is read back after the three calls.
    EXPECT_TRUE(Raises([&] { w.SetShape(0); }, 0, kBadShape, Trail({"CKDSPWindow::SetShape"})));
    EXPECT_TRUE(Raises([&] { w.SetShape(8); }, 0, kBadShape, Trail({"CKDSPWindow::SetShape"})));
    EXPECT_TRUE(Raises([&] { w.SetNumPoints(0); }, 0, kBadLength, Trail({"CKDSPWindow::SetNumPoints"})));
    EXPECT_EQ(w.shape, WindowShape::Rectangular);
    EXPECT_EQ(w.numPoints, 0);
    EXPECT_TRUE(Raises([&] { w.Make(); }, 0, kBadLength, Trail({"CKDSPWindow::Make"})));

    // Fields written directly are checked by Make, which then holds nothing.
    w.SetNumPoints(16);
    w.Make();
    w.shape = 9;
    EXPECT_TRUE(Raises([&] { w.Make(); }, 0, kBadShape, Trail({"CKDSPWindow::Make"})));
    EXPECT_EQ(w.values, nullptr);
    EXPECT_EQ(w.complexValues, nullptr);
    std::vector<CKComplex> data(16, CKComplex(1, 1));
    // The count equals numPoints, yet the call is refused because the failed Make left no arrays
    // to multiply by.
    EXPECT_TRUE(Raises([&] { w.Apply(data.data(), 16); }, 0, kBadLength, Trail({"CKDSPWindow::Apply"})));

    // A failed allocation is code 1 and leaves no window.
    w.shape = WindowShape::Hamming;
    // The counter is global and must be back at 0 before the next Make, or that one could fail as
    // well.
    cksignal::gFailAllocationAfter = 2;
    EXPECT_TRUE(Raises([&] { w.Make(); }, 1, "Error allocating memory.", Trail({"CKDSPWindow::Make"})));
    cksignal::gFailAllocationAfter = 0;
    EXPECT_EQ(w.values, nullptr);
    w.Make();
    EXPECT_NE(w.values, nullptr);
}

TEST(CKDSPWindowTest, ApplyMultipliesOrLeavesTheDataAlone)
{
    CKDSPWindow w;
    w.SetShape(WindowShape::Hamming);
    w.SetNumPoints(4);
    w.Make();
    std::vector<CKComplex> data = {{1, 2}, {1, 2}, {1, 2}, {1, 2}};
    w.Apply(data.data(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(data[i].re, w.values[i]);
        EXPECT_FLOAT_EQ(data[i].im, 2 * w.values[i]);
    }

    const std::vector<CKComplex> before = data;
    auto untouched = [&] {
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(data[i].re, before[i].re);
            EXPECT_EQ(data[i].im, before[i].im);
        }
    };
    EXPECT_TRUE(Raises([&] { w.Apply(data.data(), 3); }, 0, kBadLength, Trail({"CKDSPWindow::Apply"})));
    untouched();
    EXPECT_TRUE(Raises([&] { w.Apply(nullptr, 4); }, 0, "Invalid pointer.", Trail({"CKDSPWindow::Apply"})));

    // A shape or length changed without Make keeps the old window; the new
    // length is what Apply tests, and the old arrays are never overrun.
    w.SetShape(WindowShape::Rectangular);
    EXPECT_NEAR(w.values[0], 0.16, 0.001);
    w.SetNumPoints(8);
    EXPECT_TRUE(Raises([&] { w.Apply(data.data(), 4); }, 0, kBadLength, Trail({"CKDSPWindow::Apply"})));
    std::vector<CKComplex> longer(8, CKComplex(1, 0));
    // Eight points match numPoints, but the arrays still hold 4 values until Make runs.
    EXPECT_TRUE(Raises([&] { w.Apply(longer.data(), 8); }, 0, kBadLength, Trail({"CKDSPWindow::Apply"})));
    untouched();
    w.Make();
    w.Apply(longer.data(), 8);
    EXPECT_EQ(longer[7].re, 1.0f);
}

TEST(CKDSPWindowTest, ResolutionRelations)
{
    // 1 MHz and 1 kHz: the Gaussian of alpha 3.46 needs 1839 samples, Hamming
    // 1293 (the sum is just below 1293.5).
    EXPECT_EQ(CKDSPWindow::CalcNumSamples(1e6, 1000.0, WindowShape::Gaussian346), 1839);
    EXPECT_EQ(CKDSPWindow::CalcNumSamples(1e6, 1000.0, WindowShape::Hamming), 1293);
    // The bandwidth is 1.839 fs / N for this shape, the inverse of the length rule: 1.839 * 1e6 /
    // 1839 = 1000.
    EXPECT_NEAR(CKDSPWindow::CalcResBW(1e6, 1839, WindowShape::Gaussian346), 1000.0, 1e-9);
    EXPECT_NEAR(CKDSPWindow::CalcResTW(1e6, 1839, WindowShape::Gaussian346), 0.00044136, 1e-15);
    EXPECT_DOUBLE_EQ(CKDSPWindow::CalcResTW(1e6, 1000, WindowShape::Rectangular), 0.001);
    EXPECT_DOUBLE_EQ(CKDSPWindow::CalcResBW(1e6, 1000, WindowShape::Rectangular), 886.0);

    // Back and forth: the RBW up to the rounding of the length.
    for (int shape = WindowShape::First; shape <= WindowShape::Last; ++shape) {
        for (double fs : {1e3, 48e3, 1e6, 56e6}) {
            for (double rbw : {fs / 3000.0, fs / 777.0, fs / 20.0}) {
                const int n = CKDSPWindow::CalcNumSamples(fs, rbw, shape);
                const double back = CKDSPWindow::CalcResBW(fs, n, shape);
                // Rounding moves the length by at most half a sample, so the bandwidth is off by a
                // relative 0.5 / N at most; N - 0.5 leaves a little room. For N = 1293 that is
                // about 0.04 percent.
                EXPECT_NEAR(back, rbw, rbw * 0.5 / (n - 0.5)) << shape << " " << fs << " " << rbw;
            }
        }
    }

    // A sample rate of 0 gives 0 without an error; the callers reject it.
    EXPECT_EQ(CKDSPWindow::CalcNumSamples(0.0, 1000.0, WindowShape::Gaussian346), 0);
    // An RBW too small for any window saturates the length instead of wrapping
    // it into a short or negative one.
    EXPECT_EQ(CKDSPWindow::CalcNumSamples(1e6, 1e-6, WindowShape::Gaussian346), INT_MAX);
    // The quotient exceeds every finite double here and becomes infinite. Converting such a value
    // to int is undefined in C++, so the limit has to be applied while it is still a double.
    EXPECT_EQ(CKDSPWindow::CalcNumSamples(1e6, std::numeric_limits<double>::denorm_min(),
                                          WindowShape::Rectangular),
              INT_MAX);

    double minTw = 0, maxTw = 0, minBw = 0, maxBw = 0;
    CKDSPWindow::CalcResLimits(1e6, 10000, WindowShape::Gaussian346, &minTw, &maxTw, &minBw, &maxBw);
    // The shortest window counted is 3 samples and the longest the 10000 passed in. Length raises
    // the time width and lowers the bandwidth, so the 3 gives minTw and maxBw: 0.72 microseconds
    // and 613 kHz.
    EXPECT_DOUBLE_EQ(minTw, 0.24 * 3 / 1e6);
    EXPECT_DOUBLE_EQ(maxTw, 0.24 * 10000 / 1e6);
    EXPECT_DOUBLE_EQ(minBw, 1.839 / (10000 / 1e6));
    EXPECT_DOUBLE_EQ(maxBw, 1.839 / (3 / 1e6));
}

TEST(CKDSPWindowTest, ResolutionRelationsReject)
{
    const int s = WindowShape::Gaussian346;
    // Rate and count are both wrong; the text shows that the rate is tested first.
    EXPECT_TRUE(Raises([&] { CKDSPWindow::CalcResBW(0.0, 0, s); }, 0, "Invalid value for sample rate.",
                       Trail({"CKDSPWindow::CalcResBW"})));
    EXPECT_TRUE(Raises([&] { CKDSPWindow::CalcResBW(1e6, 0, s); }, 0, "Invalid number of samples.",
                       Trail({"CKDSPWindow::CalcResBW"})));
    EXPECT_TRUE(Raises([&] { CKDSPWindow::CalcResTW(-1.0, 10, s); }, 0, "Invalid value for sample rate.",
                       Trail({"CKDSPWindow::CalcResTW"})));
    EXPECT_TRUE(Raises([&] { CKDSPWindow::CalcResTW(1e6, -3, s); }, 0, "Invalid number of samples.",
                       Trail({"CKDSPWindow::CalcResTW"})));
    EXPECT_TRUE(Raises([&] { CKDSPWindow::CalcNumSamples(1e6, 0.0, s); }, 0,
                       "Invalid value for resolution bandwidth.", Trail({"CKDSPWindow::CalcNumSamples"})));
    EXPECT_TRUE(Raises([&] { CKDSPWindow::CalcNumSamples(1e6, std::nan(""), s); }, 0,
                       "Invalid value for resolution bandwidth.", Trail({"CKDSPWindow::CalcNumSamples"})));
    double a, b, c, d;
    // The trail ends at CalcResTW: the count is refused there, and CalcResLimits adds no entry of
    // its own.
    EXPECT_TRUE(Raises([&] { CKDSPWindow::CalcResLimits(1e6, 0, s, &a, &b, &c, &d); }, 0,
                       "Invalid number of samples.", Trail({"CKDSPWindow::CalcResTW"})));
}

} // namespace
