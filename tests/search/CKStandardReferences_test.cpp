/*
 * Checks the search's built-in training sequences, reference signals and filter taps against
 * numbers written out here from the standards and against sample files read through the searchtest
 * helpers. The bit tables come first, then the modulators that turn a training sequence number
 * into samples, then the taps, which are judged by their frequency response, and last the filters
 * run on real blocks. Tests that need the sample files begin with LV_REQUIRE_SEARCH_FIXTURES,
 * while the others carry their expected values. Failure paths go through RaisesError, which is
 * given the expected message and, in most calls, the name of the raising function.
 */
#include "SearchFixtures.h"
#include "common/ExpectError.h"

#include "dsp/CKFIR.h"
#include "search/CKLTEInfo.h"
#include "search/CKSearchFilterTaps.h"
#include "search/CKStandardReferences.h"

#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using lvtest::RaisesError;

// TS 45.002 table 5.2.3a, TSC set 1.
const char* const kTable523a[8] = {
    "00100101110000100010010111", "00101101110111100010110111",
    "01000011101110100100001110", "01000111101101000100011110",
    "00011010111001000001101011", "01001110101100000100111010",
    "10100111110110001010011111", "11101111000100101110111100",
};

TEST(GsmTrainingSequences, EqualTheStandardTableAndItsCyclicStructure)
{
    for (int tsc = 0; tsc < 8; ++tsc) {
        const uint8_t* bits = GsmTrainingBits(tsc);
        // An assertion rather than an expectation, because the loops below read through the
        // pointer.
        ASSERT_NE(bits, nullptr);
        std::string got;
        for (int i = 0; i < 26; ++i)
            got += static_cast<char>('0' + bits[i]);
        EXPECT_EQ(got, kTable523a[tsc]) << "TSC " << tsc;
        // The 16-bit core is extended cyclically on both sides.
        for (int i = 0; i < 5; ++i) {
            // Together the two checks say bits[i] == bits[i + 16] for i = 0..9. The core is bits
            // 5..20: the five bits before it repeat its tail and the five after it repeat its
            // head. For TSC 0 these are 00100 and 10111.
            EXPECT_EQ(bits[i], bits[16 + i]) << "TSC " << tsc;
            EXPECT_EQ(bits[21 + i], bits[5 + i]) << "TSC " << tsc;
        }
    }
    // One past either end of the range gives a null pointer, not an error; the modulators' Compute
    // raises for the same numbers.
    EXPECT_EQ(GsmTrainingBits(8), nullptr);
    EXPECT_EQ(GsmTrainingBits(-1), nullptr);
}

TEST(EdgeTrainingSequences, FollowTheStandardTableAndGrayMap)
{
    // TS 45.002 table 5.2.3b, TSC 0, the first eight symbols.
    const int tsc0[24] = {1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1};
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(EdgeTrainingBits(0)[i], tsc0[i]) << i;
    for (int tsc = 0; tsc < 8; ++tsc) {
        for (int i = 0; i < 26; ++i) {
            // Three bits make one 8-PSK symbol, so symbol i starts at 3 * i. A GSM 1 becomes 0,0,1
            // and a GSM 0 becomes 1,1,1. The map below sends these to l = 4 and l = 0, two points
            // half a turn apart, so the sequence stays two-valued.
            const uint8_t* s = EdgeTrainingBits(tsc) + 3 * i;
            const bool one = kTable523a[tsc][i] == '1';
            EXPECT_EQ(s[0], one ? 0 : 1);
            EXPECT_EQ(s[1], one ? 0 : 1);
            EXPECT_EQ(s[2], 1);
        }
    }
    // TS 45.004 table 1: (d3i, d3i+1, d3i+2) -> l, the phase in pi/4 steps.
    const int table1[8][4] = {{1, 1, 1, 0}, {0, 1, 1, 1}, {0, 1, 0, 2}, {0, 0, 0, 3},
                              {0, 0, 1, 4}, {1, 0, 1, 5}, {1, 0, 0, 6}, {1, 1, 0, 7}};
    // Rows next to each other differ in a single bit, and so do the last and the first (1,1,0 and
    // 1,1,1).
    for (const auto& row : table1)
        EXPECT_EQ(EdgeGrayIndex(row[0], row[1], row[2]), row[3]);
}

TEST(GsmReference, HasTheBurstLengthRateAndGaussianPulse)
{
    CKGSMModTS ref;
    // The oversampling has to be set before Compute. With 8 samples for each of the 26 symbols the
    // block has 208 points, and 208 / 2166666.67 Hz is 96 us.
    ref.samplesPerSymbol = 8;
    ref.Compute(0);
    EXPECT_EQ(ref.numPoints, 208);
    EXPECT_NEAR(ref.sampleRate, 2166666.67, 0.01);
    EXPECT_NEAR(ref.numPoints / ref.sampleRate, 96e-6, 1e-9);
    // The BT 0.3 Gaussian at 8 samples a symbol, 31 taps, unit sum.
    const float* g = GsmPulseTaps();
    // Tap 15 is the middle of 31; taps 0 and 30 must agree, which catches a pulse shifted by one
    // tap.
    EXPECT_NEAR(g[15], 0.1129050, 1e-6);
    EXPECT_NEAR(g[0], 1.37879e-05, 1e-6);
    EXPECT_NEAR(g[30], 1.37879e-05, 1e-6);
}

TEST(GsmAndEdgeReferences, MatchTheStandardsModulatorsFromTheFixtureScript)
{
    LV_REQUIRE_SEARCH_FIXTURES();
    for (int tsc = 0; tsc < 8; ++tsc) {
        CKGSMModTS gsm;
        gsm.samplesPerSymbol = 8;
        gsm.Compute(tsc);
        const std::vector<CKComplex> want = searchtest::ReadC64("gsm_tsc" + std::to_string(tsc) + ".c64");
        // The comparison below reads samples 24 to 183 of both blocks, so the lengths must agree
        // first. That window leaves out 24 samples, three symbols, at each end.
        ASSERT_EQ(static_cast<int>(want.size()), gsm.numPoints);
        // The ends see the block wrap around through the filters; the phase
        // is summed sample by sample, half a sample behind the integral.
        EXPECT_GT(searchtest::CorrelationCoefficient(gsm.data + 24, want.data() + 24, 160), 0.995)
            << "GSM TSC " << tsc;

        CKEDGEModTS edge;
        edge.samplesPerSymbol = 8;
        edge.Compute(tsc);
        const std::vector<CKComplex> e = searchtest::ReadC64("edge_tsc" + std::to_string(tsc) + ".c64");
        ASSERT_EQ(static_cast<int>(e.size()), edge.numPoints);
        EXPECT_GT(searchtest::CorrelationCoefficient(edge.data + 24, e.data() + 24, 160), 0.999)
            << "EDGE TSC " << tsc;
        // Different sequences do not look alike.
        if (tsc > 0) {
            // Guards the measure itself: if the coefficient were high for any pair of GSM blocks,
            // the check against 0.995 would prove nothing. TSC 0 is skipped because it would be
            // compared with its own file.
            const std::vector<CKComplex> other = searchtest::ReadC64("gsm_tsc0.c64");
            EXPECT_LT(searchtest::CorrelationCoefficient(gsm.data + 24, other.data() + 24, 160), 0.8);
        }
    }
}

TEST(EdgePulse, IsTheLinearisedGmskPulseOfTheStandard)
{
    LV_REQUIRE_SEARCH_FIXTURES();
    const auto rows = searchtest::ReadNumbers("edge_pulse.txt");
    ASSERT_EQ(rows.size(), 1u);
    // One row of 37 values is required before rows[0] is indexed by tap number.
    ASSERT_EQ(rows[0].size(), 37u);
    for (int k = 0; k < 37; ++k)
        EXPECT_NEAR(searchtaps::k8pskPulse[k], rows[0][static_cast<size_t>(k)], 1e-5) << k;
}

TEST(StandardReferences, RefuseBadTrainingSequencesAndKeepTheirSamples)
{
    CKGSMModTS gsm;
    gsm.samplesPerSymbol = 8;
    gsm.Compute(2);
    // Taken after a successful Compute, so the checks after the loop can tell whether a refused
    // call replaced the buffer or changed the point count. It compares the pointer, not the
    // samples.
    const CKComplex* before = gsm.data;
    for (int tsc : {8, -1}) {
        EXPECT_TRUE(RaisesError([&] { gsm.Compute(tsc); }, "Invalid training sequence code number.",
                                "CKGSMModTS::Compute"));
        CKEDGEModTS edge;
        edge.samplesPerSymbol = 8;
        EXPECT_TRUE(RaisesError([&] { edge.Compute(tsc); }, "Invalid training sequence code number.",
                                "CKEDGEModTS::Compute"));
        // This object has never computed anything, so a refused call must leave it without a
        // buffer.
        EXPECT_EQ(edge.data, nullptr);
    }
    EXPECT_EQ(gsm.data, before);
    EXPECT_EQ(gsm.numPoints, 208);
    gsm.samplesPerSymbol = 0;
    // The training sequence is valid here, so only the zero oversampling can cause the error.
    EXPECT_TRUE(RaisesError([&] { gsm.Compute(0); }, "Invalid number of samples per symbol."));
}

TEST(WlanShortTrainingSequence, EqualsTheIeeeAnnexTable)
{
    CKWLANaShortTS sts;
    sts.Compute();
    ASSERT_EQ(sts.numPoints, 160);
    EXPECT_EQ(sts.sampleRate, 20e6);
    // IEEE 802.11a annex G, time-domain short training sequence, samples 0..15
    // (sample 0 without the window's halving).
    const double table[16][2] = {
        {0.046, 0.046},  {-0.132, 0.002}, {-0.013, -0.079}, {0.143, -0.013},
        {0.092, 0.000},  {0.143, -0.013}, {-0.013, -0.079}, {-0.132, 0.002},
        {0.046, 0.046},  {0.002, -0.132}, {-0.079, -0.013}, {-0.013, 0.143},
        {0.000, 0.092},  {-0.013, 0.143}, {-0.079, -0.013}, {0.002, -0.132},
    };
    // The 160 samples are ten repeats of a 16-sample period, 0.8 us each at 20 MHz, hence n % 16.
    // The tolerance of 5e-4 is half the last digit of the three-decimal table.
    for (int n = 0; n < 160; ++n) {
        EXPECT_NEAR(sts.data[n].re, table[n % 16][0], 5e-4) << n;
        EXPECT_NEAR(sts.data[n].im, table[n % 16][1], 5e-4) << n;
    }
}

// ------------------------------------------------------------- filters

// |H(f)| in dB by a direct DFT in double, f in fractions of the rate.
double GainDb(const float* h, int n, double f)
{
    // At f = 0 the sum is just the sum of the taps, so unit gain reads as 0 dB.
    std::complex<double> s = 0.0;
    for (int k = 0; k < n; ++k)
        s += static_cast<double>(h[k]) * std::polar(1.0, -2.0 * M_PI * f * k);
    return 20.0 * std::log10(std::abs(s));
}

// One filter with its expected response. Both edges are fractions of the sample rate, the unit
// GainDb takes: edge3 is the half-power point and edge40 the start of the stop band, which runs to
// 0.5. The taps are only pointed to, and centre is the value of the middle tap.
struct FilterCase {
    const char* name;
    const float* taps;
    int count;
    double edge3;
    double edge40;
    double centre;
};

TEST(SearchFilters, AreSymmetricWithUnitGainAndMeetTheirBandEdges)
{
    std::vector<FilterCase> cases = {
        {"GSM/EDGE receive", searchtaps::kGsmReceive, 83, 0.197, 0.224, 0.405013},
        {"802.11a/g receive", searchtaps::kWlanReceive, 53, 0.445, 0.476, 0.903885},
    };
    // Each row holds edge3, edge40 and the middle tap for one bandwidth type; type t uses row t -
    // 1.
    const double lte[6][3] = {{0.0333, 0.0455, 0.0719948}, {0.0713, 0.0974, 0.154244},
                              {0.1188, 0.1623, 0.25709},   {0.2031, 0.2440, 0.424441},
                              {0.2842, 0.3418, 0.594115},  {0.3573, 0.4226, 0.743961}};
    const int lteTaps[6] = {123, 57, 35, 39, 29, 25};
    for (int t = 1; t <= 6; ++t) {
        int count = 0;
        const float* taps = CKLTEBandlimitFilter::Taps(t, &count);
        ASSERT_NE(taps, nullptr);
        EXPECT_EQ(count, lteTaps[t - 1]);
        cases.push_back({"LTE band limit", taps, count, lte[t - 1][0], lte[t - 1][1], lte[t - 1][2]});
    }
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.count) + " taps");
        double sum = 0.0;
        for (int k = 0; k < c.count; ++k) {
            // Mirror-image taps delay all frequencies equally. The counts are all odd, so count /
            // 2 is the one middle tap, for example 41 of 83.
            EXPECT_EQ(c.taps[k], c.taps[c.count - 1 - k]);
            sum += c.taps[k];
        }
        EXPECT_NEAR(sum, 1.0, 0.001);
        EXPECT_NEAR(c.taps[c.count / 2], c.centre, 1e-6);
        // Flat to within 0.2 dB well inside the band, 3 dB down at the edge,
        // not before it, and at least 40 dB down from the stop edge on.
        for (double f = 0.0; f < 0.99 * c.edge3; f += c.edge3 / 200.0)
            EXPECT_GT(GainDb(c.taps, c.count, f), -3.0103) << f;
        // -3.0103 dB is 10 * log10(0.5). The loop above stops at 0.99 of the edge, so this
        // tolerance alone decides at the edge itself.
        EXPECT_NEAR(GainDb(c.taps, c.count, c.edge3), -3.0103, 0.05);
        for (double f = 0.0; f < 0.7 * c.edge3; f += c.edge3 / 200.0)
            EXPECT_NEAR(GainDb(c.taps, c.count, f), 0.0, 0.2) << f;
        // The step must be much finer than a side lobe, about 1 / count wide: for 123 taps that is
        // 0.008, or some 40 steps.
        for (double f = c.edge40; f <= 0.5; f += 0.0002)
            EXPECT_LT(GainDb(c.taps, c.count, f), -40.0) << f;
    }
    // An unknown type gives null even when no count pointer is supplied.
    EXPECT_EQ(CKLTEBandlimitFilter::Taps(0, nullptr), nullptr);
    EXPECT_EQ(CKLTEBandlimitFilter::Taps(7, nullptr), nullptr);
}

TEST(SearchFilters, GsmTapsNearTheCentreAndEndsAreTheGivenOnes)
{
    // Index 40 sits beside the middle tap 41 of 83, as index 25 below sits beside tap 26 of 53.
    EXPECT_NEAR(searchtaps::kGsmReceive[40], 0.303653, 1e-6);
    const double first[4] = {4.78063e-05, 9.68061e-05, -9.41991e-05, -0.000196501};
    const double wlanFirst[4] = {-0.000217755, 0.000180695, -0.000146928, -3.06776e-05};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(searchtaps::kGsmReceive[i], first[i], 1e-9);
        EXPECT_NEAR(searchtaps::kWlanReceive[i], wlanFirst[i], 1e-9);
    }
    EXPECT_NEAR(searchtaps::kWlanReceive[25], 0.0943603, 1e-6);
}

TEST(ReceiveFilters, FilterInPlaceAndRefuseBadBlocks)
{
    // A tone well inside the GSM pass band comes through unchanged; one in
    // the stop band is gone.
    const int n = 512;
    std::vector<CKComplex> pass(n), stop(n);
    for (int i = 0; i < n; ++i) {
        pass[i] = CKComplex(static_cast<float>(std::cos(2 * M_PI * 0.05 * i)),
                            static_cast<float>(std::sin(2 * M_PI * 0.05 * i)));
        stop[i] = CKComplex(static_cast<float>(std::cos(2 * M_PI * 0.3 * i)),
                            static_cast<float>(std::sin(2 * M_PI * 0.3 * i)));
    }
    // The filter overwrites its input, so a copy is filtered and pass stays as the expected
    // output. The stop tone needs no copy, since only its remaining size is checked.
    std::vector<CKComplex> p = pass;
    CKGSMReceiveFilter::ApplyInPlace(p.data(), n);
    CKEDGEReceiveFilter::ApplyInPlace(stop.data(), n);
    // The ends are left out because the filter runs off the block there. Equal indices are
    // compared, so the filter's delay must already be removed: at 0.05 cycles a sample, a shift of
    // one sample would change the tone by about 0.31.
    for (int i = 100; i < 400; ++i) {
        EXPECT_NEAR(p[i].re, pass[i].re, 2e-3);
        EXPECT_LT(std::hypot(stop[i].re, stop[i].im), 0.01);
    }
    using Apply = void (*)(CKComplex*, int);
    const std::pair<Apply, const char*> filters[] = {
        {&CKGSMReceiveFilter::ApplyInPlace, "CKGSMReceiveFilter::ApplyInPlace"},
        {&CKEDGEReceiveFilter::ApplyInPlace, "CKEDGEReceiveFilter::ApplyInPlace"},
        {&CKWLANaReceiveFilter::ApplyInPlace, "CKWLANaReceiveFilter::ApplyInPlace"},
    };
    for (const auto& filter : filters) {
        // Named copies: lambdas capture no structured bindings before clang 16.
        const Apply apply = filter.first;
        const char* const name = filter.second;
        // Each call has one bad argument, so the message shows which check raised. The last one
        // passes 20 points, fewer than even the 53 taps of the shorter receive filter.
        EXPECT_TRUE(RaisesError([&] { apply(nullptr, n); }, "Null pointer to input data.", name));
        EXPECT_TRUE(RaisesError([&] { apply(p.data(), 0); }, "Invalid number of input points.", name));
        EXPECT_TRUE(RaisesError([&] { apply(p.data(), 20); }, "Too few input points for the filter length.",
                                name));
    }
    // Type 7 is one past the last bandwidth; the next call uses valid type 1 so that the zero
    // count is what fails.
    EXPECT_TRUE(RaisesError([&] { CKLTEBandlimitFilter::Apply(p.data(), n, 7); }, "Unknown bandwidth type.",
                            "CKLTEBandlimitFilter::Apply"));
    EXPECT_TRUE(RaisesError([&] { CKLTEBandlimitFilter::Apply(p.data(), 0, 1); },
                            "Invalid number of input points", "CKLTEBandlimitFilter::Apply"));
}

} // namespace
