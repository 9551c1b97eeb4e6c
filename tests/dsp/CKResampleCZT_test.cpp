/*
 * Checks block resampling against results that can be worked out independently: the input itself,
 * a constant, circular shifts, pure tones and a directly summed DFT. Most cases go through one
 * helper, which sets the input side, then the output side, then computes, and hands back a pointer
 * to the resampler's own complex result. The real and complex forms share one object, and a
 * successful real run leaves the complex result null, so a test finishes with one result before
 * asking for the other. The last two tests cover refused settings and what a failed computation
 * leaves behind.
 */
#include "dsp/CKResampleCZT.h"

#include "DspTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using dsptest::cd;
using dsptest::Raises;
using dsptest::ToCd;
using dsptest::Trail;

// Resamples x with the block at 1 s (rate = N) to `rate` samples per second.
const CKComplex* Resample(CKResampleCZT& r, const std::vector<CKComplex>& x, double rate, double delay = 0.0)
{
    const int n = static_cast<int>(x.size());
    r.SetInputParameters(n, n);
    r.SetOutputParameters(rate, delay);
    r.ComputeInline(x.data());
    // The array belongs to r, so the pointer must not outlive r or be read after r's next
    // computation, which may replace the result or leave it null.
    return r.complexOutput;
}

std::vector<cd> AsCd(const std::vector<CKComplex>& x)
{
    std::vector<cd> y;
    for (const CKComplex& z : x)
        y.push_back(ToCd(z));
    return y;
}

// scipy.signal.resample(x, num) for complex x of even length N and num >= N:
// Y = the N-point DFT's bins 0..N/2 and -(N/2 - 1)..-1 in a num-point
// spectrum, the bin at N/2 halved and copied to -N/2 when num > N, then the
// num-point inverse DFT times num / N.
std::vector<cd> ScipyResample(const std::vector<CKComplex>& x, int num)
{
    const int N = static_cast<int>(x.size());
    std::vector<cd> X(static_cast<size_t>(N));
    // The DFT is summed term by term, so the reference shares no code with the transform under
    // test. The cost grows as N squared, which is why the lengths used with it stay small.
    for (int k = 0; k < N; ++k)
        for (int n = 0; n < N; ++n)
            X[static_cast<size_t>(k)] += ToCd(x[static_cast<size_t>(n)]) * std::polar(1.0, -2.0 * M_PI * k * n / N);
    std::vector<cd> Y(static_cast<size_t>(num));
    // The loop includes N/2. For 100 points to 150, bins 0..50 keep their places here, and the
    // loop after it moves bins 51..99 to 101..149, leaving 51..100 at zero.
    for (int k = 0; k <= N / 2; ++k)
        Y[static_cast<size_t>(k)] = X[static_cast<size_t>(k)];
    for (int k = 1; k < N / 2; ++k)
        Y[static_cast<size_t>(num - k)] = X[static_cast<size_t>(N - k)];
    // With num equal to N, the indices N/2 and num - N/2 are the same slot, so halving there would
    // lose half of that bin instead of sharing it between two.
    if (num > N) {
        Y[static_cast<size_t>(N / 2)] *= 0.5;
        Y[static_cast<size_t>(num - N / 2)] = Y[static_cast<size_t>(N / 2)];
    }
    std::vector<cd> y(static_cast<size_t>(num));
    for (int m = 0; m < num; ++m) {
        for (int k = 0; k < num; ++k)
            y[static_cast<size_t>(m)] += Y[static_cast<size_t>(k)] * std::polar(1.0, 2.0 * M_PI * k * m / num);
        // An inverse DFT divides by num and the resampling multiplies by num / N, which leaves 1 /
        // N.
        y[static_cast<size_t>(m)] *= 1.0 / N;
    }
    return y;
}

TEST(CKResampleCZTTest, EqualRatesReproduceEvenAndOddLengths)
{
    // Even lengths have a bin at exactly half the rate and odd ones do not, so both kinds are
    // needed, along with the shortest blocks of one to four points.
    for (int n : {1, 2, 3, 4, 5, 16, 17, 100, 101, 255, 256, 1000, 1001}) {
        SCOPED_TRACE(n);
        const std::vector<CKComplex> x = dsptest::Noise(n, static_cast<unsigned>(n));
        CKResampleCZT r;
        const CKComplex* y = Resample(r, x, n);
        ASSERT_EQ(r.numOutputPoints, n);
        EXPECT_LT(dsptest::MaxError(y, AsCd(x)), 1e-5);

        // The real form gives the real parts.
        std::vector<float> re;
        for (const CKComplex& z : x)
            re.push_back(z.re);
        // The same object and settings now run on real input. The comparison of y has to come
        // before this, because the complex result is gone afterwards.
        r.ComputeInline(re.data());
        ASSERT_NE(r.realOutput, nullptr);
        EXPECT_EQ(r.complexOutput, nullptr);
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(r.realOutput[i], re[static_cast<size_t>(i)], 1e-5) << i;
    }
}

TEST(CKResampleCZTTest, ConstantStaysConstantAtAnyRate)
{
    // A constant lies entirely in the zero-frequency bin, so no change of rate, up or down, may
    // alter its value or add ripple at the block's ends.
    for (int n : {7, 100, 101}) {
        for (double rate : {n * 1.0, n * 1.5, n * 0.5, n * 3.7}) {
            SCOPED_TRACE(::testing::Message() << n << " to " << rate);
            const std::vector<CKComplex> x(static_cast<size_t>(n), CKComplex(0.25f, -1.5f));
            CKResampleCZT r;
            const CKComplex* y = Resample(r, x, rate);
            // The block lasts one second, so the count is the rate rounded to the nearest whole
            // number: 7 points at 1.5 times the rate ask for 10.5 and give 11.
            ASSERT_EQ(r.numOutputPoints, static_cast<int>(rate + 0.5));
            for (int i = 0; i < r.numOutputPoints; ++i) {
                ASSERT_NEAR(y[i].re, 0.25, 1e-5) << i;
                ASSERT_NEAR(y[i].im, -1.5, 1e-5) << i;
            }
        }
    }
}

TEST(CKResampleCZTTest, DoublingTheRateKeepsEverySecondSample)
{
    const std::vector<CKComplex> x = dsptest::Noise(100, 3u);
    CKResampleCZT r;
    const CKComplex* y = Resample(r, x, 200.0);
    ASSERT_EQ(r.numOutputPoints, 200);
    // Output 2m falls at m / 100 s, exactly on input sample m. The odd outputs lie between input
    // samples and are not compared.
    for (int m = 0; m < 100; ++m) {
        EXPECT_NEAR(y[2 * m].re, x[static_cast<size_t>(m)].re, 1e-5) << m;
        EXPECT_NEAR(y[2 * m].im, x[static_cast<size_t>(m)].im, 1e-5) << m;
    }
}

TEST(CKResampleCZTTest, DelaysShiftTheBlockCircularly)
{
    struct Case {
        int n;
        int shift; // samples of delay
        int outputs;
    };
    // The delay uses up part of the block, so the outputs left are n - shift: 100 points delayed
    // by 25 give 75, and 64 delayed by 63 give a single one.
    const Case cases[] = {{100, 1, 99}, {100, 25, 75}, {101, 1, 100}, {64, 63, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.n << " delayed by " << c.shift);
        const std::vector<CKComplex> x = dsptest::Noise(c.n, 5u);
        CKResampleCZT r;
        const CKComplex* y = Resample(r, x, c.n, static_cast<double>(c.shift) / c.n);
        ASSERT_EQ(r.numOutputPoints, c.outputs);
        std::vector<cd> want;
        // Samples pushed past the start come from the block's end: with n = 100 and shift = 1,
        // output 0 is x[99] and output 1 is x[0]. Adding n before the remainder keeps the index
        // from going negative.
        for (int m = 0; m < c.outputs; ++m)
            want.push_back(ToCd(x[static_cast<size_t>((m - c.shift + c.n) % c.n)]));
        EXPECT_LT(dsptest::MaxError(y, want), 1e-5);
    }
}

TEST(CKResampleCZTTest, MatchesScipyResampleForEvenLengths)
{
    struct Case {
        int n;
        int num;
    };
    // The reference holds only for even n and num >= n, so new cases must keep to that. {100, 100}
    // takes its path without the split bin, and {64, 65} is the smallest possible increase, to an
    // odd count.
    const Case cases[] = {{100, 100}, {100, 150}, {100, 256}, {64, 96}, {64, 65}, {8, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.n << " to " << c.num);
        const std::vector<CKComplex> x = dsptest::Noise(c.n, static_cast<unsigned>(c.num));
        CKResampleCZT r;
        const CKComplex* y = Resample(r, x, c.num);
        ASSERT_EQ(r.numOutputPoints, c.num);
        EXPECT_LT(dsptest::MaxError(y, ScipyResample(x, c.num)), 1e-5);
    }
}

TEST(CKResampleCZTTest, ToneAtHalfTheRateKeepsItsAmplitude)
{
    std::vector<CKComplex> x;
    for (int i = 0; i < 64; ++i)
        x.emplace_back(i % 2 ? -1.0f : 1.0f, 0.0f);
    CKResampleCZT r;
    const CKComplex* y = Resample(r, x, 64.0);
    EXPECT_LT(dsptest::MaxError(y, AsCd(x)), 1e-5);
    y = Resample(r, x, 128.0);
    // The alternating input lies wholly in bin 32 of 64. Split equally between +32 and -32 of 128,
    // it becomes cos(2 pi 32 m / 128), that is 1, 0, -1, 0; left on one side it would be a complex
    // exponential.
    for (int m = 0; m < 128; ++m)
        ASSERT_NEAR(y[m].re, std::cos(M_PI * m / 2.0), 1e-5) << m;
}

TEST(CKResampleCZTTest, ALimitedBandKeepsOnlyWhatTheLowerRateHolds)
{
    // Tones at 1 and 3.75 MHz (held at 10 MHz) and at 6.25 and -7.5 MHz
    // (which 10 MHz cannot hold and would fold to -3.75 and 2.5 MHz), each
    // a whole number of periods of the 8 us block at 20 MHz.
    const int n = 160;
    const double fs = 20e6, fo = 10e6;
    const double held[] = {1e6, 3.75e6};
    const double lost[] = {6.25e6, -7.5e6};
    std::vector<CKComplex> x(n);
    for (int k = 0; k < n; ++k) {
        cd z = 0.0;
        for (double f : held)
            z += std::polar(1.0, 2.0 * M_PI * f * k / fs);
        for (double f : lost)
            z += std::polar(0.5, 2.0 * M_PI * f * k / fs);
        x[static_cast<size_t>(k)] = CKComplex(static_cast<float>(z.real()), static_cast<float>(z.imag()));
    }
    // The same input runs with and without the limit. The unlimited run shows that the two high
    // tones really do fold, so their absence in the limited run is the limit's doing.
    for (bool limit : {false, true}) {
        SCOPED_TRACE(limit);
        CKResampleCZT r;
        r.limitBand = limit;
        r.SetInputParameters(fs, n);
        r.SetOutputParameters(fo, 0.0);
        r.ComputeInline(x.data());
        ASSERT_EQ(r.numOutputPoints, 80);
        double worst = 0.0;
        for (int m = 0; m < 80; ++m) {
            cd want = 0.0;
            for (double f : held)
                want += std::polar(1.0, 2.0 * M_PI * f * m / fo);
            // The original frequencies can be used as they are: sampled at m / fo, 6.25 MHz and
            // -3.75 MHz differ by a whole turn per sample and give equal values.
            if (!limit)
                for (double f : lost)
                    want += std::polar(0.5, 2.0 * M_PI * f * m / fo); // folded into the band
            worst = std::max(worst, std::abs(ToCd(r.complexOutput[m]) - want));
        }
        EXPECT_LT(worst, 1e-4);
    }
    // Brought up, nothing is left out.
    CKResampleCZT up;
    // Going from 10 to 20 MHz, the input's own band is the narrower one, so a 3.75 MHz tone must
    // come through at full amplitude with the limit on.
    up.limitBand = true;
    up.SetInputParameters(fo, 80);
    up.SetOutputParameters(fs, 0.0);
    std::vector<CKComplex> y(80);
    for (int m = 0; m < 80; ++m) {
        const cd z = std::polar(1.0, 2.0 * M_PI * 3.75e6 * m / fo);
        y[static_cast<size_t>(m)] = CKComplex(static_cast<float>(z.real()), static_cast<float>(z.imag()));
    }
    up.ComputeInline(y.data());
    ASSERT_EQ(up.numOutputPoints, 160);
    for (int k = 0; k < 160; ++k)
        EXPECT_LT(std::abs(ToCd(up.complexOutput[k]) - std::polar(1.0, 2.0 * M_PI * 3.75e6 * k / fs)), 1e-4);
}

TEST(CKResampleCZTTest, Setters)
{
    CKResampleCZT r;
    EXPECT_TRUE(Raises([&] { r.SetInputParameters(0.0, 10); }, 0, "Invalid input sample rate.",
                       Trail({"CKResampleCZT::SetInputParameters"})));
    EXPECT_EQ(r.inputRate, 0.0);
    EXPECT_TRUE(Raises([&] { r.SetInputParameters(5.0, 0); }, 0, "Invalid number of input points.",
                       Trail({"CKResampleCZT::SetInputParameters"})));
    // The rate and the count are not taken as one unit: the rate of a call refused for its count
    // stays stored. The output setter does the same with its rate when the delay is refused.
    EXPECT_EQ(r.inputRate, 5.0);
    EXPECT_EQ(r.numInputPoints, 0);
    EXPECT_TRUE(Raises([&] { r.SetOutputParameters(-1.0, 0.0); }, 0, "Invalid output sample rate.",
                       Trail({"CKResampleCZT::SetOutputParameters"})));
    EXPECT_EQ(r.outputRate, 0.0);
    EXPECT_TRUE(Raises([&] { r.SetOutputParameters(7.0, -1e-9); }, 0, "Invalid time delay.",
                       Trail({"CKResampleCZT::SetOutputParameters"})));
    EXPECT_EQ(r.outputRate, 7.0);
    // NAN compares false with everything, so a check written only as delay < 0 would let it
    // through.
    EXPECT_TRUE(Raises([&] { r.SetOutputParameters(7.0, NAN); }, 0, "Invalid time delay.",
                       Trail({"CKResampleCZT::SetOutputParameters"})));
}

TEST(CKResampleCZTTest, ComputeErrors)
{
    const std::vector<CKComplex> x = dsptest::Noise(100, 9u);
    const std::vector<float> re(100, 1.0f);
    // At 100 samples per second, a delay of 0.996 s leaves 0.4 of an output, which rounds to none.
    // A rate of 1e12 over one second asks for more outputs than an int can count.
    struct Case {
        const char* name;
        double outputRate;
        double delay;
        const char* text;
    };
    // The block lasts 1 s at 100 samples per second.
    const Case cases[] = {
        {"delay of the whole block", 100.0, 1.0, "Time delay too long for the input block."},
        {"delay beyond the block", 100.0, 5.0, "Time delay too long for the input block."},
        {"less than half an output left", 100.0, 0.996, "Time delay too long for the input block."},
        {"huge delay", 100.0, 1e300, "Time delay too long for the input block."},
        {"infinite delay", 100.0, INFINITY, "Invalid time delay."},
        {"too many outputs", 1e12, 0.0, "Too many output points."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKResampleCZT r;
        // A good run comes first so that there is a result to lose: the failing call must leave a
        // null pointer, not the earlier block's samples.
        Resample(r, x, 100.0);
        r.ComputeInline(re.data());
        ASSERT_NE(r.realOutput, nullptr);
        // This call stands outside Raises, so the setter has to accept every case, even the
        // infinite delay. The refusal comes only when the computation brings rate, delay and block
        // length together.
        r.SetOutputParameters(c.outputRate, c.delay);
        EXPECT_TRUE(Raises([&] { r.ComputeInline(re.data()); }, 0, c.text,
                           Trail({"CKResampleCZT::ComputeInline"})));
        EXPECT_EQ(r.realOutput, nullptr);
        Resample(r, x, 100.0);
        r.SetOutputParameters(c.outputRate, c.delay);
        EXPECT_TRUE(Raises([&] { r.ComputeInline(x.data()); }, 0, c.text,
                           Trail({"CKResampleCZT::ComputeInline"})));
        EXPECT_EQ(r.complexOutput, nullptr);
    }

    // On a fresh object both rates are unset and the input rate is reported first. Each setter
    // call then removes one error and lets the next one show.
    CKResampleCZT r;
    EXPECT_TRUE(Raises([&] { r.ComputeInline(x.data()); }, 0, "Invalid input sample rate.",
                       Trail({"CKResampleCZT::ComputeInline"})));
    r.SetInputParameters(100.0, 100);
    EXPECT_TRUE(Raises([&] { r.ComputeInline(re.data()); }, 0, "Invalid output sample rate.",
                       Trail({"CKResampleCZT::ComputeInline"})));
    r.SetOutputParameters(100.0, 0.0);
    // The cast picks the overload, since a bare nullptr would fit the real and the complex form
    // equally well and not compile.
    EXPECT_TRUE(Raises([&] { r.ComputeInline(static_cast<const float*>(nullptr)); }, 0,
                       "Null pointer to input data.", Trail({"CKResampleCZT::ComputeInline"})));
    EXPECT_TRUE(Raises([&] { r.ComputeInline(static_cast<const CKComplex*>(nullptr)); }, 0,
                       "Null pointer to input data.", Trail({"CKResampleCZT::ComputeInline"})));
}

} // namespace
