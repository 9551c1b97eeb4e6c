/*
 * Exercises CKStandardSearch from its settings checks through to whole searches of sample blocks
 * read from files. A test hands over a block with SetInput, sets the public fields (standards,
 * confidence limit, carrier stepping), calls Search and reads the results list, while Reported()
 * gives the errors the search logged. The LTE parameters are static members of CKLTEInfo, shared
 * by all search objects, so the fixture resets them after each test. The end-to-end tests take
 * sample rates and burst positions from a scenario table and compare results with plants in both
 * directions.
 */
#include "SearchFixtures.h"
#include "common/ShellHarness.h"

#include "dsp/CKCDecimate.h"
#include "search/CKLTEInfo.h"
#include "search/CKStandardSearch.h"
#include "signal/CKCArray.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

class StandardSearchTest : public lvtest::ShellTest {
protected:
    void TearDown() override
    {
        // Parameters left by one test would otherwise decide what a later test's LTE search looks
        // for; NamesAndMinimumDurations, for one, expects LTE to start without any.
        searchtest::ResetLteInfo();
        lvtest::ShellTest::TearDown();
    }

    // The array is a local that is gone when this returns, and some callers pass a temporary for x
    // as well, so the tests depend on the search needing neither once SetInput is done.
    static void SetBlock(CKStandardSearch& s, const std::vector<CKComplex>& x, double rate, double start = 0.0)
    {
        CKCArrayTD block(static_cast<int>(x.size()), x.data(), rate, start);
        s.SetInput(&block);
    }

    // Copies the records out so that they can outlive the search object, as edgeResults needs. A
    // search that has not made its list yet gives an empty vector.
    static std::vector<StandardSearchResult> Results(const CKStandardSearch& s)
    {
        std::vector<StandardSearchResult> out;
        if (s.results)
            for (int i = 0; i < s.results->GetCount(); ++i)
                out.push_back(s.results->GetItems()[i]);
        return out;
    }
};

// Counts progress steps and can ask for an abort at a chosen one. The count runs on across
// searches until a test zeroes it.
class CountingSink : public CKProgressSink {
public:
    int range = -1;
    int steps = 0;
    int abortAfter = -1;
    void SetProgressRange(int maximum) override { range = maximum; }
    void SetProgress(int position) override
    {
        // Position 0 is not counted, as the test short-circuits before the increment. With
        // abortAfter at -1 the comparison never holds, since steps is at least 1 here.
        if (position > 0 && ++steps == abortAfter)
            RequestAbort();
    }
    void ResetProgress() override {}
};

// Sigma applies to the real and the imaginary part separately, so the mean power of a sample is 2
// sigma squared. The fixed seed keeps a test's input the same from run to run.
std::vector<CKComplex> WhiteNoise(int n, unsigned seed, float sigma = 1.0f)
{
    std::mt19937 gen(seed);
    std::normal_distribution<float> g(0.0f, sigma);
    std::vector<CKComplex> x(static_cast<size_t>(n));
    for (auto& z : x)
        z = CKComplex(g(gen), g(gen));
    return x;
}

// Each of the first four searches breaks one rule and must log exactly one message. Reported()
// accumulates, so the list also proves the order and that nothing else was logged.
TEST_F(StandardSearchTest, RefusesBadSettingsBeforeSearching)
{
    CKStandardSearch s;
    s.standards = StandardGSM;
    s.Search();
    const std::vector<CKComplex> x = WhiteNoise(4000, 1);
    SetBlock(s, x, 2.0e6);
    // Bits 4 and 5 only: neither belongs to a standard, so a nonzero mask can still count as no
    // selection.
    s.standards = 0x30;
    s.Search();
    s.standards = StandardGSM;
    s.carrierStepping = true;
    s.carrierIncrement = 100e3;
    s.carrierRange = 1.0e6 + 1.0; // above half the rate
    s.Search();
    // The range is made valid first, so that the zero increment is what gets refused.
    s.carrierRange = 500e3;
    s.carrierIncrement = 0.0;
    s.Search();
    EXPECT_EQ(Reported(), (std::vector<std::string>{"Null pointer to input data.",
                                                    "No valid communications standard selected.",
                                                    "Invalid carrier stepping range.",
                                                    "Invalid carrier stepping increment."}));
    EXPECT_TRUE(!s.results || s.results->GetCount() == 0);
    // A search that fails its checks leaves no results of an earlier one.
    s.carrierStepping = false;
    // A limit of zero lets weak noise peaks through, which gives the next search earlier results
    // to clear.
    s.confidenceLimit = 0.0f;
    SetBlock(s, x, 2.0e6);
    s.Search();
    ASSERT_GT(s.results->GetCount(), 0);
    s.standards = 0;
    s.Search();
    EXPECT_EQ(s.results->GetCount(), 0);
    EXPECT_EQ(Reported().back(), "No valid communications standard selected.");

    // SetInput raises its errors to the caller, where Search logs them; hence Raised here and
    // Reported above.
    EXPECT_TRUE(lvtest::Raised([&] { s.SetInput(nullptr); }).first == "Null pointer to input data.");
    CKCArrayTD bad(10, x.data(), 1.0, 0.0);
    // The rate is spoiled only after construction, so it is SetInput that meets the zero.
    bad.sampleRate = 0.0;
    EXPECT_EQ(lvtest::Raised([&] { s.SetInput(&bad); }),
              (std::pair<std::string, std::string>{"Invalid input sample rate.", "CKStandardSearch::SetInput\n"}));
}

// The range reaches to either side of carrierFreq: from -1 MHz to 1 MHz in steps of 250 kHz is
// 2000 / 250 + 1 = 9 carriers, and with one standard selected that is also 9 progress steps.
TEST_F(StandardSearchTest, StepsOverTheRangeIncludingItsUpperEnd)
{
    CKStandardSearch s;
    CountingSink sink;
    s.progress = &sink;
    SetBlock(s, WhiteNoise(20000, 2), 10e6);
    s.standards = Standard80211ag;
    s.confidenceLimit = 90.0f;
    s.carrierStepping = true;
    s.carrierFreq = 0.0;
    s.carrierRange = 1e6;
    s.carrierIncrement = 250e3;
    s.Search();
    EXPECT_TRUE(Reported().empty());
    EXPECT_EQ(sink.range, 9);
    EXPECT_EQ(sink.steps, 9);
    EXPECT_DOUBLE_EQ(s.currentCarrier, 1e6);
    // An abort stops after the standard that saw it.
    sink.steps = 0;
    // The count had to be zeroed above: going on from 9, it would never equal 3 and nothing would
    // abort.
    sink.abortAfter = 3;
    s.Search();
    EXPECT_TRUE(s.aborted);
    EXPECT_EQ(sink.steps, 3);
    // The third carrier: -1 MHz, -0.75 MHz, -0.5 MHz. currentCarrier stays at the step where the
    // search stopped.
    EXPECT_DOUBLE_EQ(s.currentCarrier, -0.5e6);
}

TEST(StandardSearchRates, DecimateToJustAboveEachStandardsRate)
{
    // Eight samples for each GSM symbol at 1625/6 kHz, about 2.167 MHz.
    const double gsm = 1625000.0 / 6.0 * 8.0;
    EXPECT_EQ(CKStandardSearch::DecimationFactor(gsm, gsm), 1);
    EXPECT_EQ(CKStandardSearch::DecimationFactor(2.5 * gsm, gsm), 2);
    EXPECT_EQ(CKStandardSearch::DecimationFactor(100e6, 30.72e6), 3);
    // 11 would also keep the rate above 10 MHz, yet 10 is expected: 11 is prime, and the factors
    // in these tests have no prime above 7.
    EXPECT_EQ(CKStandardSearch::DecimationFactor(10e6 * 11.9, 10e6), 10);
    EXPECT_EQ(CKStandardSearch::DecimationFactor(30.72e6, 0.0), 1); // LTE not set up
    // Ratios a rounding short of an integer count as that integer.
    EXPECT_EQ(CKStandardSearch::DecimationFactor(56e6, 56e6 / 18.0), 18); // 17.999999999999996
    EXPECT_EQ(CKStandardSearch::DecimationFactor(13e6 / 6.0, 13e6 / 6.0 / 7.0), 7);
    EXPECT_EQ(CKStandardSearch::DecimationFactor(2.0 * gsm, gsm), 2);
    // The tolerance must stay small: 1.99998 is a real shortfall, and a factor of 2 would take the
    // rate below the target.
    EXPECT_EQ(CKStandardSearch::DecimationFactor(2.0 * gsm * (1.0 - 1e-5), gsm), 1);
}

TEST_F(StandardSearchTest, NamesAndMinimumDurations)
{
    char text[16];
    const std::pair<int, const char*> names[] = {{1, "GSM"}, {2, "EDGE"}, {4, "802.11a/g"}, {8, "LTE"}};
    for (const auto& [bit, name] : names) {
        EXPECT_TRUE(CKStandardSearch::GetStandardName(text, sizeof text, bit));
        EXPECT_STREQ(text, name);
    }
    // 3 is GSM and EDGE together. Only a single known bit has a name; for others the call returns
    // false but still fills the buffer.
    EXPECT_FALSE(CKStandardSearch::GetStandardName(text, sizeof text, 3));
    EXPECT_STREQ(text, "Unknown");
    CKStandardSearch s;
    EXPECT_EQ(s.GetMinimumDuration(), 0.0);
    s.standards = Standard80211ag;
    EXPECT_DOUBLE_EQ(s.GetMinimumDuration(), 8e-6);
    s.standards = Standard80211ag | StandardEDGE;
    // With several standards the longest duration counts: 96 us for EDGE over 8 us for 802.11a/g.
    EXPECT_DOUBLE_EQ(s.GetMinimumDuration(), 9.6e-5);
    s.standards = StandardLTE;
    // LTE is selected but has no parameters yet, so it adds no duration. This holds only because
    // no earlier test's parameters survive.
    EXPECT_EQ(s.GetMinimumDuration(), 0.0);
    // The DMRS symbol whole, cyclic prefix and all (TS 36.211 table 5.6-1):
    // 144 + 2048 samples at 30.72 MHz with the normal prefix, 512 + 2048
    // with the extended one.
    CKLTEInfo::Initialize(1, 2, 1);
    EXPECT_NEAR(s.GetMinimumDuration(), 2192 / 30.72e6, 1e-12);
    CKLTEInfo::Initialize(1, 2, 2);
    EXPECT_NEAR(s.GetMinimumDuration(), 2560 / 30.72e6, 1e-12);
    s.standards = StandardLTE | StandardGSM;
    // The extended-prefix symbol lasts 2560 / 30.72 MHz = 83.3 us, so the 96 us of GSM is the
    // longer.
    EXPECT_DOUBLE_EQ(s.GetMinimumDuration(), 9.6e-5);
}

// ------------------------------------------------------------ end to end

struct SearchSetup {
    // Serves both as the key into the scenario table and, with .c64 added, as the sample file's
    // name.
    const char* scenario;
    bool stepping;
    double range;
    double increment;
};

// Every planted burst is found on the carrier step nearest to it, within one
// sample of the searched (decimated) rate, at 90 % or more; nothing else
// reaches 90 %.
void ExpectPlantsFound(const CKStandardSearch& s, const searchtest::Scenario& sc, const SearchSetup& setup,
                       const std::vector<StandardSearchResult>& results)
{
    // GSM and EDGE share the last branch. These rates must match those the search decimates
    // towards, or the time tolerance below is wrong.
    const double target = sc.standard == Standard80211ag ? 20e6
                          : sc.standard == StandardLTE ? 30.72e6
                                                             : 1625000.0 / 6.0 * 8.0;
    const double blockRate = sc.rate / CKStandardSearch::DecimationFactor(sc.rate, target);
    // Rounds to a multiple of the increment: 300 kHz with 250 kHz steps gives 250 kHz. This fits
    // the search's steps only while carrierFreq is 0 and the range is a whole number of
    // increments, as in the setups below. Without stepping there is just the one carrier.
    auto nearest = [&](double f) {
        return setup.stepping ? std::round(f / setup.increment) * setup.increment : s.carrierFreq;
    };
    for (const searchtest::Plant& p : sc.plants) {
        bool found = false;
        for (const auto& r : results) {
            found |= r.standard == sc.standard && std::fabs(r.carrierFrequency - nearest(p.offset)) < 1.0 &&
                     std::fabs(r.correlationTime - p.time) <= 1.0 / blockRate + 1e-9 && r.confidence >= 90.0f;
        }
        EXPECT_TRUE(found) << sc.name << ": nothing at " << p.time << " s, " << p.offset << " Hz";
    }
    // The reverse check: a result far from every plant in time or carrier fails, while several
    // results close to one plant are accepted.
    for (const auto& r : results) {
        bool planted = false;
        for (const searchtest::Plant& p : sc.plants)
            planted |= std::fabs(r.carrierFrequency - nearest(p.offset)) < 1.0 &&
                       std::fabs(r.correlationTime - p.time) <= 1.0 / blockRate + 1e-9;
        EXPECT_TRUE(planted) << sc.name << ": stray result " << r.confidence << " % at " << r.correlationTime
                             << " s, " << r.carrierFrequency << " Hz";
    }
}

TEST_F(StandardSearchTest, FindsPlantedBurstsOfEveryStandardAtTheTargetRateAndAbove)
{
    LV_REQUIRE_SEARCH_FIXTURES();
    const auto scenarios = searchtest::Scenarios();
    const SearchSetup setups[] = {
        {"gsm_target", true, 500e3, 250e3},  {"gsm_decimate", true, 1e6, 250e3},
        {"edge_target", true, 500e3, 250e3}, {"edge_decimate", true, 1e6, 250e3},
        {"wlan_target", false, 0.0, 0.0},    {"wlan_decimate", true, 10e6, 5e6},
        {"lte_target", true, 5e6, 2.5e6},    {"lte_decimate", true, 10e6, 5e6},
    };
    CKLTEInfo::Initialize(1, 2, 1);
    // One object runs all the setups in turn, so anything it keeps from one rate or standard must
    // not disturb the next.
    CKStandardSearch s;
    for (const SearchSetup& setup : setups) {
        SCOPED_TRACE(setup.scenario);
        const searchtest::Scenario& sc = scenarios.at(setup.scenario);
        const std::vector<CKComplex> x = searchtest::ReadC64(std::string(setup.scenario) + ".c64");
        // A short sample file would otherwise show up only as a burst that was not found.
        ASSERT_EQ(static_cast<int>(x.size()), sc.count);
        SetBlock(s, x, sc.rate);
        s.standards = static_cast<uint8_t>(sc.standard);
        s.confidenceLimit = 90.0f;
        s.carrierStepping = setup.stepping;
        s.carrierFreq = 0.0;
        s.carrierRange = setup.range;
        s.carrierIncrement = setup.increment;
        s.Search();
        EXPECT_TRUE(Reported().empty());
        ExpectPlantsFound(s, sc, setup, Results(s));
    }
}

TEST_F(StandardSearchTest, FindsNothingInPureNoise)
{
    LV_REQUIRE_SEARCH_FIXTURES();
    const searchtest::Scenario sc = searchtest::Scenarios().at("noise");
    CKLTEInfo::Initialize(1, 2, 1);
    CKStandardSearch s;
    SetBlock(s, searchtest::ReadC64("noise.c64"), sc.rate);
    s.standards = kAllStandards;
    s.confidenceLimit = 90.0f;
    s.Search();
    EXPECT_TRUE(Reported().empty());
    EXPECT_EQ(s.results->GetCount(), 0);
    // At a low limit the same search does report, so the chain ran.
    s.confidenceLimit = 10.0f;
    SetBlock(s, searchtest::ReadC64("noise.c64"), sc.rate);
    s.Search();
    EXPECT_GT(s.results->GetCount(), 0);
    for (int i = 0; i < s.results->GetCount(); ++i)
        EXPECT_LT(s.results->GetItems()[i].confidence, 90.0f);
}

// Runs the same EDGE search alone and beside the other standards. The comparison is exact, so if
// one standard's filtering altered the samples the next one gets, even slightly, it would show.
TEST_F(StandardSearchTest, EveryStandardSeesTheSameUnfilteredSamples)
{
    LV_REQUIRE_SEARCH_FIXTURES();
    const searchtest::Scenario sc = searchtest::Scenarios().at("edge_target");
    const std::vector<CKComplex> x = searchtest::ReadC64("edge_target.c64");
    CKLTEInfo::Initialize(1, 2, 1);
    auto edgeResults = [&](uint8_t standards) {
        CKStandardSearch s;
        SetBlock(s, x, sc.rate);
        s.standards = standards;
        s.confidenceLimit = 50.0f;
        s.carrierFreq = 250e3;
        s.Search();
        std::vector<StandardSearchResult> out;
        for (const auto& r : Results(s))
            if (r.standard == StandardEDGE)
                out.push_back(r);
        return out;
    };
    const auto alone = edgeResults(StandardEDGE);
    const auto all = edgeResults(kAllStandards);
    // Two empty lists would agree without proving anything.
    ASSERT_FALSE(alone.empty());
    ASSERT_EQ(alone.size(), all.size());
    for (size_t i = 0; i < alone.size(); ++i) {
        EXPECT_EQ(alone[i].confidence, all[i].confidence);
        EXPECT_EQ(alone[i].correlationTime, all[i].correlationTime);
    }
    EXPECT_TRUE(Reported().empty());
}

TEST_F(StandardSearchTest, LteReferenceFollowsItsParameters)
{
    LV_REQUIRE_SEARCH_FIXTURES();
    const searchtest::Scenario sc = searchtest::Scenarios().at("lte_target");
    const std::vector<CKComplex> x = searchtest::ReadC64("lte_target.c64");
    CKStandardSearch s;
    s.standards = StandardLTE;
    s.confidenceLimit = 90.0f;
    s.carrierFreq = -2.5e6;
    // Sets the block afresh for each search, so only the LTE parameters differ between the calls.
    auto found = [&] {
        SetBlock(s, x, sc.rate);
        s.Search();
        return s.results->GetCount();
    };
    // Types stored but never applied: no grid, no reference, no result.
    CKLTEInfo::bandwidthType = 3;
    CKLTEInfo::cpType = 1;
    CKLTEInfo::modulationType = 2;
    EXPECT_EQ(found(), 0);
    EXPECT_EQ(Reported(), std::vector<std::string>{"Invalid number of resource blocks."});
    CKLTEInfo::Initialize(1, 2, 1);
    EXPECT_EQ(found(), 1);
    EXPECT_EQ(found(), 1); // the kept reference
    CKLTEInfo::Initialize(6, 2, 1); // a 20 MHz reference does not match 1.4 MHz
    EXPECT_EQ(found(), 0);
    CKLTEInfo::Initialize(1, 2, 1);
    EXPECT_EQ(found(), 1);
    // Still only the message from the first search: a reference of the wrong bandwidth finds
    // nothing but is no error.
    EXPECT_EQ(Reported().size(), 1u);
}

// 150 samples at 20 MHz last 7.5 us, just under the 8 us of the shortest reference, 802.11a/g. The
// limit of zero means that any lag correlated at all could appear as a result.
TEST_F(StandardSearchTest, ABlockShorterThanTheReferencesGivesNoResult)
{
    CKLTEInfo::Initialize(1, 2, 1);
    CKStandardSearch s;
    // 150 samples at 20 MHz: long enough for the filters, shorter than every
    // reference.
    SetBlock(s, WhiteNoise(150, 3), 20e6);
    s.standards = kAllStandards;
    s.confidenceLimit = 0.0f;
    s.Search();
    EXPECT_TRUE(Reported().empty());
    EXPECT_EQ(s.results->GetCount(), 0);
    // Too short even to filter, and one sample.
    for (int n : {20, 1}) {
        SetBlock(s, WhiteNoise(n, 4), 20e6);
        s.Search();
        EXPECT_TRUE(Reported().empty());
        EXPECT_EQ(s.results->GetCount(), 0);
    }
}

} // namespace
