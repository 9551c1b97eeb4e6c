#include "SignalMakers.h"
#include "common/ExpectError.h"

#include "search/CKLVPulseSearch.h"
#include "search/CKPulseSearch.h"
#include "signal/CKCArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using lvtest::RaisesError;
using namespace searchtest;

constexpr double kRate = 10e6;

std::vector<PulseSearchResult> Results(const CKPulseSearch& s)
{
    std::vector<PulseSearchResult> out;
    if (s.results)
        for (int i = 0; i < s.results->GetCount(); ++i)
            out.push_back(s.results->GetItems()[i]);
    return out;
}

void SetBlock(CKPulseSearch& s, const Samples& x, double start = 0.0)
{
    s.input = x.data();
    s.numInputPoints = static_cast<int>(x.size());
    s.sampleRate = kRate;
    s.inputStartTime = start;
}

// Samples of the given powers in W (real, p = x^2 / 100).
Samples FromPower(const std::vector<double>& watts)
{
    Samples x;
    for (const double p : watts)
        x.emplace_back(static_cast<float>(std::sqrt(p * 100.0)), 0.0f);
    return x;
}

double DbmOfAmplitude(double a)
{
    return 20.0 * std::log10(a) + 10.0;
}

TEST(PulseSearch, RectangularTrainHasExactWidthsAndPRI)
{
    const double a = 0.5;
    Samples x(10000);
    for (int start = 300; start < 10000; start += 1000)
        for (int k = 0; k < 100; ++k)
            x[static_cast<size_t>(start + k)] = CKComplex(static_cast<float>(a), 0.0f);
    CKPulseSearch s;
    s.threshold = -20.0f;
    SetBlock(s, x, 1.5);
    s.Search();
    const std::vector<PulseSearchResult> found = Results(s);
    ASSERT_EQ(found.size(), 10u);
    for (size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(found[i].startTime, 1.5 + (300 + 1000.0 * i) / kRate, 1e-12);
        EXPECT_NEAR(found[i].width, 10e-6, 1e-12);
        EXPECT_NEAR(found[i].pri, i == 0 ? 0.0 : 100e-6, 1e-12);
        EXPECT_NEAR(found[i].peakPower, DbmOfAmplitude(a), 1e-4);
        EXPECT_NEAR(found[i].averagePower, DbmOfAmplitude(a), 1e-4);
        // Edges interpolated between 0 and the full power: 0.8 samples.
        EXPECT_NEAR(found[i].riseTime, 0.8 / kRate, 1e-6 / kRate);
        EXPECT_NEAR(found[i].fallTime, 0.8 / kRate, 1e-6 / kRate);
    }
}

// Power rising and falling linearly over R samples passes 10 % and 90 % of
// its peak 0.8 R samples apart.
TEST(PulseSearch, LinearPowerRampsGiveTheirRiseAndFall)
{
    for (const int r : {5, 20, 64}) {
        SCOPED_TRACE(r);
        std::vector<double> watts(50, 0.0);
        const double top = 1e-3;
        for (int k = 1; k < r; ++k)
            watts.push_back(top * k / r);
        for (int k = 0; k < 300; ++k)
            watts.push_back(top);
        for (int k = 1; k < r; ++k)
            watts.push_back(top * (r - k) / r);
        watts.resize(watts.size() + 50, 0.0);
        CKPulseSearch s;
        s.threshold = -10.0f;
        const Samples x = FromPower(watts);
        SetBlock(s, x);
        s.Search();
        const std::vector<PulseSearchResult> found = Results(s);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_NEAR(found[0].riseTime, 0.8 * r / kRate, 1.0 / kRate);
        EXPECT_NEAR(found[0].fallTime, 0.8 * r / kRate, 1.0 / kRate);
        EXPECT_NEAR(found[0].peakPower, 0.0, 1e-4);
    }
}

// Opens strictly above the threshold, closes strictly below a level 3 dB
// lower. Thresholds of 30 and 33 dBm put the start or the end level at 1 W,
// the power of a sample of 10.
TEST(PulseSearch, HysteresisTable)
{
    struct Case {
        const char* name;
        float threshold;
        std::vector<float> amplitudes;
        std::vector<std::pair<int, int>> pulses; // first sample, width in samples
    };
    const Case cases[] = {
        {"exactly at the start level does not open", 30.0f, {0, 10, 10, 0}, {}},
        {"just above the start level opens", 30.0f, {0, 10.01f, 0}, {{1, 1}}},
        {"exactly at the end level stays open", 33.0f, {0, 20, 10, 10, 0}, {{1, 3}}},
        {"just below the end level closes", 33.0f, {0, 20, 9.99f, 20, 0}, {{1, 1}, {3, 1}}},
        {"between the levels keeps a pulse open", 33.0f, {0, 20, 12, 12, 20, 12, 0}, {{1, 5}}},
        {"between the levels opens none", 33.0f, {0, 12, 12, 12, 0}, {}},
        {"the closing sample opens nothing", 30.0f, {0, 20, 0, 20, 0}, {{1, 1}, {3, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Samples x;
        for (const float a : c.amplitudes)
            x.emplace_back(a, 0.0f);
        CKPulseSearch s;
        s.threshold = c.threshold;
        SetBlock(s, x);
        s.Search();
        for (size_t k = 0; k < c.amplitudes.size(); ++k)
            if (c.amplitudes[k] == 10.0f)
                ASSERT_EQ(s.Power()[k], 1.0f);
        const std::vector<PulseSearchResult> found = Results(s);
        ASSERT_EQ(found.size(), c.pulses.size());
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_NEAR(found[i].startTime, c.pulses[i].first / kRate, 1e-15);
            EXPECT_NEAR(found[i].width, c.pulses[i].second / kRate, 1e-15);
        }
    }
}

// A pulse over a block boundary is one pulse: start and PRI of its first
// block, peak and average over the samples of both.
TEST(PulseSearch, APulseAcrossBlocksIsReportedOnce)
{
    CKLVPulseSearch runner;
    runner.search->threshold = -20.0f;
    const int n = 1000;
    Samples x(2 * n);
    for (int k = 100; k < 150; ++k)
        x[static_cast<size_t>(k)] = CKComplex(0.5f, 0.0f);
    for (int k = 900; k < n; ++k)
        x[static_cast<size_t>(k)] = CKComplex(0.5f, 0.0f);
    for (int k = n; k < n + 300; ++k)
        x[static_cast<size_t>(k)] = CKComplex(1.0f, 0.0f);
    std::vector<PulseSearchResult> found;
    for (int b = 0; b < 2; ++b) {
        const CKCArrayTD block(n, x.data() + b * n, kRate, b * n / kRate);
        runner.SetInput(&block);
        runner.Execute();
        for (const PulseSearchResult& r : Results(*runner.search))
            found.push_back(r);
        if (b == 0)
            EXPECT_EQ(found.size(), 1u);
    }
    runner.ProcessFinalResults();
    EXPECT_TRUE(Results(*runner.search).empty());
    ASSERT_EQ(found.size(), 2u);
    const PulseSearchResult& r = found[1];
    EXPECT_NEAR(r.startTime, 900 / kRate, 1e-15);
    EXPECT_NEAR(r.width, 400 / kRate, 1e-15);
    EXPECT_NEAR(r.pri, 800 / kRate, 1e-15);
    EXPECT_NEAR(r.peakPower, DbmOfAmplitude(1.0), 1e-4);
    // The root mean square of p: 100 samples of 0.0025 W, 300 of 0.01 W.
    const double rms = std::sqrt((100 * 0.0025 * 0.0025 + 300 * 0.01 * 0.01) / 400);
    EXPECT_NEAR(r.averagePower, 10.0 * std::log10(rms) + 30.0, 1e-4);
}

// The average is the root mean square of p over the pulse's own samples:
// from the one that opened it up to the last one before the sample that
// closed it. It can never exceed the peak; a flat pulse averages exactly its
// peak. The closing samples here are not zero, so counting one of them in
// would show. Threshold 7 dBm: opens above 5.01 mW, closes below 2.51 mW.
TEST(PulseSearch, AverageIsTheRootMeanSquareOfThePulsesOwnSamples)
{
    struct Case {
        const char* name;
        std::vector<double> milliwatts;
        int split;            // first sample of the second block, 0 for one block
        int width;            // samples
        double averageDbm;    // sqrt(mean(p^2)) of the pulse's samples, numpy
    };
    const Case cases[] = {
        {"flat, closed just under the end level", {2, 10, 10, 10, 10, 2.5, 2.5}, 0, 4, 10.0},
        {"one sample", {2, 10, 2.5, 2}, 0, 1, 10.0},
        // p = 6, 8, 10, 8, 6 mW
        {"shaped", {2, 6, 8, 10, 8, 6, 2.4, 2}, 0, 5, 8.89075625191822},
        {"flat, closed by the next block's first sample", {2, 10, 10, 10, 2.5, 2}, 4, 3, 10.0},
        // p = 6, 10, 10, 7, 6, 6 mW
        {"shaped, across two blocks", {2, 6, 10, 10, 7, 6, 6, 2.4, 2}, 4, 6, 8.87258482864275},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> watts;
        for (const double mw : c.milliwatts)
            watts.push_back(mw * 1e-3);
        const Samples x = FromPower(watts);
        CKPulseSearch s;
        s.threshold = 7.0f;
        s.sampleRate = kRate;
        std::vector<PulseSearchResult> found;
        const int n = static_cast<int>(x.size());
        const std::vector<std::pair<int, int>> blocks =
            c.split > 0 ? std::vector<std::pair<int, int>>{{0, c.split}, {c.split, n}}
                        : std::vector<std::pair<int, int>>{{0, n}};
        for (const auto& [from, to] : blocks) {
            s.input = x.data() + from;
            s.numInputPoints = to - from;
            s.inputStartTime = from / kRate;
            s.Search();
            for (const PulseSearchResult& r : Results(s))
                found.push_back(r);
        }
        ASSERT_EQ(found.size(), 1u);
        EXPECT_NEAR(found[0].startTime, 1 / kRate, 1e-15);
        EXPECT_NEAR(found[0].width, c.width / kRate, 1e-15);
        EXPECT_NEAR(found[0].peakPower, 10.0, 1e-4);
        EXPECT_NEAR(found[0].averagePower, c.averageDbm, 1e-4);
    }
}

// Noise crossing a threshold just above its mean power makes many short
// pulses, the kind where one sample too many in the average shows most.
TEST(PulseSearch, NoPulseOfNoiseAveragesAboveItsPeak)
{
    const int n = 50000;
    // Mean power 0 dBm (1 mW); the pulses open above 2 mW.
    const Samples x = Noise(2 * n, 0.1, 7);
    CKPulseSearch s;
    s.threshold = 3.0f;
    int pulses = 0;
    for (int b = 0; b < 2; ++b) {
        s.input = x.data() + b * n;
        s.numInputPoints = n;
        s.sampleRate = kRate;
        s.inputStartTime = b * n / kRate;
        s.Search();
        for (const PulseSearchResult& r : Results(s)) {
            ++pulses;
            ASSERT_LE(r.averagePower, r.peakPower) << "pulse at " << r.startTime * kRate;
        }
    }
    s.ProcessFinalResults();
    for (const PulseSearchResult& r : Results(s))
        EXPECT_LE(r.averagePower, r.peakPower);
    EXPECT_GT(pulses, 1000);
}

TEST(PulseSearch, APulseCarriedOverMayEndOnTheFirstSampleOfTheNextBlock)
{
    CKPulseSearch s;
    s.threshold = -20.0f;
    Samples first(100);
    for (int k = 90; k < 100; ++k)
        first[static_cast<size_t>(k)] = CKComplex(0.5f, 0.0f);
    const Samples second(100);
    SetBlock(s, first);
    s.Search();
    EXPECT_TRUE(Results(s).empty());
    SetBlock(s, second, 100 / kRate);
    s.Search();
    const std::vector<PulseSearchResult> found = Results(s);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0].width, 10 / kRate, 1e-15);
    EXPECT_NEAR(found[0].averagePower, DbmOfAmplitude(0.5), 1e-4);
}

// After the last block: a pulse open at its end lasted through its last
// sample; one that opened on that very sample is a pulse of one sample.
TEST(PulseSearch, FinalResultsClosePulsesStillOpen)
{
    struct Case {
        int from;
        int width;
    };
    for (const Case c : {Case{60, 40}, Case{99, 1}}) {
        SCOPED_TRACE(c.from);
        CKPulseSearch s;
        s.threshold = -20.0f;
        Samples x(100);
        for (int k = c.from; k < 100; ++k)
            x[static_cast<size_t>(k)] = CKComplex(0.5f, 0.0f);
        SetBlock(s, x);
        s.Search();
        EXPECT_TRUE(Results(s).empty());
        s.ProcessFinalResults();
        const std::vector<PulseSearchResult> found = Results(s);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_NEAR(found[0].width, c.width / kRate, 1e-15);
        EXPECT_NEAR(found[0].peakPower, DbmOfAmplitude(0.5), 1e-4);
        // Each sample's energy counted once.
        EXPECT_NEAR(found[0].averagePower, DbmOfAmplitude(0.5), 1e-4);
        EXPECT_EQ(s.Power(), nullptr);
        s.ProcessFinalResults();
        EXPECT_TRUE(Results(s).empty());
    }
}

// The first pulse of a search has no PRI, even when it starts at time 0;
// ProcessFinalResults starts the chain again.
TEST(PulseSearch, PRIChainsFromTheFirstPulseWhereverItStarts)
{
    Samples x(3000);
    for (const int start : {0, 1000, 2500})
        for (int k = 0; k < 10; ++k)
            x[static_cast<size_t>(start + k)] = CKComplex(1.0f, 0.0f);
    CKPulseSearch s;
    s.threshold = -20.0f;
    SetBlock(s, x);
    s.Search();
    std::vector<PulseSearchResult> found = Results(s);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].pri, 0.0);
    EXPECT_NEAR(found[1].pri, 1000 / kRate, 1e-15);
    EXPECT_NEAR(found[2].pri, 1500 / kRate, 1e-15);
    s.ProcessFinalResults();
    SetBlock(s, x, 10.0);
    s.Search();
    found = Results(s);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].pri, 0.0);
}

// The rise may be measured on samples before the one that opened the pulse;
// a pulse whose first sample of the block is its maximum rises in no time.
TEST(PulseSearch, RiseLooksBackToTheBlockStart)
{
    CKPulseSearch s;
    s.threshold = 0.0f; // opens above 1 mW, closes below 0.5 mW
    // Opens at sample 3 (2 mW) and climbs to 10 mW at 4: 9 mW lies at
    // 3 + 7/8, 1 mW at 2 + 0.1/1.1, before the opening. It closes at 6; from
    // the last maximum (5) the power falls through 9 and 1 mW at 5.1 and 5.9.
    const Samples x = FromPower({0.0, 0.8e-3, 0.9e-3, 2e-3, 10e-3, 10e-3, 0.0});
    SetBlock(s, x);
    s.Search();
    std::vector<PulseSearchResult> found = Results(s);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0].startTime, 3 / kRate, 1e-15);
    EXPECT_NEAR(found[0].width, 3 / kRate, 1e-15);
    EXPECT_NEAR(found[0].riseTime, (3.875 - (2.0 + 0.1 / 1.1)) / kRate, 1e-5 / kRate);
    EXPECT_NEAR(found[0].fallTime, 0.8 / kRate, 1e-5 / kRate);

    const Samples atStart = FromPower({10e-3, 5e-3, 0.0});
    SetBlock(s, atStart);
    s.Search();
    found = Results(s);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].riseTime, 0.0);
}

TEST(PulseSearch, RefusesBadInput)
{
    const Samples x(10);
    struct Case {
        std::function<void(CKPulseSearch&)> spoil;
        const char* message;
    };
    const Case cases[] = {
        {[](CKPulseSearch& s) { s.input = nullptr; }, "NULL pointer to input data."},
        {[](CKPulseSearch& s) { s.numInputPoints = 0; }, "Invalid number of input points."},
        {[](CKPulseSearch& s) { s.sampleRate = 0.0; }, "Invalid input sample rate."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        CKPulseSearch s;
        SetBlock(s, x);
        c.spoil(s);
        EXPECT_TRUE(RaisesError([&] { s.Search(); }, c.message, "CKPulseSearch::Search"));
    }
}

TEST(PulseRunner, ChecksItsBlockAndForgetsItAtTheEnd)
{
    CKLVPulseSearch runner;
    ASSERT_NE(runner.search, nullptr);
    EXPECT_EQ(runner.search->threshold, -40.0f);
    EXPECT_TRUE(RaisesError([&] { runner.Execute(); }, "Null pointer to input data.", "CKLVPulseSearch::Execute"));
    EXPECT_TRUE(RaisesError([&] { runner.SetInput(nullptr); }, "Null pointer to input data.",
                            "CKLVPulseSearch::SetInput"));
    const Samples x(100);
    const CKCArrayTD block(100, x.data(), kRate, 0.0);
    runner.SetInput(&block);
    runner.Execute();
    runner.ProcessFinalResults();
    EXPECT_EQ(runner.input, nullptr);
    EXPECT_TRUE(RaisesError([&] { runner.Execute(); }, "Null pointer to input data."));
}

} // namespace
