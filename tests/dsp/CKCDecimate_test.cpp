#include "dsp/CKCDecimate.h"

#include "DspTestSupport.h"
#include "common/CountAllocations.h"
#include "dsp/CKDecimationTaps.h"
#include "dsp/CKFIR.h"
#include "signal/CKSignalAlloc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace {

using dsptest::FakeSink;
using dsptest::Raises;
using dsptest::ToCd;
using dsptest::Trail;

TEST(CKCDecimateTest, FactorRateAndSmoothRates)
{
    struct Factored {
        int rate;
        bool smooth;
        int sevens, fives, threes, twos;
    };
    const Factored factored[] = {
        {1, true, 0, 0, 0, 0},     {2, true, 0, 0, 0, 1},    {45, true, 0, 1, 2, 0},
        {2304, true, 0, 0, 2, 8},  {22, false, 0, 0, 0, 1},  {2310, false, 1, 1, 1, 1},
        {13, false, 0, 0, 0, 0},   {5040, true, 1, 1, 2, 4},
    };
    for (const Factored& c : factored) {
        SCOPED_TRACE(c.rate);
        int s = -1, f = -1, t = -1, w = -1;
        EXPECT_EQ(FactorRate(c.rate, &s, &f, &t, &w), c.smooth);
        EXPECT_EQ(s, c.sevens);
        EXPECT_EQ(f, c.fives);
        EXPECT_EQ(t, c.threes);
        EXPECT_EQ(w, c.twos);
    }
    for (int bad : {0, -7}) {
        int s = -1, f = -1, t = -1, w = -1;
        EXPECT_FALSE(FactorRate(bad, &s, &f, &t, &w));
        EXPECT_EQ(s + f + t + w, -4) << "nothing written for " << bad;
    }

    const int smooth[][2] = {{46, 45}, {11, 10}, {13, 12}, {121, 120}, {1, 1},
                             {0, 1},   {-9, 1},  {2310, 2304}, {2, 2}, {5040, 5040}};
    for (const auto& c : smooth)
        EXPECT_EQ(FindSmoothRate(c[0]), c[1]) << c[0];
}

TEST(CKCDecimateTest, SetDecimationRateKeepsAnEarlierRateWhenRefused)
{
    CKCDecimate d;
    EXPECT_TRUE(d.SetDecimationRate(90));
    EXPECT_EQ(d.decimationRate, 90);
    EXPECT_EQ(d.numStagesBy2, 1);
    EXPECT_EQ(d.numStagesBy3, 2);
    EXPECT_EQ(d.numStagesBy5, 1);
    EXPECT_EQ(d.numStagesBy7, 0);
    EXPECT_FALSE(d.SetDecimationRate(22));
    EXPECT_FALSE(d.SetDecimationRate(0));
    EXPECT_EQ(d.decimationRate, 90);
    EXPECT_EQ(d.numStagesBy2, 1);
    EXPECT_EQ(d.numStagesBy3, 2);
}

// Four taps of each stage filter are fixed values shared with every other
// implementation of the format's decimation: the first (and last), the centre,
// those next to it and those second from it.
TEST(CKCDecimateTest, StageFiltersHoldTheirFixedTaps)
{
    struct Fixed {
        int d;
        const float* taps;
        int count;
        float first, centre, beside, second;
    };
    using namespace decimationtaps;
    const Fixed filters[] = {
        {2, kBy2, kCountBy2, -3.8971244e-05f, 0.4388499f, 0.31175753f, 0.059124976f},
        {3, kBy3, kCountBy3, -2.9532028e-05f, 0.29255429f, 0.25281817f, 0.15288551f},
        {5, kBy5, kCountBy5, -2.9384706e-05f, 0.17552871f, 0.16670665f, 0.14184174f},
        {7, kBy7, kCountBy7, -3.9643339e-05f, 0.12537517f, 0.12213594f, 0.11272142f},
    };
    const int counts[] = {79, 117, 193, 271};
    for (std::size_t i = 0; i < 4; ++i) {
        const Fixed& f = filters[i];
        SCOPED_TRACE(f.d);
        ASSERT_EQ(f.count, counts[i]);
        const int c = f.count / 2;
        EXPECT_EQ(f.taps[0], f.first);
        EXPECT_EQ(f.taps[f.count - 1], f.first);
        EXPECT_EQ(f.taps[c], f.centre);
        EXPECT_EQ(f.taps[c - 1], f.beside);
        EXPECT_EQ(f.taps[c + 1], f.beside);
        EXPECT_EQ(f.taps[c - 2], f.second);
        EXPECT_EQ(f.taps[c + 2], f.second);
    }
}

// The stage filters' responses, measured from the taps: zero-phase amplitude
// on a grid of 64 points per tap over 0 .. 0.5 cycles per sample.
TEST(CKCDecimateTest, StageFiltersMeetPassBandAndStopBand)
{
    struct Filter {
        int d;
        const float* taps;
        int count;
        // What the design reaches around the fixed taps (the table of
        // scripts/design_decimation_taps.py --check): only the factor-2
        // filter meets +-0.0005 dB with 79 dB of stop band.
        double rippleDb;
    };
    using namespace decimationtaps;
    const Filter filters[] = {{2, kBy2, kCountBy2, 0.0005},
                              {3, kBy3, kCountBy3, 0.000519},
                              {5, kBy5, kCountBy5, 0.000541},
                              {7, kBy7, kCountBy7, 0.000523}};
    for (const Filter& f : filters) {
        SCOPED_TRACE(f.d);
        EXPECT_EQ(f.count % 2, 1);
        const int half = f.count / 2;
        double sum = 0.0;
        for (int k = 0; k < f.count; ++k) {
            sum += f.taps[k];
            ASSERT_EQ(f.taps[k], f.taps[f.count - 1 - k]) << k;
        }
        EXPECT_NEAR(sum, 1.0, 1e-6);

        const double fN = 0.5 / f.d;
        const int points = 64 * f.count;
        double ripple = 0.0, stopPeak = 0.0, f3dB = -1.0;
        for (int i = 0; i <= points; ++i) {
            const double freq = 0.5 * i / points;
            double a = f.taps[half];
            for (int m = 1; m <= half; ++m)
                a += 2.0 * f.taps[half + m] * std::cos(2.0 * M_PI * freq * m);
            const double db = 20.0 * std::log10(std::fabs(a) + 1e-300);
            if (freq <= 0.75 * fN)
                ripple = std::max(ripple, std::fabs(db));
            if (freq >= fN)
                stopPeak = std::max(stopPeak, std::fabs(a));
            if (f3dB < 0.0 && db < -3.0103)
                f3dB = freq / fN;
        }
        EXPECT_LE(ripple, f.rippleDb);
        EXPECT_GE(-20.0 * std::log10(stopPeak), 79.0);
        EXPECT_GT(f3dB, 0.85);
        EXPECT_LT(f3dB, 0.86);
    }
}

TEST(CKCDecimateTest, StagesCountsAndRates)
{
    const std::vector<CKComplex> x = dsptest::Noise(10000, 4u);
    CKCDecimate d;
    FakeSink sink;
    d.progress = &sink;
    std::vector<std::pair<int, double>> seen;
    sink.onProgress = [&](int) { seen.emplace_back(d.numPoints, d.sampleRate); };
    ASSERT_TRUE(d.SetDecimationRate(45));
    d.Decimate(x.data(), 10000, 100e6);

    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].first, 10000);
    EXPECT_EQ(seen[1].first, 2000);
    EXPECT_NEAR(seen[1].second, 20e6, 1e-6);
    EXPECT_EQ(seen[2].first, 666);
    EXPECT_NEAR(seen[2].second, 6.666667e6, 0.5);
    EXPECT_EQ(seen[3].first, 222);
    EXPECT_NEAR(seen[3].second, 2.222222e6, 0.5);
    EXPECT_EQ(d.numPoints, 222);
    EXPECT_FALSE(d.aborted);

    ASSERT_EQ(sink.events.size(), 6u);
    EXPECT_EQ(sink.events[0].kind, 'R');
    EXPECT_EQ(sink.events[0].value, 3);
    for (int i = 0; i <= 3; ++i) {
        EXPECT_EQ(sink.events[static_cast<size_t>(1 + i)].kind, 'P');
        EXPECT_EQ(sink.events[static_cast<size_t>(1 + i)].value, i);
    }
    EXPECT_EQ(sink.events.back().kind, 'Z');
}

TEST(CKCDecimateTest, AbortAfterAStageKeepsThatStagesResult)
{
    const std::vector<CKComplex> x = dsptest::Noise(10000, 8u);
    // Stages of 45: 5, 3, 3.
    const int partial[] = {1, 5, 15, 45};
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        CKCDecimate d;
        FakeSink sink;
        d.progress = &sink;
        sink.onProgress = [&](int position) {
            if (position == k)
                sink.RequestAbort();
        };
        d.SetDecimationRate(45);
        d.Decimate(x.data(), 10000, 100e6);
        // Also an Abort during the last stage, which then completes.
        EXPECT_TRUE(d.aborted);
        EXPECT_EQ(d.numPoints, 10000 / partial[k]);
        EXPECT_DOUBLE_EQ(d.sampleRate, 100e6 / partial[k]);
        EXPECT_EQ(sink.events.back().kind, 'Z');

        // The same samples as a decimation by the factor done so far.
        CKCDecimate whole;
        whole.SetDecimationRate(partial[k]);
        whole.Decimate(x.data(), 10000, 100e6);
        ASSERT_EQ(whole.numPoints, d.numPoints);
        EXPECT_EQ(std::memcmp(whole.data, d.data, sizeof(CKComplex) * static_cast<size_t>(d.numPoints)), 0);
    }
}

TEST(CKCDecimateTest, ConstantStaysConstantAndPassBandToneKeepsItsPhase)
{
    for (int factor : {2, 3, 5, 7, 45}) {
        SCOPED_TRACE(factor);
        const int n = 6000;
        std::vector<CKComplex> c(static_cast<size_t>(n), CKComplex(0.75f, -0.5f));
        CKCDecimate d;
        d.SetDecimationRate(factor);
        d.Decimate(c.data(), n, 1e6);
        ASSERT_EQ(d.numPoints, n / factor);
        for (int i = 0; i < d.numPoints; ++i) {
            ASSERT_NEAR(d.data[i].re, 0.75, 1e-5) << i;
            ASSERT_NEAR(d.data[i].im, -0.5, 1e-5) << i;
        }

        // A tone of whole cycles in the block at about 0.4 of the output
        // Nyquist frequency: output i is the input at sample factor * i, within
        // the pass-band ripple of every stage.
        const double f = std::round(0.4 * 0.5 / factor * n) / n;
        const std::vector<CKComplex> tone = dsptest::Tone(n, f, 1.0);
        d.Decimate(tone.data(), n, 1e6);
        for (int i = 0; i < d.numPoints; ++i)
            ASSERT_LT(std::abs(ToCd(d.data[i]) - ToCd(tone[static_cast<size_t>(factor * i)])), 2e-4) << i;
    }
}

TEST(CKCDecimateTest, StopBandToneIsAttenuated)
{
    // Whole cycles in the block, so the circular ends are seamless.
    const int n = 4000;
    for (double f : {0.26, 0.3, 0.45}) {
        const std::vector<CKComplex> tone = dsptest::Tone(n, f, 1.0);
        CKCDecimate d;
        d.SetDecimationRate(2);
        d.Decimate(tone.data(), n, 1.0);
        double peak = 0.0;
        for (int i = 0; i < d.numPoints; ++i)
            peak = std::max(peak, std::abs(ToCd(d.data[i])));
        EXPECT_LT(20.0 * std::log10(peak), -79.0) << f;
    }
}

TEST(CKCDecimateTest, FactorOneCopiesAndOwnDataMayBeTheInput)
{
    const std::vector<CKComplex> x = dsptest::Noise(300, 9u);
    CKCDecimate d;
    d.SetDecimationRate(1);
    d.Decimate(x.data(), 300, 5e3);
    ASSERT_EQ(d.numPoints, 300);
    EXPECT_EQ(d.sampleRate, 5e3);
    EXPECT_EQ(std::memcmp(d.data, x.data(), sizeof(CKComplex) * 300), 0);
    // A block of the same size goes into the buffer held.
    const std::vector<CKComplex> y = dsptest::Noise(300, 10u);
    EXPECT_EQ(lvtest::AllocationsOf([&] { d.Decimate(y.data(), 300, 5e3); }), 0);
    EXPECT_EQ(std::memcmp(d.data, y.data(), sizeof(CKComplex) * 300), 0);

    d.SetDecimationRate(2);
    d.Decimate(d.data, d.numPoints, d.sampleRate);
    EXPECT_EQ(d.numPoints, 150);
    EXPECT_EQ(d.sampleRate, 2.5e3);
}

TEST(CKCDecimateTest, Errors)
{
    const std::vector<CKComplex> x = dsptest::Noise(400, 2u);
    CKCDecimate unset;
    EXPECT_TRUE(Raises([&] { unset.Decimate(x.data(), 400, 1e6); }, 0,
                       "Coding error: Call SetDecimationRate() first.",
                       Trail({"CKCDecimate::Decimate"})));

    CKCDecimate d;
    d.SetDecimationRate(2);
    d.Decimate(x.data(), 400, 1e6);
    for (const dsptest::BadBlock& c : dsptest::BadBlocks(x.data(), 400, 1e6)) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(Raises([&] { d.Decimate(c.data, c.n, c.rate); }, 0, c.text,
                           Trail({"CKCDecimate::Decimate"})));
        // The previous result stays.
        EXPECT_EQ(d.numPoints, 200);
        EXPECT_EQ(d.sampleRate, 5e5);
    }

    // A larger block than any before needs a new array; without one the
    // result held stays.
    const std::vector<CKComplex> held(d.data, d.data + 200);
    const std::vector<CKComplex> larger = dsptest::Noise(800, 5u);
    cksignal::gFailAllocationAfter = 1;
    EXPECT_TRUE(Raises([&] { d.Decimate(larger.data(), 800, 1e6); }, 1, "Error allocating memory.",
                       Trail({"CKCDecimate::Decimate"})));
    cksignal::gFailAllocationAfter = 0;
    ASSERT_EQ(d.numPoints, 200);
    EXPECT_EQ(d.sampleRate, 5e5);
    EXPECT_EQ(std::memcmp(d.data, held.data(), sizeof(CKComplex) * 200), 0);
}

TEST(CKCDecimateTest, StageTooShortForItsFilterKeepsTheStagesBefore)
{
    // 5000 by 45: 1000 (193 taps), 333 (117 taps), then 111 outputs for 117 taps.
    const std::vector<CKComplex> x = dsptest::Noise(5000, 3u);
    CKCDecimate d;
    FakeSink sink;
    d.progress = &sink;
    d.SetDecimationRate(45);
    EXPECT_TRUE(Raises([&] { d.Decimate(x.data(), 5000, 45e3); }, 0,
                       "Too few input points for the filter length.",
                       Trail({"CKCFIR::Apply", "CKCDecimate::DecimateBy3", "CKCDecimate::Decimate"})));
    EXPECT_EQ(d.numPoints, 333);
    EXPECT_DOUBLE_EQ(d.sampleRate, 3e3);
    EXPECT_FALSE(d.aborted);
    EXPECT_EQ(sink.events.back().kind, 'Z');

    EXPECT_TRUE(Raises([&] { d.Decimate(x.data(), 900, 1.0); }, 0,
                       "Too few input points for the filter length.",
                       Trail({"CKCFIR::Apply", "CKCDecimate::DecimateBy5", "CKCDecimate::Decimate"})));
    EXPECT_EQ(d.numPoints, 900);
    EXPECT_EQ(d.sampleRate, 1.0);
}

// The stages of a factor in the order the decimator runs them, with their taps.
struct StageFilter {
    int d;
    const float* taps;
    int count;
};

std::vector<StageFilter> StagesOf(int factor)
{
    using namespace decimationtaps;
    const StageFilter all[] = {
        {7, kBy7, kCountBy7}, {5, kBy5, kCountBy5}, {3, kBy3, kCountBy3}, {2, kBy2, kCountBy2}};
    std::vector<StageFilter> stages;
    for (const StageFilter& s : all) {
        while (factor % s.d == 0) {
            stages.push_back(s);
            factor /= s.d;
        }
    }
    return stages;
}

// Each stage by a filter of its own made for that one block, through the
// filter's own output: the values a decimation of that block alone leaves.
std::vector<CKComplex> StageByStage(const std::vector<CKComplex>& x, int factor)
{
    std::vector<CKComplex> y = x;
    for (const StageFilter& s : StagesOf(factor)) {
        CKCFIR f;
        f.SetTaps(s.taps, s.count);
        f.Apply(y.data(), static_cast<int>(y.size()), s.d);
        y.assign(f.output, f.output + f.numOutputPoints);
    }
    return y;
}

// Every stage's circular sum y[i] = sum_k h[k] x[(d i - half + k) mod n] in
// double.
std::vector<dsptest::cd> StagesInDouble(const std::vector<CKComplex>& x, int factor)
{
    std::vector<dsptest::cd> y(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        y[i] = ToCd(x[i]);
    for (const StageFilter& s : StagesOf(factor)) {
        const int n = static_cast<int>(y.size());
        std::vector<dsptest::cd> out(static_cast<size_t>(n / s.d));
        for (int i = 0; i < n / s.d; ++i) {
            dsptest::cd sum = 0.0;
            for (int k = 0; k < s.count; ++k) {
                const int idx = (((s.d * i - s.count / 2 + k) % n) + n) % n;
                sum += static_cast<double>(s.taps[k]) * y[static_cast<size_t>(idx)];
            }
            out[static_cast<size_t>(i)] = sum;
        }
        y = std::move(out);
    }
    return y;
}

bool SameSamples(const CKComplex* a, const std::vector<CKComplex>& b)
{
    return std::memcmp(a, b.data(), sizeof(CKComplex) * b.size()) == 0;
}

// One decimator kept for block after block, as a search keeps it, with the
// blocks growing and shrinking: every block's result is, value for value,
// the stage-by-stage decimation of that block alone, at every level, and
// within float rounding of the stages' sums in double.
TEST(CKCDecimateTest, BlockAfterBlockGivesEachBlocksOwnDecimation)
{
    const int factors[] = {2, 3, 5, 7, 14, 45};
    const int lengths[] = {6000, 50000, 6000, 6000, 20011, 50000, 7919};
    for (int factor : factors) {
        std::vector<std::vector<CKComplex>> blocks, want;
        for (size_t b = 0; b < std::size(lengths); ++b) {
            blocks.push_back(dsptest::Noise(lengths[b], static_cast<unsigned>(100 * factor + b)));
            want.push_back(StageByStage(blocks.back(), factor));
            ASSERT_LT(dsptest::MaxError(want.back().data(), StagesInDouble(blocks.back(), factor)), 2e-6)
                << factor << " block " << b;
        }
        for (int level : dsptest::HostLevels()) {
            dsptest::LevelScope scope(level);
            CKCDecimate d;
            ASSERT_TRUE(d.SetDecimationRate(factor));
            for (size_t b = 0; b < blocks.size(); ++b) {
                SCOPED_TRACE(::testing::Message()
                             << "factor " << factor << ", level " << level << ", block " << b);
                const std::vector<CKComplex> own = StageByStage(blocks[b], factor);
                d.Decimate(blocks[b].data(), lengths[b], 1e6);
                ASSERT_EQ(d.numPoints, static_cast<int>(own.size()));
                EXPECT_DOUBLE_EQ(d.sampleRate, 1e6 / factor);
                EXPECT_TRUE(SameSamples(d.data, own));
                EXPECT_LT(dsptest::MaxError(d.data, StagesInDouble(blocks[b], factor)), 2e-6);
            }
        }
    }
}

// A search decimates block after block of one size: once the decimator has
// seen its largest block, a block allocates nothing, also a shorter one.
TEST(CKCDecimateTest, BlocksNoLargerThanOnesSeenAllocateNothing)
{
    const std::vector<CKComplex> x = dsptest::Noise(80000, 21u);
    for (int factor : {2, 7, 14, 45}) {
        SCOPED_TRACE(factor);
        CKCDecimate d;
        d.SetDecimationRate(factor);
        EXPECT_GT(lvtest::AllocationsOf([&] { d.Decimate(x.data(), 50000, 1e6); }), 0);
        EXPECT_EQ(lvtest::AllocationsOf([&] { d.Decimate(x.data() + 7, 50000, 1e6); }), 0);
        EXPECT_EQ(lvtest::AllocationsOf([&] { d.Decimate(x.data(), 20000, 1e6); }), 0);
        EXPECT_EQ(lvtest::AllocationsOf([&] { d.Decimate(x.data(), 50000, 1e6); }), 0);
        // A larger block grows the arrays once.
        EXPECT_GT(lvtest::AllocationsOf([&] { d.Decimate(x.data(), 80000, 1e6); }), 0);
        EXPECT_EQ(lvtest::AllocationsOf([&] { d.Decimate(x.data(), 80000, 1e6); }), 0);
        EXPECT_EQ(lvtest::AllocationsOf([&] { d.Decimate(x.data() + 3, 50000, 1e6); }), 0);
        EXPECT_TRUE(SameSamples(d.data, StageByStage({x.begin() + 3, x.begin() + 50003}, factor)));
    }
}

// The samples held may be the input of the next call, also when the arrays
// have room for it.
TEST(CKCDecimateTest, ResultHeldDecimatedAgainMatchesAFreshDecimation)
{
    const std::vector<CKComplex> x = dsptest::Noise(60000, 31u);
    CKCDecimate d;
    d.SetDecimationRate(3);
    d.Decimate(x.data(), 60000, 9e6);
    std::vector<CKComplex> y = StageByStage(x, 3);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        d.Decimate(d.data, d.numPoints, d.sampleRate);
        y = StageByStage(y, 3);
        ASSERT_EQ(d.numPoints, static_cast<int>(y.size()));
        EXPECT_TRUE(SameSamples(d.data, y));
        // A part of it, from inside.
        d.Decimate(d.data + 11, d.numPoints - 11, d.sampleRate);
        y = StageByStage({y.begin() + 11, y.end()}, 3);
        ASSERT_EQ(d.numPoints, static_cast<int>(y.size()));
        EXPECT_TRUE(SameSamples(d.data, y));
        if (d.numPoints < 3 * 2 * 117)
            break;
    }
}

// A stage that fails, for too few points or for want of memory, leaves the
// samples of the stages before it, and the decimator goes on as before with
// the next block.
TEST(CKCDecimateTest, AFailedStageLeavesTheSamplesOfTheStagesBefore)
{
    const std::vector<CKComplex> big = dsptest::Noise(30000, 41u);
    const std::vector<CKComplex> small = dsptest::Noise(5000, 42u);
    CKCDecimate d;
    d.SetDecimationRate(45);
    d.Decimate(big.data(), 30000, 45e3);
    // 5000 by 5 and 3 go, the last 3 has 111 outputs for 117 taps.
    EXPECT_TRUE(Raises([&] { d.Decimate(small.data(), 5000, 45e3); }, 0,
                       "Too few input points for the filter length.",
                       Trail({"CKCFIR::Apply", "CKCDecimate::DecimateBy3", "CKCDecimate::Decimate"})));
    ASSERT_EQ(d.numPoints, 333);
    EXPECT_TRUE(SameSamples(d.data, StageByStage(small, 15)));
    d.Decimate(big.data() + 1, 29999, 45e3);
    EXPECT_TRUE(SameSamples(d.data, StageByStage({big.begin() + 1, big.end()}, 45)));

    // Each allocation in turn fails, on a new decimator and on one that has
    // decimated a smaller block: the samples held are those before the call
    // or those of the stages done, value for value.
    const std::vector<CKComplex> before = StageByStage(small, 5);
    for (bool used : {false, true}) {
        int stagesFailed = 0;
        for (int failAt = 1;; ++failAt) {
            SCOPED_TRACE(::testing::Message() << (used ? "used" : "new") << ", allocation " << failAt);
            ASSERT_LT(failAt, 100);
            CKCDecimate e;
            e.SetDecimationRate(45);
            std::vector<CKComplex> earlier;
            if (used) {
                e.SetDecimationRate(5);
                e.Decimate(small.data(), 5000, 45e3);
                earlier = before;
                e.SetDecimationRate(45);
            }
            cksignal::gFailAllocationAfter = failAt;
            std::unique_ptr<CKError> error = dsptest::Caught([&] { e.Decimate(big.data(), 30000, 45e3); });
            const bool spent = cksignal::gFailAllocationAfter == 0;
            cksignal::gFailAllocationAfter = 0;
            if (!error) {
                EXPECT_FALSE(spent) << "every allocation counted down";
                EXPECT_TRUE(SameSamples(e.data, StageByStage(big, 45)));
                break;
            }
            EXPECT_EQ(error->code, 1);
            if (e.numPoints == static_cast<int>(earlier.size())) {
                // Failed before the first stage: what was held before.
                if (used) {
                    EXPECT_TRUE(SameSamples(e.data, earlier));
                    EXPECT_DOUBLE_EQ(e.sampleRate, 45e3 / 5);
                }
                continue;
            }
            const int done = 30000 / e.numPoints;
            ASSERT_TRUE(done == 1 || done == 5 || done == 15) << e.numPoints;
            EXPECT_DOUBLE_EQ(e.sampleRate, 45e3 / done);
            EXPECT_TRUE(SameSamples(e.data, StageByStage(big, done)));
            ++stagesFailed;
        }
        EXPECT_GT(stagesFailed, 0) << "no stage met a failed allocation";
    }
}

TEST(CKPrimesTest, MaxPrimeLessThan)
{
    EXPECT_EQ(CKPrimes::MaxPrimeLessThan(3), 2);
    EXPECT_EQ(CKPrimes::MaxPrimeLessThan(100), 97);
    EXPECT_EQ(CKPrimes::MaxPrimeLessThan(1201), 1193);
    EXPECT_EQ(CKPrimes::MaxPrimeLessThan(1200), 1193);
    EXPECT_EQ(CKPrimes::MaxPrimeLessThan(72), 71);
    // Every n against trial division.
    auto isPrime = [](int p) {
        for (int q = 2; q * q <= p; ++q)
            if (p % q == 0)
                return false;
        return p >= 2;
    };
    for (int n = 3; n <= 1201; ++n) {
        int want = n - 1;
        while (!isPrime(want))
            --want;
        ASSERT_EQ(CKPrimes::MaxPrimeLessThan(n), want) << n;
    }
    EXPECT_TRUE(Raises([] { CKPrimes::MaxPrimeLessThan(1202); }, 0, "Number too big.",
                       Trail({"CKPrimes::MaxPrimeLessThan"})));
    for (int small : {2, 1, 0, -3})
        EXPECT_TRUE(Raises([=] { CKPrimes::MaxPrimeLessThan(small); }, 0, "Number too small.",
                           Trail({"CKPrimes::MaxPrimeLessThan"})))
            << small;
}

} // namespace
