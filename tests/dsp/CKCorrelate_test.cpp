#include "dsp/CKCorrelate.h"

#include "DspTestSupport.h"
#include "signal/CKSignalAlloc.h"
#include "vector/vlMath.h"
#include "vector/vlReduce.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using dsptest::cd;
using dsptest::Raises;
using dsptest::ToCd;
using dsptest::Trail;

// c[m] = sum_k conj(r[k]) x[k + m] in double.
std::vector<cd> Oracle(const std::vector<CKComplex>& r, const std::vector<CKComplex>& x, int lags)
{
    std::vector<cd> c(static_cast<size_t>(lags));
    for (int m = 0; m < lags; ++m)
        for (size_t k = 0; k < r.size(); ++k)
            c[static_cast<size_t>(m)] += std::conj(ToCd(r[k])) * ToCd(x[k + static_cast<size_t>(m)]);
    return c;
}

double Energy(const std::vector<CKComplex>& x)
{
    double e = 0.0;
    for (const CKComplex& z : x)
        e += std::norm(ToCd(z));
    return e;
}

// A reference of `ref` noise samples placed at the given lags of an otherwise
// silent signal of n samples.
std::vector<CKComplex> Embedded(const std::vector<CKComplex>& ref, int n, std::initializer_list<int> at)
{
    std::vector<CKComplex> x(static_cast<size_t>(n));
    for (int a : at)
        for (size_t k = 0; k < ref.size(); ++k)
            x[static_cast<size_t>(a) + k] = ref[k];
    return x;
}

TEST(CKCorrelateTest, ValuesMagnitudesAndPeakAtEveryLevel)
{
    struct Case {
        int refLen;
        int longLen;
        int lags; // 0: all
    };
    // Short and long references: direct sums and the transform routes.
    const Case cases[] = {{10, 100, 0}, {10, 100, 17}, {100, 100, 0}, {64, 5000, 0}, {700, 4000, 0}, {1, 9, 0}};
    for (int level : dsptest::HostLevels()) {
        dsptest::LevelScope scope(level);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "level " << level << ", " << c.refLen << " in " << c.longLen);
            const std::vector<CKComplex> r = dsptest::Noise(c.refLen, 11u);
            const std::vector<CKComplex> x = dsptest::Noise(c.longLen, 12u);
            const int all = c.longLen - c.refLen + 1;
            const int lags = c.lags ? c.lags : all;
            const std::vector<cd> want = Oracle(r, x, lags);
            // Either order of the arguments; equal lengths take the second as
            // the reference.
            for (bool refFirst : {true, false}) {
                CKCorrelate k;
                if (refFirst && c.refLen != c.longLen) {
                    if (c.lags)
                        k.Compute(c.refLen, r.data(), x.data(), c.longLen, c.lags);
                    else
                        k.Compute(c.refLen, r.data(), x.data(), c.longLen);
                } else {
                    if (c.lags)
                        k.Compute(c.longLen, x.data(), r.data(), c.refLen, c.lags);
                    else
                        k.Compute(c.longLen, x.data(), r.data(), c.refLen);
                }
                ASSERT_EQ(k.numLags, lags);
                EXPECT_EQ(k.refLen, c.refLen);
                EXPECT_EQ(k.state, 1);
                const double tol = 2e-5 * std::sqrt(static_cast<double>(c.refLen)) * 2.0;
                EXPECT_LT(dsptest::MaxError(k.coefficients, want), tol);
                int best = 0;
                for (int m = 0; m < lags; ++m) {
                    EXPECT_NEAR(k.magnitudes[m], std::abs(ToCd(k.coefficients[m])), 1e-5 * (1 + k.magnitudes[m]));
                    if (k.magnitudes[m] > k.magnitudes[best])
                        best = m;
                }
                EXPECT_EQ(k.peakIndex, best);
                EXPECT_EQ(k.peakValue.re, k.coefficients[best].re);
                EXPECT_EQ(k.GetPeakValue().im, k.coefficients[best].im);
            }
        }
    }
}

TEST(CKCorrelateTest, EmbeddedReferencePeaksAtItsPlaceAndNormalisesToOne)
{
    const std::vector<CKComplex> r = dsptest::Noise(40, 21u);
    const std::vector<CKComplex> x = Embedded(r, 300, {37});
    CKCorrelate k;
    k.Compute(40, r.data(), x.data(), 300);
    EXPECT_EQ(k.peakIndex, 37);

    const float eRef = CKCorrelate::ComputeEnergy(r.data(), 40);
    const float eMatch = CKCorrelate::ComputeEnergy(x.data() + 37, 40);
    k.ApplyNormalization(std::sqrt(eRef * eMatch));
    EXPECT_NEAR(k.magnitudes[37], 1.0, 1e-5);
    EXPECT_NEAR(k.peakValue.re, 1.0, 1e-5);
    EXPECT_NEAR(k.peakValue.im, 0.0, 1e-5);
    EXPECT_NEAR(k.coefficients[37].re, 1.0, 1e-5);
    for (int m = 0; m < k.numLags; ++m)
        EXPECT_LE(k.magnitudes[m], 1.0 + 1e-5);
}

TEST(CKCorrelateTest, SelfCorrelationIsTheEnergy)
{
    const std::vector<CKComplex> x = dsptest::Noise(257, 5u);
    CKCorrelate k;
    k.Compute(257, x.data(), x.data(), 257);
    ASSERT_EQ(k.numLags, 1);
    EXPECT_EQ(k.peakIndex, 0);
    const double e = Energy(x);
    EXPECT_NEAR(k.peakValue.re, e, 1e-5 * e);
    EXPECT_EQ(k.peakValue.im, 0.0f);
    EXPECT_NEAR(CKCorrelate::ComputeEnergy(x.data(), 257), e, 1e-5 * e);
}

TEST(CKCorrelateTest, ScalingAndNormalisation)
{
    const std::vector<CKComplex> r = dsptest::Noise(8, 1u);
    const std::vector<CKComplex> x = dsptest::Noise(40, 2u);
    CKCorrelate k;
    k.Compute(8, r.data(), x.data(), 40);
    const std::vector<CKComplex> c0(k.coefficients, k.coefficients + k.numLags);
    const std::vector<float> m0(k.magnitudes, k.magnitudes + k.numLags);
    const CKComplex p0 = k.peakValue;

    k.ScaleCoefficients(2.0f);
    EXPECT_EQ(k.peakValue.re, 2.0f * p0.re);
    EXPECT_EQ(k.coefficients[5].im, 2.0f * c0[5].im);
    EXPECT_EQ(k.magnitudes[5], 2.0f * m0[5]);

    k.ApplyNormalization(4.0f);
    EXPECT_FLOAT_EQ(k.peakValue.re, 0.5f * p0.re);
    EXPECT_FLOAT_EQ(k.coefficients[5].im, 0.5f * c0[5].im);
    EXPECT_FLOAT_EQ(k.magnitudes[5], 0.5f * m0[5]);

    // Per-lag factors move the peak: lag 3 gets ten times the rest.
    std::vector<float> norm(static_cast<size_t>(k.numLags), 1.0f);
    norm[3] = 10.0f * m0[static_cast<size_t>(k.peakIndex)] / m0[3];
    k.ApplyNormalization(norm.data(), k.numLags);
    EXPECT_EQ(k.peakIndex, 3);
    EXPECT_FLOAT_EQ(k.magnitudes[3], 0.5f * m0[3] * norm[3]);
    EXPECT_EQ(k.peakValue.re, k.coefficients[3].re);

    // A zero normaliser (a silent stretch) gives zeros, not infinities.
    k.ApplyNormalization(0.0f);
    EXPECT_EQ(k.peakValue.re, 0.0f);
    for (int m = 0; m < k.numLags; ++m) {
        EXPECT_EQ(k.magnitudes[m], 0.0f);
        EXPECT_EQ(k.coefficients[m].re, 0.0f);
    }

    for (int count : {0, k.numLags - 1}) {
        EXPECT_TRUE(Raises([&] { k.ApplyNormalization(norm.data(), count); }, 0,
                           "Invalid normalization array.", Trail({"CKCorrelate::ApplyNormalization"})));
    }
    EXPECT_TRUE(Raises([&] { k.ApplyNormalization(nullptr, 100); }, 0, "Invalid normalization array.",
                       Trail({"CKCorrelate::ApplyNormalization"})));

    CKCorrelate fresh;
    EXPECT_TRUE(Raises([&] { fresh.ScaleCoefficients(2.0f); }, 0, "Null pointer to input data.",
                       Trail({"CKArrayMath::ArrayScalarMult", "CKCorrelate::ScaleCoefficients"})));
}

TEST(CKCorrelateTest, LocalMaxima)
{
    const std::vector<CKComplex> r = dsptest::Noise(50, 31u);
    const std::vector<CKComplex> x = Embedded(r, 1000, {100, 400, 401 + 200});
    CKCorrelate k;
    k.Compute(1000, x.data(), r.data(), 50);
    const float e = CKCorrelate::ComputeEnergy(r.data(), 50);
    k.ApplyNormalization(e);

    k.FindLocalMaxs(0.5f);
    ASSERT_EQ(k.maxima->count, 3);
    int lag = -1;
    CKComplex v;
    k.maxima->GetIntCpx(0, &lag, &v);
    EXPECT_EQ(lag, 100);
    EXPECT_NEAR(v.re, 1.0, 1e-5);
    k.maxima->GetIntCpx(1, &lag, nullptr);
    EXPECT_EQ(lag, 400);
    k.maxima->GetIntCpx(2, &lag, nullptr);
    EXPECT_EQ(lag, 601);

    k.FindLocalMaxs(1.5f);
    EXPECT_EQ(k.maxima->count, 0);

    // Threshold 0: the three copies still, in order, and whatever else is
    // reported is the largest within half a reference on either side and a
    // whole reference from its neighbours.
    k.FindLocalMaxs(0.0f);
    ASSERT_GE(k.maxima->count, 3);
    std::vector<int> found;
    for (int i = 0; i < k.maxima->count; ++i) {
        const int q = k.maxima->ints[i];
        found.push_back(q);
        EXPECT_LT(q, k.numLags - 1) << "the last lag is never reported";
        for (int j = q - 25; j <= q + 25; ++j)
            if (j >= 0 && j < k.numLags)
                EXPECT_LE(k.magnitudes[j], k.magnitudes[q]);
        if (i > 0) {
            EXPECT_GE(q - k.maxima->ints[i - 1], 50);
        }
    }
    for (int lag : {100, 400, 601})
        EXPECT_NE(std::find(found.begin(), found.end(), lag), found.end()) << lag;
}

TEST(CKCorrelateTest, LocalMaximaWithAReferenceLongerThanTheLags)
{
    // 41 lags, windows of 60: each window is cut short of the last lag.
    const std::vector<CKComplex> r = dsptest::Noise(60, 41u);
    const std::vector<CKComplex> x = Embedded(r, 100, {20});
    CKCorrelate k;
    k.Compute(60, r.data(), x.data(), 100);
    ASSERT_EQ(k.numLags, 41);
    k.FindLocalMaxs(0.0f);
    ASSERT_EQ(k.maxima->count, 1);
    EXPECT_EQ(k.maxima->ints[0], 20);

    // One lag: no window at all.
    CKCorrelate one;
    one.Compute(60, r.data(), r.data(), 60);
    one.FindLocalMaxs(0.0f);
    EXPECT_EQ(one.maxima->count, 0);

    // Before any Compute there is nothing to walk.
    CKCorrelate empty;
    empty.FindLocalMaxs(0.0f);
    EXPECT_EQ(empty.maxima->count, 0);

    k.refLen = 0;
    EXPECT_TRUE(Raises([&] { k.FindLocalMaxs(0.0f); }, 0,
                       "Invalid value for local max minimum spacing.",
                       Trail({"CKCorrelate::FindLocalMaxs"})));
}

// Synthetic correlation magnitudes: a floor with triangular peaks.
struct Peak {
    int lag;
    float height;
    int width; // lags from the top to the floor on each side
};

struct WalkCase {
    const char* name;
    int refLen;
    int lags;
    float floor;
    std::vector<Peak> peaks;
    // Lags that must be reported at each of these limits.
    std::vector<std::pair<float, std::vector<int>>> expected;
};

std::vector<float> Profile(const WalkCase& c, unsigned seed)
{
    std::vector<float> m(static_cast<size_t>(c.lags), c.floor);
    unsigned state = seed;
    for (float& v : m) {
        // A small fixed-seed ripple on the floor, so that the floor has
        // local maxima of its own.
        state = state * 1664525u + 1013904223u;
        v += c.floor * 0.5f * static_cast<float>(state >> 8) / 16777216.0f;
    }
    for (const Peak& p : c.peaks) {
        for (int k = -p.width; k <= p.width; ++k) {
            const int i = p.lag + k;
            if (i < 0 || i >= c.lags)
                continue;
            const float v = p.height * (1.0f - static_cast<float>(std::abs(k)) / static_cast<float>(p.width + 1));
            if (v > m[static_cast<size_t>(i)])
                m[static_cast<size_t>(i)] = v;
        }
    }
    return m;
}

// A correlator whose last result is the given magnitudes (coefficients real).
void Load(CKCorrelate& k, const std::vector<float>& m, int refLen)
{
    const int lags = static_cast<int>(m.size());
    const std::vector<CKComplex> r(static_cast<size_t>(refLen), CKComplex(1.0f, 0.0f));
    const std::vector<CKComplex> x(static_cast<size_t>(lags + refLen - 1), CKComplex(1.0f, 0.0f));
    k.Compute(refLen, r.data(), x.data(), static_cast<int>(x.size()));
    ASSERT_EQ(k.numLags, lags);
    ASSERT_EQ(k.refLen, refLen);
    for (int i = 0; i < lags; ++i) {
        k.magnitudes[i] = m[static_cast<size_t>(i)];
        k.coefficients[i] = CKComplex(m[static_cast<size_t>(i)], 0.0f);
    }
}

// The walk with `rounding` lags allowed for the grid (0: matches closer than
// a reference are one; 1: closer than a reference less a lag).
std::vector<int> Walk(CKCorrelate& k, float limit, int rounding = 0)
{
    k.FindLocalMaxs(limit, rounding);
    return std::vector<int>(k.maxima->ints, k.maxima->ints + k.maxima->count);
}

// The properties every walk keeps, whatever the magnitudes: each reported
// lag reaches the limit and is the largest within half a reference on either
// side; reported lags are a reference (less the rounding) apart; every lag
// that reaches the limit and is the largest within that on either side is
// reported; and a lower limit reports every lag that a higher one does.
void CheckWalk(CKCorrelate& k, const std::vector<float>& m, int refLen, int rounding = 0)
{
    const int lags = static_cast<int>(m.size());
    const int apart = refLen - rounding;
    const float limits[] = {0.95f, 0.9f, 0.8f, 0.5f, 0.3f, 0.2f, 0.1f, 0.0f};
    std::vector<int> higher;
    for (float limit : limits) {
        SCOPED_TRACE(limit);
        const std::vector<int> found = Walk(k, limit, rounding);
        for (size_t i = 0; i < found.size(); ++i) {
            const int q = found[i];
            EXPECT_GE(m[static_cast<size_t>(q)], limit);
            EXPECT_LT(q, lags - 1) << "the last lag is never reported";
            for (int j = q - refLen / 2; j <= q + refLen / 2; ++j) {
                if (j >= 0 && j < lags && j != q)
                    EXPECT_LE(m[static_cast<size_t>(j)], m[static_cast<size_t>(q)]) << "lag " << q << " beside " << j;
            }
            if (i > 0)
                EXPECT_GE(q - found[i - 1], apart);
        }
        for (int j = 0; j < lags - 1; ++j) {
            if (m[static_cast<size_t>(j)] < limit)
                continue;
            bool largest = true;
            for (int i = j - apart; i <= j + apart && largest; ++i)
                largest = i < 0 || i >= lags || i == j || m[static_cast<size_t>(i)] < m[static_cast<size_t>(j)];
            if (largest)
                EXPECT_NE(std::find(found.begin(), found.end(), j), found.end()) << "lag " << j << " was skipped";
        }
        for (int q : higher)
            EXPECT_NE(std::find(found.begin(), found.end(), q), found.end())
                << "lag " << q << " is reported at a higher limit but not at " << limit;
        higher = found;
    }
}

TEST(CKCorrelateTest, CopiesThatShareNoMoreThanTheRoundingAreTwoMatches)
{
    // Two copies of a 50-sample reference, the second 0.7 of the first and
    // D samples after it (added to it where they overlap). The reference
    // placed at the one and at the other shares 50 - D samples: two matches
    // when that is no more than the rounding allowed for, else one, the
    // first copy.
    constexpr int kRef = 50;
    const std::vector<CKComplex> r = dsptest::Noise(kRef, 61u);
    struct Case {
        int rounding;
        int apart;
        std::vector<int> want;
    };
    const Case cases[] = {
        // Without rounding: copies back to back are two, any overlap makes
        // one.
        {0, 40, {100}}, {0, 48, {100}}, {0, 49, {100}}, {0, 50, {100, 150}}, {0, 51, {100, 151}},
        // A lag of rounding: copies one lag closer than back to back, as two
        // peaks that fall between the lags can be, are still two.
        {1, 40, {100}}, {1, 47, {100}}, {1, 48, {100}}, {1, 49, {100, 149}}, {1, 50, {100, 150}},
        {1, 51, {100, 151}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "rounding " << c.rounding << ", " << c.apart << " apart");
        std::vector<CKComplex> x = Embedded(r, 400, {100});
        for (int k = 0; k < kRef; ++k) {
            CKComplex& z = x[static_cast<size_t>(100 + c.apart + k)];
            z = CKComplex(z.re + 0.7f * r[static_cast<size_t>(k)].re, z.im + 0.7f * r[static_cast<size_t>(k)].im);
        }
        CKCorrelate k;
        k.Compute(400, x.data(), r.data(), kRef);
        k.ApplyNormalization(CKCorrelate::ComputeEnergy(r.data(), kRef));
        for (float limit : {0.5f, 0.3f}) {
            SCOPED_TRACE(limit);
            EXPECT_EQ(Walk(k, limit, c.rounding), c.want);
        }
    }
}

TEST(CKCorrelateTest, EqualMagnitudesGoToTheEarlierLag)
{
    // Exact ties, which noise hardly ever gives, decided by the definition: a
    // candidate is the first largest within half a reference (8 lags here) on
    // either side, and matches are taken from the largest down, the earlier
    // of two equal ones first, none within a reference (16) of one taken.
    //  - 2.0 at 40, 1.0 at 50 and 1.0 at 58: 50 is a candidate (40 lies
    //    outside its window) but falls within a reference of 40; 58 is no
    //    candidate (50 is equal and earlier), although it lies a reference
    //    from 40. Only 40 is a match.
    //  - 1.0 at 150 and 1.0 at 158: 150 is the first largest of its window,
    //    158 is not. 150 is a match.
    constexpr int kRef = 16;
    std::vector<float> m(300, 0.0f);
    m[40] = 2.0f;
    m[50] = 1.0f;
    m[58] = 1.0f;
    m[150] = 1.0f;
    m[158] = 1.0f;
    const std::vector<int> want = {40, 150};
    CKCorrelate k;
    Load(k, m, kRef);
    EXPECT_EQ(Walk(k, 0.5f), want);
    // The same through the scaled search: arrays doubled, then halved on
    // the fly (exact, so the ties stay).
    k.ScaleCoefficients(2.0f);
    k.FindScaledLocalMaxs(0.5f, 0.5f);
    EXPECT_EQ(std::vector<int>(k.maxima->ints, k.maxima->ints + k.maxima->count), want);
}

TEST(CKCorrelateTest, ALowerLimitReportsEveryMatchAHigherOneDoes)
{
    const std::vector<WalkCase> cases = {
        // A weak maximum above a low limit, the best match 70 lags later.
        {"weak maximum before the best", 100, 1000, 0.05f, {{50, 0.31f, 3}, {120, 1.0f, 3}},
         {{0.9f, {120}}, {0.5f, {120}}, {0.2f, {120}}}},
        // A burst with a neighbour 10 dB down, 0.6 of a reference away on
        // either side.
        {"neighbour 10 dB down before", 208, 3000, 0.05f, {{900, 0.316f, 8}, {1025, 0.946f, 8}},
         {{0.8f, {1025}}, {0.3f, {1025}}}},
        {"neighbour 10 dB down after", 208, 3000, 0.05f, {{1025, 0.946f, 8}, {1150, 0.316f, 8}},
         {{0.8f, {1025}}, {0.3f, {1025}}}},
        // Three maxima 0.8 of a reference apart: the middle one is within a
        // reference of the first, the last is not.
        {"chain", 100, 1000, 0.02f, {{200, 1.0f, 4}, {280, 0.95f, 4}, {360, 0.9f, 4}},
         {{0.92f, {200}}, {0.5f, {200, 360}}}},
        // Matches exactly one reference apart and a weak one in between.
        {"a reference apart", 64, 800, 0.05f, {{100, 0.9f, 2}, {132, 0.4f, 2}, {164, 0.95f, 2}, {228, 0.92f, 2}},
         {{0.9f, {100, 164, 228}}, {0.3f, {100, 164, 228}}}},
        // Equal maxima within a reference: the earlier one stands.
        {"equal maxima", 50, 500, 0.05f, {{100, 0.8f, 2}, {130, 0.8f, 2}, {300, 0.8f, 2}},
         {{0.7f, {100, 300}}, {0.1f, {100, 300}}}},
        // Matches at the first lag and next to the last.
        {"ends", 40, 300, 0.05f, {{0, 0.9f, 3}, {298, 0.9f, 3}}, {{0.5f, {0}}}},
        // A reference longer than all the lags.
        {"long reference", 400, 120, 0.05f, {{30, 0.6f, 5}, {90, 0.9f, 5}}, {{0.5f, {90}}, {0.0f, {90}}}},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> m = Profile(c, 7u);
        CKCorrelate k;
        Load(k, m, c.refLen);
        for (int rounding : {0, 1}) {
            SCOPED_TRACE(rounding);
            for (const auto& [limit, lags] : c.expected) {
                SCOPED_TRACE(limit);
                const std::vector<int> found = Walk(k, limit, rounding);
                for (int lag : lags)
                    EXPECT_NE(std::find(found.begin(), found.end(), lag), found.end()) << "lag " << lag << " missing";
                for (int lag : found) {
                    bool wanted = false;
                    for (const Peak& p : c.peaks)
                        wanted = wanted || p.lag == lag;
                    if (limit >= 0.1f)
                        EXPECT_TRUE(wanted) << "lag " << lag << " is not a planted maximum";
                }
            }
            CheckWalk(k, m, c.refLen, rounding);
        }
    }
}

TEST(CKCorrelateTest, TheWalkHoldsOnRandomCorrelations)
{
    // Correlations of noise with planted copies of the reference at random
    // levels and places (fixed seed), through the whole Compute path.
    std::mt19937 gen(20261213u);
    for (int trial = 0; trial < 12; ++trial) {
        SCOPED_TRACE(trial);
        const int refLen = 16 + static_cast<int>(gen() % 90);
        const int n = 2000 + static_cast<int>(gen() % 2000);
        const std::vector<CKComplex> r = dsptest::Noise(refLen, gen());
        std::vector<CKComplex> x = dsptest::Noise(n, gen());
        for (CKComplex& z : x)
            z = CKComplex(z.re * 0.3f, z.im * 0.3f);
        const int copies = 3 + static_cast<int>(gen() % 8);
        for (int c = 0; c < copies; ++c) {
            const int at = static_cast<int>(gen() % static_cast<unsigned>(n - refLen));
            const float level = 0.2f + 0.8f * static_cast<float>(gen() % 1000) / 1000.0f;
            for (int k = 0; k < refLen; ++k) {
                x[static_cast<size_t>(at + k)].re += level * r[static_cast<size_t>(k)].re;
                x[static_cast<size_t>(at + k)].im += level * r[static_cast<size_t>(k)].im;
            }
        }
        CKCorrelate k;
        k.Compute(n, x.data(), r.data(), refLen);
        k.ApplyNormalization(k.magnitudes[k.peakIndex]);
        const std::vector<float> m(k.magnitudes, k.magnitudes + k.numLags);
        for (int rounding : {0, 1}) {
            SCOPED_TRACE(rounding);
            CheckWalk(k, m, refLen, rounding);
        }
    }
}

TEST(CKCorrelateTest, ComputeErrors)
{
    const std::vector<CKComplex> a = dsptest::Noise(10, 1u);
    const std::vector<CKComplex> b = dsptest::Noise(100, 2u);
    CKCorrelate k;
    k.Compute(10, a.data(), b.data(), 100);
    struct Case {
        int n1;
        const CKComplex* p1;
        const CKComplex* p2;
        int n2;
        int lags;
        const char* text;
    };
    const Case cases[] = {
        {10, nullptr, b.data(), 100, 5, "Null pointer to input array."},
        {10, a.data(), nullptr, 100, 5, "Null pointer to input array."},
        {0, a.data(), b.data(), 100, 5, "Invalid number of input points for an array."},
        {10, a.data(), b.data(), -1, 5, "Invalid number of input points for an array."},
        {10, a.data(), b.data(), 100, 92, "Invalid number of correlation points to compute."},
        {10, a.data(), b.data(), 100, 0, "Invalid number of correlation points to compute."},
        {100, b.data(), a.data(), 10, -3, "Invalid number of correlation points to compute."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(Raises([&] { k.Compute(c.n1, c.p1, c.p2, c.n2, c.lags); }, 0, c.text,
                           Trail({"CKCorrelate::Compute"})));
    }
    k.Compute(10, a.data(), b.data(), 100, 91);
    EXPECT_EQ(k.numLags, 91);
    // The arrays serve a later call that needs no more lags.
    const CKComplex* kept = k.coefficients;
    k.Compute(10, a.data(), b.data(), 100, 50);
    EXPECT_EQ(k.coefficients, kept);
    k.Compute(10, a.data(), b.data(), 100, 91);
    EXPECT_EQ(k.coefficients, kept);

    // Out of memory for more lags: no lags are left.
    CKCorrelate small;
    small.Compute(10, a.data(), b.data(), 100, 20);
    cksignal::gFailAllocationAfter = 1;
    EXPECT_TRUE(Raises([&] { small.Compute(10, a.data(), b.data(), 100); }, 1, "Error allocating memory.",
                       Trail({"CKCorrelate::Compute"})));
    cksignal::gFailAllocationAfter = 0;
    EXPECT_EQ(small.numLags, 0);
    EXPECT_EQ(small.coefficients, nullptr);

    EXPECT_TRUE(Raises([] { CKCorrelate::ComputeEnergy(nullptr, 3); }, 0,
                       "Null pointer to the input array.", ""));
    EXPECT_TRUE(Raises([&] { CKCorrelate::ComputeEnergy(a.data(), 0); }, 0,
                       "Invalid number of input points.", ""));
    const std::unique_ptr<CKError> e = dsptest::Caught([&] { CKCorrelate::ComputeEnergy(a.data(), -2); });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetCallStack(), nullptr) << "no name on the call stack";
}

TEST(CKIntCpxListTest, AddGetClear)
{
    CKIntCpxList list;
    EXPECT_TRUE(Raises([&] { list.GetIntCpx(0, nullptr, nullptr); }, 0, "Invalid index.",
                       Trail({"CKIntCpxList::GetIntCpx"})));
    for (int i = 0; i < 20; ++i)
        list.Add(i * 3, CKComplex(static_cast<float>(i), -1.0f));
    ASSERT_EQ(list.count, 20);
    int value = 0;
    CKComplex c;
    list.GetIntCpx(19, &value, &c);
    EXPECT_EQ(value, 57);
    EXPECT_EQ(c.re, 19.0f);
    list.GetIntCpx(0, &value, &c);
    EXPECT_EQ(value, 0);
    for (int bad : {-1, 20})
        EXPECT_TRUE(Raises([&] { list.GetIntCpx(bad, &value, &c); }, 0, "Invalid index.",
                           Trail({"CKIntCpxList::GetIntCpx"})));

    // A failed Add leaves the list as it was (the next growth is at 32).
    for (int i = 20; i < 32; ++i)
        list.Add(i, CKComplex());
    cksignal::gFailAllocationAfter = 1;
    EXPECT_TRUE(Raises([&] { list.Add(99, CKComplex()); }, 1, "Error allocating memory.",
                       Trail({"CKIntCpxList::Add"})));
    cksignal::gFailAllocationAfter = 0;
    EXPECT_EQ(list.count, 32);
    list.GetIntCpx(31, &value, nullptr);
    EXPECT_EQ(value, 31);

    list.Clear();
    EXPECT_EQ(list.count, 0);
    list.Add(5, CKComplex(1.0f, 2.0f));
    EXPECT_EQ(list.count, 1);
}

} // namespace

namespace {

TEST(CKCorrelateTest, MidLengthReferencesOverManyLagsMatchTheDirectSums)
{
    // 100 to 1000 samples over 40 lags a sample and more: the overlap-save
    // route, checked against sums in double, including the last lag and lag
    // counts that end inside a transform block. One object serves them all,
    // in an order that makes it keep arrays longer than the lags (so blocks
    // go straight into place up to the end) and change its block length.
    CKCorrelate k;
    for (int R : {1000, 100, 208, 300}) {
        const std::vector<CKComplex> r = dsptest::Noise(R, 5u);
        const std::vector<CKComplex> x = dsptest::Noise(50 * R, 6u);
        for (int lags : {50 * R - R + 1, 40 * R + 17}) {
            SCOPED_TRACE(::testing::Message() << R << " samples, " << lags << " lags");
            k.Compute(R, r.data(), x.data(), 50 * R, lags);
            ASSERT_EQ(k.numLags, lags);
            for (int m : {0, 1, 3 * R, lags / 2, lags - 2, lags - 1}) {
                std::complex<double> want = 0.0;
                for (int i = 0; i < R; ++i)
                    want += std::conj(dsptest::ToCd(r[static_cast<size_t>(i)])) *
                            dsptest::ToCd(x[static_cast<size_t>(i + m)]);
                EXPECT_NEAR(k.coefficients[m].re, want.real(), 1e-4 * R) << m;
                EXPECT_NEAR(k.coefficients[m].im, want.imag(), 1e-4 * R) << m;
                EXPECT_NEAR(k.magnitudes[m], std::abs(want), 1e-4 * R);
            }
            // Magnitudes and peak, taken block by block, as over the whole.
            int best = 0;
            for (int m = 0; m < lags; ++m) {
                ASSERT_NEAR(k.magnitudes[m], std::abs(ToCd(k.coefficients[m])), 1e-5 * (1 + k.magnitudes[m])) << m;
                if (k.magnitudes[m] > k.magnitudes[best])
                    best = m;
            }
            EXPECT_EQ(k.peakIndex, best);
            EXPECT_EQ(k.peakValue.re, k.coefficients[best].re);
        }
    }
}

} // namespace

namespace {

// What a correlator holds after a correlation, compared bit for bit.
void ExpectSameBits(const CKCorrelate& got, const CKCorrelate& want)
{
    ASSERT_EQ(got.numLags, want.numLags);
    EXPECT_EQ(got.refLen, want.refLen);
    EXPECT_EQ(got.state, 1);
    EXPECT_EQ(got.peakIndex, want.peakIndex);
    EXPECT_EQ(std::memcmp(&got.peakValue, &want.peakValue, sizeof(CKComplex)), 0);
    EXPECT_EQ(std::memcmp(got.coefficients, want.coefficients, sizeof(CKComplex) * static_cast<size_t>(want.numLags)),
              0);
    EXPECT_EQ(std::memcmp(got.magnitudes, want.magnitudes, sizeof(float) * static_cast<size_t>(want.numLags)), 0);
}

TEST(CKCorrelateBankTest, EachReferenceGetsExactlyWhatItsOwnCorrelationGives)
{
    // Eight references of one length over blocks of the searches' shapes:
    // GSM's training sequences at 4 MS/s in a session block (and the last,
    // shorter block), at the GSM rate after decimation, LTE's reference,
    // a mid-length reference over many lags, and shapes where a correlator
    // sums directly (short references, few lags, equal lengths). The bank's
    // values must be those of CKCorrelate::Compute bit for bit, whether that
    // correlator is new or has longer arrays from an earlier correlation
    // (which changes where its transforms write), and stay so when the bank
    // reuses its reference transforms for the next block, including after a
    // block of another length.
    struct Case {
        int refLen, blockLen, lags; // lags 0: every lag
    };
    const Case cases[] = {{384, 38784, 0}, {384, 21000, 0},  {208, 10971, 0}, {2192, 153600, 0},
                          {100, 6000, 0},  {100, 6000, 3000}, {20, 2000, 0},   {300, 1200, 0},
                          {50, 50, 0},     {64, 5000, 17}};
    constexpr int kRefs = 8;
    for (int level : dsptest::HostLevels()) {
        dsptest::LevelScope scope(level);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "level " << level << ", " << c.refLen << " in " << c.blockLen
                                              << ", lags " << c.lags);
            std::vector<std::vector<CKComplex>> refs;
            std::vector<const CKComplex*> pointers;
            for (int k = 0; k < kRefs; ++k) {
                refs.push_back(dsptest::Noise(c.refLen, 100u + static_cast<unsigned>(k)));
                pointers.push_back(refs.back().data());
            }
            CKCorrelateBank bank;
            bank.SetReferences(kRefs, pointers.data(), c.refLen);
            EXPECT_EQ(bank.Count(), kRefs);
            EXPECT_EQ(bank.Length(), c.refLen);
            CKCorrelate outs[kRefs];
            CKCorrelate* out[kRefs];
            for (int k = 0; k < kRefs; ++k)
                out[k] = &outs[k];
            // A correlator with arrays far longer than these lags.
            CKCorrelate used;
            {
                const std::vector<CKComplex> big = dsptest::Noise(4 * c.blockLen + 4 * c.refLen, 7u);
                used.Compute(c.refLen, pointers[0], big.data(), static_cast<int>(big.size()));
            }
            // Blocks in turn: the first, a shorter one, the first again.
            const int shorter = c.refLen + (c.blockLen - c.refLen) / 2;
            for (int blockLen : {c.blockLen, shorter, c.blockLen}) {
                const std::vector<CKComplex> x = dsptest::Noise(blockLen, 200u + static_cast<unsigned>(blockLen));
                const int lags = c.lags && blockLen == c.blockLen ? c.lags : 0;
                if (lags)
                    bank.Compute(x.data(), blockLen, lags, out);
                else
                    bank.Compute(x.data(), blockLen, out);
                for (int k = 0; k < kRefs; ++k) {
                    SCOPED_TRACE(::testing::Message() << "block of " << blockLen << ", reference " << k);
                    CKCorrelate fresh;
                    if (lags) {
                        fresh.Compute(c.refLen, pointers[static_cast<size_t>(k)], x.data(), blockLen, lags);
                        used.Compute(c.refLen, pointers[static_cast<size_t>(k)], x.data(), blockLen, lags);
                    } else {
                        fresh.Compute(c.refLen, pointers[static_cast<size_t>(k)], x.data(), blockLen);
                        used.Compute(c.refLen, pointers[static_cast<size_t>(k)], x.data(), blockLen);
                    }
                    ExpectSameBits(outs[k], fresh);
                    ExpectSameBits(outs[k], used);
                }
            }
        }
    }
}

TEST(CKCorrelateBankTest, TheResultsServeTheNormalisationAndTheMaximaAsACorrelatorsOwn)
{
    // Two training-sequence-like references planted in a quiet block: each
    // reference's own correlator finds its own places, normalised to one.
    const std::vector<CKComplex> a = dsptest::Noise(384, 31u);
    const std::vector<CKComplex> b = dsptest::Noise(384, 32u);
    std::vector<CKComplex> x(40000);
    for (int at : {1000, 20000})
        std::copy(a.begin(), a.end(), x.begin() + at);
    std::copy(b.begin(), b.end(), x.begin() + 30000);
    const CKComplex* refs[] = {a.data(), b.data()};
    CKCorrelateBank bank;
    bank.SetReferences(2, refs, 384);
    CKCorrelate ka, kb;
    CKCorrelate* out[] = {&ka, &kb};
    bank.Compute(x.data(), static_cast<int>(x.size()), out);
    ASSERT_EQ(ka.numLags, 40000 - 384 + 1);
    ka.ApplyNormalization(static_cast<float>(Energy(a)));
    kb.ApplyNormalization(static_cast<float>(Energy(b)));
    ka.FindLocalMaxs(0.9f);
    kb.FindLocalMaxs(0.9f);
    ASSERT_EQ(ka.maxima->count, 2);
    EXPECT_EQ(ka.maxima->ints[0], 1000);
    EXPECT_EQ(ka.maxima->ints[1], 20000);
    EXPECT_NEAR(ka.magnitudes[1000], 1.0f, 1e-4f);
    ASSERT_EQ(kb.maxima->count, 1);
    EXPECT_EQ(kb.maxima->ints[0], 30000);
    EXPECT_NEAR(kb.magnitudes[30000], 1.0f, 1e-4f);
}

TEST(CKCorrelateBankTest, Errors)
{
    const std::vector<CKComplex> r = dsptest::Noise(40, 1u);
    const std::vector<CKComplex> x = dsptest::Noise(4000, 2u);
    const CKComplex* good[] = {r.data(), r.data()};
    const CKComplex* holed[] = {r.data(), nullptr};
    CKCorrelateBank bank;
    const std::string set = Trail({"CKCorrelateBank::SetReferences"});
    EXPECT_TRUE(Raises([&] { bank.SetReferences(2, nullptr, 40); }, 0, "Null pointer to input array.", set));
    EXPECT_TRUE(Raises([&] { bank.SetReferences(2, holed, 40); }, 0, "Null pointer to input array.", set));
    EXPECT_TRUE(
        Raises([&] { bank.SetReferences(0, good, 40); }, 0, "Invalid number of input points for an array.", set));
    EXPECT_TRUE(
        Raises([&] { bank.SetReferences(2, good, 0); }, 0, "Invalid number of input points for an array.", set));
    EXPECT_EQ(bank.Count(), 0) << "a refused set leaves no references";

    CKCorrelate k1, k2;
    CKCorrelate* out[] = {&k1, &k2};
    const std::string compute = Trail({"CKCorrelateBank::Compute"});
    EXPECT_TRUE(Raises([&] { bank.Compute(x.data(), 4000, out); }, 0, "Null pointer to input array.", compute))
        << "no references";
    bank.SetReferences(2, good, 40);
    EXPECT_TRUE(Raises([&] { bank.Compute(x.data(), 4000, nullptr); }, 0, "Null pointer to input array.", compute));
    CKCorrelate* holedOut[] = {&k1, nullptr};
    EXPECT_TRUE(Raises([&] { bank.Compute(x.data(), 4000, holedOut); }, 0, "Null pointer to input array.", compute));
    // The correlators' own checks, with both names on the call stack.
    const std::string both = Trail({"CKCorrelate::Compute", "CKCorrelateBank::Compute"});
    EXPECT_TRUE(Raises([&] { bank.Compute(nullptr, 4000, out); }, 0, "Null pointer to input array.", both));
    EXPECT_TRUE(Raises([&] { bank.Compute(x.data(), 4000, 3962, out); }, 0,
                       "Invalid number of correlation points to compute.", both));
    bank.Compute(x.data(), 4000, 3961, out);
    EXPECT_EQ(k1.numLags, 3961);
    EXPECT_EQ(k2.numLags, 3961);
}

} // namespace

namespace {

// The maxima by their definition: the lags below the last at or above the
// limit that are the first largest within half a reference on either side,
// taken from the largest down (the earlier of equal ones first) unless a lag
// taken already lies closer than a reference less `rounding` lags.
std::vector<int> MaximaByDefinition(const std::vector<float>& m, int refLen, float limit, int rounding)
{
    const int lags = static_cast<int>(m.size());
    const int half = refLen / 2;
    std::vector<int> candidates;
    for (int i = 0; i + 1 < lags; ++i) {
        if (!(m[static_cast<size_t>(i)] >= limit))
            continue;
        bool first = true;
        for (int j = std::max(0, i - half); j <= std::min(lags - 1, i + half); ++j)
            if (j != i && (j < i ? m[static_cast<size_t>(j)] >= m[static_cast<size_t>(i)]
                                 : m[static_cast<size_t>(j)] > m[static_cast<size_t>(i)]))
                first = false;
        if (first)
            candidates.push_back(i);
    }
    std::vector<int> order = candidates;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return m[static_cast<size_t>(a)] > m[static_cast<size_t>(b)]; });
    std::vector<int> taken;
    for (int c : order) {
        bool near = false;
        for (int t : taken)
            near = near || std::abs(t - c) < refLen - rounding;
        if (!near)
            taken.push_back(c);
    }
    std::sort(taken.begin(), taken.end());
    return taken;
}

TEST(CKCorrelateTest, MaximaAreThoseOfTheDefinitionAtEveryLimit)
{
    // Profiles of many equal values (magnitudes in steps of 1/64) and a few
    // peaks, at limits from where nearly every lag reaches them to where a
    // handful does: every way the lags are examined gives the maxima of the
    // definition.
    std::mt19937 gen(20261214u);
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        const int refLen = 4 + static_cast<int>(gen() % 300);
        const int lags = refLen + 50 + static_cast<int>(gen() % 20000);
        std::vector<float> m(static_cast<size_t>(lags));
        for (float& v : m)
            v = static_cast<float>(gen() % 20) / 64.0f;
        const int peaks = 1 + static_cast<int>(gen() % 12);
        for (int p = 0; p < peaks; ++p) {
            const int at = static_cast<int>(gen() % static_cast<unsigned>(lags));
            const int width = 1 + static_cast<int>(gen() % 8);
            const float height = static_cast<float>(40 + gen() % 24) / 64.0f;
            for (int k = -width; k <= width; ++k)
                if (at + k >= 0 && at + k < lags)
                    m[static_cast<size_t>(at + k)] = std::max(m[static_cast<size_t>(at + k)], height - 0.03125f * std::abs(k));
        }
        CKCorrelate k;
        Load(k, m, refLen);
        for (int rounding : {0, 1}) {
            for (float limit : {0.0f, 0.1f, 0.25f, 0.3f, 0.6f, 0.7f, 0.9f, 2.0f}) {
                SCOPED_TRACE(::testing::Message() << "rounding " << rounding << ", limit " << limit);
                EXPECT_EQ(Walk(k, limit, rounding), MaximaByDefinition(m, refLen, limit, rounding));
            }
        }
    }
}

TEST(CKCorrelateTest, TransformMagnitudesAndPeakAreTheVectorLibrarysBitForBit)
{
    // Through the transforms each block's magnitudes and its share of the
    // peak are taken while the block is in the cache. They must be, bit for
    // bit, what the vector library's magnitude and maximum give for the same
    // coefficients at every level: where the SIMD levels redo a sum of
    // squares in double (subnormal or overflowing), at a lag count that
    // leaves one to three lags past the last group of four, where every
    // magnitude ties (silence), and where some are not numbers.
    struct Case {
        const char* name;
        int refLen, blockLen;
        float scale;  // of the block's samples
        int nanAt;    // a sample that is not a number, -1 for none
    };
    const Case cases[] = {
        {"noise", 64, 5000, 1.0f, -1},         {"subnormal squares", 64, 5000, 1e-22f, -1},
        {"overflowing squares", 64, 5000, 3e18f, -1}, {"odd lag count", 64, 64 + 2100 + 2, 1.0f, -1},
        {"silence", 64, 5000, 0.0f, -1},       {"not a number", 64, 5000, 1.0f, 2500},
        {"session block", 384, 38784, 1.0f, -1},
    };
    for (int level : dsptest::HostLevels()) {
        dsptest::LevelScope scope(level);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "level " << level << ", " << c.name);
            const std::vector<CKComplex> r = dsptest::Noise(c.refLen, 41u);
            std::vector<CKComplex> x = dsptest::Noise(c.blockLen, 42u);
            for (CKComplex& z : x)
                z = CKComplex(z.re * c.scale, z.im * c.scale);
            if (c.nanAt >= 0)
                x[static_cast<size_t>(c.nanAt)].re = std::nanf("");
            CKCorrelate k;
            k.Compute(c.refLen, r.data(), x.data(), c.blockLen);
            const int lags = c.blockLen - c.refLen + 1;
            ASSERT_EQ(k.numLags, lags);
            std::vector<float> want(static_cast<size_t>(lags));
            ASSERT_EQ(vlMagnitude_CF32(reinterpret_cast<const CF32*>(k.coefficients), want.data(), lags), VL_OK);
            EXPECT_EQ(std::memcmp(k.magnitudes, want.data(), sizeof(float) * static_cast<size_t>(lags)), 0);
            if (c.nanAt >= 0) {
                int nans = 0;
                for (float m : want)
                    nans += m != m ? 1 : 0;
                EXPECT_GT(nans, 0);
                continue; // the peak of values that are not numbers is the library's per block
            }
            float largest = 0.0f;
            int index = -1;
            ASSERT_EQ(vlFindMaxWithIndex_F32(want.data(), lags, &largest, &index), VL_OK);
            EXPECT_EQ(k.peakIndex, index);
            if (c.scale == 0.0f)
                EXPECT_EQ(k.peakIndex, 0);
            EXPECT_EQ(std::memcmp(&k.peakValue, &k.coefficients[index], sizeof(CKComplex)), 0);
        }
    }
}

TEST(CKCorrelateTest, ScaledMaximaAreThoseOfTheScaledArrays)
{
    // FindScaledLocalMaxs(s, limit) reports what ScaleCoefficients(s) and
    // FindLocalMaxs(limit) report, lags and values bit for bit, at every
    // level, and leaves the arrays and the peak unscaled: for an ordinary
    // factor, for the factors the library's scaling treats apart (1, 0, not
    // a number), for one that overflows the larger magnitudes to ties at
    // infinity, and for a block whose magnitudes are partly not numbers
    // (where the window slides rather than compares).
    const std::vector<CKComplex> r = dsptest::Noise(64, 51u);
    std::vector<CKComplex> quiet = Embedded(r, 6000, {300, 1800, 1830, 4000, 5900});
    const std::vector<CKComplex> noise = dsptest::Noise(6000, 52u);
    for (size_t i = 0; i < quiet.size(); ++i)
        quiet[i] = CKComplex(quiet[i].re + 0.05f * noise[i].re, quiet[i].im + 0.05f * noise[i].im);
    std::vector<CKComplex> broken = quiet;
    broken[3000].im = std::nanf("");
    const float energy = static_cast<float>(Energy(r));
    // 1e-45 rounds most scaled parts to zeros, whose signs the library's
    // complex scaling sets in its own way.
    const float factors[] = {1.0f / energy, 1.0f, 0.0f, 1e-45f, 3e37f, std::nanf("")};
    const float limits[] = {0.0f, 0.3f, 0.9f};
    for (int level : dsptest::HostLevels()) {
        dsptest::LevelScope scope(level);
        for (const std::vector<CKComplex>* x : {&quiet, &broken}) {
            for (float s : factors) {
                for (float limit : limits) {
                    SCOPED_TRACE(::testing::Message() << "level " << level << ", factor " << s << ", limit " << limit
                                                      << (x == &broken ? ", with a NaN" : ""));
                    CKCorrelate lazy, scaled;
                    lazy.Compute(64, r.data(), x->data(), 6000);
                    scaled.Compute(64, r.data(), x->data(), 6000);
                    const std::vector<CKComplex> c0(lazy.coefficients, lazy.coefficients + lazy.numLags);
                    const std::vector<float> m0(lazy.magnitudes, lazy.magnitudes + lazy.numLags);
                    const CKComplex p0 = lazy.peakValue;
                    lazy.FindScaledLocalMaxs(s, limit);
                    const CKComplex peak = lazy.GetScaledPeakValue(s);
                    scaled.ScaleCoefficients(s);
                    scaled.FindLocalMaxs(limit);
                    EXPECT_EQ(std::memcmp(&peak, &scaled.peakValue, sizeof peak), 0);
                    ASSERT_EQ(lazy.maxima->count, scaled.maxima->count);
                    for (int i = 0; i < lazy.maxima->count; ++i) {
                        EXPECT_EQ(lazy.maxima->ints[i], scaled.maxima->ints[i]);
                        EXPECT_EQ(std::memcmp(&lazy.maxima->values[i], &scaled.maxima->values[i], sizeof(CKComplex)),
                                  0)
                            << "match " << i;
                    }
                    EXPECT_EQ(std::memcmp(lazy.coefficients, c0.data(), sizeof(CKComplex) * c0.size()), 0);
                    EXPECT_EQ(std::memcmp(lazy.magnitudes, m0.data(), sizeof(float) * m0.size()), 0);
                    EXPECT_EQ(std::memcmp(&lazy.peakValue, &p0, sizeof p0), 0);
                }
            }
        }
        // The planted places, found through the normalised magnitudes, and
        // still found once the arrays have been scaled up (or normalised)
        // first: the matches follow the arrays as they are now.
        const int want[] = {300, 1830, 4000, 5900};
        for (int route = 0; route < 3; ++route) {
            SCOPED_TRACE(::testing::Message() << "level " << level << ", route " << route);
            CKCorrelate k;
            k.Compute(64, r.data(), quiet.data(), 6000);
            float s = 1.0f / energy;
            if (route == 1) {
                k.ScaleCoefficients(1000.0f);
                s = 1.0f / (energy * 1000.0f);
            } else if (route == 2) {
                k.ApplyNormalization(1e-3f);
                s = 1.0f / (energy * 1000.0f);
            }
            k.FindScaledLocalMaxs(s, 0.9f);
            ASSERT_EQ(k.maxima->count, 4);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(k.maxima->ints[i], want[i]);
        }
    }
    CKCorrelate fresh;
    fresh.refLen = 0;
    EXPECT_NO_THROW(fresh.FindScaledLocalMaxs(2.0f, 0.5f)); // no lags: nothing to report
    EXPECT_EQ(fresh.maxima->count, 0);
}

} // namespace

namespace {

// A block of the shape and kind one case of the deferred magnitudes names:
// noise with references planted densely (so that matches, and the windows
// around them, fall on every kind of edge between the pieces of work),
// and one stretch changed.
struct DeferredCase {
    const char* name;
    int refLen, blockLen;
    enum Stretch { None, Silent, Subnormal, Overflowing, Loud, NotANumber, Infinite, AllSilent, AllSubnormal, Repeating }
        stretch;
};

// The number of lags each overlap-save block of a correlation of refLen
// samples over blockLen yields, found from the outside: a block that
// repeats with the period of the blocks gives the same coefficients, bit
// for bit, in every whole block. 0 when no period of a transform's length
// does.
int BlockLags(int refLen, int blockLen)
{
    const std::vector<CKComplex> r = dsptest::Noise(refLen, 70u);
    for (int order = 5; order <= 16; ++order) {
        const int period = (1 << order) - refLen + 1;
        if (period <= refLen || 3 * period > blockLen - refLen)
            continue;
        const std::vector<CKComplex> once = dsptest::Noise(period, 64u);
        std::vector<CKComplex> x(static_cast<size_t>(blockLen));
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = once[i % static_cast<size_t>(period)];
        CKCorrelate k;
        k.Compute(refLen, r.data(), x.data(), blockLen);
        if (std::memcmp(k.coefficients, k.coefficients + period, sizeof(CKComplex) * static_cast<size_t>(period)) == 0)
            return period;
    }
    return 0;
}

std::vector<CKComplex> DeferredBlock(const DeferredCase& c, const std::vector<std::vector<CKComplex>>& refs)
{
    std::vector<CKComplex> x = dsptest::Noise(c.blockLen, 61u);
    for (CKComplex& z : x)
        z = CKComplex(0.3f * z.re, 0.3f * z.im);
    std::mt19937 gen(62u);
    for (int at = 5; at + c.refLen < c.blockLen; at += c.refLen / 3 + static_cast<int>(gen() % (3u * c.refLen))) {
        const std::vector<CKComplex>& r = refs[gen() % refs.size()];
        const float gain = 0.5f + static_cast<float>(gen() % 100) / 100.0f;
        for (int k = 0; k < c.refLen; ++k) {
            x[static_cast<size_t>(at + k)].re += gain * r[static_cast<size_t>(k)].re;
            x[static_cast<size_t>(at + k)].im += gain * r[static_cast<size_t>(k)].im;
        }
    }
    // A stretch of a few thousand samples a third of the way in.
    const int from = c.blockLen / 3, to = std::min(c.blockLen, from + 3000);
    auto scale = [&](float s) {
        for (int i = from; i < to; ++i)
            x[static_cast<size_t>(i)] = CKComplex(x[static_cast<size_t>(i)].re * s, x[static_cast<size_t>(i)].im * s);
    };
    switch (c.stretch) {
    case DeferredCase::None:
        break;
    case DeferredCase::Silent:
        scale(0.0f);
        break;
    case DeferredCase::Subnormal:
        scale(1e-22f); // sums of squares of about 1e-42
        break;
    case DeferredCase::Overflowing:
        scale(3e18f); // sums of squares beyond the largest float
        break;
    case DeferredCase::Loud:
        scale(1e16f); // finite sums whose running total overflows
        break;
    case DeferredCase::NotANumber:
        x[static_cast<size_t>(from)].re = std::nanf("");
        break;
    case DeferredCase::Infinite:
        x[static_cast<size_t>(from)].im = INFINITY;
        break;
    case DeferredCase::AllSilent:
        std::fill(x.begin(), x.end(), CKComplex());
        break;
    case DeferredCase::AllSubnormal:
        for (CKComplex& z : x)
            z = CKComplex(z.re * 1e-22f, z.im * 1e-22f);
        break;
    case DeferredCase::Repeating: {
        // Every whole block the same: their largest magnitudes tie, and the
        // peak is the first block's.
        const int period = BlockLags(c.refLen, c.blockLen);
        EXPECT_GT(period, 0);
        for (size_t i = static_cast<size_t>(period); period > 0 && i < x.size(); ++i)
            x[i] = x[i - static_cast<size_t>(period)];
        break;
    }
    }
    return x;
}

// The matches, lags and values, as bits.
std::vector<std::pair<int, std::pair<uint32_t, uint32_t>>> Matches(const CKCorrelate& k)
{
    std::vector<std::pair<int, std::pair<uint32_t, uint32_t>>> out;
    for (int i = 0; i < k.maxima->count; ++i) {
        uint32_t re = 0, im = 0;
        std::memcpy(&re, &k.maxima->values[i].re, sizeof re);
        std::memcpy(&im, &k.maxima->values[i].im, sizeof im);
        out.push_back({k.maxima->ints[i], {re, im}});
    }
    return out;
}

TEST(CKCorrelateBankTest, DeferredMagnitudesChangeNoResult)
{
    // A bank that defers the magnitudes must leave every correlator with
    // the peak and coefficients of one that does not, and every method
    // must give the same results bit for bit: the scaled matches at factors
    // the scaling treats apart and at limits that one match's scaled
    // magnitude meets exactly (the largest of its block and piece then
    // equals the limit) or misses by one step, the plain matches, the
    // scalings and normalisations, and the magnitudes once filled. The
    // correlators come from a louder block each time, so that a magnitude
    // read before it is written is one of that block's. Blocks whose sums
    // of squares are zero, subnormal, infinite or not numbers, or whose
    // running total overflows, take the magnitudes at once.
    const DeferredCase cases[] = {
        {"matches in noise", 64, 6000, DeferredCase::None},
        {"session block", 384, 38784, DeferredCase::None},
        {"odd lag count", 64, 64 + 2100 + 2, DeferredCase::None},
        {"three lags past a group", 40, 40 + 1500 + 3, DeferredCase::None},
        {"silent stretch", 64, 12000, DeferredCase::Silent},
        {"subnormal stretch", 64, 12000, DeferredCase::Subnormal},
        {"overflowing stretch", 64, 12000, DeferredCase::Overflowing},
        {"loud stretch", 64, 12000, DeferredCase::Loud},
        {"not a number", 64, 12000, DeferredCase::NotANumber},
        {"infinite sample", 64, 12000, DeferredCase::Infinite},
        {"silence", 64, 6000, DeferredCase::AllSilent},
        {"subnormal block", 64, 6000, DeferredCase::AllSubnormal},
        {"repeating blocks", 64, 20000, DeferredCase::Repeating},
    };
    constexpr int kRefs = 3;
    for (int level : dsptest::HostLevels()) {
        dsptest::LevelScope scope(level);
        for (const DeferredCase& c : cases) {
            SCOPED_TRACE(::testing::Message() << "level " << level << ", " << c.name);
            std::vector<std::vector<CKComplex>> refs;
            std::vector<const CKComplex*> pointers;
            for (int k = 0; k < kRefs; ++k)
                refs.push_back(dsptest::Noise(c.refLen, 70u + static_cast<unsigned>(k)));
            for (const auto& r : refs)
                pointers.push_back(r.data());
            const std::vector<CKComplex> x = DeferredBlock(c, refs);
            std::vector<CKComplex> loud = dsptest::Noise(c.blockLen, 63u);
            for (CKComplex& z : loud)
                z = CKComplex(1000.0f * z.re, 1000.0f * z.im);

            CKCorrelateBank eagerBank, deferredBank;
            EXPECT_FALSE(eagerBank.DeferredMagnitudes());
            eagerBank.SetReferences(kRefs, pointers.data(), c.refLen);
            deferredBank.SetDeferredMagnitudes(true);
            deferredBank.SetReferences(kRefs, pointers.data(), c.refLen);
            EXPECT_TRUE(deferredBank.DeferredMagnitudes());
            CKCorrelate eager[kRefs], deferred[kRefs];
            CKCorrelate* eagerOut[kRefs];
            CKCorrelate* deferredOut[kRefs];
            for (int k = 0; k < kRefs; ++k) {
                eagerOut[k] = &eager[k];
                deferredOut[k] = &deferred[k];
            }
            eagerBank.Compute(x.data(), c.blockLen, eagerOut);
            // The deferred correlators afresh, over what the louder block left.
            auto again = [&] {
                deferredBank.Compute(loud.data(), c.blockLen, deferredOut);
                for (CKCorrelate& k : deferred)
                    k.FillMagnitudes();
                deferredBank.Compute(x.data(), c.blockLen, deferredOut);
            };
            again();
            for (int k = 0; k < kRefs; ++k) {
                SCOPED_TRACE(::testing::Message() << "reference " << k);
                ASSERT_EQ(deferred[k].numLags, eager[k].numLags);
                EXPECT_EQ(deferred[k].peakIndex, eager[k].peakIndex);
                EXPECT_EQ(std::memcmp(&deferred[k].peakValue, &eager[k].peakValue, sizeof(CKComplex)), 0);
                EXPECT_EQ(std::memcmp(deferred[k].coefficients, eager[k].coefficients,
                                      sizeof(CKComplex) * static_cast<size_t>(eager[k].numLags)),
                          0);
            }

            const float energy = static_cast<float>(Energy(refs[0]));
            const float factors[] = {1.0f / energy, 1.0f, 0.0f, -1.0f / energy, std::nanf(""), 3e37f, 1e-45f};
            for (float s : factors) {
                std::vector<float> limits = {0.0f, 0.3f, 0.9f};
                // Limits that the scaled magnitudes of the three largest
                // matches meet exactly, and the next float above the largest.
                eager[0].FindScaledLocalMaxs(s, 0.0f);
                std::vector<float> scaled;
                for (int i = 0; i < eager[0].maxima->count; ++i)
                    scaled.push_back(eager[0].magnitudes[eager[0].maxima->ints[i]] * s);
                std::sort(scaled.begin(), scaled.end(), [](float a, float b) { return a > b; });
                for (size_t i = 0; i < scaled.size() && i < 3; ++i)
                    limits.push_back(scaled[i]);
                if (!scaled.empty())
                    limits.push_back(std::nextafter(scaled[0], INFINITY));
                for (float limit : limits) {
                    SCOPED_TRACE(::testing::Message() << "factor " << s << ", limit " << limit);
                    again();
                    for (int k = 0; k < kRefs; ++k) {
                        eager[k].FindScaledLocalMaxs(s, limit);
                        deferred[k].FindScaledLocalMaxs(s, limit);
                        EXPECT_EQ(Matches(deferred[k]), Matches(eager[k])) << "reference " << k;
                    }
                }
            }

            // The methods that read every magnitude, and the magnitudes.
            again();
            for (int k = 0; k < kRefs; ++k) {
                eager[k].FindLocalMaxs(0.5f * eager[k].magnitudes[eager[k].peakIndex]);
                deferred[k].FindLocalMaxs(0.5f * eager[k].magnitudes[eager[k].peakIndex]);
                EXPECT_EQ(Matches(deferred[k]), Matches(eager[k])) << "plain matches, reference " << k;
            }
            for (int route = 0; route < 4; ++route) {
                SCOPED_TRACE(::testing::Message() << "route " << route);
                eagerBank.Compute(x.data(), c.blockLen, eagerOut);
                again();
                const std::vector<float> norm(static_cast<size_t>(eager[0].numLags), 0.25f);
                for (int k = 0; k < kRefs; ++k) {
                    for (CKCorrelate* z : {&eager[k], &deferred[k]}) {
                        if (route == 0)
                            z->ScaleCoefficients(1.0f / energy);
                        else if (route == 1)
                            z->ApplyNormalization(energy);
                        else if (route == 2)
                            z->ApplyNormalization(norm.data(), static_cast<int>(norm.size()));
                        else
                            z->FillMagnitudes();
                    }
                    const size_t lags = static_cast<size_t>(eager[k].numLags);
                    EXPECT_EQ(std::memcmp(deferred[k].magnitudes, eager[k].magnitudes, sizeof(float) * lags), 0)
                        << "reference " << k;
                    EXPECT_EQ(std::memcmp(deferred[k].coefficients, eager[k].coefficients, sizeof(CKComplex) * lags),
                              0);
                    EXPECT_EQ(deferred[k].peakIndex, eager[k].peakIndex);
                    EXPECT_EQ(std::memcmp(&deferred[k].peakValue, &eager[k].peakValue, sizeof(CKComplex)), 0);
                }
            }
        }
    }
}

} // namespace
