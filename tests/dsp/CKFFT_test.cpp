/*
 * Compares CKFFT with a transform summed term by term in double, and checks its plan reuse, its
 * padded transform, the reordering of bins and the power-of-two rounding. Forward results are
 * unscaled and the inverse returns the original samples, so the factor 1/n lies in the inverse.
 * The object keeps a plan and a work array between calls, which the tests follow through its
 * public fields.
 */
#include "dsp/CKFFT.h"

#include "DspTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using dsptest::cd;
using dsptest::Raises;
using dsptest::ToCd;
using dsptest::Trail;

const char kNotPowerOf2[] = "Input array is not of correct size for an in-place computation.";

std::vector<cd> Dft(const std::vector<CKComplex>& x, int sign)
{
    const int n = static_cast<int>(x.size());
    std::vector<cd> out(x.size());
    for (int k = 0; k < n; ++k) {
        cd s = 0.0;
        // i * k is reduced modulo n before it becomes an angle, which keeps the angle within one
        // turn and its rounding small. The product is 64 bits wide because it would overflow an
        // int for lengths beyond about 46000.
        for (int i = 0; i < n; ++i)
            s += ToCd(x[i]) * std::polar(1.0, sign * 2.0 * M_PI * (static_cast<long long>(i) * k % n) / n);
        out[k] = s;
    }
    return out;
}

TEST(CKFFTTest, ForwardIsTheUnscaledDftAndInverseUndoesIt)
{
    for (int n : {1, 2, 8, 64, 2048}) {
        SCOPED_TRACE(n);
        const std::vector<CKComplex> x = dsptest::Noise(n, 7u + n);
        std::vector<CKComplex> y = x;
        CKFFT fft;
        fft.ComputeInPlace(y.data(), n, FFTDirection::Forward);
        const std::vector<cd> want = Dft(x, -1);
        // The bound grows with n because an unscaled bin is a sum of n terms.
        EXPECT_LE(dsptest::MaxError(y.data(), want), 2e-6 * n);
        EXPECT_EQ(fft.numPoints, n);
        EXPECT_EQ(fft.size, n);
        EXPECT_EQ(1 << fft.order, n);
        EXPECT_EQ(fft.direction, FFTDirection::Forward);

        // One plan serves both directions.
        const vlFftPlan* plan = fft.plan;
        const CKComplex* work = fft.work;
        fft.ComputeInPlace(y.data(), n, FFTDirection::Inverse);
        EXPECT_EQ(fft.plan, plan);
        EXPECT_EQ(fft.work, work);
        EXPECT_EQ(fft.direction, FFTDirection::Inverse);
        std::vector<cd> back(x.size());
        for (size_t i = 0; i < x.size(); ++i)
            back[i] = ToCd(x[i]);
        EXPECT_LE(dsptest::MaxError(y.data(), back), 1e-5);
    }
}

TEST(CKFFTTest, ANewSizeMakesANewPlan)
{
    CKFFT fft;
    for (int round = 0; round < 3; ++round) {
        // Two sizes in turn make each call after the first find a plan of the other size; the
        // later rounds return to sizes already used.
        for (int n : {1024, 2048}) {
            std::vector<CKComplex> x = dsptest::Tone(n, 5.0, n);
            fft.ComputeInPlace(x.data(), n, FFTDirection::Forward);
            EXPECT_EQ(fft.cachedOrder, fft.order);
            // In bin 5 the n terms are in phase and add up to n; in bin 6 they run through one
            // full turn and cancel.
            EXPECT_NEAR(x[5].re, n, 1e-3 * n);
            EXPECT_NEAR(std::abs(ToCd(x[6])), 0.0, 1e-3 * n);
        }
    }
}

TEST(CKFFTTest, ComputeInPlaceRejects)
{
    CKFFT fft;
    std::vector<CKComplex> x = dsptest::Noise(8, 1);
    const std::vector<CKComplex> before = x;
    const std::string trail = Trail({"CKFFT::ComputeInPlace"});
    EXPECT_TRUE(Raises([&] { fft.ComputeInPlace(x.data(), 6, FFTDirection::Forward); }, 0, kNotPowerOf2, trail));
    EXPECT_TRUE(Raises([&] { fft.ComputeInPlace(x.data(), 0, FFTDirection::Forward); }, 0,
                       "Invalid number of input points.", trail));
    EXPECT_TRUE(Raises([&] { fft.ComputeInPlace(nullptr, 8, FFTDirection::Forward); }, 0,
                       "Null input pointer.", trail));
    // A direction other than forward or inverse is an error, not a no-op.
    for (int direction : {0, 3, -1})
        EXPECT_TRUE(Raises([&] { fft.ComputeInPlace(x.data(), 8, direction); }, 0, "Invalid FFT direction.", trail));
    // Above 2^30 no int is a power of two; refused before anything is made.
    for (int n : {(1 << 30) + 1, INT_MAX})
        EXPECT_TRUE(Raises([&] { fft.ComputeInPlace(x.data(), n, FFTDirection::Forward); }, 0, kNotPowerOf2, trail));
    // Still null after every refusal, so the arguments are tested before a plan is built.
    EXPECT_EQ(fft.plan, nullptr);
    for (size_t i = 0; i < x.size(); ++i) {
        EXPECT_EQ(x[i].re, before[i].re);
        EXPECT_EQ(x[i].im, before[i].im);
    }
}

// The padded transform reads only the live points: whatever lies beyond
// them, the result is the forward transform of the block padded with zeros,
// but for the sign of exact zeros. Live counts outside 0 .. n are refused
// with the data untouched.
TEST(CKFFTTest, ForwardPaddedInPlaceReadsOnlyTheLivePoints)
{
    CKFFT fft;
    const std::vector<CKComplex> x = dsptest::Noise(64, 3);
    // 0 live points must give all zeros and 64 the plain transform; 16 and 17 lie on either side
    // of a quarter of the block.
    for (int live : {0, 1, 5, 12, 16, 17, 40, 64}) {
        std::vector<CKComplex> want(64, CKComplex(0.0f, 0.0f));
        std::copy(x.begin(), x.begin() + live, want.begin());
        fft.ComputeInPlace(want.data(), 64, FFTDirection::Forward);
        std::vector<CKComplex> got = x;
        // Every bin depends on every input, so one NaN read from beyond the live points would
        // spread into the output and fail the comparisons.
        for (int k = live; k < 64; ++k)
            got[static_cast<std::size_t>(k)] = CKComplex(std::nanf(""), 1e30f);
        fft.ForwardPaddedInPlace(got.data(), 64, live);
        for (std::size_t k = 0; k < 64; ++k) {
            // == holds for zeros of either sign, and for nothing else that differs.
            EXPECT_EQ(got[k].re, want[k].re) << live << " live, bin " << k;
            EXPECT_EQ(got[k].im, want[k].im) << live << " live, bin " << k;
        }
    }
    std::vector<CKComplex> y = dsptest::Noise(64, 4);
    const std::vector<CKComplex> before = y;
    const std::string trail = Trail({"CKFFT::ForwardPaddedInPlace"});
    for (int live : {-1, 65, INT_MIN})
        EXPECT_TRUE(Raises([&] { fft.ForwardPaddedInPlace(y.data(), 64, live); }, 0, "Invalid number of input points.",
                           trail))
            << live;
    EXPECT_EQ(std::memcmp(y.data(), before.data(), y.size() * sizeof(CKComplex)), 0);
}

TEST(CKFFTTest, PutInAscendingOrder)
{
    std::vector<CKComplex> x(8);
    for (int i = 0; i < 8; ++i)
        x[i] = CKComplex(static_cast<float>(i), static_cast<float>(-i));
    CKFFT::PutInAscendingOrder(x.data(), 8);
    // Frequency f ends up at index f + n/2 - 1. For n = 8 the bins 5, 6, 7 stand for -3, -2, -1
    // and come first, and bin 4, half the sample rate, comes last as a positive frequency.
    const float want[8] = {5, 6, 7, 0, 1, 2, 3, 4};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(x[i].re, want[i]);
        EXPECT_EQ(x[i].im, -want[i]);
    }

    // With n = 2 the offset n/2 - 1 is 0, so nothing moves.
    std::vector<CKComplex> two = {{0, 0}, {1, 0}};
    CKFFT::PutInAscendingOrder(two.data(), 2);
    EXPECT_EQ(two[0].re, 0.0f);
    EXPECT_EQ(two[1].re, 1.0f);

    // A tone at bin -3 of 16 lands where frequency -3 fs/16 belongs.
    std::vector<CKComplex> t = dsptest::Tone(16, -3.0, 16.0);
    CKFFT fft;
    fft.ComputeInPlace(t.data(), 16, FFTDirection::Forward);
    CKFFT::PutInAscendingOrder(t.data(), 16);
    // The offset for n = 16 is 7, so -3 is read at index 4.
    EXPECT_NEAR(t[-3 + 7].re, 16.0, 1e-4);

    const std::string trail = Trail({"CKFFT::PutInAscendingOrder"});
    // One point is refused here, although ComputeInPlace accepts it.
    for (int n : {0, 1, 6, 12})
        EXPECT_TRUE(Raises([&] { CKFFT::PutInAscendingOrder(x.data(), n); }, 0, "Invalid number of input points.", trail));
    EXPECT_TRUE(Raises([&] { CKFFT::PutInAscendingOrder(nullptr, 8); }, 0, "Null input pointer.", trail));
}

TEST(CKFFTTest, NextPowerOf2)
{
    // Zero and negative counts round up to 1. The largest result is 2^30, as 2^31 does not fit an
    // int.
    const std::pair<int, int> cases[] = {{INT_MIN, 1}, {-5, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 4},
                                         {1024, 1024}, {1025, 2048}, {(1 << 29) + 1, 1 << 30},
                                         {1 << 30, 1 << 30}};
    for (const auto& [n, want] : cases)
        EXPECT_EQ(CKFFT::NextPowerOf2(n), want) << n;
    for (int n : {(1 << 30) + 1, INT_MAX})
        EXPECT_TRUE(Raises([&] { CKFFT::NextPowerOf2(n); }, 0, "Number of points too large for an FFT.",
                           Trail({"CKFFT::NextPowerOf2"})));
}

} // namespace
