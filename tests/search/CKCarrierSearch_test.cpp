#include "SignalMakers.h"
#include "common/ExpectError.h"

#include "search/CKCarrierSearch.h"
#include "search/CKLVCarrierSearch.h"
#include "search/CKNoiseFloor.h"
#include "signal/CKCArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using lvtest::RaisesError;
using namespace searchtest;

constexpr double kRate = 1e6;

std::vector<CarrierSearchResult> Results(const CKCarrierSearch& s)
{
    std::vector<CarrierSearchResult> out;
    if (s.results)
        for (int i = 0; i < s.results->GetCount(); ++i)
            out.push_back(s.results->GetItems()[i]);
    return out;
}

void SetBlock(CKCarrierSearch& s, const Samples& x, double rbw, double start = 0.0, double fs = kRate)
{
    s.input = x.data();
    s.numInputPoints = static_cast<int>(x.size());
    s.sampleRate = fs;
    s.resolutionBW = rbw;
    s.inputStartTime = start;
}

// One block searched, then the carriers still running ended: everything found.
std::vector<CarrierSearchResult> SearchAll(CKCarrierSearch& s, const Samples& x, double rbw)
{
    SetBlock(s, x, rbw);
    s.Search();
    std::vector<CarrierSearchResult> all = Results(s);
    s.ProcessFinalResults();
    for (const CarrierSearchResult& r : Results(s))
        all.push_back(r);
    return all;
}

void Band(CKCarrierSearch& s, float threshold)
{
    s.minFrequency = -400e3;
    s.maxFrequency = 400e3;
    s.thresholdLevel = threshold;
}

// A search whose lists exist (a quiet block made them) and whose band,
// smoothing width and threshold amplitude are set by hand, for spectra fed to
// its two steps directly.
void HandFed(CKCarrierSearch& s, int lower, int upper, int width, float amplitude)
{
    Band(s, 10.0f);
    const Samples quiet(5000);
    SetBlock(s, quiet, 10e3);
    s.Search();
    s.lowerSearchBin = lower;
    s.upperSearchBin = upper;
    s.smoothingWidth = width;
    s.amplitudeThreshold = amplitude;
}

// A recording fed through the runner the way the search session cuts it:
// reads of the read length, each starting the overlap before the end of the
// last, as long as more than the minimum block lies after it; then the
// carriers still running are ended.
std::vector<CarrierSearchResult> RunRecording(CKLVCarrierSearch& runner, const Samples& x, double fs, int* blocks)
{
    int overlap = 0;
    int minimum = 0;
    int read = 0;
    runner.CalcInputNumPoints(fs, runner.rbw, &overlap, &minimum, &read);
    runner.search->FreeWorkBuffers();
    std::vector<CarrierSearchResult> all;
    const int64_t stop = static_cast<int64_t>(x.size());
    int64_t current = 0;
    *blocks = 0;
    for (;;) {
        const int64_t start = std::max<int64_t>(current - overlap, 0);
        int64_t count = read;
        if (start + read >= stop) {
            count = stop - start;
            if (count < minimum)
                break;
        }
        CKCArrayTD block(static_cast<int>(count), x.data() + start, fs, static_cast<double>(start) / fs);
        runner.SetInput(&block);
        runner.Execute();
        ++*blocks;
        for (const CarrierSearchResult& r : Results(*runner.search))
            all.push_back(r);
        current = start + count;
        if (!(current + minimum < stop))
            break;
    }
    runner.search->ProcessFinalResults();
    for (const CarrierSearchResult& r : Results(*runner.search))
        all.push_back(r);
    return all;
}

// The worked example of 1 MHz and 10 kHz in one block of the read length, with
// a tone 25 dB above the threshold running through it.
TEST(CarrierSearch, WorkedExampleAndACWTone)
{
    const int n = 220412;
    const double toneDbm = -20.0;
    const double toneFreq = 123456.7;
    Samples x = Noise(n, 1e-10, 1);
    AddTone(x, AmplitudeForDbm(toneDbm), toneFreq, kRate);
    CKCarrierSearch s;
    Band(s, static_cast<float>(toneDbm - 25.0));
    SetBlock(s, x, 10e3, 0.0);
    s.Search();

    EXPECT_EQ(s.windowLength, 184);
    EXPECT_NEAR(s.resolutionBW, 9994.565, 1e-3);
    EXPECT_NEAR(s.timeResolution, 44.16e-6, 1e-12);
    EXPECT_EQ(s.hop, 22);
    EXPECT_NEAR(s.spectrumTimeStep, 22e-6, 1e-15);
    EXPECT_NEAR(s.firstSpectrumTime, 92e-6, 1e-15);
    EXPECT_EQ(s.fftSize, 1024);
    EXPECT_DOUBLE_EQ(s.binWidth, 976.5625);
    EXPECT_DOUBLE_EQ(s.firstBinFrequency, -499023.4375);
    EXPECT_EQ(s.smoothingWidth, 11);
    EXPECT_EQ(s.lowerSearchBin, 101);
    EXPECT_EQ(s.upperSearchBin, 921);
    EXPECT_EQ(s.numPositions, 10011);
    int overlap = 0;
    int minimum = 0;
    int read = 0;
    s.CalcInputNumPoints(kRate, 10e3, &overlap, &minimum, &read);
    EXPECT_EQ(overlap, 250);
    EXPECT_EQ(minimum, 184);
    EXPECT_EQ(read, 220412);

    // Still running at the end of the block: nothing ended within it.
    EXPECT_TRUE(Results(s).empty());
    s.ProcessFinalResults();
    const std::vector<CarrierSearchResult> found = Results(s);
    ASSERT_EQ(found.size(), 1u);
    const CarrierSearchResult& r = found[0];
    EXPECT_NEAR(r.frequency, toneFreq, s.binWidth / 4);
    EXPECT_NEAR(r.bandwidth, s.resolutionBW, s.binWidth);
    // The half-power region of the window holds about 76 % of a tone's power.
    EXPECT_NEAR(r.power, toneDbm - 1.0, 0.3);
    EXPECT_NEAR(r.startTime, s.firstSpectrumTime, 2 * s.spectrumTimeStep);
    EXPECT_NEAR(r.duration, (s.numPositions - 4) * s.spectrumTimeStep, 1e-9);
    EXPECT_EQ(r.flag, 0);
    EXPECT_EQ(r.active, 1);
}

TEST(CarrierSearch, BandLimitedNoiseCarrierHasItsBandwidthAndPower)
{
    const double f1 = 100e3;
    const double f2 = 200e3;
    Samples x = BandNoise(1 << 17, kRate, f1, f2, 3);
    const double dbm = DbmOfMeanSquare(MeanSquare(x));
    CKCarrierSearch s;
    Band(s, static_cast<float>(dbm - 30.0));
    const std::vector<CarrierSearchResult> found = SearchAll(s, x, 10e3);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0].bandwidth, f2 - f1, 0.1 * (f2 - f1));
    EXPECT_NEAR(found[0].frequency, (f1 + f2) / 2, 0.05 * (f2 - f1));
    EXPECT_NEAR(found[0].power, dbm, 1.0);
}

// An averaged spectrum stamped t holds the windows of t - 3 hops to t + 3
// hops, each reaching half a window (92 samples) to either side: a carrier is
// seen from up to that far before its first sample, and ends only where an
// averaged spectrum holds none of it. The seven positions span 6 hops plus a
// window (8.4 hops), so a gap must outlast that to split a carrier.
TEST(CarrierSearch, AGapLongerThanTheAveragedSpanSplitsACarrier)
{
    const int hop = 22;
    const int g = 184;
    const double early = (g / 2 + 3 * hop) / kRate;
    struct Case {
        int gap;
        size_t carriers;
    };
    for (const Case c : {Case{2 * hop, 1}, Case{8 * hop, 1}, Case{g + 3 * hop, 2}, Case{g + 8 * hop, 2}}) {
        SCOPED_TRACE("gap " + std::to_string(c.gap));
        const int second = 30000 + c.gap;
        Samples x = Noise(60000, 1e-10, 2);
        AddTone(x, AmplitudeForDbm(-20.0), -50e3, kRate, 5000, 30000);
        AddTone(x, AmplitudeForDbm(-20.0), -50e3, kRate, second, 55000);
        CKCarrierSearch s;
        Band(s, -45.0f);
        const std::vector<CarrierSearchResult> found = SearchAll(s, x, 10e3);
        ASSERT_EQ(found.size(), c.carriers);
        EXPECT_GE(found[0].startTime, 5000 / kRate - early);
        EXPECT_LE(found[0].startTime, 5000 / kRate + hop / kRate);
        const CarrierSearchResult& last = found.back();
        EXPECT_LE(last.startTime + last.duration, 55000 / kRate + early);
        EXPECT_GE(last.startTime + last.duration, 55000 / kRate - hop / kRate);
        if (c.carriers == 2) {
            EXPECT_GE(found[1].startTime, second / kRate - early);
            EXPECT_LE(found[1].startTime, second / kRate + hop / kRate);
        }
    }
}

TEST(CarrierSearch, CarriersSeenInOneSpectrumAreDropped)
{
    // 100 bins, threshold 1.
    CKCarrierSearch s;
    HandFed(s, 0, 99, 1, 1.0f);
    const int n = 100;
    auto spectrum = [&](std::initializer_list<std::pair<int, int>> bands) {
        std::vector<float> p(n, 0.0f);
        for (const auto& [from, to] : bands)
            for (int k = from; k <= to; ++k)
                p[static_cast<size_t>(k)] = 4.0f;
        return p;
    };
    auto feed = [&](const std::vector<float>& p, double t) {
        std::vector<float> q(p.size());
        for (size_t k = 0; k < p.size(); ++k)
            q[k] = std::sqrt(p[k]);
        s.SearchSpectrumForCarriers(p.data(), q.data(), n, 0.0, 1.0, t);
        s.UpdateResultsFromSpectrum(p.data(), n, 0.0, 1.0);
    };
    // Two carriers in the first spectrum; the one at 60..70 is missing from
    // the second and ends with duration 0; the one at 10..20 runs on.
    feed(spectrum({{10, 20}, {60, 70}}), 1.0);
    feed(spectrum({{11, 21}}), 2.0);
    ASSERT_EQ(Results(s).size(), 1u);
    EXPECT_EQ(Results(s)[0].duration, 0.0);
    // A third carrier appears in the last spectrum only.
    feed(spectrum({{12, 22}, {80, 90}}), 3.0);
    s.ProcessFinalResults();
    const std::vector<CarrierSearchResult> found = Results(s);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].startTime, 1.0);
    EXPECT_EQ(found[0].duration, 2.0);
}

TEST(CarrierSearch, RunsOfOneSpectrumMergeIntoTheRunningCarrierTheyOverlap)
{
    CKCarrierSearch s;
    HandFed(s, 0, 99, 1, 1.0f);
    std::vector<float> p(100, 0.0f);
    std::vector<float> q(100, 0.0f);
    auto band = [&](int from, int to, float v) {
        for (int k = from; k <= to; ++k) {
            p[static_cast<size_t>(k)] = v;
            q[static_cast<size_t>(k)] = std::sqrt(v);
        }
    };
    band(20, 40, 4.0f);
    s.SearchSpectrumForCarriers(p.data(), q.data(), 100, 0.0, 1.0, 0.0);
    s.UpdateResultsFromSpectrum(p.data(), 100, 0.0, 1.0);
    ASSERT_EQ(s.runningCarriers->GetCount(), 1);
    // The band splits in two; both halves overlap the running carrier, and a
    // third run far away starts a carrier of its own.
    std::fill(p.begin(), p.end(), 0.0f);
    std::fill(q.begin(), q.end(), 0.0f);
    band(22, 29, 4.0f);
    band(31, 36, 4.0f);
    band(70, 75, 4.0f);
    s.SearchSpectrumForCarriers(p.data(), q.data(), 100, 0.0, 1.0, 1.0);
    EXPECT_EQ(s.spectrumRuns.size(), 3u);
    s.UpdateResultsFromSpectrum(p.data(), 100, 0.0, 1.0);
    ASSERT_EQ(s.runningCarriers->GetCount(), 2);
    EXPECT_EQ(s.runningCarriers->GetItem(0)->numContributions, 3);
    EXPECT_EQ(s.runningCarriers->GetItem(1)->numContributions, 1);
    EXPECT_DOUBLE_EQ(s.runningCarriers->GetItem(1)->MeanLowerEdge(), 70.0);
    // Closed at the first bin at or below the threshold.
    EXPECT_DOUBLE_EQ(s.runningCarriers->GetItem(1)->MeanUpperEdge(), 76.0);
    EXPECT_TRUE(Results(s).empty());
}

TEST(CarrierSearch, ARunAboveTheThresholdUpToTheBandEdgeEndsThere)
{
    CKCarrierSearch s;
    HandFed(s, 10, 50, 1, 1.0f);
    std::vector<float> p(100, 0.0f);
    std::vector<float> q(100, 0.0f);
    for (int k = 40; k < 100; ++k) {
        p[static_cast<size_t>(k)] = 4.0f;
        q[static_cast<size_t>(k)] = 2.0f;
    }
    s.SearchSpectrumForCarriers(p.data(), q.data(), 100, 0.0, 1.0, 0.0);
    ASSERT_EQ(s.spectrumRuns.size(), 1u);
    EXPECT_DOUBLE_EQ(s.spectrumRuns[0].low, 40.0);
    EXPECT_DOUBLE_EQ(s.spectrumRuns[0].high, 50.0);
}

// The smoothing is a centred mean of w bins with zeros beyond the spectrum:
// one bin of power P in an empty spectrum lifts the bins within w/2 of it to
// P/w, and the run closes on the first bin after them.
TEST(CarrierSearch, ASingleBinSpreadsOverTheSmoothingWidth)
{
    const int n = 600;
    CKCarrierSearch s;
    HandFed(s, 0, n - 1, 1, 1.0f);
    for (const int w : {1, 5, 11, 83, 255}) {
        for (const int at : {2, 300, n - 3}) {
            SCOPED_TRACE("w " + std::to_string(w) + " at " + std::to_string(at));
            s.smoothingWidth = w;
            std::vector<float> q(n, 0.0f);
            q[static_cast<size_t>(at)] = std::sqrt(2.0f * static_cast<float>(w)); // mean 2 > 1
            s.SearchSpectrumForCarriers(q.data(), q.data(), n, 0.0, 1.0, 0.0);
            ASSERT_EQ(s.spectrumRuns.size(), 1u);
            const int d = w / 2;
            EXPECT_EQ(s.spectrumRuns[0].low, std::max(at - d, 0));
            EXPECT_EQ(s.spectrumRuns[0].high, std::min(at + d + 1, n - 1));
        }
    }
}

// A bin is above the threshold amplitude A when the square root (rounded to
// single precision) of its mean power is above A, exactly: powers a few ulps
// either side of the boundary fall on the side that comparison puts them.
TEST(CarrierSearch, TheThresholdComparisonIsExact)
{
    const int n = 64;
    CKCarrierSearch s;
    HandFed(s, 0, n - 1, 1, 1.0f);
    int above = 0;
    int below = 0;
    for (const int w : {1, 7, 33}) {
        for (const float a : {1.0f, 0.0316f, 3.3e-4f}) {
            s.smoothingWidth = w;
            s.amplitudeThreshold = a;
            const float inverse = static_cast<float>(1.0 / w);
            float p = a * a * static_cast<float>(w);
            for (int step = 0; step < 8; ++step)
                p = std::nextafter(p, 0.0f);
            for (int step = 0; step < 16; ++step, p = std::nextafter(p, 1e30f)) {
                std::vector<float> q(n, 0.0f);
                q[30] = std::sqrt(p);
                s.SearchSpectrumForCarriers(q.data(), q.data(), n, 0.0, 1.0, 0.0);
                // The sum of w bins is the one power the spike carries: q^2.
                const float sum = q[30] * q[30];
                const bool expected = std::sqrt(sum * inverse) > a;
                EXPECT_EQ(!s.spectrumRuns.empty(), expected) << "w " << w << " a " << a << " p " << p;
                ++(expected ? above : below);
            }
        }
    }
    EXPECT_GT(above, 20);
    EXPECT_GT(below, 20);
}

// Only where the seven slots' chunk maxima allow a run are the averages
// smoothed; searching every bin must find the very same carriers.
TEST(CarrierSearch, SkippingQuietChunksChangesNothing)
{
    Samples x = Noise(60000, 1e-4, 17);
    AddTone(x, AmplitudeForDbm(-38.0), -200e3, kRate, 10000, 50000);
    AddTone(x, AmplitudeForDbm(-45.0), 33e3, kRate);
    AddTone(x, AmplitudeForDbm(-41.0), 36e3, kRate, 0, 30000);
    AddTone(x, AmplitudeForDbm(-30.0), 390e3, kRate, 20000, 20500);
    const Samples band = BandNoise(1 << 16, kRate, 100e3, 160e3, 18);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i].re += 0.05f * band[i].re;
        x[i].im += 0.05f * band[i].im;
    }
    for (const bool floorMode : {false, true}) {
        SCOPED_TRACE(floorMode ? "noise floor" : "absolute");
        std::vector<CarrierSearchResult> found[2];
        for (const bool everyBin : {false, true}) {
            cksearch::gCarrierSearchEveryBin = everyBin;
            CKCarrierSearch s;
            Band(s, -55.0f);
            s.absoluteThreshold = !floorMode;
            s.noiseFloorMargin = 6.0f;
            found[everyBin] = SearchAll(s, x, 5e3);
        }
        cksearch::gCarrierSearchEveryBin = false;
        EXPECT_GT(found[0].size(), 3u);
        ASSERT_EQ(found[0].size(), found[1].size());
        for (size_t i = 0; i < found[0].size(); ++i) {
            EXPECT_EQ(found[0][i].frequency, found[1][i].frequency);
            EXPECT_EQ(found[0][i].bandwidth, found[1][i].bandwidth);
            EXPECT_EQ(found[0][i].startTime, found[1][i].startTime);
            EXPECT_EQ(found[0][i].duration, found[1][i].duration);
            EXPECT_EQ(found[0][i].power, found[1][i].power);
        }
    }
}

// The spectrum's ascending order joins the negative frequencies to the bins
// from zero up in the middle of a chunk of the chunk maxima. A tone on a bin
// gives the same spectrum whichever bin it is on, only shifted: tones on the
// bins either side of that join and on zero itself must give the same
// bandwidth and power, at their own frequencies (1 MHz, 10 kHz: bins
// 976.5625 Hz apart, zero at position 511).
TEST(CarrierSearch, TonesOnTheBinsAroundZeroGiveTheSameCarrier)
{
    const double df = 976.5625;
    const double toneDbm = -20.0;
    std::vector<CarrierSearchResult> found;
    for (int bin = -3; bin <= 3; ++bin) {
        SCOPED_TRACE(bin);
        Samples x(60000);
        AddTone(x, AmplitudeForDbm(toneDbm), bin * df, kRate);
        CKCarrierSearch s;
        Band(s, static_cast<float>(toneDbm - 25.0));
        const std::vector<CarrierSearchResult> one = SearchAll(s, x, 10e3);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_NEAR(one[0].frequency, bin * df, 1e-3);
        EXPECT_NEAR(one[0].bandwidth, s.resolutionBW, df);
        // The half-power region of the window holds about 76 % of a tone's
        // power.
        EXPECT_NEAR(one[0].power, toneDbm - 1.0, 0.3);
        found.push_back(one[0]);
    }
    for (const CarrierSearchResult& r : found) {
        EXPECT_NEAR(r.bandwidth, found[0].bandwidth, 1e-3);
        EXPECT_NEAR(r.power, found[0].power, 1e-3);
    }
}

// The running sum that the carriers share takes the middle spectra a few at
// a time; taking each one at once must give the very same carriers, wherever
// carriers start and end against those batches, across block boundaries, the
// sum's restart every 4096 spectra and its restart when no carrier runs.
TEST(CarrierSearch, SummingSpectraInBatchesChangesNothing)
{
    // 1 MHz and 20 kHz: hop 11, so 4096 spectra are about 45,000 samples;
    // the runner cuts the recording into four blocks.
    const int n = 400000;
    const int quietFrom = 230000;
    const int quietTo = 260000;
    Samples x = Noise(n, 1e-8, 23);
    // Steady but for a pause in which nothing runs at all.
    AddTone(x, AmplitudeForDbm(-25.0), 150e3, kRate, 0, quietFrom);
    AddTone(x, AmplitudeForDbm(-25.0), 150e3, kRate, quietTo, n);
    // Carriers that start and end at every phase of the batches.
    for (int i = 0; i < 12; ++i) {
        const int on = 5000 + 3001 * i + 7 * i * i;
        const int off = std::min(on + 20000 + 11003 * i, quietFrom);
        AddTone(x, AmplitudeForDbm(-30.0 - i), -350e3 + 40e3 * i, kRate, on, off);
        AddTone(x, AmplitudeForDbm(-32.0), -340e3 + 40e3 * i, kRate, quietTo + 1009 * i, quietTo + 30000 + 977 * i);
    }
    // A band of noise whose runs split and join: several runs of one
    // spectrum add to one carrier.
    const Samples band = BandNoise(1 << 17, kRate, 300e3, 380e3, 24);
    for (size_t i = 0; i < band.size(); ++i) {
        x[i + 90000].re += 0.02f * band[i].re;
        x[i + 90000].im += 0.02f * band[i].im;
    }
    std::vector<CarrierSearchResult> found[2];
    for (const bool each : {false, true}) {
        cksearch::gCarrierSearchSumEachSpectrum = each;
        CKLVCarrierSearch runner;
        runner.SetRBW(20e3);
        Band(*runner.search, -45.0f);
        int blocks = 0;
        found[each] = RunRecording(runner, x, kRate, &blocks);
        EXPECT_EQ(blocks, 4);
    }
    cksearch::gCarrierSearchSumEachSpectrum = false;
    EXPECT_GT(found[0].size(), 24u);
    ASSERT_EQ(found[0].size(), found[1].size());
    for (size_t i = 0; i < found[0].size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(found[0][i].frequency, found[1][i].frequency);
        EXPECT_EQ(found[0][i].bandwidth, found[1][i].bandwidth);
        EXPECT_EQ(found[0][i].startTime, found[1][i].startTime);
        EXPECT_EQ(found[0][i].duration, found[1][i].duration);
        EXPECT_EQ(found[0][i].power, found[1][i].power);
    }
}

TEST(CarrierSearch, AToneAcrossABlockBoundaryIsOneCarrier)
{
    CKLVCarrierSearch runner;
    runner.SetRBW(20e3);
    runner.search->minFrequency = -400e3;
    runner.search->maxFrequency = 400e3;
    runner.search->thresholdLevel = -45.0f;
    const int on = 60000;
    const int off = 190000;
    Samples x = Noise(250000, 1e-10, 4);
    AddTone(x, AmplitudeForDbm(-20.0), 250e3, kRate, on, off);
    int blocks = 0;
    const std::vector<CarrierSearchResult> found = RunRecording(runner, x, kRate, &blocks);
    EXPECT_EQ(blocks, 3);
    ASSERT_EQ(found.size(), 1u);
    const double hop = runner.search->spectrumTimeStep;
    EXPECT_NEAR(found[0].startTime, on / kRate, 4 * hop);
    EXPECT_NEAR(found[0].startTime + found[0].duration, off / kRate, 4 * hop);
    EXPECT_NEAR(found[0].frequency, 250e3, runner.search->binWidth / 4);
}

// White noise of mean square s has the density 10 log10(s) + 10 - 10 log10(fs)
// dBm/Hz; the mean of logarithms and the quietest bins read it 2 to 5 dB low.
TEST(CarrierSearch, NoiseFloorModeFindsAToneAboveWhiteNoise)
{
    const double meanSquare = 1e-4;
    const double density = 10.0 * std::log10(meanSquare) + 10.0 - 10.0 * std::log10(kRate);
    const double rbw = 10e3;
    const double toneDbm = density + 10.0 * std::log10(rbw) + 30.0;
    Samples x = Noise(100000, meanSquare, 5);
    AddTone(x, AmplitudeForDbm(toneDbm), -223456.7, kRate);
    CKCarrierSearch s;
    Band(s, 0.0f);
    s.absoluteThreshold = false;
    s.noiseFloorMargin = 15.0f;
    const std::vector<CarrierSearchResult> found = SearchAll(s, x, rbw);
    EXPECT_GE(s.noiseFloor, density - 5.0);
    EXPECT_LE(s.noiseFloor, density - 2.0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0].frequency, -223456.7, s.binWidth / 4);
    EXPECT_NEAR(found[0].power, toneDbm - 1.0, 0.5);
}

// A threshold near the noise makes runs come and go; none of the carriers
// reported may be one that a single averaged spectrum saw.
TEST(CarrierSearch, NoiseNearTheThresholdGivesNoCarrierOfZeroDuration)
{
    Samples x = Noise(40000, 1e-4, 6);
    CKCarrierSearch s;
    Band(s, 0.0f);
    s.absoluteThreshold = false;
    s.noiseFloorMargin = 3.5f;
    const std::vector<CarrierSearchResult> found = SearchAll(s, x, 20e3);
    EXPECT_GT(found.size(), 0u);
    for (const CarrierSearchResult& r : found)
        EXPECT_GT(r.duration, 0.0);
    // Each call's list comes sorted by start time.
    SetBlock(s, x, 20e3);
    s.FreeWorkBuffers();
    s.Search();
    const std::vector<CarrierSearchResult> block = Results(s);
    for (size_t i = 1; i < block.size(); ++i)
        EXPECT_LE(block[i - 1].startTime, block[i].startTime);
}

// A text or CSV recording's span is its sample rate: the band reaches +-fs/2.
TEST(CarrierSearch, NoiseFloorModeSearchesABandAsWideAsTheRate)
{
    Samples x = Noise(30000, 1e-4, 7);
    AddTone(x, AmplitudeForDbm(-20.0), 100e3, kRate);
    CKCarrierSearch s;
    s.absoluteThreshold = false;
    s.noiseFloorMargin = 15.0f;
    s.minFrequency = -kRate / 2;
    s.maxFrequency = kRate / 2;
    const std::vector<CarrierSearchResult> found = SearchAll(s, x, 10e3);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0].frequency, 100e3, s.binWidth / 4);
    EXPECT_EQ(s.lowerSearchBin, 0);
    EXPECT_EQ(s.upperSearchBin, s.fftSize - 1);
}

// The short last block of a recording keeps the floor of the block before it;
// as the only block of a search it is still refused.
TEST(CarrierSearch, ABlockTooShortForAFloorUsesThePreviousOne)
{
    const Samples x = Noise(20000, 1e-4, 8);
    const Samples tail(x.begin(), x.begin() + 200);
    CKCarrierSearch s;
    Band(s, 0.0f);
    s.absoluteThreshold = false;
    s.FreeWorkBuffers();
    SetBlock(s, x, 50e3);
    s.Search();
    const float floor = s.noiseFloor;
    SetBlock(s, tail, 50e3, 0.02);
    s.Search();
    EXPECT_EQ(s.noiseFloor, floor);

    s.FreeWorkBuffers();
    SetBlock(s, tail, 50e3);
    EXPECT_TRUE(RaisesError([&] { s.Search(); },
                            "Too few points in the input data to compute the noise floor.",
                            "CKCarrierSearch::Search"));
}

TEST(CarrierSearch, RefusesBadInputInOrder)
{
    const Samples x(1000);
    struct Case {
        std::function<void(CKCarrierSearch&)> spoil;
        const char* message;
    };
    const Case cases[] = {
        {[](CKCarrierSearch& s) { s.input = nullptr; }, "NULL pointer to input data."},
        {[](CKCarrierSearch& s) { s.numInputPoints = 0; }, "Invalid number of input points."},
        {[](CKCarrierSearch& s) { s.sampleRate = 0.0; }, "Invalid input sample rate."},
        {[](CKCarrierSearch& s) { s.resolutionBW = -1.0; },
         "The resolution bandwidth is <= 0.\nPlease set it to a positive value."},
        {[](CKCarrierSearch& s) { s.maxFrequency = s.minFrequency; },
         "The maximum search frequency is <= the minimum search frequency."},
        {[](CKCarrierSearch& s) { s.resolutionBW = 2e6; }, "Resolution bandwidth too large."},
        {[](CKCarrierSearch& s) { s.resolutionBW = 1e3; },
         "Resolution bandwidth too small for the number of input data points."},
        // In noise-floor mode the floor's own checks come before the window's.
        {[](CKCarrierSearch& s) {
             s.absoluteThreshold = false;
             s.numInputPoints = 256;
             s.resolutionBW = 1e6;
         },
         "Too few points in the input data to compute the noise floor."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        CKCarrierSearch s;
    Band(s, -40.0f);
        SetBlock(s, x, 50e3);
        c.spoil(s);
        EXPECT_TRUE(RaisesError([&] { s.Search(); }, c.message, "CKCarrierSearch::Search"));
    }

    CKCarrierSearch s;
    int a = 0;
    EXPECT_TRUE(RaisesError([&] { s.CalcInputNumPoints(0.0, 1e3, &a, &a, &a); }, "Invalid input sample rate.",
                            "CKCarrierSearch::CalcInputNumPoints"));
    EXPECT_TRUE(RaisesError([&] { s.CalcInputNumPoints(1e6, 0.0, &a, &a, &a); },
                            "The resolution bandwidth is <= 0.\nPlease set it to a positive value."));
    EXPECT_TRUE(RaisesError([&] { s.CalcInputNumPoints(1e6, 2e6, &a, &a, &a); }, "Resolution bandwidth too large."));
}

// A failed input check leaves the carriers of the last block where they are.
TEST(CarrierSearch, AFailedCheckKeepsTheLastResults)
{
    Samples x = Noise(20000, 1e-10, 9);
    AddTone(x, AmplitudeForDbm(-20.0), 10e3, kRate, 2000, 12000);
    CKCarrierSearch s;
    Band(s, -45.0f);
    SetBlock(s, x, 10e3);
    s.Search();
    ASSERT_EQ(Results(s).size(), 1u);
    s.numInputPoints = 0;
    EXPECT_TRUE(RaisesError([&] { s.Search(); }, "Invalid number of input points."));
    EXPECT_EQ(Results(s).size(), 1u);
}

// --- the noise floor ---

void SetInput(CKNoiseFloor& f, const Samples& x, double fs = kRate)
{
    f.numInputPoints = static_cast<int>(x.size());
    f.sampleRate = fs;
    f.input = x.data();
}

TEST(NoiseFloor, GeometryOfTheWorkedExample)
{
    int l = 0;
    int d = 0;
    CKNoiseFloor::SegmentGeometry(220412, &l, &d);
    EXPECT_EQ(l, 3417);
    EXPECT_EQ(d, 1708);
    const Samples x = Noise(220412, 1.0, 10);
    CKNoiseFloor f;
    SetInput(f, x);
    f.Compute();
    EXPECT_EQ(f.fftSize, 4096);
    EXPECT_EQ(f.segmentsUsed, 128);
    // Long blocks keep segments of at most 4096 points.
    CKNoiseFloor::SegmentGeometry(2000000000, &l, &d);
    EXPECT_EQ(l, 4096);
    EXPECT_EQ(d, (2000000000 - 4096) / 127);
}

TEST(NoiseFloor, WhiteNoiseReadsLowByTheLogMeanAndMovesWithItsLevel)
{
    const double meanSquare = 1e-6;
    const double density = 10.0 * std::log10(meanSquare) + 10.0 - 10.0 * std::log10(kRate);
    const Samples x = Noise(65536, meanSquare, 11);
    for (const bool band : {false, true}) {
        SCOPED_TRACE(band ? "band" : "whole spectrum");
        CKNoiseFloor f;
    SetInput(f, x);
        f.bandGiven = band;
        f.minFrequency = -300e3;
        f.maxFrequency = 300e3;
        f.Compute();
        EXPECT_GE(f.noiseFloor, density - 5.0);
        EXPECT_LE(f.noiseFloor, density - 2.0);
        for (const float a : {10.0f, 0.125f}) {
            const Samples scaled = Scaled(x, a);
            CKNoiseFloor g;
    SetInput(g, scaled);
            g.bandGiven = band;
            g.minFrequency = -300e3;
            g.maxFrequency = 300e3;
            g.Compute();
            EXPECT_NEAR(g.noiseFloor - f.noiseFloor, 20.0 * std::log10(a), 1e-3);
        }
    }
}

// Only the band counts: noise that is 30 dB quieter outside it reads as the
// floor when the whole spectrum is searched.
TEST(NoiseFloor, TheBandChoosesTheBinsSearched)
{
    Samples x = BandNoise(65536, kRate, -250e3, 250e3, 12);
    const Samples quiet = Noise(65536, 1e-3, 13);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i].re += quiet[i].re;
        x[i].im += quiet[i].im;
    }
    CKNoiseFloor inside;
    SetInput(inside, x);
    inside.bandGiven = true;
    inside.minFrequency = -200e3;
    inside.maxFrequency = 200e3;
    inside.Compute();
    CKNoiseFloor whole;
    SetInput(whole, x);
    whole.Compute();
    EXPECT_GT(inside.noiseFloor - whole.noiseFloor, 25.0);
}

TEST(NoiseFloor, ZeroSegmentsAreLeftOut)
{
    const Samples zeros(50000);
    CKNoiseFloor f;
    SetInput(f, zeros);
    f.Compute();
    EXPECT_EQ(f.noiseFloor, -174.0f);
    EXPECT_EQ(f.segmentsUsed, 0);

    // A recording that starts with silence: the floor is that of its noise
    // (read from half as many segments); zeros counted in would pull it down
    // by some 70 dB.
    const Samples noise = Noise(50000, 1e-4, 14);
    Samples gapped(noise);
    std::fill(gapped.begin(), gapped.begin() + 25000, CKComplex());
    CKNoiseFloor g;
    SetInput(g, gapped);
    g.Compute();
    CKNoiseFloor h;
    SetInput(h, noise);
    h.Compute();
    EXPECT_GT(g.segmentsUsed, 50);
    EXPECT_LT(g.segmentsUsed, 128);
    EXPECT_NEAR(g.noiseFloor, h.noiseFloor, 2.5);
}

// Blocks of 257 to 322 points make transforms of 4 bins: the mean takes the
// bins there are.
TEST(NoiseFloor, ShortBlocksAverageTheBinsThereAre)
{
    const Samples x = Noise(400, 1e-4, 15);
    for (int n = 257; n <= 330; ++n) {
        SCOPED_TRACE(n);
        CKNoiseFloor f;
    SetInput(f, x);
        f.numInputPoints = n;
        f.bandGiven = (n % 2) == 0;
        f.minFrequency = -400e3;
        f.maxFrequency = 400e3;
        f.Compute();
        EXPECT_TRUE(std::isfinite(f.noiseFloor));
        EXPECT_EQ(f.fftSize, n <= 322 ? 4 : 8);
    }
}

TEST(NoiseFloor, RefusesBadInputInOrder)
{
    const Samples x(1000);
    struct Case {
        std::function<void(CKNoiseFloor&)> spoil;
        const char* message;
    };
    const Case cases[] = {
        {[](CKNoiseFloor& f) { f.input = nullptr; }, "NULL pointer to input data."},
        {[](CKNoiseFloor& f) { f.numInputPoints = 0; }, "Invalid number of input points."},
        {[](CKNoiseFloor& f) { f.sampleRate = -1.0; }, "Invalid input sample rate."},
        {[](CKNoiseFloor& f) { f.maxFrequency = f.minFrequency; },
         "The maximum search frequency is <= the minimum search frequency."},
        {[](CKNoiseFloor& f) { f.minFrequency = -kRate / 2; }, "The minimum search frequency is too small."},
        {[](CKNoiseFloor& f) { f.maxFrequency = kRate / 2; }, "The maximum search frequency is too large."},
        {[](CKNoiseFloor& f) { f.numInputPoints = 256; },
         "Too few points in the input data to compute the noise floor."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        CKNoiseFloor f;
    SetInput(f, x);
        f.bandGiven = true;
        f.minFrequency = -100e3;
        f.maxFrequency = 100e3;
        c.spoil(f);
        EXPECT_TRUE(RaisesError([&] { f.Compute(); }, c.message, "CKNoiseFloor::Compute"));
    }
}

// --- the runner ---

TEST(CarrierRunner, ChecksItsBlockAndRBW)
{
    CKLVCarrierSearch runner;
    const Samples x(1000);
    const CKCArrayTD block(1000, x.data(), kRate, 0.0);
    EXPECT_TRUE(RaisesError([&] { runner.SetRBW(0.0); }, "Invalid resolution bandwidth.",
                            "CKLVCarrierSearch::SetRBW"));
    EXPECT_TRUE(RaisesError([&] { runner.Execute(); }, "Null pointer to input data.", "CKLVCarrierSearch::Execute"));
    EXPECT_TRUE(RaisesError([&] { runner.SetInput(nullptr); }, "Null pointer to input data.",
                            "CKLVCarrierSearch::SetInput"));
    CKCArrayTD noRate;
    noRate.CKCArray::Set(1000, x.data());
    EXPECT_TRUE(RaisesError([&] { runner.SetInput(&noRate); }, "Invalid input sample rate."));
    const CKCArrayTD empty;
    EXPECT_TRUE(RaisesError([&] { runner.SetInput(&empty); }, "Invalid number of input points."));

    runner.SetInput(&block);
    EXPECT_TRUE(RaisesError([&] { runner.Execute(); }, "Invalid resolution bandwidth."));
    runner.SetRBW(1.839e6 / 2.0); // a window of 2 samples
    EXPECT_TRUE(RaisesError([&] { runner.Execute(); },
                            "Carrier search resolution bandwidth too large. Please decrease the RBW.",
                            "CKLVCarrierSearch::Execute"));
    runner.SetRBW(1.839e6 / 1001.0);
    EXPECT_TRUE(RaisesError([&] { runner.Execute(); },
                            "Carrier search resolution bandwidth too small. Please increase the RBW."));
    // The search's own errors pass through with both names.
    runner.SetRBW(1.839e6 / 1000.0);
    EXPECT_TRUE(RaisesError([&] { runner.Execute(); },
                            "The maximum search frequency is <= the minimum search frequency.",
                            "CKCarrierSearch::Search"));
    EXPECT_TRUE(RaisesError([&] { runner.Execute(); },
                            "The maximum search frequency is <= the minimum search frequency.",
                            "CKLVCarrierSearch::Execute"));
    int overlap = 0;
    int minimum = 0;
    int read = 0;
    runner.CalcInputNumPoints(kRate, 10e3, &overlap, &minimum, &read);
    EXPECT_EQ(overlap, 250);
    EXPECT_EQ(minimum, 184);
    EXPECT_EQ(read, 220412);
}

// The copy is the runner's own: the block handed in may change afterwards.
TEST(CarrierRunner, KeepsItsOwnCopyOfTheBlock)
{
    CKLVCarrierSearch runner;
    Samples x = Noise(3000, 1.0, 16);
    CKCArrayTD block(3000, x.data(), kRate, 0.5);
    runner.SetInput(&block);
    const CKComplex* buffer = runner.input->data;
    block.data[0] = CKComplex(99.0f, 0.0f);
    EXPECT_EQ(runner.input->data[0].re, x[0].re);
    block.startTime = 0.75;
    runner.SetInput(&block);
    EXPECT_EQ(runner.input->data, buffer);
    EXPECT_EQ(runner.input->data[0].re, 99.0f);
    EXPECT_EQ(runner.input->startTime, 0.75);
}

} // namespace
