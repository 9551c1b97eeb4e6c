// The standard and waveform searches over recordings longer than one read:
// the session reads them in blocks that overlap, and a signal anywhere
// around the start of the second block, from wholly before it to past it,
// is found exactly once, at its place. The signals are made from the
// standards' own definitions (StandardSignals.h), never from the search's
// references; the waveform is a chirp defined here.

#include "SearchFixtures.h"
#include "SearchSessionRig.h"
#include "StandardSignals.h"

#include "common/Sanitizers.h"
#include "common/ShellHarness.h"

#include "search/CKBlockSeam.h"
#include "search/CKLVSearchSession.h"
#include "search/CKStandardSearch.h"
#include "search/CKStandardSearchResultList.h"
#include "search/CKStandardType.h"
#include "search/CKWaveformSearch.h"
#include "signal/CKCArray.h"
#include "signal/CKSignalAlloc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace searchtest;
using P = SearchParam;
using Session = CKLVSearchSession;
using stdsignals::cd;
using stdsignals::Wave;

// A clean signal at the recording's rate and where its reference starts in
// it, in samples (a fraction of a sample in, so that the reference does not
// start on the recording's sample grid).
struct Placed {
    Wave signal;
    double at = 0.0;
    int referencePoints = 0; // the reference's length in recording samples
};

// A raised-cosine ramp from 0 (u <= 0) to 1 (u >= 1).
double Ramp(double u)
{
    return u <= 0.0 ? 0.0 : u >= 1.0 ? 1.0 : 0.5 - 0.5 * std::cos(M_PI * u);
}

// One GSM normal burst (training sequence 0) alone, ramped up and down over
// one bit, shifted by `offsetHz`.
Placed GsmBurst(double rate, double offsetHz = 0.0, unsigned seed = 811u)
{
    const stdsignals::GsmStream stream = stdsignals::GsmBursts(1, seed);
    const double T = 1.0 / stdsignals::kGsmBitRate;
    const double tsc = stream.tscStarts[0];
    const int before = static_cast<int>(std::ceil((tsc + 2.0 * T) * rate)) + 4;
    const int n = static_cast<int>(std::ceil(150.0 * T * rate)) + 8;
    Placed p;
    p.at = before + 0.37;
    const double t0 = tsc - p.at / rate;
    p.signal = stdsignals::Gmsk(stream.bits, rate, t0, n, 0.4);
    for (int k = 0; k < n; ++k) {
        const double t = t0 + k / rate;
        p.signal[static_cast<size_t>(k)] *=
            Ramp(t / T + 1.0) * Ramp(148.0 - t / T) * std::polar(1.0, 2.0 * M_PI * offsetHz * k / rate);
    }
    p.referencePoints = static_cast<int>(std::lround(26.0 * T * rate));
    return p;
}

// One 802.11a/g packet of four data symbols, made at 80 MHz and brought to
// the rate.
Placed WlanPacket(double rate)
{
    const double made = 80e6;
    const stdsignals::WlanPacket packet = stdsignals::MakeWlanPacket(4, 91u);
    const int lead = 400 + 1; // a quarter or a half of a recording sample past 5 us
    const int n = lead + static_cast<int>(std::ceil(packet.Duration() * made)) + 400;
    Wave fine(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        fine[static_cast<size_t>(k)] = packet.At((k - lead) / made);
    Placed p;
    p.signal = stdsignals::BandLimit(fine, made, rate);
    p.at = lead * rate / made;
    p.referencePoints = static_cast<int>(std::lround(8e-6 * rate));
    return p;
}

// Slot 0 of an LTE uplink subframe of 25 resource blocks (5 MHz), normal or
// extended cyclic prefix, made at 30.72 MHz and brought to the rate; its
// reference is the DMRS symbol with its prefix.
Placed LteSlot(double rate, bool extended)
{
    const stdsignals::LteSubframe sf = stdsignals::MakeLteSubframe(25, 31u, extended);
    const int slot = 15360;
    const int lead = 3072 + 1; // a quarter of a sample past 100 us at 7.68 MHz
    Wave fine(static_cast<size_t>(lead), 0.0);
    fine.insert(fine.end(), sf.samples.begin(), sf.samples.begin() + slot);
    fine.resize(fine.size() + 3072, 0.0);
    Placed p;
    p.signal = stdsignals::BandLimit(fine, stdsignals::kLteRate, rate);
    p.at = (lead + sf.dmrsStarts[0]) * rate / stdsignals::kLteRate;
    // TS 36.211 table 5.6-1: the prefix of the DMRS symbol and 2048 points.
    p.referencePoints = static_cast<int>(std::lround((extended ? 2560.0 : 2192.0) * rate / stdsignals::kLteRate));
    return p;
}

// The waveform search's reference: a linear chirp from -200 kHz to +200 kHz
// over 100 us, at 1 MHz.
constexpr double kChirpSeconds = 100e-6;
constexpr double kChirpRate = 1e6;

cd Chirp(double t)
{
    if (t < 0.0 || t >= kChirpSeconds)
        return 0.0;
    const double B = 400e3;
    return std::polar(1.0, 2.0 * M_PI * (-B / 2.0 * t + B / (2.0 * kChirpSeconds) * t * t));
}

std::vector<CKComplex> ChirpReference()
{
    const int n = static_cast<int>(std::lround(kChirpSeconds * kChirpRate));
    std::vector<CKComplex> w(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const cd v = Chirp(k / kChirpRate);
        w[static_cast<size_t>(k)] = CKComplex(static_cast<float>(v.real()), static_cast<float>(v.imag()));
    }
    return w;
}

Placed ChirpAt(double rate)
{
    Placed p;
    const int before = 50, after = 50;
    const int n = before + static_cast<int>(std::ceil(kChirpSeconds * rate)) + after;
    p.at = before + 0.37;
    p.signal.resize(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        p.signal[static_cast<size_t>(k)] = Chirp((k - p.at) / rate);
    p.referencePoints = static_cast<int>(std::lround(kChirpSeconds * rate));
    return p;
}

// What the search looks for and how.
struct Case {
    std::string name;
    double rate = 0.0;
    int standards = 0;      // 0: the waveform search
    float limit = 50.0f;    // confidence limit, %
    int lteCp = 1;          // 1 normal, 2 extended
    double blockRate = 0.0; // the rate the search correlates at
    std::function<Placed(double)> make;
};

std::ostream& operator<<(std::ostream& out, const Case& c)
{
    return out << c.name;
}

void Arrange(const Case& c, Session& s, FakeDataMgr& data)
{
    if (c.standards == 0) {
        Set(s, P::WaveformOn, true);
        Set(s, P::WaveformConfidence, c.limit);
        data.waveform = ChirpReference();
        data.waveformRate = kChirpRate;
    } else {
        Set(s, P::StandardOn, true);
        Set(s, P::StandardType, c.standards);
        Set(s, P::StandardConfidence, c.limit);
        Set(s, P::LTEBandwidthType, 3);
        Set(s, P::LTECyclicPrefixType, c.lteCp);
        Set(s, P::LTEModulationType, 2);
    }
}

// Where the session's second read begins for this search.
int SecondReadStart(const Case& c)
{
    FakeDataMgr data(std::vector<CKComplex>(4000000), c.rate);
    Session s;
    Arrange(c, s, data);
    s.Start();
    for (int i = 0; i < 100 && s.GetStatus() != Session::kStatusResultWindows; ++i)
        s.Execute();
    EXPECT_EQ(s.GetStatus(), Session::kStatusResultWindows);
    return s.GetReadLength() - s.GetOverlap();
}

// The recording: noise 20 dB below the signal's power while it is on, and
// the signal with its reference starting at `at` (samples).
std::vector<CKComplex> Recording(const std::vector<CKComplex>& noise, const Placed& p, int at)
{
    std::vector<CKComplex> x = noise;
    const int start = at - static_cast<int>(std::floor(p.at));
    for (size_t k = 0; k < p.signal.size(); ++k) {
        CKComplex& v = x[static_cast<size_t>(start) + k];
        v = CKComplex(v.re + static_cast<float>(p.signal[k].real()), v.im + static_cast<float>(p.signal[k].imag()));
    }
    return x;
}

double NoiseSigma(const Placed& p)
{
    return std::sqrt(stdsignals::ActivePower(p.signal) * 0.01 / 2.0);
}

// The times of every result of the search's kind that reached the result
// thread.
std::vector<double> Times(const Case& c, FakeResultThread& results)
{
    results.Take(); // everything the session posted has been served
    std::vector<double> times;
    if (c.standards == 0) {
        for (const WaveformSearchResult& r : results.WaveformResults())
            times.push_back(r.correlationTime);
    } else {
        for (const StandardSearchResult& r : results.StandardResults())
            times.push_back(r.correlationTime);
    }
    return times;
}

// The reference's start from the second read's start, in recording samples:
// from the reference ending there (-R) to 16 samples past it. Each offset
// costs a search of two blocks (under a sanitizer a second or more), so every
// offset is taken only near the two edges, from 3 before -R to 16 after it
// and from 24 before 0 to the end, and between them about 24 offsets at a
// stride with no factor 2, 3, 5 or 7 (so that they visit every phase of the
// decimations and of the 802.11a/g short symbol's 16 or 32 samples), of at
// least 11.
std::vector<int> Offsets(int R)
{
    int stride = std::max(11, (R + 23) / 24);
    while (stride % 2 == 0 || stride % 3 == 0 || stride % 5 == 0 || stride % 7 == 0)
        ++stride;
    std::vector<int> out;
    for (int o = -R - 3; o <= 16; ++o) {
        const bool nearEdge = o <= -R + 16 || o >= -24;
        if (nearEdge || (o + R) % stride == 0)
            out.push_back(o);
    }
    return out;
}

// Under ThreadSanitizer the offsets differ only in the numbers the search
// computes, not in how the session, its data and its result thread meet:
// the first, a middle and the last offset check that; every offset runs in
// the other builds.
std::vector<int> OffsetsToRun(std::vector<int> all)
{
#if LV_THREAD_SANITIZER
    if (all.size() > 3)
        all = {all.front(), all[all.size() / 2], all.back()};
#endif
    return all;
}

class BlockBoundaryTest : public lvtest::ShellTest, public ::testing::WithParamInterface<Case> {
protected:
    void TearDown() override
    {
        ResetLteInfo();
        lvtest::ShellTest::TearDown();
    }
};

TEST_P(BlockBoundaryTest, FindsASignalAcrossTheBoundaryOnceAtItsPlace)
{
    const Case& c = GetParam();
    const int boundary = SecondReadStart(c);
    ASSERT_GT(boundary, 0);
    const Placed p = c.make(c.rate);
    const std::vector<int> offsets = OffsetsToRun(Offsets(p.referencePoints));
    const int length = boundary + offsets.back() + static_cast<int>(p.signal.size()) + 2 * p.referencePoints;
    const std::vector<CKComplex> noise = Noise(length, static_cast<float>(NoiseSigma(p)), 17);
    const double tolerance = 1.0 / c.blockRate + 1e-9;
    std::ostringstream failures;
    int failed = 0;
    for (int offset : offsets) {
        const int at = boundary + offset;
        ASSERT_GE(at - static_cast<int>(p.at), 0);
        const double truth = (at - std::floor(p.at) + p.at) / c.rate;
        FakeDataMgr data(Recording(noise, p, at), c.rate);
        FakeResultThread results;
        Session s;
        Arrange(c, s, data);
        s.Start();
        RunSteps(s);
        ASSERT_EQ(data.Reads().size(), 2u);
        ASSERT_EQ(data.Reads()[1].first, boundary);
        const std::vector<double> times = Times(c, results);
        if (times.size() != 1 || std::fabs(times[0] - truth) > tolerance) {
            ++failed;
            failures << "  offset " << offset << ":";
            for (double t : times)
                failures << " " << (t - truth) * c.rate;
            failures << "\n";
        }
    }
    EXPECT_EQ(failed, 0) << "of " << offsets.size() << " offsets; the results, in recording samples from where "
                         << "the reference starts (the second read's start plus the offset):\n"
                         << failures.str();
    EXPECT_TRUE(Reported().empty());
}

Placed Gsm(double rate)
{
    return GsmBurst(rate);
}
Placed LteNormal(double rate)
{
    return LteSlot(rate, false);
}
Placed LteExtended(double rate)
{
    return LteSlot(rate, true);
}

INSTANTIATE_TEST_SUITE_P(
    Searches, BlockBoundaryTest,
    ::testing::Values(
        // GSM at 90 %: the burst's own data reaches 70 % with a training
        // sequence by chance.
        Case{"Gsm4M", 4e6, StandardGSM, 90.0f, 1, 4e6, Gsm},
        Case{"Gsm6M5", 6.5e6, StandardGSM, 90.0f, 1, 6.5e6 / 3.0, Gsm},
        // Decimated by 3 too, but the reads step by 73,700 points, not a
        // multiple of 3: the two blocks' decimated samples fall between each
        // other's.
        Case{"Gsm7M68", 7.68e6, StandardGSM, 90.0f, 1, 7.68e6 / 3.0, Gsm},
        Case{"Wlan20M", 20e6, Standard80211ag, 50.0f, 1, 20e6, WlanPacket},
        Case{"Wlan40M", 40e6, Standard80211ag, 50.0f, 1, 20e6, WlanPacket},
        Case{"LteNormal7M68", 7.68e6, StandardLTE, 50.0f, 1, 7.68e6, LteNormal},
        Case{"LteExtended7M68", 7.68e6, StandardLTE, 50.0f, 2, 7.68e6, LteExtended},
        Case{"LteNormal30M72", 30.72e6, StandardLTE, 50.0f, 1, 30.72e6, LteNormal},
        Case{"LteExtended30M72", 30.72e6, StandardLTE, 50.0f, 2, 30.72e6, LteExtended},
        // With GSM too the blocks overlap by GSM's 96 us, more than the LTE
        // reference: a slot can lie whole in both blocks.
        Case{"LteWithGsm7M68", 7.68e6, StandardLTE | StandardGSM, 50.0f, 1, 7.68e6, LteNormal},
        Case{"Waveform1M", 1e6, 0, 50.0f, 1, 1e6, ChirpAt},
        Case{"Waveform3M", 3e6, 0, 50.0f, 1, 1e6, ChirpAt}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// Two copies of one waveform back to back, the second starting where the
// first ends, across the start of the second read: each is found once, at
// its place. The waveform is an 80 us chirp from -600 kHz to +600 kHz,
// given at 2 MHz; the recording holds the chirp itself, evaluated at the
// recording's rate.
constexpr double kPairSeconds = 80e-6;
constexpr double kPairWaveformRate = 2e6;

cd PairChirp(double t)
{
    if (t < 0.0 || t >= kPairSeconds)
        return 0.0;
    const double B = 1.2e6;
    return std::polar(1.0, 2.0 * M_PI * (-B / 2.0 * t + B / (2.0 * kPairSeconds) * t * t));
}

struct PairCase {
    std::string name;
    double rate = 0.0;
    bool rigorous = false;
    // The rate the search correlates at: the recording's decimated by the
    // largest 2-3-5-7-smooth factor that keeps it at or above 2 MHz.
    double blockRate = 0.0;
};

std::ostream& operator<<(std::ostream& out, const PairCase& c)
{
    return out << c.name;
}

void ArrangePair(const PairCase& c, Session& s, FakeDataMgr& data)
{
    Set(s, P::WaveformOn, true);
    Set(s, P::WaveformConfidence, 50.0f);
    Set(s, P::WaveformRigorousNorm, c.rigorous);
    const int n = static_cast<int>(std::lround(kPairSeconds * kPairWaveformRate));
    data.waveform.resize(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const cd v = PairChirp(k / kPairWaveformRate);
        data.waveform[static_cast<size_t>(k)] = CKComplex(static_cast<float>(v.real()), static_cast<float>(v.imag()));
    }
    data.waveformRate = kPairWaveformRate;
}

class BackToBackTest : public lvtest::ShellTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(BackToBackTest, FindsBothCopiesOfAWaveformBackToBackAcrossTheBoundary)
{
    const PairCase& c = GetParam();
    // The session reads 1001 waveforms' worth of points, then goes on from
    // one waveform before the first read's end.
    const int e = static_cast<int>(std::lround(kPairSeconds * c.rate));
    const int boundary = 1000 * e;
    {
        FakeDataMgr data(std::vector<CKComplex>(static_cast<size_t>(3 * boundary)), c.rate);
        Session s;
        ArrangePair(c, s, data);
        s.Start();
        for (int i = 0; i < 100 && s.GetStatus() != Session::kStatusResultWindows; ++i)
            s.Execute();
        ASSERT_EQ(s.GetReadLength() - s.GetOverlap(), boundary);
    }
    const double gap = kPairSeconds * c.rate; // the second copy's start from the first's, in samples
    // Where the second copy starts, from the second read's start, in
    // samples: from just past it (the first block, which ends a waveform
    // later, holds the first copy whole and the second only cut) to two of
    // the search's samples short of a waveform past it (the second block,
    // from the second read's start, holds the second copy whole and the
    // first only cut), every point near either end and between them at a
    // stride with no factor 2, 3, 5 or 7 (about 16 offsets). Each copy then
    // lies whole in one block only, and only the seam weighs the one
    // against the other. (Where one block holds both copies, whole or nearly
    // so, its own correlation walk decides between them,
    // CKCorrelate::FindLocalMaxs, by the same rule on its one grid.)
    const int decimation = static_cast<int>(std::lround(c.rate / c.blockRate));
    const int last = e - 2 * decimation;
    int stride = std::max(11, e / 16);
    while (stride % 2 == 0 || stride % 3 == 0 || stride % 5 == 0 || stride % 7 == 0)
        ++stride;
    std::vector<int> offsets;
    for (int o = 1; o <= last; ++o) {
        if (o <= 8 || o >= last - 8 || o % stride == 0)
            offsets.push_back(o);
    }
    offsets = OffsetsToRun(offsets);
    const int length = boundary + 4 * e + 400;
    const double sigma = std::sqrt(0.01 / 2.0); // 20 dB below the chirp's power
    const std::vector<CKComplex> noise = Noise(length, static_cast<float>(sigma), 41);
    const double tolerance = 1.0 / c.blockRate + 1e-9;
    std::ostringstream failures;
    int failed = 0;
    for (int offset : offsets) {
        // A fraction of a sample in: the copies start on no sample.
        const double second = boundary + offset + 0.37;
        const double first = second - gap;
        std::vector<CKComplex> x = noise;
        const int from = static_cast<int>(std::floor(first)) - 2;
        const int to = static_cast<int>(std::ceil(second + gap)) + 2;
        ASSERT_GE(from, 0);
        for (int k = from; k < to; ++k) {
            const cd v = PairChirp((k - first) / c.rate) + PairChirp((k - second) / c.rate);
            x[static_cast<size_t>(k)].re += static_cast<float>(v.real());
            x[static_cast<size_t>(k)].im += static_cast<float>(v.imag());
        }
        FakeDataMgr data(std::move(x), c.rate);
        FakeResultThread results;
        Session s;
        ArrangePair(c, s, data);
        s.Start();
        RunSteps(s);
        ASSERT_EQ(data.Reads().size(), 2u);
        ASSERT_EQ(data.Reads()[1].first, boundary);
        results.Take();
        std::vector<double> times;
        for (const WaveformSearchResult& r : results.WaveformResults())
            times.push_back(r.correlationTime * c.rate);
        std::sort(times.begin(), times.end());
        if (times.size() != 2 || std::fabs(times[0] - first) > tolerance * c.rate ||
            std::fabs(times[1] - second) > tolerance * c.rate) {
            ++failed;
            failures << "  offset " << offset << ":";
            for (double t : times)
                failures << " " << t - first;
            failures << "\n";
        }
    }
    EXPECT_EQ(failed, 0) << "of " << offsets.size() << " offsets; the results, in recording samples from where "
                         << "the first copy starts (the second starts " << gap << " later):\n"
                         << failures.str();
    EXPECT_TRUE(Reported().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rates, BackToBackTest,
    ::testing::Values(
        // Not decimated; 8 MS/s and 5 MS/s decimated by 4 and 2 with reads
        // stepping by a multiple of the factor, so that the two blocks'
        // grids meet.
        PairCase{"At2M", 2e6, false, 2e6}, PairCase{"At8M", 8e6, false, 2e6},
        PairCase{"At5M", 5e6, false, 2.5e6},
        // Decimated by 3 with reads stepping by 560,000 points, not a
        // multiple of 3: the waveform, resampled to 7/3 MHz, takes 187
        // points, a little more than 80 us, and the grids lie a third of a
        // sample apart.
        PairCase{"At7M", 7e6, false, 7e6 / 3.0}, PairCase{"At7MRigorous", 7e6, true, 7e6 / 3.0},
        // Decimated by 3, reads stepping by 561,000 points (a multiple of
        // 3), the resampled waveform 187 points, longer than 80 us.
        PairCase{"At7M0075", 7.0075e6, false, 7.0075e6 / 3.0},
        // Decimated by 7, reads stepping by 1,240,000 points (not a
        // multiple of 7), the resampled waveform 177 points, shorter than
        // 80 us.
        PairCase{"At15M5", 15.5e6, false, 15.5e6 / 7.0}),
    [](const ::testing::TestParamInfo<PairCase>& info) { return info.param.name; });

class BlockBoundarySessionTest : public lvtest::ShellTest {};

TEST_F(BlockBoundarySessionTest, AStopAfterABlockStillDeliversWhatItHeldForTheNext)
{
    const Case c{"Gsm4M", 4e6, StandardGSM, 90.0f, 1, 4e6, Gsm};
    const int boundary = SecondReadStart(c);
    const Placed p = GsmBurst(c.rate);
    // The training sequence ends 20 samples short of the first block's end:
    // only that block holds it whole, and it waits there for the second.
    const int at = boundary - 20;
    const int length = boundary + 100000;
    FakeDataMgr data(Recording(Noise(length, static_cast<float>(NoiseSigma(p)), 23), p, at), c.rate);
    FakeResultThread results;
    Session s;
    Arrange(c, s, data);
    s.Start();
    while (s.GetStatus() != Session::kStatusProgress)
        ASSERT_TRUE(s.Execute());
    s.RequestStop();
    const std::vector<uint32_t> rest = RunSteps(s);
    EXPECT_EQ(std::count(rest.begin(), rest.end(), Session::kStatusStandardBlock), 0);
    const std::vector<double> times = Times(c, results);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_NEAR(times[0], (at - std::floor(p.at) + p.at) / c.rate, 1.0 / c.rate + 1e-9);
    EXPECT_TRUE(Reported().empty());
}

TEST_F(BlockBoundarySessionTest, BurstsOnTwoCarriersAcrossTheBoundaryAreEachFoundOnce)
{
    // Carrier stepping over -600, 0 and +600 kHz: one burst on each outer
    // carrier, each across the boundary at its own offset.
    const Case c{"Gsm4M", 4e6, StandardGSM, 90.0f, 1, 4e6, Gsm};
    const int boundary = SecondReadStart(c);
    const Placed low = GsmBurst(c.rate, -600e3, 811u);
    const Placed high = GsmBurst(c.rate, 600e3, 812u);
    for (const std::pair<int, int>& offsets : {std::pair{-3, -100}, std::pair{-200, 5}, std::pair{-1, -1}}) {
        SCOPED_TRACE("offsets " + std::to_string(offsets.first) + ", " + std::to_string(offsets.second));
        const int length = boundary + 10000;
        const double sigma = NoiseSigma(low);
        const std::vector<CKComplex> x =
            Recording(Recording(Noise(length, static_cast<float>(sigma), 29), low, boundary + offsets.first), high,
                      boundary + offsets.second);
        FakeDataMgr data(x, c.rate);
        FakeResultThread results;
        Session s;
        Arrange(c, s, data);
        Set(s, P::StandardStepOn, true);
        Set(s, P::StandardStepRange, 600e3);
        Set(s, P::StandardStepIncrement, 600e3);
        s.Start();
        std::string error;
        RunSteps(s, &error);
        EXPECT_EQ(error, "");
        results.Take();
        const std::vector<StandardSearchResult> found = results.StandardResults();
        ASSERT_EQ(found.size(), 2u);
        for (const auto& [carrier, offset, p] : {std::tuple{-600e3, offsets.first, &low},
                                                 std::tuple{600e3, offsets.second, &high}}) {
            const double truth = (boundary + offset - std::floor(p->at) + p->at) / c.rate;
            int count = 0;
            for (const StandardSearchResult& r : found)
                count += std::fabs(r.carrierFrequency - carrier) < 1.0 &&
                         std::fabs(r.correlationTime - truth) <= 1.0 / c.rate + 1e-9;
            EXPECT_EQ(count, 1) << "the burst on " << carrier << " Hz";
        }
    }
    EXPECT_TRUE(Reported().empty());
}

// A search whose last block holds a match back for a next block, asked to
// put it out into a list it must make when that list cannot be made: the
// error names the search.
TEST(BlockSeamErrors, NameTheSearchThatRaisedThem)
{
    // The signal at `at` in a block of n silent samples, cut at its end.
    auto blockWith = [](const Placed& p, int n, int at, double rate) {
        std::vector<CKComplex> x(static_cast<size_t>(n));
        const int start = at - static_cast<int>(std::floor(p.at));
        for (size_t k = 0; k < p.signal.size() && start + static_cast<int>(k) < n; ++k)
            x[static_cast<size_t>(start) + k] =
                CKComplex(static_cast<float>(p.signal[k].real()), static_cast<float>(p.signal[k].imag()));
        return CKCArrayTD(n, x.data(), rate, 0.0);
    };
    auto failedPutOut = [](auto& search) {
        delete search.results;
        search.results = nullptr;
        cksignal::gFailAllocationAfter = 1;
        const std::pair<std::string, std::string> raised = lvtest::Raised([&] { search.PutOutHeldResults(); });
        cksignal::gFailAllocationAfter = 0;
        return raised;
    };
    {
        // The chirp 150 samples before the end of the block, which the next
        // block reads from 150 samples before its end.
        const std::vector<CKComplex> w = ChirpReference();
        const CKCArrayTD reference(static_cast<int>(w.size()), w.data(), kChirpRate, 0.0);
        const CKCArrayTD block = blockWith(ChirpAt(kChirpRate), 2000, 1850, kChirpRate);
        CKWaveformSearch search;
        search.confidenceLimit = 50.0f;
        search.SetWaveform(&reference);
        search.SetInput(&block);
        search.overlapAfter = 150;
        search.Search();
        ASSERT_NE(search.results, nullptr);
        EXPECT_EQ(search.results->GetCount(), 0);
        const auto [message, stack] = failedPutOut(search);
        EXPECT_EQ(message, "Error allocating memory.");
        EXPECT_NE(stack.find("CKWaveformSearch::PutOutHeldResults"), std::string::npos) << stack;
    }
    {
        // A GSM burst whose training sequence starts 600 samples before the
        // block's end, the next block reading the last 800 again.
        const double rate = 4e6;
        const CKCArrayTD block = blockWith(GsmBurst(rate), 20000, 19400, rate);
        CKStandardSearch search;
        search.standards = StandardGSM;
        search.confidenceLimit = 90.0f;
        search.SetInput(&block);
        search.overlapAfter = 800;
        search.Search();
        ASSERT_NE(search.results, nullptr);
        EXPECT_EQ(search.results->GetCount(), 0);
        const auto [message, stack] = failedPutOut(search);
        EXPECT_EQ(message, "Error allocating memory.");
        EXPECT_NE(stack.find("CKStandardSearch::PutOutHeldResults"), std::string::npos) << stack;
    }
}

// The seam's own rule, on records made up here: matches held from one block
// and the next block's, with their keys, times, spans and strengths.
struct SeamMatch {
    int64_t key;
    double time;
    float strength;
};

std::vector<double> SettledTimes(CKBlockSeam<CKStandardSearchResultList>& seam, CKStandardSearchResultList& list,
                                 const std::vector<SeamMatch>& block, bool continues, double nextStart)
{
    list.Clear();
    seam.BeginBlock();
    for (const SeamMatch& m : block) {
        StandardSearchResult r;
        r.correlationTime = m.time;
        r.confidence = m.strength;
        list.AddItem(r);
        seam.Note(m.key, m.time, 1.0, 0.01, m.strength);
    }
    seam.Settle(list, continues, nextStart);
    std::vector<double> times;
    for (int i = 0; i < list.GetCount(); ++i)
        times.push_back(list.GetItems()[i].correlationTime);
    return times;
}

TEST(BlockSeam, WeighsTheMatchesOfOneKeyNearTheSeamAndPutsTheRestOut)
{
    // Spans of 1 s on grids of 0.01 s; the second block begins at 100 s.
    struct Case {
        const char* what;
        std::vector<SeamMatch> first, second;
        bool continues;
        std::vector<double> fromFirst, fromSecond;
    };
    const Case cases[] = {
        {"the stronger of two within a span wins, whichever block it came from",
         {{0, 50.0, 1.0f}, {0, 99.5, 0.9f}},
         {{0, 100.2, 0.95f}, {0, 150.0, 1.0f}},
         true,
         {50.0},
         {100.2, 150.0}},
        {"a held match beats a weaker one of the next block",
         {{0, 99.9, 0.99f}},
         {{0, 100.0, 0.91f}},
         true,
         {},
         {99.9}},
        {"matches of different keys do not compete",
         {{1, 99.5, 1.0f}},
         {{2, 100.0, 0.5f}},
         true,
         {},
         {99.5, 100.0}},
        {"a span apart they are two matches",
         {{0, 99.25, 1.0f}},
         {{0, 100.25, 0.5f}},
         true,
         {},
         {99.25, 100.25}},
        {"a grid step short of a span apart they may still be two copies back to back",
         {{0, 99.305, 1.0f}},
         {{0, 100.295, 0.9f}},
         true,
         {},
         {99.305, 100.295}},
        {"closer than a span less a step of each grid they are one",
         {{0, 99.305, 1.0f}},
         {{0, 100.28, 0.9f}},
         true,
         {},
         {99.305}},
        {"the next block's own matches stay as its walk left them",
         {{0, 99.2, 0.9f}},
         {{0, 99.21, 1.0f}, {0, 100.1, 0.95f}},
         true,
         {},
         {99.21, 100.1}},
        {"a block that does not continue the last puts its held matches out as they are",
         {{0, 99.5, 1.0f}},
         {{0, 99.6, 0.5f}},
         false,
         {},
         {99.5, 99.6}},
        {"of two equal ones the earlier wins",
         {{0, 99.8, 0.7f}},
         {{0, 100.1, 0.7f}},
         true,
         {},
         {99.8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CKBlockSeam<CKStandardSearchResultList> seam;
        CKStandardSearchResultList list;
        EXPECT_EQ(SettledTimes(seam, list, c.first, false, 100.0), c.fromFirst);
        const double none = CKBlockSeam<CKStandardSearchResultList>::kNoNextBlock;
        EXPECT_EQ(SettledTimes(seam, list, c.second, c.continues, none), c.fromSecond);
        EXPECT_FALSE(seam.HoldsMatches());
    }
}

TEST(BlockSeam, AListWithoutMatchesNearTheSeamStaysAsItIs)
{
    CKBlockSeam<CKStandardSearchResultList> seam;
    CKStandardSearchResultList list;
    // Out of time order, as a search's list is (references one after the
    // other): untouched when nothing is near the next block's start.
    EXPECT_EQ(SettledTimes(seam, list, {{3, 50.0, 0.5f}, {1, 20.0, 0.9f}, {2, 98.9, 0.7f}}, false, 100.0),
              (std::vector<double>{50.0, 20.0, 98.9}));
    EXPECT_FALSE(seam.HoldsMatches());
    // One near it waits; the others keep their order.
    EXPECT_EQ(SettledTimes(seam, list, {{3, 50.0, 0.5f}, {1, 99.2, 0.9f}, {2, 20.0, 0.7f}}, false, 100.0),
              (std::vector<double>{50.0, 20.0}));
    EXPECT_TRUE(seam.HoldsMatches());
    // No next block comes: what waits goes out alone.
    seam.PutOutHeld(list);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetItems()[0].correlationTime, 99.2);
    EXPECT_FALSE(seam.HoldsMatches());
    seam.PutOutHeld(list);
    EXPECT_EQ(list.GetCount(), 0);
}

} // namespace
