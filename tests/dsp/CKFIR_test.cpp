/*
 * Tests the real filter CKFIR and the complex filter CKCFIR, whose outputs are sums of taps times
 * samples with the block treated as a circle. Expected values come from small tables worked by
 * hand and from CircularOracle, which evaluates the same sums in double. Taps must be set before a
 * call; CKCFIR then writes over its input, into its own output array or into one the caller
 * passes, and the tests require the routes to agree. The rest covers refusals, the state a failed
 * call leaves, and work arrays kept from block to block.
 */
#include "dsp/CKFIR.h"

#include "DspTestSupport.h"
#include "common/CountAllocations.h"
#include "dsp/CKDecimationTaps.h"
#include "signal/CKSignalAlloc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using dsptest::cd;
using dsptest::Raises;
using dsptest::ToCd;
using dsptest::Trail;

// y[i] = sum_k h[k] x[(d i - half + k) mod n], in double.
std::vector<cd> CircularOracle(const std::vector<float>& h, const std::vector<CKComplex>& x, int d)
{
    const int n = static_cast<int>(x.size());
    const int T = static_cast<int>(h.size());
    std::vector<cd> y(static_cast<size_t>(n / d));
    for (int i = 0; i < n / d; ++i) {
        cd sum = 0.0;
        for (int k = 0; k < T; ++k) {
            // In C++ the remainder keeps the sign of the left operand, so n is added before the
            // second one. With n = 5, 3 taps and i = k = 0 the index is -1, which becomes 4. T / 2
            // rounds down, so an even filter of 4 taps has tap 2 on the sample itself.
            const int idx = (((d * i - T / 2 + k) % n) + n) % n;
            sum += static_cast<double>(h[static_cast<size_t>(k)]) * ToCd(x[static_cast<size_t>(idx)]);
        }
        y[static_cast<size_t>(i)] = sum;
    }
    return y;
}

// Takes the real parts of noise as taps. They have no symmetry, so running them in reverse order
// would not pass the oracle.
std::vector<float> RandomTaps(int n, unsigned seed)
{
    std::vector<float> h(static_cast<size_t>(n));
    const std::vector<CKComplex> z = dsptest::Noise(n, seed);
    for (int k = 0; k < n; ++k)
        h[static_cast<size_t>(k)] = z[static_cast<size_t>(k)].re;
    return h;
}

// Gives each value an imaginary part of equal size and alternating sign: 1, 2, 3 become 1 + i, 2 -
// 2i, 3 + 3i.
std::vector<CKComplex> Complex(std::initializer_list<float> re)
{
    std::vector<CKComplex> x;
    float im = 1.0f;
    for (float r : re) {
        x.emplace_back(r, r * im);
        im = -im;
    }
    return x;
}

TEST(CKFIRTest, SmallFiltersOnBothFilterTypes)
{
    struct Case {
        const char* name;
        std::vector<float> taps;
        std::vector<float> input;
        std::vector<float> want;
    };
    const std::vector<float> ramp{1, 2, 3, 4, 5};
    // Tap k weighs sample i - T/2 + k. Taps {1, 0, 0} thus pick the sample before, and output 0
    // wraps round to the last one, 5. In the spread case the single 4 reaches its own place as 0.5
    // * 4 = 2 and both neighbours as 0.25 * 4 = 1, one of them across the edge at index 4. Five
    // taps have T/2 = 2, so a lone first tap delays by two.
    const Case cases[] = {
        {"one tap of 1", {1.0f}, ramp, ramp},
        {"centre tap of three", {0, 1, 0}, ramp, ramp},
        {"delay by one", {1, 0, 0}, ramp, {5, 1, 2, 3, 4}},
        {"advance by one", {0, 0, 1}, ramp, {2, 3, 4, 5, 1}},
        {"spread with wrap-around", {0.25f, 0.5f, 0.25f}, {4, 0, 0, 0, 0}, {2, 1, 0, 0, 1}},
        {"even taps: tap T/2 on the own sample", {0, 0, 1, 0}, ramp, ramp},
        {"block as long as the filter", {1, 0, 0, 0, 0}, ramp, {4, 5, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.input.size());
        const int T = static_cast<int>(c.taps.size());

        std::vector<float> real = c.input;
        CKFIR rf;
        rf.SetTaps(c.taps.data(), T);
        rf.ApplyInPlace(real.data(), n);
        for (int i = 0; i < n; ++i)
            EXPECT_FLOAT_EQ(real[static_cast<size_t>(i)], c.want[static_cast<size_t>(i)]) << i;

        // The complex filter: imaginary parts alternate the sign of the real
        // ones, so each part must be filtered on its own.
        std::vector<CKComplex> z;
        for (int i = 0; i < n; ++i)
            z.emplace_back(c.input[static_cast<size_t>(i)], (i % 2 ? -1.0f : 2.0f) * c.input[static_cast<size_t>(i)]);
        const std::vector<cd> want = CircularOracle(c.taps, z, 1);
        CKCFIR cf;
        cf.SetTaps(c.taps.data(), T);
        cf.ApplyInPlace(z.data(), n);
        for (int i = 0; i < n; ++i) {
            EXPECT_FLOAT_EQ(z[static_cast<size_t>(i)].re, c.want[static_cast<size_t>(i)]) << i;
            EXPECT_NEAR(z[static_cast<size_t>(i)].im, want[static_cast<size_t>(i)].imag(), 1e-6) << i;
        }
    }
}

TEST(CKFIRTest, DecimatingKeepsEveryDthOutputAndItsTimeOrigin)
{
    const std::vector<CKComplex> x = Complex({1, 2, 3, 4, 5, 6});
    const float one = 1.0f;
    CKCFIR f;
    f.SetTaps(&one, 1);
    // A single tap of 1 passes samples unchanged, so the outputs show which ones are kept: 0, 2
    // and 4.
    f.Apply(x.data(), 6, 2);
    ASSERT_EQ(f.numOutputPoints, 3);
    EXPECT_EQ(f.output[0].re, 1.0f);
    EXPECT_EQ(f.output[1].re, 3.0f);
    EXPECT_EQ(f.output[2].re, 5.0f);
    EXPECT_EQ(f.output[1].im, 3.0f);

    // 7 samples by 3: two outputs (n / d), standing for samples 0 and 3.
    const std::vector<CKComplex> y = Complex({1, 2, 3, 4, 5, 6, 7});
    f.Apply(y.data(), 7, 3);
    // Sample 6 would start a third output, but 7 / 3 is 2 and it is dropped.
    ASSERT_EQ(f.numOutputPoints, 2);
    EXPECT_EQ(f.output[0].re, 1.0f);
    EXPECT_EQ(f.output[1].re, 4.0f);

    // The filter's own output as the input of the next call.
    f.Apply(f.output, 2, 2);
    // Getting the first sample back shows that the input was read before the array holding it was
    // replaced: output was both source and destination.
    ASSERT_EQ(f.numOutputPoints, 1);
    EXPECT_EQ(f.output[0].re, 1.0f);
}

// Every output against the circular definition evaluated in double: the
// vector-library middle (at every level the processor runs, by direct sums
// and by transforms), both wrapping edges and the hand-over between them.
TEST(CKFIRTest, MatchesCircularDoubleOracle)
{
    struct Case {
        int taps;
        int n;
        int d;
    };
    // A block may be no shorter than the filter, and a decimated one must leave at least as many
    // outputs as there are taps: 158 / 2 = 79 is the least for 79 taps. Where n equals the taps,
    // all outputs but one wrap round an edge. 641 by 3 leaves a remainder of 2.
    const Case cases[] = {
        {31, 31, 1},   {31, 500, 1},  {79, 79, 1},  {79, 1000, 1}, {271, 271, 1}, {271, 2000, 1},
        {4, 9, 1},     {80, 400, 1},  {2, 2, 1},    {79, 1000, 2}, {79, 158, 2},  {117, 1000, 3},
        {193, 2000, 5}, {271, 3000, 7}, {80, 641, 3}, {31, 99, 3},
        // Long enough for the correlation's transform route, and decimations
        // over several blocks of gathered outputs.
        {271, 20000, 1}, {600, 20000, 2}, {117, 30000, 3},
    };
    for (int level : dsptest::HostLevels()) {
        // The scope needs a name: an unnamed temporary would end at the semicolon, before the
        // filters below run.
        dsptest::LevelScope scope(level);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "level " << level << ", " << c.taps << " taps, n "
                                              << c.n << ", d " << c.d);
            const std::vector<float> h = RandomTaps(c.taps, static_cast<unsigned>(c.taps));
            std::vector<CKComplex> x = dsptest::Noise(c.n, static_cast<unsigned>(c.n + c.d));
            const std::vector<cd> want = CircularOracle(h, x, c.d);
            // The sum of the tap magnitudes is the largest gain the filter can have, so the
            // allowed error grows with the taps and not with each output, which may nearly cancel.
            double scale = 0.0;
            for (float t : h)
                scale += std::fabs(t);
            CKCFIR f;
            f.SetTaps(h.data(), c.taps);
            if (c.d == 1) {
                f.ApplyInPlace(x.data(), c.n);
                EXPECT_LT(dsptest::MaxError(x.data(), want), 2e-6 * scale);
            } else {
                f.Apply(x.data(), c.n, c.d);
                ASSERT_EQ(f.numOutputPoints, c.n / c.d);
                EXPECT_LT(dsptest::MaxError(f.output, want), 2e-6 * scale);
            }
        }
    }
}

TEST(CKFIRTest, RealFilterMatchesCircularDoubleOracle)
{
    for (int level : dsptest::HostLevels()) {
        dsptest::LevelScope scope(level);
        for (int taps : {31, 79, 271, 6}) {
            // The shortest block allowed, where both edges meet, and one with a middle part that
            // needs no wrapping.
            for (int n : {taps, 3 * taps + 1}) {
                SCOPED_TRACE(::testing::Message() << "level " << level << ", " << taps << " taps, n " << n);
                const std::vector<float> h = RandomTaps(taps, 5u);
                const std::vector<CKComplex> z = dsptest::Noise(n, 6u);
                std::vector<CKComplex> asComplex;
                std::vector<float> x;
                for (const CKComplex& s : z) {
                    x.push_back(s.re);
                    // With imaginary parts of zero, the real part of the oracle is the real
                    // filter's answer.
                    asComplex.emplace_back(s.re, 0.0f);
                }
                const std::vector<cd> want = CircularOracle(h, asComplex, 1);
                CKFIR f;
                f.SetTaps(h.data(), taps);
                f.ApplyInPlace(x.data(), n);
                for (int i = 0; i < n; ++i)
                    ASSERT_NEAR(x[static_cast<size_t>(i)], want[static_cast<size_t>(i)].real(), 2e-6 * taps) << i;
            }
        }
    }
}

TEST(CKFIRTest, GsmPulse)
{
    const float* h = GsmPulseTaps();
    // Index 15 is the centre of the pulse and its peak; 0 and 30 are the ends, equal by symmetry.
    EXPECT_NEAR(h[15], 0.112905, 5e-7);
    EXPECT_NEAR(h[0], 1.37879e-05, 5e-11);
    EXPECT_NEAR(h[30], 1.37879e-05, 5e-11);
    double sum = 0.0;
    for (int k = 0; k < kGsmPulseTaps; ++k) {
        sum += h[k];
        EXPECT_EQ(h[k], h[kGsmPulseTaps - 1 - k]);
        // Strictly rising up to the centre; the symmetry check gives the falling half.
        if (k < 15) {
            EXPECT_LT(h[k], h[k + 1]);
        }
    }
    EXPECT_NEAR(sum, 1.0, 1e-6);

    // A unit sample in the middle of a long block comes out as the table,
    // centred on it.
    std::vector<float> x(200, 0.0f);
    x[100] = 1.0f;
    CKFIR f;
    f.SetTaps(h, kGsmPulseTaps);
    f.ApplyInPlace(x.data(), 200);
    for (int i = 0; i < 200; ++i) {
        // Output i meets the unit sample at the tap where i - 15 + k = 100, so k = 115 - i, which
        // runs from 30 down to 0 for i = 85 to 115. The pulse is symmetric, so h[i - 85] is the
        // same value.
        const float want = (i >= 85 && i <= 115) ? h[i - 85] : 0.0f;
        EXPECT_NEAR(x[static_cast<size_t>(i)], want, 1e-9) << i;
    }
}

TEST(CKFIRTest, ApplyChecksInOrder)
{
    std::vector<CKComplex> x = dsptest::Noise(10, 1u);
    const float taps3[] = {0.25f, 0.5f, 0.25f};
    CKCFIR empty;
    CKCFIR f;
    f.SetTaps(taps3, 3);
    // Taps written directly without their copy.
    CKCFIR bare;
    bare.numTaps = 3;

    struct Case {
        const char* name;
        CKCFIR* filter;
        CKComplex* data;
        int n;
        int d;
        const char* text;
    };
    // The third row breaks two rules at once and expects the text for the count, which is
    // therefore tested before the pointer. In the last, 10 / 4 = 2 outputs are fewer than the 3
    // taps.
    const Case cases[] = {
        {"no points", &f, x.data(), 0, 1, "Invalid number of input points."},
        {"negative count", &f, x.data(), -4, 1, "Invalid number of input points."},
        {"count before pointer", &f, nullptr, 0, 1, "Invalid number of input points."},
        {"null data", &f, nullptr, 10, 1, "Null pointer to input data."},
        {"no taps", &empty, x.data(), 10, 1, "Invalid number of filter coefficients."},
        {"count without taps", &bare, x.data(), 10, 1, "Null pointer to filter coefficients."},
        {"factor 0", &f, x.data(), 10, 0, "Invalid decimation factor."},
        {"negative factor", &f, x.data(), 10, -2, "Invalid decimation factor."},
        {"block shorter than the filter", &f, x.data(), 2, 1, "Too few input points for the filter length."},
        {"fewer outputs than taps", &f, x.data(), 10, 4, "Too few input points for the filter length."},
    };
    const std::vector<CKComplex> before = x;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.d == 1) {
            EXPECT_TRUE(Raises([&] { c.filter->ApplyInPlace(c.data, c.n); }, 0, c.text,
                               Trail({"CKCFIR::ApplyInPlace"})));
            EXPECT_EQ(std::memcmp(x.data(), before.data(), sizeof(CKComplex) * x.size()), 0);
        }
        EXPECT_TRUE(Raises([&] { c.filter->Apply(c.data, c.n, c.d); }, 0, c.text,
                           Trail({"CKCFIR::Apply"})));
        // Into a caller's array: the same checks first, the array untouched.
        std::vector<CKComplex> out(10, CKComplex(7.0f, -7.0f));
        EXPECT_TRUE(Raises([&] { c.filter->Apply(c.data, c.n, c.d, out.data()); }, 0, c.text,
                           Trail({"CKCFIR::Apply"})));
        for (const CKComplex& z : out)
            ASSERT_TRUE(z.re == 7.0f && z.im == -7.0f);
    }

    float real[10] = {};
    CKFIR rf;
    EXPECT_TRUE(Raises([&] { rf.ApplyInPlace(real, 10); }, 0,
                       "Invalid number of filter coefficients.", Trail({"CKFIR::ApplyInPlace"})));
    rf.SetTaps(taps3, 3);
    EXPECT_TRUE(Raises([&] { rf.ApplyInPlace(real, -1); }, 0, "Invalid number of input points.",
                       Trail({"CKFIR::ApplyInPlace"})));
    EXPECT_TRUE(Raises([&] { rf.ApplyInPlace(nullptr, 10); }, 0, "Null pointer to input data.",
                       Trail({"CKFIR::ApplyInPlace"})));
    EXPECT_TRUE(Raises([&] { rf.ApplyInPlace(real, 2); }, 0,
                       "Too few input points for the filter length.",
                       Trail({"CKFIR::ApplyInPlace"})));
}

TEST(CKFIRTest, FailedCallsKeepTapsAndReleaseTheDecimatedOutput)
{
    const float taps3[] = {0.0f, 1.0f, 0.0f};
    CKCFIR f;
    f.SetTaps(taps3, 3);
    EXPECT_TRUE(Raises([&] { f.SetTaps(nullptr, 5); }, 0, "Null pointer to filter coefficients.",
                       Trail({"CKCFIR::SetTaps"})));
    // The count is refused by CKArrayMath::CopyArray, and the trail lists the innermost method
    // first, then SetTaps, through which the error passed.
    EXPECT_TRUE(Raises([&] { f.SetTaps(taps3, 0); }, 0, "Invalid number of input points.",
                       Trail({"CKArrayMath::CopyArray", "CKCFIR::SetTaps"})));
    EXPECT_TRUE(Raises([&] { f.SetTaps(taps3, -3); }, 0, "Invalid number of input points.",
                       Trail({"CKArrayMath::CopyArray", "CKCFIR::SetTaps"})));
    // Three refused calls leave the first taps in place, so a new copy has to succeed before the
    // old one is given up.
    ASSERT_EQ(f.numTaps, 3);
    EXPECT_EQ(f.taps[1], 1.0f);

    CKFIR rf;
    EXPECT_TRUE(Raises([&] { rf.SetTaps(nullptr, 5); }, 0, "Null pointer to filter coefficients.",
                       Trail({"CKFIR::SetTaps"})));
    EXPECT_EQ(rf.numTaps, 0);

    std::vector<CKComplex> x = dsptest::Noise(12, 3u);
    f.Apply(x.data(), 12, 2);
    ASSERT_NE(f.output, nullptr);
    EXPECT_TRUE(Raises([&] { f.Apply(x.data(), 4, 2); }, 0,
                       "Too few input points for the filter length.", Trail({"CKCFIR::Apply"})));
    // 4 / 2 = 2 outputs are too few for 3 taps, and the failure also drops the 6 outputs of the
    // call before, so that a caller cannot take them for this one's result.
    EXPECT_EQ(f.output, nullptr);
    EXPECT_EQ(f.numOutputPoints, 0);

    // Out of memory for the work array: code 1, the data untouched.
    const std::vector<CKComplex> before = x;
    // Taking the work array has to come before the first write to the data, or a failed allocation
    // would leave the block half filtered.
    cksignal::gFailAllocationAfter = 1;
    EXPECT_TRUE(Raises([&] { f.ApplyInPlace(x.data(), 12); }, 1, "Error allocating memory.",
                       Trail({"CKCFIR::ApplyInPlace"})));
    cksignal::gFailAllocationAfter = 0;
    EXPECT_EQ(std::memcmp(x.data(), before.data(), sizeof(CKComplex) * x.size()), 0);
}

} // namespace

namespace {

TEST(CKFIRTest, ApplyToLeavesWhatApplyInPlaceDoesAtEveryLevel)
{
    // The search's receive filters (83 and 53 taps) and others over blocks of
    // odd and even lengths, and a filter long enough for the vector library
    // to go through transforms: the output of ApplyTo is that of ApplyInPlace
    // value for value (an exact zero may differ in sign only, and none occurs
    // in noise), and the input stays as it was.
    struct Case {
        int taps, n;
    };
    const Case cases[] = {{83, 38784}, {83, 38785}, {53, 6001}, {83, 83}, {84, 200}, {7, 33}, {1, 10}, {600, 20000}};
    for (int level : dsptest::HostLevels()) {
        dsptest::LevelScope scope(level);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "level " << level << ", " << c.taps << " taps, " << c.n << " samples");
            std::vector<float> h(static_cast<size_t>(c.taps));
            // Fixed taps from a sine; dividing by their count keeps the sum of their magnitudes at
            // most 1, so the output stays in the range of the input.
            for (int k = 0; k < c.taps; ++k)
                h[static_cast<size_t>(k)] = std::sin(0.37f * static_cast<float>(k + 1)) / static_cast<float>(c.taps);
            const std::vector<CKComplex> x = dsptest::Noise(c.n, 99u);
            CKCFIR f;
            f.SetTaps(h.data(), c.taps);
            std::vector<CKComplex> inPlace = x;
            f.ApplyInPlace(inPlace.data(), c.n);
            std::vector<CKComplex> out(static_cast<size_t>(c.n), CKComplex(7.0f, 7.0f));
            const std::vector<CKComplex> before = x;
            f.ApplyTo(x.data(), c.n, out.data());
            EXPECT_EQ(std::memcmp(out.data(), inPlace.data(), sizeof(CKComplex) * static_cast<size_t>(c.n)), 0);
            EXPECT_EQ(std::memcmp(x.data(), before.data(), sizeof(CKComplex) * static_cast<size_t>(c.n)), 0);
            // The filter is as it was for the next call of either kind.
            std::vector<CKComplex> again = x;
            f.ApplyInPlace(again.data(), c.n);
            EXPECT_EQ(std::memcmp(again.data(), inPlace.data(), sizeof(CKComplex) * static_cast<size_t>(c.n)), 0);
        }
    }
}

TEST(CKFIRTest, ApplyToRefusesAMissingOrSharedOutput)
{
    const std::vector<CKComplex> x = dsptest::Noise(100, 5u);
    const float h[] = {0.25f, 0.5f, 0.25f};
    CKCFIR f;
    f.SetTaps(h, 3);
    std::vector<CKComplex> data = x;
    const std::string trail = Trail({"CKCFIR::ApplyTo"});
    EXPECT_TRUE(Raises([&] { f.ApplyTo(data.data(), 100, nullptr); }, 0, "Null pointer to output data.", trail));
    // ApplyTo leaves its input unchanged, which one shared array would rule out; ApplyInPlace is
    // the call that overwrites.
    EXPECT_TRUE(
        Raises([&] { f.ApplyTo(data.data(), 100, data.data()); }, 0, "The output array is the input array.", trail));
    std::vector<CKComplex> out(100);
    EXPECT_TRUE(Raises([&] { f.ApplyTo(nullptr, 100, out.data()); }, 0, "Null pointer to input data.", trail));
    EXPECT_TRUE(Raises([&] { f.ApplyTo(data.data(), 2, out.data()); }, 0,
                       "Too few input points for the filter length.", trail));
    // None of the refused calls, the shared array among them, has written to the data.
    EXPECT_EQ(std::memcmp(data.data(), x.data(), sizeof(CKComplex) * 100), 0);
}

} // namespace

namespace {

// Decimating into a caller's array leaves, value for value, what the filter's
// own output gets, at every level, over blocks of growing and shrinking
// length (several blocks of gathered outputs among them), with one filter
// and one output array kept from block to block.
TEST(CKFIRTest, ApplyIntoACallersArrayLeavesWhatApplyDoes)
{
    struct Case {
        int taps;
        int d;
    };
    // Every pair passes the length check even on the shortest block: 271 taps by 7 get 2000 / 7 =
    // 285 outputs.
    const Case filters[] = {{79, 2}, {117, 3}, {193, 5}, {271, 7}, {31, 3}, {80, 4}};
    // The first rise makes the kept filter's work arrays grow. Falling back from 20000 to 2000
    // samples would then show leftovers of the longer block, if they reached the sums.
    const int lengths[] = {3000, 20000, 2000, 20000, 9001, 2000};
    for (int level : dsptest::HostLevels()) {
        dsptest::LevelScope scope(level);
        for (const Case& c : filters) {
            const std::vector<float> h = RandomTaps(c.taps, static_cast<unsigned>(c.taps + 1));
            CKCFIR kept;
            kept.SetTaps(h.data(), c.taps);
            std::vector<CKComplex> out(20000 / 2 + 1);
            for (int n : lengths) {
                SCOPED_TRACE(::testing::Message() << "level " << level << ", " << c.taps
                                                  << " taps, d " << c.d << ", n " << n);
                const std::vector<CKComplex> x = dsptest::Noise(n, static_cast<unsigned>(n + c.d));
                CKCFIR fresh;
                fresh.SetTaps(h.data(), c.taps);
                fresh.Apply(x.data(), n, c.d);
                ASSERT_EQ(fresh.numOutputPoints, n / c.d);
                // A sentinel after the outputs: nothing past n / d is written.
                out[static_cast<size_t>(n / c.d)] = CKComplex(5.0f, 5.0f);
                // The value behind the outputs sits at n / d, so it has to be set again for each
                // length before the call.
                kept.Apply(x.data(), n, c.d, out.data());
                const size_t bytes = sizeof(CKComplex) * static_cast<size_t>(n / c.d);
                EXPECT_EQ(std::memcmp(out.data(), fresh.output, bytes), 0);
                EXPECT_EQ(out[static_cast<size_t>(n / c.d)].re, 5.0f);
                EXPECT_EQ(kept.output, nullptr) << "the filter's own output is not made";
            }
        }
    }
}

// A filter that decimates block after block into its caller's array keeps
// its work arrays: once it has seen its largest block, a block allocates
// nothing.
TEST(CKFIRTest, ApplyIntoACallersArrayAllocatesNothingForBlocksSeen)
{
    using namespace decimationtaps;
    for (int level : dsptest::HostLevels()) {
        SCOPED_TRACE(level);
        dsptest::LevelScope scope(level);
        CKCFIR f;
        f.SetTaps(kBy2, kCountBy2);
        const std::vector<CKComplex> x = dsptest::Noise(30000, 12u);
        std::vector<CKComplex> out(15000);
        // This first call may allocate and is not counted. It brings the largest block, so the
        // calls after it find arrays long enough.
        f.Apply(x.data(), 30000, 2, out.data());
        EXPECT_EQ(lvtest::AllocationsOf([&] { f.Apply(x.data(), 30000, 2, out.data()); }), 0);
        // A short block must not release the larger arrays, or the long block after it would
        // allocate again.
        EXPECT_EQ(lvtest::AllocationsOf([&] { f.Apply(x.data(), 5000, 2, out.data()); }), 0);
        EXPECT_EQ(lvtest::AllocationsOf([&] { f.Apply(x.data(), 30000, 2, out.data()); }), 0);
        // And by 1, the filter's same-length sums.
        std::vector<CKComplex> same(30000);
        // Factor 1 gets an uncounted first call of its own, since the calls above have only
        // decimated.
        f.Apply(x.data(), 30000, 1, same.data());
        EXPECT_EQ(lvtest::AllocationsOf([&] { f.Apply(x.data(), 30000, 1, same.data()); }), 0);
    }
}

TEST(CKFIRTest, ApplyIntoACallersArrayRefusesNoArrayAndAnOverlap)
{
    const float taps3[] = {0.25f, 0.5f, 0.25f};
    CKCFIR f;
    f.SetTaps(taps3, 3);
    std::vector<CKComplex> x = dsptest::Noise(40, 6u);
    const std::vector<CKComplex> before = x;
    // The input is x[10] to x[29] and an output covers 10 elements. Starting at x[1] it ends in
    // x[10], and starting at x[29] it begins in the last input sample: one shared element is
    // enough for a refusal.
    struct Case {
        const char* name;
        CKComplex* out;
        const char* text;
    };
    // 20 samples from x[10] decimated by 2: 10 outputs.
    const Case cases[] = {
        {"no array", nullptr, "Null pointer to output data."},
        {"the input itself", x.data() + 10, "The output array is the input array."},
        {"inside the input", x.data() + 25, "The output array is the input array."},
        {"ending in the input's first sample", x.data() + 1, "The output array is the input array."},
        {"starting in the input's last sample", x.data() + 29, "The output array is the input array."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Raises([&] { f.Apply(x.data() + 10, 20, 2, c.out); }, 0, c.text,
                           Trail({"CKCFIR::Apply"})));
        EXPECT_EQ(std::memcmp(x.data(), before.data(), sizeof(CKComplex) * x.size()), 0);
    }
    // Right next to the input on either side is no overlap.
    f.Apply(x.data() + 10, 20, 2, x.data());
    // Here the output is x[30] to x[39], just past the input; the call before filled x[0] to x[9].
    // Neither touches the input, so both calls read the same samples.
    f.Apply(x.data() + 10, 20, 2, x.data() + 30);
    // The reference is taken from the untouched copy, since x has been written to on both sides by
    // now.
    CKCFIR g;
    g.SetTaps(taps3, 3);
    g.Apply(before.data() + 10, 20, 2);
    EXPECT_EQ(std::memcmp(x.data() + 30, g.output, sizeof(CKComplex) * 10), 0);
    EXPECT_EQ(std::memcmp(x.data(), g.output, sizeof(CKComplex) * 10), 0);
}

} // namespace
