/*
 * Checks a frequency shifter against the same product computed directly in double precision.
 * Demodulate multiplies the input by a phasor turning at minus the given frequency, IQDemod does
 * the same at half amplitude, and both leave the result in the object's data and numPoints. One
 * object serves block after block, so several tests reuse it to check that an earlier, aborted or
 * rejected call does not spoil what it holds next. A progress sink, when attached, receives
 * percentages and can request an abort while a shift is running.
 */
#include "dsp/CKCIQDemod.h"

#include "DspTestSupport.h"
#include "common/CountAllocations.h"
#include "framework/CKUnitFormat.h"
#include "signal/CKSignalAlloc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using dsptest::cd;
using dsptest::FakeSink;
using dsptest::Raises;
using dsptest::ToCd;
using dsptest::Trail;

// gain x[i] exp(-j 2 pi f i / fs) in double.
std::vector<cd> Shifted(const std::vector<CKComplex>& x, double fs, double f, double gain)
{
    // The angle is computed afresh from i, so the reference gathers no error along the block.
    std::vector<cd> y(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        y[i] = gain * ToCd(x[i]) * std::polar(1.0, -2.0 * M_PI * f * static_cast<double>(i) / fs);
    return y;
}

TEST(CKCIQDemodTest, ToneShiftedByItsOwnFrequencyBecomesOne)
{
    struct Case {
        double f;
        int n;
    };
    // Frequencies up and down, near 0 and near the rate, over many seed
    // intervals; a negative shift moves upward.
    const Case cases[] = {{12345.6789, 100000}, {-271828.18, 5000}, {0.1, 3001}, {499999.0, 777},
                          {-0.37e6, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f);
        const std::vector<CKComplex> x = dsptest::Tone(c.n, c.f, 1e6);
        CKCIQDemod d;
        d.Demodulate(x.data(), c.n, 1e6, c.f);
        ASSERT_EQ(d.numPoints, c.n);
        EXPECT_EQ(d.sampleRate, 1e6);
        EXPECT_FALSE(d.aborted);
        // The largest error over the whole block is kept, so a slow drift in phase or amplitude
        // shows even when the early samples are good.
        double worst = 0.0;
        for (int i = 0; i < c.n; ++i)
            worst = std::max(worst, std::abs(ToCd(d.data[i]) - 1.0));
        EXPECT_LT(worst, 1e-5);
    }
}

TEST(CKCIQDemodTest, QuarterRateRotatesByMinusJ)
{
    // A shift of 1 at a rate of 4 turns the phasor by -90 degrees per sample. With a constant 1 as
    // input the output is the phasor itself: 1, -j, -1, j and round again, so sample 5 is compared
    // with want[1] = -j.
    std::vector<CKComplex> x(9, CKComplex(1.0f, 0.0f));
    CKCIQDemod d;
    d.Demodulate(x.data(), 9, 4.0, 1.0);
    const CKComplex want[] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(d.data[i].re, want[i % 4].re, 1e-6) << i;
        EXPECT_NEAR(d.data[i].im, want[i % 4].im, 1e-6) << i;
    }
}

TEST(CKCIQDemodTest, BlocksOfEveryLengthMatchTheDirectProduct)
{
    // The lengths end just before, on and just after a 50-sample boundary; 1234 is 24 whole blocks
    // and 34 samples over.
    for (int n : {1, 2, 3, 4, 5, 49, 50, 51, 99, 100, 101, 1234}) {
        SCOPED_TRACE(n);
        const std::vector<CKComplex> x = dsptest::Noise(n, static_cast<unsigned>(n));
        CKCIQDemod d;
        d.Demodulate(x.data(), n, 48000.0, 3210.5);
        ASSERT_EQ(d.numPoints, n);
        EXPECT_LT(dsptest::MaxError(d.data, Shifted(x, 48000.0, 3210.5, 1.0)), 4e-7);

        // Half the amplitude also halves the rounding error, hence gain 0.5 and half the
        // tolerance.
        d.IQDemod(x.data(), n, 48000.0, 3210.5);
        ASSERT_EQ(d.numPoints, n);
        EXPECT_LT(dsptest::MaxError(d.data, Shifted(x, 48000.0, 3210.5, 0.5)), 2e-7);
    }
}

// A shifter used block after block shifts into the buffer it holds: no new
// buffer for a block that fits, and a smaller block after a bigger one reads
// right.
TEST(CKCIQDemodTest, BlocksThatFitAreShiftedIntoTheBufferHeld)
{
    struct Block {
        int n;
        int allocations;
    };
    // 600 reuses the buffer made for 1000 and 1001 outgrows it. The last row expects a new buffer
    // for 400 after 1001, so having room is not the only condition for reuse.
    const Block blocks[] = {{1000, 1}, {1000, 0}, {600, 0}, {1001, 1}, {400, 1}};
    CKCIQDemod d;
    for (const Block& b : blocks) {
        SCOPED_TRACE(b.n);
        // The input is built outside the measured lambda, so its own allocation is not counted.
        const std::vector<CKComplex> x = dsptest::Noise(b.n, static_cast<unsigned>(b.n));
        EXPECT_EQ(lvtest::AllocationsOf([&] { d.Demodulate(x.data(), b.n, 48000.0, 3210.5); }), b.allocations);
        ASSERT_EQ(d.numPoints, b.n);
        EXPECT_LT(dsptest::MaxError(d.data, Shifted(x, 48000.0, 3210.5, 1.0)), 4e-7);
    }
}

TEST(CKCIQDemodTest, ZeroShiftKeepsOrHalvesTheSamples)
{
    const std::vector<CKComplex> x = dsptest::Noise(120, 7u);
    CKCIQDemod d;
    d.Demodulate(x.data(), 120, 1e3, 0.0);
    // With no shift the copy must be bit for bit, so no phasor rounding may touch it. Halving a
    // float only lowers its exponent, which is why the IQDemod results below are compared exactly
    // too.
    EXPECT_EQ(std::memcmp(d.data, x.data(), sizeof(CKComplex) * 120), 0);
    d.IQDemod(x.data(), 120, 1e3, 0.0);
    for (int i = 0; i < 120; ++i) {
        EXPECT_EQ(d.data[i].re, 0.5f * x[static_cast<size_t>(i)].re);
        EXPECT_EQ(d.data[i].im, 0.5f * x[static_cast<size_t>(i)].im);
    }
    // The result held may be the input of the next shift: back and forth.
    const std::vector<CKComplex> y = dsptest::Noise(300, 8u);
    d.Demodulate(y.data(), 300, 1e3, 123.0);
    // The input is the object's own buffer, so it must not be released or overwritten before it is
    // read. Both runs start their phase at sample 0, so the two rotations cancel index by index.
    d.Demodulate(d.data, d.numPoints, 1e3, -123.0);
    std::vector<cd> want(y.size());
    for (size_t i = 0; i < y.size(); ++i)
        want[i] = ToCd(y[i]);
    EXPECT_LT(dsptest::MaxError(d.data, want), 1e-6);
}

TEST(CKCIQDemodTest, ProgressInPercent)
{
    const int n = 1000;
    const std::vector<CKComplex> x = dsptest::Noise(n, 1u);
    CKCIQDemod d;
    FakeSink sink;
    d.progress = &sink;
    d.Demodulate(x.data(), n, 1e3, 1.0);
    // Guards the fixed indices used below, at the front and at size() - 2.
    ASSERT_GE(sink.events.size(), 3u);
    EXPECT_EQ(sink.events[0].kind, 'R');
    EXPECT_EQ(sink.events[0].value, 100);
    EXPECT_EQ(sink.events[1].kind, 'P');
    EXPECT_EQ(sink.events[1].value, 0);
    // Each 50 samples, sent when the percentage changes.
    int last = 0;
    // Starts after the opening 'R' and 0 and stops before the closing 'Z'. The strict comparison
    // with last fails on a repeated percentage.
    for (size_t i = 2; i + 1 < sink.events.size(); ++i) {
        EXPECT_EQ(sink.events[i].kind, 'P');
        EXPECT_GT(sink.events[i].value, last);
        last = sink.events[i].value;
    }
    EXPECT_EQ(last, 100);
    EXPECT_EQ(sink.events[sink.events.size() - 2].value, CalcPercentComplete(n, n));
    EXPECT_EQ(sink.events.back().kind, 'Z');
}

TEST(CKCIQDemodTest, AbortKeepsWhatWasShiftedSoFar)
{
    const int n = 1000;
    const std::vector<CKComplex> x = dsptest::Noise(n, 2u);
    // The earlier result has 500 unshifted samples at 2e3, so a stale count, rate or sample would
    // fail the checks below.
    for (bool earlierResult : {false, true}) {
        SCOPED_TRACE(earlierResult ? "after an earlier result" : "on first use");
        CKCIQDemod d;
        if (earlierResult)
            d.Demodulate(x.data(), 500, 2e3, 0.0);
        FakeSink sink;
        d.progress = &sink;
        int blocks = 0;
        // Abort during the fourth block of 50.
        sink.onProgress = [&](int position) {
            // Position 0 is sent before any block is shifted and is not counted.
            if (position > 0 && ++blocks == 4)
                sink.RequestAbort();
        };
        // An abort is not an error: no exception leaves Demodulate, and the caller learns of it
        // from aborted.
        ASSERT_EQ(dsptest::Caught([&] { d.Demodulate(x.data(), n, 1e3, 77.0); }), nullptr);
        EXPECT_TRUE(d.aborted);
        EXPECT_EQ(d.sampleRate, 1e3);
        // The percentage is sent only when it changes, so blocks that do not
        // move it are not counted above; the prefix is what matters.
        ASSERT_GT(d.numPoints, 0);
        ASSERT_LT(d.numPoints, n);
        // Only whole blocks are kept, so the count is a multiple of 50.
        EXPECT_EQ(d.numPoints % 50, 0);
        const std::vector<cd> want = Shifted(x, 1e3, 77.0, 1.0);
        EXPECT_LT(dsptest::MaxError(d.data, std::vector<cd>(want.begin(), want.begin() + d.numPoints)),
                  4e-7);
        EXPECT_EQ(sink.events.back().kind, 'Z');

        // The next run (re-armed) is whole and not scaled by the abort.
        sink.ClearAbort();
        sink.onProgress = nullptr;
        d.Demodulate(x.data(), n, 1e3, 77.0);
        EXPECT_FALSE(d.aborted);
        ASSERT_EQ(d.numPoints, n);
        EXPECT_LT(dsptest::MaxError(d.data, want), 4e-7);
    }
}

TEST(CKCIQDemodTest, Errors)
{
    const std::vector<CKComplex> x = dsptest::Noise(10, 3u);
    CKCIQDemod d;
    d.Demodulate(x.data(), 10, 1e3, 5.0);
    // Taken by value, since the buffer may change. Sample 0 would tell less: its phase is zero at
    // any shift frequency.
    const CKComplex held = d.data[3];
    for (const dsptest::BadBlock& c : dsptest::BadBlocks(x.data(), 10, 1e3)) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(Raises([&] { d.Demodulate(c.data, c.n, c.rate, 1.0); }, 0, c.text,
                           Trail({"CKCIQDemod::Demodulate"})));
        // The trail names the entry point called, so an error from IQDemod does not show up as one
        // from Demodulate.
        EXPECT_TRUE(Raises([&] { d.IQDemod(c.data, c.n, c.rate, 1.0); }, 0, c.text,
                           Trail({"CKCIQDemod::IQDemod"})));
        ASSERT_EQ(d.numPoints, 10);
        EXPECT_EQ(d.data[3].re, held.re);
    }
    // A block the buffer held has no room for needs a new one.
    const std::vector<CKComplex> longer = dsptest::Noise(25, 4u);
    // The failure count is global, so it must go back to 0 before other code allocates. The failed
    // call must leave the 10 earlier samples readable, so the old buffer cannot be given up before
    // the new one is obtained.
    cksignal::gFailAllocationAfter = 1;
    EXPECT_TRUE(Raises([&] { d.Demodulate(longer.data(), 25, 1e3, 1.0); }, 1, "Error allocating memory.",
                       Trail({"CKCIQDemod::Demodulate"})));
    cksignal::gFailAllocationAfter = 0;
    EXPECT_EQ(d.numPoints, 10);
    EXPECT_EQ(d.data[3].re, held.re);
}

} // namespace
