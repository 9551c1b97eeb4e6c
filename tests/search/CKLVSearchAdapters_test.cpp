// How many points the standard and waveform searches read per block.
#include "SearchFixtures.h"

#include "common/ExpectError.h"

#include "search/CKLTEInfo.h"
#include "search/CKLVStandardSearch.h"
#include "search/CKLVWaveformSearch.h"

#include <gtest/gtest.h>

namespace {

// The -1 defaults stand for "not written". The expected counts in the tables are zero or more, so
// an output the call leaves alone shows up as a mismatch.
struct Counts {
    int overlap = -1, minimum = -1, read = -1;
    bool operator==(const Counts&) const = default;
};

// Lets a failed EXPECT_EQ print the three numbers in place of raw bytes.
std::ostream& operator<<(std::ostream& out, const Counts& c)
{
    return out << "{" << c.overlap << ", " << c.minimum << ", " << c.read << "}";
}

// The reference length is first converted to recording samples, points x rate / referenceRate,
// rounded. The read count is then the largest whole multiple of it, at most 1001, that stays
// within 16,777,216. For 16,777 points 1001 multiples make 16,793,777, which is too many, so 1000
// are read: 16,777,000.
TEST(WaveformAdapter, ReadsUpToAThousandAndOneReferencesPerBlockWithinTheLimit)
{
    struct Case {
        int points;
        double referenceRate, rate;
        Counts counts;
    };
    const Case cases[] = {
        {1000, 1e6, 1e6, {1000, 1000, 1001000}},
        {16777, 1e6, 1e6, {16777, 16777, 16777000}}, // 1001 x 16,777 is above 16,777,216
        {16760, 1e6, 1e6, {16760, 16760, 16776760}}, // the largest that still reads 1001 of them
        {1000, 2e6, 1e6, {500, 500, 500500}},        // the reference in recording samples
        {3, 2.0, 1.0, {2, 2, 2002}},                 // 1.5 samples round away from zero
        {16777216, 1e6, 1e6, {16777216, 16777216, 16777216}},
        {0, 1e6, 1e6, {0, 0, 0}},
    };
    CKLVWaveformSearch w;
    for (const Case& c : cases) {
        Counts got;
        w.CalcInputNumPoints(c.points, c.referenceRate, c.rate, &got.overlap, &got.minimum, &got.read);
        EXPECT_EQ(got, c.counts) << c.points << " points";
    }
    Counts got;
    // One reference is a single point above the limit. The other is short but becomes 1000 x 1e15
    // / 1e6 = 1e12 samples, more than a 32-bit int holds, so the error has to come before any such
    // number is stored as a count.
    for (const std::pair<int, double>& tooLarge : {std::pair{16777217, 1e6}, std::pair{1000, 1e15}}) {
        EXPECT_TRUE(lvtest::RaisesError(
            [&] {
                w.CalcInputNumPoints(tooLarge.first, 1e6, tooLarge.second, &got.overlap, &got.minimum, &got.read);
            },
            "The waveform file for waveform searching is too large.\nPlease reduce the size of the waveform file.",
            "CKLVWaveformSearch::CalcInputNumPoints"));
    }
}

// The overlap is the duration of the longest selected standard's block times the sample rate,
// rounded, and the read count is 101 times that. For GSM at 1 MHz, 96 us give 96 points and 101 x
// 96 = 9696.
TEST(StandardAdapter, ReadsOneHundredAndOneShortestBlocks)
{
    struct Case {
        int standards;
        double rate;
        Counts counts;
    };
    // The LTE rows depend on this shared setting: 2048 + 144 = 2192 points at 30.72 MHz, and a
    // quarter of that, 548, at 7.68 MHz.
    CKLTEInfo::Initialize(3, 2, 1); // 2048-point symbols at 30.72 MHz, 144-point prefix
    const Case cases[] = {
        {StandardGSM, 1e6, {96, 96, 9696}},                  // 96 us
        {StandardGSM | Standard80211ag, 1e6, {96, 96, 9696}}, // the longer of the two
        {Standard80211ag, 20e6, {160, 160, 16160}},          // 8 us
        {Standard80211ag, 312500.0, {3, 3, 303}},            // 2.5 samples round away from zero
        {StandardGSM, 15625.0, {2, 2, 202}},                 // 1.5 likewise
        {StandardLTE, 30.72e6, {2192, 2192, 221392}},          // the DMRS symbol with its prefix
        {StandardLTE, 7.68e6, {548, 548, 55348}},
        {StandardLTE | Standard80211ag, 30.72e6, {2192, 2192, 221392}},
        {kAllStandards, 61.44e6, {5898, 5898, 595698}}, // GSM's 96 us is the longest
        {0, 1e6, {0, 0, 0}},
    };
    CKLVStandardSearch s;
    for (const Case& c : cases) {
        s.standards = static_cast<uint8_t>(c.standards);
        Counts got;
        s.CalcInputNumPoints(c.rate, &got.overlap, &got.minimum, &got.read);
        EXPECT_EQ(got, c.counts) << c.standards << " at " << c.rate;
    }
    // The extended prefix: 512 + 2048 points at 30.72 MHz.
    CKLTEInfo::Initialize(3, 2, 2);
    s.standards = StandardLTE;
    Counts extended;
    // The same search object follows the new prefix without being rebuilt: 512 + 2048 = 2560, and
    // 101 x 2560 = 258,560.
    s.CalcInputNumPoints(30.72e6, &extended.overlap, &extended.minimum, &extended.read);
    EXPECT_EQ(extended, (Counts{2560, 2560, 258560}));
    Counts got;
    // At 1e12 samples per second the 2560-point symbol grows to about 83 million points, and 101
    // of them no longer fit a 32-bit int.
    EXPECT_TRUE(lvtest::RaisesError([&] { s.CalcInputNumPoints(1e12, &got.overlap, &got.minimum, &got.read); },
                                    "The sample rate of the input file is too high for a standard search.",
                                    "CKLVStandardSearch::CalcInputNumPoints"));
    // The LTE setting is shared beyond this test, so it is put back. The checks above do not end
    // the test when they fail, so this line is still reached.
    searchtest::ResetLteInfo();
}

} // namespace
