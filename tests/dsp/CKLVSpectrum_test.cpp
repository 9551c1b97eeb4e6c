#include "dsp/CKLVSpectrum.h"

#include "DspTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using dsptest::Raises;
using dsptest::ToCd;
using dsptest::Trail;

constexpr double kRate = 1e6;
constexpr double kCenter = 100e6;

const char kTooSmall[] = "Resolution bandwidth too small. Please increase the RBW.";
const char kTooLarge[] = "Resolution bandwidth too large. Please decrease the RBW.";

std::unique_ptr<CKCArrayTD> Block(const std::vector<CKComplex>& x, double rate, double startTime = 0.0)
{
    auto b = std::make_unique<CKCArrayTD>();
    b->Set(static_cast<int>(x.size()), x.data(), rate, startTime);
    return b;
}

// 801 points 1 kHz apart, centred on the recording's centre frequency.
void Configure(CKLVSpectrum& s, double rbw = 1000.0)
{
    s.SetStartStop(801, kCenter - 400e3, kCenter + 400e3, kCenter, 800e3);
    s.SetRBW(rbw);
    s.Setup();
}

TEST(CKLVSpectrumTest, OnBinToneHasItsAmplitude)
{
    CKLVSpectrum s;
    Configure(s);
    for (const auto& [offset, amplitude] : {std::pair{123e3, 1.0}, {-250e3, 1.0}, {0.0, 0.25}}) {
        SCOPED_TRACE(offset);
        auto block = Block(dsptest::Tone(4000, offset, kRate, amplitude, 0.3), kRate, 2.5);
        s.SetInput(block.get());
        s.Execute();
        const CKCSpectrumArray& out = *s.output;
        ASSERT_EQ(out.numPoints, 801);
        EXPECT_DOUBLE_EQ(out.startFreq, kCenter - 400e3);
        EXPECT_DOUBLE_EQ(out.freqStep, 1000.0);
        EXPECT_DOUBLE_EQ(out.stopFreq, kCenter + 400e3);
        const int bin = static_cast<int>(std::lround(offset / 1000.0)) + 400;
        EXPECT_NEAR(std::abs(ToCd(out.data[bin])), amplitude, 1e-5 * amplitude);
        // The Gaussian window leaves nothing far from the tone.
        EXPECT_LT(std::abs(ToCd(out.data[(bin + 400) % 801])), 1e-4);
    }
    EXPECT_EQ(s.window->numPoints, 1839);
    EXPECT_EQ(s.window->shape, WindowShape::Gaussian346);
}

// Execute on a block reads it where it lies: the tone's amplitude and the
// block's times as with SetInput, the rate taken the same way, no copy kept
// (input stays as it was), and SetInput's errors under Execute's name.
TEST(CKLVSpectrumTest, ExecuteOnABlockReadsItInPlace)
{
    CKLVSpectrum s;
    Configure(s);
    auto block = Block(dsptest::Tone(4000, 123e3, kRate, 0.5, 0.3), kRate, 2.5);
    s.Execute(block.get());
    EXPECT_EQ(s.input, nullptr);
    EXPECT_EQ(s.sampleRate, kRate);
    ASSERT_EQ(s.output->numPoints, 801);
    EXPECT_NEAR(std::abs(ToCd(s.output->data[523])), 0.5, 5e-6);
    EXPECT_DOUBLE_EQ(s.output->blockStartTime, 2.5);
    EXPECT_DOUBLE_EQ(s.output->blockCenterTime, 2.5 + 919 / kRate);

    // The same numbers as from a copy taken by SetInput.
    CKLVSpectrum copied;
    Configure(copied);
    copied.SetInput(block.get());
    copied.Execute();
    for (int k = 0; k < 801; ++k) {
        ASSERT_EQ(copied.output->data[k].re, s.output->data[k].re) << k;
        ASSERT_EQ(copied.output->data[k].im, s.output->data[k].im) << k;
    }
    // A later block of another rate rebuilds the transform; input still none.
    auto moved = Block(dsptest::Noise(2000, 5u), kRate + 1.5, 1.0);
    s.Execute(moved.get());
    EXPECT_EQ(s.sampleRate, kRate + 1.5);
    EXPECT_FALSE(s.rebuildTransform);
    EXPECT_EQ(s.input, nullptr);

    const std::string trail = Trail({"CKLVSpectrum::Execute"});
    EXPECT_TRUE(Raises([&] { s.Execute(nullptr); }, 0, "Null pointer to input data.", trail));
    CKCArrayTD empty;
    empty.sampleRate = kRate;
    EXPECT_TRUE(Raises([&] { s.Execute(&empty); }, 0, "Invalid number of input points.", trail));
    auto shortBlock = Block(dsptest::Noise(1838, 1u), kRate + 1.5);
    EXPECT_TRUE(Raises([&] { s.Execute(shortBlock.get()); }, 0, kTooSmall, trail));
}

TEST(CKLVSpectrumTest, BlockTimesAndOrigin)
{
    CKLVSpectrum s;
    Configure(s);
    auto block = Block(dsptest::Noise(2000, 4u), kRate, 3.25);
    CKDateTime origin;
    origin.Set(1, 2, 2024, 10, 11, 12.5);
    block->SetTimeOrigin(origin);
    s.SetInput(block.get());
    s.Execute();
    EXPECT_DOUBLE_EQ(s.output->blockStartTime, 3.25);
    EXPECT_DOUBLE_EQ(s.output->blockHalfDuration, 919 / kRate);
    EXPECT_DOUBLE_EQ(s.output->blockCenterTime, 3.25 + 919 / kRate);
    EXPECT_EQ(s.output->GetTimeOrigin().date.year, 2024);

    // A rate within 1 Hz keeps the stored one, for the time step and the times.
    auto near = Block(dsptest::Noise(2000, 5u), kRate + 0.8, 1.0);
    s.SetInput(near.get());
    EXPECT_EQ(s.sampleRate, kRate);
    EXPECT_FALSE(s.rebuildTransform);
    s.Execute();
    EXPECT_DOUBLE_EQ(s.output->blockHalfDuration, 919 / kRate);
    auto moved = Block(dsptest::Noise(2000, 5u), kRate + 1.5, 1.0);
    s.SetInput(moved.get());
    EXPECT_EQ(s.sampleRate, kRate + 1.5);
    EXPECT_TRUE(s.rebuildTransform);
}

// A recording of a few hertz or less: a fixed tolerance of 1 Hz left the
// first block's rate of 1 Hz or below untaken (the spectrum then had no rate
// and refused every block) and kept 1.3 Hz for a block of 0.5 Hz. A tone of
// 0.1 Hz in a recording of 0.5 Hz shows at 0.1 Hz with its amplitude.
TEST(CKLVSpectrumTest, SlowRecordingsHaveTheirOwnRate)
{
    for (const double before : {0.0, 1.3}) {
        SCOPED_TRACE(before);
        CKLVSpectrum s;
        constexpr double kSlow = 0.5;
        if (before > 0.0) {
            s.SetStartStop(101, -0.5, 0.5, 0.0, 1.0);
            s.SetRBW(0.01);
            s.Setup();
            auto earlier = Block(dsptest::Noise(4000, 3u), before);
            s.SetInput(earlier.get());
            s.Execute();
            EXPECT_EQ(s.sampleRate, before);
        }
        // 101 points 2.5 mHz apart over the recording's span of 0.25 Hz.
        s.SetStartStop(101, -0.125, 0.125, 0.0, 0.25);
        s.SetRBW(0.0025);
        s.Setup();
        auto block = Block(dsptest::Tone(4000, 0.1, kSlow, 1.0, 0.3), kSlow);
        s.SetInput(block.get());
        EXPECT_EQ(s.sampleRate, kSlow);
        s.Execute();
        const CKCSpectrumArray& out = *s.output;
        ASSERT_EQ(out.numPoints, 101);
        EXPECT_NEAR(std::abs(ToCd(out.data[90])), 1.0, 1e-4) << "0.1 Hz";
        EXPECT_LT(std::abs(ToCd(out.data[50])), 1e-3) << "0 Hz";
        // Moves much smaller than a hertz are moves here.
        s.SetStartStop(101, -0.1, 0.1, 0.0, 0.2);
        EXPECT_TRUE(s.rebuildTransform);
        EXPECT_EQ(s.startFreq, -0.1);
    }
}

TEST(CKLVSpectrumTest, WindowLengthLimits)
{
    CKLVSpectrum s;
    Configure(s);
    auto shortBlock = Block(dsptest::Noise(1838, 1u), kRate);
    s.SetInput(shortBlock.get());
    EXPECT_TRUE(Raises([&] { s.Execute(); }, 0, kTooSmall, Trail({"CKLVSpectrum::Execute"})));
    auto fullBlock = Block(dsptest::Noise(1839, 1u), kRate);
    s.SetInput(fullBlock.get());
    s.Execute();

    s.SetRBW(700e3); // 3 points
    s.Execute();
    EXPECT_EQ(s.window->numPoints, 3);
    s.SetRBW(1e6); // 2 points
    EXPECT_TRUE(Raises([&] { s.Execute(); }, 0, kTooLarge, Trail({"CKLVSpectrum::Execute"})));

    // An RBW too small for any window reads as too small, not too large.
    for (double rbw : {1e-4, 1e-300}) {
        s.SetRBW(rbw);
        EXPECT_TRUE(Raises([&] { s.Execute(); }, 0, kTooSmall, Trail({"CKLVSpectrum::Execute"})));
    }
    EXPECT_EQ(s.CalcNumSamples(1000.0, kRate), 1839);
    EXPECT_EQ(s.CalcNumSamples(1e-300, kRate), 0x7fffffff);
}

TEST(CKLVSpectrumTest, RebuildRules)
{
    CKLVSpectrum s;
    EXPECT_TRUE(s.rebuildTransform);
    EXPECT_TRUE(s.rebuildWindow);
    EXPECT_EQ(s.shape, WindowShape::Gaussian346);
    Configure(s);
    auto block = Block(dsptest::Noise(4000, 2u), kRate);
    s.SetInput(block.get());
    s.Execute();
    EXPECT_FALSE(s.rebuildTransform);
    EXPECT_FALSE(s.rebuildWindow);

    // Moves of up to 1 Hz with the same count change nothing, not even the
    // stored values.
    s.SetStartStop(801, kCenter - 400e3 + 0.5, kCenter + 400e3 - 0.5, kCenter + 1.0, 800e3 - 0.5);
    EXPECT_FALSE(s.rebuildTransform);
    EXPECT_EQ(s.startFreq, kCenter - 400e3);
    EXPECT_EQ(s.centerFreq, kCenter);
    s.SetStartStop(801, kCenter - 400e3 + 1.5, kCenter + 400e3, kCenter, 800e3);
    EXPECT_TRUE(s.rebuildTransform);
    EXPECT_EQ(s.startFreq, kCenter - 400e3 + 1.5);
    s.Execute();
    s.SetStartStop(802, kCenter - 400e3 + 1.5, kCenter + 400e3, kCenter, 800e3);
    EXPECT_TRUE(s.rebuildTransform);
    EXPECT_EQ(s.numFreqs, 802);
    s.Execute();

    // The RBW is always stored; only a move above 1 Hz marks both.
    s.SetRBW(1000.6);
    EXPECT_EQ(s.rbw, 1000.6);
    EXPECT_FALSE(s.rebuildTransform);
    EXPECT_FALSE(s.rebuildWindow);
    // ... but its window length changed, so the next block rebuilds both.
    s.Execute();
    EXPECT_EQ(s.window->numPoints, 1838);
    EXPECT_EQ(s.czt->numTimePoints, 1838);
    const CKComplex* chirp = s.czt->preChirp;
    s.Execute();
    EXPECT_EQ(s.czt->preChirp, chirp); // nothing moved: nothing rebuilt
    s.SetRBW(1002.0);
    EXPECT_TRUE(s.rebuildTransform);
    EXPECT_TRUE(s.rebuildWindow);

    // A failing Execute changes neither flag and keeps the last result.
    s.Execute();
    const CKComplex last = s.output->data[10];
    s.SetStartStop(900, kCenter, kCenter, kCenter, 0.0);
    EXPECT_TRUE(Raises([&] { s.Execute(); }, 0, "Stop frequency less than or equal to start frequency.",
                       Trail({"CKLVSpectrum::Execute"})));
    EXPECT_TRUE(s.rebuildTransform);
    EXPECT_FALSE(s.rebuildWindow);
    EXPECT_EQ(s.output->numPoints, 802);
    EXPECT_EQ(s.output->data[10].re, last.re);
}

TEST(CKLVSpectrumTest, TwoFrequenciesAreTheEnds)
{
    CKLVSpectrum s;
    s.SetStartStop(2, kCenter - 1000.0, kCenter + 3000.0, kCenter, 4000.0);
    s.SetRBW(1000.0);
    s.Setup();
    auto block = Block(dsptest::Tone(1839, 3000.0, kRate), kRate);
    s.SetInput(block.get());
    s.Execute();
    EXPECT_EQ(s.output->startFreq, kCenter - 1000.0);
    EXPECT_EQ(s.output->stopFreq, kCenter + 3000.0);
    EXPECT_NEAR(std::abs(ToCd(s.output->data[1])), 1.0, 1e-5);
}

TEST(CKLVSpectrumTest, Rejects)
{
    CKLVSpectrum s;
    EXPECT_TRUE(Raises([&] { s.SetStartStop(1, 0, 1, 0, 1); }, 0, "Invalid number of frequencies.",
                       Trail({"CKLVSpectrum::SetStartStop"})));
    EXPECT_TRUE(Raises([&] { s.SetRBW(0.0); }, 0, "Invalid resolution bandwidth.", Trail({"CKLVSpectrum::SetRBW"})));
    EXPECT_TRUE(Raises([&] { s.SetRBW(std::nan("")); }, 0, "Invalid resolution bandwidth.", Trail({"CKLVSpectrum::SetRBW"})));
    EXPECT_TRUE(Raises([&] { s.SetInput(nullptr); }, 0, "Null pointer to input data.", Trail({"CKLVSpectrum::SetInput"})));
    CKCArrayTD empty;
    empty.sampleRate = kRate;
    EXPECT_TRUE(Raises([&] { s.SetInput(&empty); }, 0, "Invalid number of input points.", Trail({"CKLVSpectrum::SetInput"})));
    CKCArrayTD noRate;
    noRate.Set(5, dsptest::Noise(5, 1u).data(), 1.0, 0.0);
    noRate.sampleRate = 0.0;
    EXPECT_TRUE(Raises([&] { s.SetInput(&noRate); }, 0, "Invalid input sample rate.", Trail({"CKLVSpectrum::SetInput"})));

    const std::string trail = Trail({"CKLVSpectrum::Execute"});
    EXPECT_TRUE(Raises([&] { s.Execute(); }, 0, "Null pointer to input data.", trail));
    auto block = Block(dsptest::Noise(3000, 1u), kRate);
    s.SetInput(block.get());
    EXPECT_TRUE(Raises([&] { s.Execute(); }, 0, "Invalid number of frequencies.", trail));
    s.SetStartStop(11, kCenter - 5e3, kCenter + 5e3, kCenter, 1e4);
    EXPECT_TRUE(Raises([&] { s.Execute(); }, 0, "Invalid resolution bandwidth.", trail));
    s.SetRBW(1000.0);
    s.input->sampleRate = 0.0;
    EXPECT_TRUE(Raises([&] { s.Execute(); }, 0, "Invalid sample rate for the input data.", trail));
    s.input->sampleRate = kRate;
    // The owner may release the copied block between blocks.
    s.input->DeleteData();
    EXPECT_TRUE(Raises([&] { s.Execute(); }, 0, "Invalid number of points in the input data.", trail));
    s.SetInput(block.get());

    // Without Setup the objects are made on first use.
    EXPECT_EQ(s.window, nullptr);
    s.Execute();
    EXPECT_EQ(s.output->numPoints, 11);
}

} // namespace
