// What the time overview keeps of its reads: each bin's first, extreme and
// last values in every view, reads beyond the span the bins were laid over,
// the unwrapped phase going on across reads that follow one another, and
// lines that begin anew after a gap. Expected values from the samples'
// definitions (dBm = 20 log10|z| + 10, phase of a rotor).
#include "plots/CKTimeEnvelope.h"

#include "signal/CKCArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

CKCArrayTD Read(const std::vector<CKComplex>& z, double rate, double start)
{
    return CKCArrayTD(static_cast<int>(z.size()), z.data(), rate, start);
}

// A rotor of amplitude a turning `degPerSample` degrees a sample from phase
// `phase0` (degrees).
std::vector<CKComplex> Rotor(int n, double a, double degPerSample, double phase0 = 0.0)
{
    std::vector<CKComplex> z(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        const double p = (phase0 + k * degPerSample) * kPi / 180.0;
        z[static_cast<std::size_t>(k)] = {static_cast<float>(a * std::cos(p)), static_cast<float>(a * std::sin(p))};
    }
    return z;
}

struct Trace {
    std::vector<double> x;
    std::vector<float> y;
    std::vector<int> starts;
};

Trace TimeTrace(const CKTimeEnvelope& e, CKTimeEnvelope::Value v, double from = -1e9, double to = 1e9)
{
    Trace t;
    t.x.resize(CKTimeEnvelope::kBins * CKTimeEnvelope::kMaxPointsPerBin);
    t.y.resize(t.x.size());
    const int n = e.TimeTrace(v, from, to, t.x.data(), t.y.data(), t.starts);
    t.x.resize(static_cast<std::size_t>(n));
    t.y.resize(static_cast<std::size_t>(n));
    return t;
}

double Dbm(double amplitude)
{
    return 20.0 * std::log10(amplitude) + 10.0;
}

TEST(CKTimeEnvelope, ABinKeepsItsFirstLowestHighestAndLastValueInEveryView)
{
    // Four samples in one bin of a span of one second (rate 1 MHz).
    CKTimeEnvelope e;
    EXPECT_TRUE(e.Empty());
    const std::vector<CKComplex> z = {{0.1f, 0.0f}, {0.0f, 0.001f}, {-1.0f, 0.0f}, {0.0f, -0.01f}};
    e.Add(Read(z, 1e6, 0.5), 0.0, 1.0);
    EXPECT_FALSE(e.Empty());
    using V = CKTimeEnvelope::Value;

    // dBm: -10 first, -50 lowest, +10 highest, -30 last.
    Trace t = TimeTrace(e, V::MagnitudeDbm);
    ASSERT_EQ(t.y.size(), 4u);
    EXPECT_NEAR(t.y[0], Dbm(0.1), 1e-3);
    EXPECT_NEAR(t.y[1], Dbm(0.001), 1e-3);
    EXPECT_NEAR(t.y[2], Dbm(1.0), 1e-3);
    EXPECT_NEAR(t.y[3], Dbm(0.01), 1e-3);
    // Within the bin that holds 0.5 s, whose width is a kBins-th of a second.
    const double w = 1.0 / CKTimeEnvelope::kBins;
    EXPECT_DOUBLE_EQ(e.BinWidth(), w);
    for (double x : t.x) {
        EXPECT_GE(x, 0.5 - w);
        EXPECT_LE(x, 0.5 + 2 * w);
    }
    EXPECT_TRUE(t.starts.empty());
    // dB: 10 lower.
    t = TimeTrace(e, V::MagnitudeDb);
    EXPECT_NEAR(t.y[0], -20.0, 1e-3);
    EXPECT_NEAR(t.y[3], -40.0, 1e-3);
    // Phase: 0 first, 90, 180, -90 last; lowest -90 and highest 180 are
    // reached by the line from first to last only in part.
    t = TimeTrace(e, V::Phase);
    EXPECT_NEAR(t.y.front(), 0.0, 1e-3);
    EXPECT_NEAR(t.y.back(), -90.0, 1e-3);
    EXPECT_NEAR(*std::max_element(t.y.begin(), t.y.end()), 180.0, 1e-3);
    // Real parts: 0.1, 0, -1, 0.
    t = TimeTrace(e, V::Real);
    EXPECT_FLOAT_EQ(t.y.front(), 0.1f);
    EXPECT_FLOAT_EQ(*std::min_element(t.y.begin(), t.y.end()), -1.0f);
    EXPECT_FLOAT_EQ(t.y.back(), 0.0f);
    // The constellation holds the samples with the extreme parts, whole.
    std::vector<float> x(CKTimeEnvelope::kBins * CKTimeEnvelope::kMaxPointsPerBin), y(x.size());
    std::vector<int> starts;
    const int n = e.IQTrace(x.data(), y.data(), starts);
    ASSERT_GE(n, 4);
    for (const CKComplex& s : z) {
        bool found = false;
        for (int k = 0; k < n; ++k)
            found = found || (x[k] == s.re && y[k] == s.im);
        EXPECT_TRUE(found) << s.re << " " << s.im;
    }
    // A clear forgets it.
    e.Clear();
    EXPECT_TRUE(e.Empty());
    EXPECT_TRUE(TimeTrace(e, V::MagnitudeDbm).x.empty());
}

TEST(CKTimeEnvelope, ReadsBeyondTheSpanWidenTheBinsAndNoneIsLost)
{
    // Laid over 0..1 s, then given reads at -2 s and 3.5 s as well: each
    // read's level shows at its time, and the bins cover all of them.
    CKTimeEnvelope e;
    const double rate = 1e4;
    const double starts[] = {0.2, -2.0, 3.5};
    const double amplitudes[] = {0.1, 0.01, 0.5};
    for (int r = 0; r < 3; ++r)
        e.Add(Read(std::vector<CKComplex>(1000, CKComplex{static_cast<float>(amplitudes[r]), 0.0f}), rate,
                   starts[r]),
              0.0, 1.0);
    EXPECT_LE(e.BinStart(), -2.0);
    EXPECT_GE(e.BinStart() + CKTimeEnvelope::kBins * e.BinWidth(), 3.5 + 0.1);
    const Trace t = TimeTrace(e, CKTimeEnvelope::Value::MagnitudeDbm);
    ASSERT_FALSE(t.x.empty());
    EXPECT_LE(t.x.size(), static_cast<std::size_t>(CKTimeEnvelope::kBins) * 4);
    for (int r = 0; r < 3; ++r) {
        // Every point within the read's 0.1 s has its level; some do.
        int inside = 0;
        for (std::size_t k = 0; k < t.x.size(); ++k) {
            if (t.x[k] > starts[r] + e.BinWidth() && t.x[k] < starts[r] + 0.1 - e.BinWidth()) {
                ++inside;
                EXPECT_NEAR(t.y[k], Dbm(amplitudes[r]), 1e-3) << "read at " << starts[r];
            }
        }
        EXPECT_GT(inside, 10) << "read at " << starts[r];
    }
    // The reads lie apart: three lines.
    EXPECT_EQ(t.starts.size(), 2u);
    // Only the bins that meet the axis asked for.
    const Trace part = TimeTrace(e, CKTimeEnvelope::Value::MagnitudeDbm, 0.0, 1.0);
    ASSERT_FALSE(part.x.empty());
    for (double x : part.x) {
        EXPECT_GE(x, -e.BinWidth());
        EXPECT_LE(x, 1.0 + e.BinWidth());
    }
}

TEST(CKTimeEnvelope, WithoutAUsableSpanTheFirstReadLaysTheBinsOut)
{
    for (double bad : {std::nan(""), 5.0}) {
        CKTimeEnvelope e;
        e.Add(Read(std::vector<CKComplex>(100, CKComplex{0.1f, 0.0f}), 1e3, 2.0), bad, 5.0);
        EXPECT_DOUBLE_EQ(e.BinStart(), 2.0) << bad;
        // Reads with a rate that is no rate or a start that is no time
        // change nothing.
        for (int k = 0; k < 3; ++k) {
            CKCArrayTD loud = Read(std::vector<CKComplex>(100, CKComplex{1.0f, 0.0f}), 1e3, 2.05);
            if (k == 0)
                loud.sampleRate = 0.0;
            else if (k == 1)
                loud.sampleRate = std::nan("");
            else
                loud.startTime = std::nan("");
            e.Add(loud, 0.0, 1.0);
        }
        const Trace t = TimeTrace(e, CKTimeEnvelope::Value::MagnitudeDbm);
        ASSERT_FALSE(t.y.empty());
        EXPECT_NEAR(*std::max_element(t.y.begin(), t.y.end()), -10.0, 1e-3) << bad;
    }
}

TEST(CKTimeEnvelope, TheUnwrappedPhaseGoesOnAcrossReadsThatFollowAndStartsAgainAfterAGap)
{
    // A rotor of 1 degree a sample read in ten pieces of 1000 samples one
    // after the other: the unwrapped phase climbs to 9999 degrees in one
    // line. A read after a gap starts a line of its own at its own phase.
    CKTimeEnvelope e;
    const double rate = 1e4;
    const std::vector<CKComplex> whole = Rotor(10000, 0.1, 1.0);
    for (int r = 0; r < 10; ++r) {
        std::vector<CKComplex> piece(whole.begin() + r * 1000, whole.begin() + (r + 1) * 1000);
        e.Add(Read(piece, rate, r * 0.1), 0.0, 2.0);
    }
    Trace t = TimeTrace(e, CKTimeEnvelope::Value::UnwrappedPhase);
    ASSERT_FALSE(t.y.empty());
    EXPECT_TRUE(t.starts.empty()) << "one line";
    EXPECT_NEAR(t.y.front(), 0.0, 0.01);
    EXPECT_NEAR(t.y.back(), 9999.0, 0.1);
    EXPECT_NEAR(*std::max_element(t.y.begin(), t.y.end()), 9999.0, 0.1);

    // One long read, worked on in pieces, climbs as far.
    CKTimeEnvelope one;
    one.Add(Read(Rotor(40000, 0.1, 1.0), 4 * rate, 0.0), 0.0, 1.0);
    const Trace whole40 = TimeTrace(one, CKTimeEnvelope::Value::UnwrappedPhase);
    ASSERT_FALSE(whole40.y.empty());
    EXPECT_NEAR(whole40.y.back(), 39999.0, 0.1);

    e.Add(Read(Rotor(1000, 0.1, 1.0, 30.0), rate, 1.5), 0.0, 2.0);
    t = TimeTrace(e, CKTimeEnvelope::Value::UnwrappedPhase);
    ASSERT_EQ(t.starts.size(), 1u);
    const std::size_t k = static_cast<std::size_t>(t.starts[0]);
    EXPECT_GE(t.x[k], 1.5 - e.BinWidth());
    EXPECT_NEAR(t.y[k], 30.0, 0.01);
    EXPECT_NEAR(t.y.back(), 30.0 + 999.0, 0.1);
}

TEST(CKTimeEnvelope, ANaNSampleAtAPieceSeamKeepsTheUnwrappedPhaseGoing)
{
    // A rotor of 1.01 degrees a sample, 49,152 samples in one read (three
    // pieces of work), the first sample of the second piece NaN. Unwrapped
    // as one array by the rule (a step to or from NaN is no step), it ends
    // at 49642.51 degrees, 16546.83 before the NaN and 16548.85 after it;
    // numpy's unwrap (period 360) of the samples without the NaN agrees.
    std::vector<CKComplex> z = Rotor(49152, 0.1, 1.01);
    z[16384] = {std::nanf(""), std::nanf("")};
    CKTimeEnvelope e;
    const double rate = 49152.0;
    e.Add(Read(z, rate, 0.0), 0.0, 49151 / rate);
    const Trace t = TimeTrace(e, CKTimeEnvelope::Value::UnwrappedPhase);
    ASSERT_FALSE(t.y.empty());
    EXPECT_NEAR(t.y.back(), 49642.51, 0.05);
    float highest = -1e30f;
    for (float v : t.y)
        highest = std::isnan(v) ? highest : std::max(highest, v);
    EXPECT_NEAR(highest, 49642.51, 0.05);
    // The rotor only climbs: no turn is lost at the NaN.
    float before = -1.0f;
    for (float v : t.y) {
        if (std::isnan(v))
            continue;
        EXPECT_GE(v, before - 0.01f);
        before = v;
    }
}

} // namespace
