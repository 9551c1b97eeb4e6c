/*
 * Checks a chirp-z transform between arbitrary, evenly spaced time and frequency grids against
 * direct sums. The grids are set first, Initialize then prepares the chirps and the filter
 * spectrum for one direction, and Compute can run on block after block. ComputeInline does it all
 * in one call but drops the prepared chirps, so Compute needs a new Initialize after it. Time to
 * frequency divides by the number of time points and the way back does not, so a round trip
 * returns the samples unscaled. The chirp builders are also tested alone, against their closed
 * formulas.
 */
#include "dsp/CKCZT.h"

#include "DspTestSupport.h"
#include "signal/CKSignalAlloc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using dsptest::cd;
using dsptest::MaxError;
using dsptest::Raises;
using dsptest::ToCd;
using dsptest::Trail;

// Time point i lies at t0 + i dt and frequency point k at f0 + k df. Both directions use the same
// grids: n is the input length one way and the output length the other.
struct Grid {
    const char* name;
    int n;          // time points
    double t0, dt;
    int m;          // frequency points
    double f0, df;
};

// Arbitrary grids: shifted time origin, negative steps, more frequencies than
// samples, one frequency, a zero step, lengths that cross several re-seeds of
// the chirp recurrences.
const Grid kGrids[] = {
    {"dft", 64, 0.0, 1.0 / 64, 64, 0.0, 1.0},
    {"t0 and f0", 200, 0.37, 1e-3, 150, -40.0, 0.61},
    {"negative dt", 173, 2.5, -2e-3, 91, 10.0, 1.3},
    {"negative df", 120, -1.0, 1e-3, 257, 200.0, -1.7},
    {"M > N", 57, 0.0, 1e-6, 700, -5e5, 1.43e3},
    {"M = 1", 333, 0.1, 1e-4, 1, 123.4, 50.0},
    {"df = 0", 101, 0.0, 1e-3, 60, 17.0, 0.0},
    {"dt = 0", 80, 0.25, 0.0, 70, -3.0, 0.5},
    {"spectrum", 1839, 0.0, 1e-6, 801, -4e5, 1e3},
};

TEST(CKCZTTest, TimeToFrequencyMatchesTheDirectSum)
{
    for (const Grid& g : kGrids) {
        SCOPED_TRACE(g.name);
        const std::vector<CKComplex> x = dsptest::Noise(g.n, 11u + g.n);
        CKCZT czt;
        czt.SetTimeParameters(g.n, g.t0, g.dt);
        czt.SetFreqParameters(g.m, g.f0, g.df);
        czt.Initialize(CZTDirection::TimeToFreq);
        ASSERT_EQ(czt.numInputPoints, g.n);
        ASSERT_EQ(czt.numOutputPoints, g.m);
        // Together the two bounds pin the length to the smallest power of two not below n + m: 200
        // + 150 = 350 gives 512, which is under 700.
        EXPECT_GE(czt.fftLength, g.n + g.m);
        EXPECT_LT(czt.fftLength, 2 * (g.n + g.m));
        czt.Compute(x.data());

        const std::vector<cd> want = dsptest::DirectTimeToFreq(x, g.t0, g.dt, g.m, g.f0, g.df);
        int where = -1;
        // SumAbs / n is the largest magnitude the normalised sum can reach, so this is an error of
        // 1e-5 relative to that bound.
        const double tolerance = 1e-5 * dsptest::SumAbs(x) / g.n;
        EXPECT_LE(MaxError(czt.output, want, &where), tolerance) << "at " << where;

        // Every block on the same grids gets the same treatment.
        const std::vector<CKComplex> y = dsptest::Noise(g.n, 99u);
        // No second Initialize: Compute must leave the chirps and the filter spectrum as they
        // were.
        czt.Compute(y.data());
        EXPECT_LE(MaxError(czt.output, dsptest::DirectTimeToFreq(y, g.t0, g.dt, g.m, g.f0, g.df)),
                  1e-5 * dsptest::SumAbs(y) / g.n);

        // The one-shot form gives the same result.
        CKCZT once;
        once.SetTimeParameters(g.n, g.t0, g.dt);
        once.SetFreqParameters(g.m, g.f0, g.df);
        once.ComputeInline(x.data(), CZTDirection::TimeToFreq);
        EXPECT_LE(MaxError(once.output, want), tolerance);
        // ComputeInline does not mark the object as initialised, so Compute still cannot follow
        // it.
        EXPECT_FALSE(once.isInitialized);
    }
}

TEST(CKCZTTest, FrequencyToTimeMatchesTheDirectSum)
{
    for (const Grid& g : kGrids) {
        SCOPED_TRACE(g.name);
        const std::vector<CKComplex> X = dsptest::Noise(g.m, 5u + g.m);
        CKCZT czt;
        czt.SetTimeParameters(g.n, g.t0, g.dt);
        czt.SetFreqParameters(g.m, g.f0, g.df);
        czt.Initialize(CZTDirection::FreqToTime);
        // The roles swap in this direction: m points go in and n come out.
        ASSERT_EQ(czt.numInputPoints, g.m);
        ASSERT_EQ(czt.numOutputPoints, g.n);
        czt.Compute(X.data());
        const std::vector<cd> want = dsptest::DirectFreqToTime(X, g.f0, g.df, g.n, g.t0, g.dt);
        int where = -1;
        // The sum is not divided by the number of points here, so neither is the tolerance.
        EXPECT_LE(MaxError(czt.output, want, &where), 1e-5 * dsptest::SumAbs(X)) << "at " << where;
    }
}

TEST(CKCZTTest, RoundTripOnTheDftGrid)
{
    for (int n : {16, 100, 1000}) {
        SCOPED_TRACE(n);
        const double dt = 1e-3;
        const std::vector<CKComplex> x = dsptest::Noise(n, 3u);
        CKCZT forward, backward;
        forward.SetTimeParameters(n, 0.4, dt);
        // A step of 1/(n dt) makes n frequencies cover exactly one period 1/dt, which the inverse
        // needs. For n = 16 the step is 62.5 and the grid runs from -500 to 437.5. The time origin
        // 0.4 must be the same both ways for its phase to cancel.
        forward.SetFreqParameters(n, -0.5 / dt, 1.0 / (n * dt));
        forward.Initialize(CZTDirection::TimeToFreq);
        forward.Compute(x.data());
        backward.SetTimeParameters(n, 0.4, dt);
        backward.SetFreqParameters(n, -0.5 / dt, 1.0 / (n * dt));
        backward.Initialize(CZTDirection::FreqToTime);
        backward.Compute(forward.output);
        std::vector<cd> want(x.size());
        for (size_t i = 0; i < x.size(); ++i)
            want[i] = ToCd(x[i]);
        EXPECT_LE(MaxError(backward.output, want), 1e-5);

        // The same round trip on one object, its output handed back in.
        CKCZT one;
        one.SetTimeParameters(n, 0.4, dt);
        one.SetFreqParameters(n, -0.5 / dt, 1.0 / (n * dt));
        one.ComputeInline(x.data(), CZTDirection::TimeToFreq);
        // The input is the object's own output, so it has to be read before that buffer is
        // released or overwritten.
        one.ComputeInline(one.output, CZTDirection::FreqToTime);
        EXPECT_LE(MaxError(one.output, want), 1e-5);
    }
}

TEST(CKCZTTest, KnownValues)
{
    // The DFT divided by N.
    const int n = 32;
    const std::vector<CKComplex> x = dsptest::Noise(n, 8u);
    CKCZT dft;
    dft.SetTimeParameters(n, 0.0, 1.0 / n);
    dft.SetFreqParameters(n, 0.0, 1.0);
    dft.Initialize(CZTDirection::TimeToFreq);
    dft.Compute(x.data());
    for (int k = 0; k < n; ++k) {
        cd s = 0.0;
        for (int i = 0; i < n; ++i)
            s += ToCd(x[i]) * std::polar(1.0, -2.0 * M_PI * i * k / n);
        EXPECT_LE(std::abs(ToCd(dft.output[k]) - s / double(n)), 1e-6) << k;
    }

    // A constant 1 at 0 Hz.
    std::vector<CKComplex> ones(100, CKComplex(1, 0));
    CKCZT dc;
    dc.SetTimeParameters(100, 0.0, 1e-3);
    // With a single frequency the step has no effect, so 0 is allowed.
    dc.SetFreqParameters(1, 0.0, 0.0);
    dc.Initialize(CZTDirection::TimeToFreq);
    dc.Compute(ones.data());
    EXPECT_NEAR(dc.output[0].re, 1.0, 1e-6);
    EXPECT_NEAR(dc.output[0].im, 0.0, 1e-6);

    // A tone evaluated at its frequency gives 1, one bin (1/(N dt)) away 0.
    const double dt = 1e-4, f = 1234.5;
    const int count = 500;
    const std::vector<CKComplex> tone = dsptest::Tone(count, f, 1.0 / dt);
    CKCZT t;
    t.SetTimeParameters(count, 0.0, dt);
    // The spacing is 1/(500 * 1e-4) = 20, so the points are 1214.5, 1234.5 and 1254.5. At the
    // outer two the tone is off by exactly one turn over the 500 samples, and the sum closes to 0.
    t.SetFreqParameters(3, f - 1.0 / (count * dt), 1.0 / (count * dt));
    t.Initialize(CZTDirection::TimeToFreq);
    t.Compute(tone.data());
    EXPECT_NEAR(std::abs(ToCd(t.output[1])), 1.0, 1e-5);
    EXPECT_NEAR(std::abs(ToCd(t.output[0])), 0.0, 1e-5);
    EXPECT_NEAR(std::abs(ToCd(t.output[2])), 0.0, 1e-5);
}

TEST(CKCZTTest, TransformLength)
{
    // The sums are 65, 65, 64 and 3. A sum that is already a power of two is kept, not doubled: 64
    // stays 64, while 65 goes to 128.
    const std::pair<int, int> cases[] = {{64, 1}, {33, 32}, {32, 32}, {2, 1}};
    const int want[] = {128, 128, 64, 4};
    for (size_t i = 0; i < 4; ++i) {
        CKCZT czt;
        czt.SetTimeParameters(cases[i].first, 0.0, 1.0);
        czt.SetFreqParameters(cases[i].second, 0.0, 1.0);
        czt.Initialize(CZTDirection::TimeToFreq);
        EXPECT_EQ(czt.fftLength, want[i]) << i;
    }
}

// The chirps come from exact angles only every 50 points; in between a phasor
// recurrence fills them in. Every index, the re-seeded ones and their
// neighbours included, must match the exact values.
TEST(CKCZTTest, ChirpsMatchTheirFormulasAtEveryIndex)
{
    const double a = -1.37e-3, b = 0.213, c = -0.071, e = 0.0123;
    // 260 passes five re-seeds, at 50 to 250, and ends inside an interval.
    const int n = 260;
    std::vector<CKComplex> p(n), q(n);
    MakePreChirp(a, b, n, p.data());
    // The 0.5f scales the amplitude, which is why the tolerance for q is half that for p. The
    // argument e adds a constant phase: at index 0 the value is 0.5 exp(j 2 pi e).
    MakePostChirp(a, e, c, 0.5f, n, q.data());
    for (int i = 0; i < n; ++i) {
        const double id = i;
        const cd wantP = std::polar(1.0, M_PI * (a * id * id - 2 * b * id));
        const cd wantQ = 0.5 * std::polar(1.0, M_PI * (a * id * id + 2 * c * id + 2 * e));
        ASSERT_LE(std::abs(ToCd(p[i]) - wantP), 2e-7) << i;
        ASSERT_LE(std::abs(ToCd(q[i]) - wantQ), 1e-7) << i;
    }

    // Rounding only: a float phasor is within 2^-24 sqrt(2) of the exact one.

    // The filter: inverse-transform its spectrum and compare every lag,
    // the negative ones (seeded at 1, 51, 101, ...) included.
    const int numIn = 180, numOut = 120, L = 512;
    std::vector<CKComplex> v(L);
    // The filter holds exp(-j pi a lag^2), which turns a convolution into the transform because
    // i^2 + k^2 - (k - i)^2 = 2 i k; for i = 2, k = 5 that is 4 + 25 - 9 = 20. The lag k - i runs
    // from -(numIn - 1) to numOut - 1.
    CKCZT::ComputeVArray(v.data(), a, numIn, numOut, L);
    CKFFT fft;
    fft.ComputeInPlace(v.data(), L, FFTDirection::Inverse);
    // Lags 0 to 119 sit at the front. Negative lags wrap to the end: index 333 is lag -179 and
    // index 511 is lag -1. Indices 120 to 332 must be zero.
    for (int m = 0; m < L; ++m) {
        cd want = 0.0;
        if (m < numOut)
            want = std::polar(1.0, -M_PI * a * m * m);
        else if (m > L - numIn)
            want = std::polar(1.0, -M_PI * a * double(L - m) * (L - m));
        ASSERT_LE(std::abs(ToCd(v[m]) - want), 5e-6) << m;
    }
}

TEST(CKCZTTest, Rejects)
{
    CKCZT czt;
    EXPECT_EQ(czt.direction, CZTDirection::TimeToFreq);
    EXPECT_NE(czt.fft, nullptr);
    EXPECT_TRUE(Raises([&] { czt.SetTimeParameters(1, 0.0, 1.0); }, 0, "Invalid number of time domain points.",
                       Trail({"CKCZT::SetTimeParameters"})));
    EXPECT_TRUE(Raises([&] { czt.SetFreqParameters(0, 0.0, 1.0); }, 0, "Invalid number of frequency domain points.",
                       Trail({"CKCZT::SetFreqParameters"})));
    // One frequency is accepted although one time point is not.
    czt.SetFreqParameters(1, 0.0, 1.0);
    EXPECT_EQ(czt.numFreqPoints, 1);
    // The rejected SetTimeParameters call left no usable time grid, so Initialize reports it
    // again.
    EXPECT_TRUE(Raises([&] { czt.Initialize(CZTDirection::TimeToFreq); }, 0, "Invalid number of time domain points.",
                       Trail({"CKCZT::Initialize"})));

    czt.SetTimeParameters(10, 0.0, 1.0);
    std::vector<CKComplex> x(10, CKComplex(1, 0));
    EXPECT_TRUE(Raises([&] { czt.Compute(x.data()); }, 0, "Initialize must be called before Compute.",
                       Trail({"CKCZT::Compute"})));
    for (int direction : {0, 3})
        EXPECT_TRUE(Raises([&] { czt.Initialize(direction); }, 0, "Invalid transform direction.",
                           Trail({"CKCZT::Initialize"})));
    EXPECT_TRUE(Raises([&] { czt.ComputeInline(x.data(), 7); }, 0, "Invalid transform direction.",
                       Trail({"CKCZT::ComputeInline"})));
    // None of the refused calls may leave an output buffer behind.
    EXPECT_EQ(czt.output, nullptr);

    czt.Initialize(CZTDirection::TimeToFreq);
    EXPECT_TRUE(Raises([&] { czt.Compute(nullptr); }, 0, "Null pointer to input data.", Trail({"CKCZT::Compute"})));
    czt.Compute(x.data());
    EXPECT_NEAR(czt.output[0].re, 1.0, 1e-6);

    // The one-shot form drops the prepared chirps.
    czt.ComputeInline(x.data(), CZTDirection::TimeToFreq);
    // The flag stays true from the earlier Initialize although the chirps are gone. Compute
    // therefore gets past the flag and fails on the null pointer instead, so isInitialized alone
    // does not show that Compute can run.
    EXPECT_TRUE(czt.isInitialized);
    EXPECT_NEAR(czt.output[0].re, 1.0, 1e-6);
    EXPECT_TRUE(Raises([&] { czt.Compute(x.data()); }, 0, "Null internal data pointer.", Trail({"CKCZT::Compute"})));
    czt.Initialize(CZTDirection::TimeToFreq);
    czt.Compute(x.data());

    // A failed allocation leaves nothing and no initialised transform.
    cksignal::gFailAllocationAfter = 3;
    // The object was initialised and held an output before this call. Unlike the shifter, it does
    // not keep its old state when memory runs out: the buffers are dropped and the flag is
    // cleared.
    EXPECT_TRUE(Raises([&] { czt.Initialize(CZTDirection::TimeToFreq); }, 1, "Error allocating memory.",
                       Trail({"CKCZT::Initialize"})));
    cksignal::gFailAllocationAfter = 0;
    EXPECT_FALSE(czt.isInitialized);
    EXPECT_EQ(czt.output, nullptr);
    EXPECT_EQ(czt.preChirp, nullptr);
    EXPECT_EQ(czt.chirpFilterSpectrum, nullptr);
    EXPECT_EQ(czt.postChirp, nullptr);

    // Grids whose transform would exceed 2^30 points are refused before
    // anything is allocated.
    czt.SetTimeParameters(1 << 30, 0.0, 1.0);
    czt.SetFreqParameters(1, 0.0, 1.0);
    EXPECT_TRUE(Raises([&] { czt.Initialize(CZTDirection::TimeToFreq); }, 0, "Number of points too large for an FFT.",
                       Trail({"CKFFT::NextPowerOf2", "CKCZT::Initialize"})));
    // The sum, 4294967294, does not fit a 32-bit int and must still give the same error. The
    // refusal has to come before the input is read, as x holds only 10 samples.
    czt.SetTimeParameters(0x7fffffff, 0.0, 1.0);
    czt.SetFreqParameters(0x7fffffff, 0.0, 1.0);
    EXPECT_TRUE(Raises([&] { czt.ComputeInline(x.data(), CZTDirection::FreqToTime); }, 0,
                       "Number of points too large for an FFT.", Trail({"CKFFT::NextPowerOf2", "CKCZT::ComputeInline"})));
}

} // namespace
