// The standard search against signals built from the standards' public
// definitions (StandardSignals.h), never from the search's own references,
// at the sample rates recordings come in, at 20 dB SNR with fixed-seed noise.

#include "SearchFixtures.h"
#include "StandardSignals.h"
#include "common/ShellHarness.h"

#include "search/CKLTEInfo.h"
#include "search/CKStandardSearch.h"
#include "signal/CKCArray.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using stdsignals::Wave;

// Each test builds a clean signal with known start times, adds noise, runs SearchFor and asks
// BestNear whether a confident result lies close enough to each start.
class StandardSearchRatesTest : public lvtest::ShellTest {
protected:
    void TearDown() override
    {
        // CKLTEInfo::Initialize is called without an object, so its settings would outlast the
        // test that made them. They are reset here after every test, before the base class tears
        // down.
        searchtest::ResetLteInfo();
        lvtest::ShellTest::TearDown();
    }

    // Searches the block for one standard with the limit at 50 % and returns
    // every result.
    static std::vector<StandardSearchResult> SearchFor(uint8_t standard, const std::vector<CKComplex>& x,
                                                       double rate)
    {
        CKStandardSearch s;
        s.standards = standard;
        s.confidenceLimit = 50.0f;
        CKCArrayTD block(static_cast<int>(x.size()), x.data(), rate, 0.0);
        s.SetInput(&block);
        s.Search();
        std::vector<StandardSearchResult> out;
        // A search may leave no result list, and the caller then gets an empty vector. The entries
        // are copied out because the search object ends with this function.
        if (s.results)
            for (int i = 0; i < s.results->GetCount(); ++i)
                out.push_back(s.results->GetItems()[i]);
        return out;
    }

    // The best confidence among the results within `tolerance` of t (0 when
    // there is none).
    static double BestNear(const std::vector<StandardSearchResult>& results, double t, double tolerance)
    {
        // Takes the most confident result in the window, not the closest one. A miss returns 0 and
        // so fails the callers' lower limits.
        double best = 0.0;
        for (const StandardSearchResult& r : results)
            if (std::fabs(r.correlationTime - t) <= tolerance && r.confidence > best)
                best = r.confidence;
        return best;
    }
};

TEST_F(StandardSearchRatesTest, FindsEveryGsmNormalBurstAtEveryRate)
{
    struct Case {
        double rate;
        double blockRate; // after the search's decimation
    };
    const double gsm = 8.0 * stdsignals::kGsmBitRate; // 13/6 MHz
    // 4.333e6 is about 333 Hz below 2 * gsm, yet it is expected to keep its rate while the exact
    // double is halved. The second number only sets the time tolerance.
    const Case cases[] = {
        {1e6, 1e6},     {2e6, 2e6},         {gsm, gsm},   {4e6, 4e6},
        {2.0 * gsm, gsm}, {4.333e6, 4.333e6}, {5e6, 2.5e6},
    };
    // Twelve bursts take b % 8 through all eight training sequences, the first four of them twice.
    const int bursts = 12;
    const stdsignals::GsmStream stream = stdsignals::GsmBursts(bursts, 451u);
    const double duration = static_cast<double>(stream.bits.size()) / stdsignals::kGsmBitRate;
    const double t0 = 0.37e-6; // the block starts a fraction of a sample into the stream
    for (const Case& c : cases) {
        SCOPED_TRACE("rate " + std::to_string(c.rate));
        const int n = static_cast<int>((duration - t0) * c.rate);
        const Wave clean = stdsignals::Gmsk(stream.bits, c.rate, t0, n, 0.7);
        const std::vector<CKComplex> x = stdsignals::WithNoise(clean, 20.0, 4501u);
        const auto results = SearchFor(StandardGSM, x, c.rate);
        for (int b = 0; b < bursts; ++b) {
            // The stream counts time from its own start and the results from the block's first
            // sample, which lies t0 later.
            const double t = stream.tscStarts[static_cast<size_t>(b)] - t0;
            // One sample of the decimated block, 0.4 us for the 5 MHz case, plus a nanosecond for
            // rounding.
            const double best = BestNear(results, t, 1.0 / c.blockRate + 1e-9);
            EXPECT_GE(best, 90.0) << "burst " << b << " (training sequence " << b % 8 << ")";
        }
    }
    EXPECT_TRUE(Reported().empty());
}

TEST_F(StandardSearchRatesTest, FindsThe80211agShortTrainingFieldAtThePacketStart)
{
    struct Case {
        double rate;
        double blockRate;
    };
    const Case cases[] = {{10e6, 10e6}, {20e6, 20e6}, {40e6, 20e6}};
    // Three packets of 20 QPSK symbols, 30 us apart, built at 80 MHz.
    const double made = 80e6;
    const double lead = 10.3e-6;
    const double gap = 30e-6;
    std::vector<stdsignals::WlanPacket> packets;
    std::vector<double> starts;
    double t = lead;
    for (int p = 0; p < 3; ++p) {
        packets.push_back(stdsignals::MakeWlanPacket(20, 61u + static_cast<unsigned>(p)));
        // The start is stored before t moves past the packet and its gap. After the loop t is the
        // total length, including 30 us of quiet after the last packet.
        starts.push_back(t);
        t += packets.back().Duration() + gap;
    }
    const int n = static_cast<int>(t * made);
    Wave fine(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const double tk = k / made;
        for (size_t p = 0; p < packets.size(); ++p)
            fine[static_cast<size_t>(k)] += packets[p].At(tk - starts[p]);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE("rate " + std::to_string(c.rate));
        // All rates are derived from the same 80 MHz signal, so the start times in seconds hold
        // for each. The noise is added after the rate change, at the rate being searched.
        const std::vector<CKComplex> x = stdsignals::WithNoise(stdsignals::BandLimit(fine, made, c.rate), 20.0, 6101u);
        const auto results = SearchFor(Standard80211ag, x, c.rate);
        for (size_t p = 0; p < starts.size(); ++p) {
            const double best = BestNear(results, starts[p], 1.0 / c.blockRate + 1e-9);
            EXPECT_GE(best, 90.0) << "packet " << p;
        }
    }
    EXPECT_TRUE(Reported().empty());
}

TEST_F(StandardSearchRatesTest, FindsTheLteUplinkReferenceAtEveryLteRate)
{
    struct Bandwidth {
        int type;
        int resourceBlocks;
    };
    const double rates[] = {1.92e6, 3.84e6, 7.68e6, 15.36e6, 23.04e6, 30.72e6};
    // The type configures the search and the resource block count builds the signal, so the two
    // must describe the same bandwidth.
    for (const Bandwidth& bw : {Bandwidth{1, 6}, Bandwidth{3, 25}}) {
        SCOPED_TRACE("bandwidth type " + std::to_string(bw.type));
        // Two subframes 0 of a frame with different data, between quiet
        // stretches, at 30.72 MHz.
        const int lead = 3072 + 16 * 7, gap = 6144 + 16 * 5, tail = 3072;
        const stdsignals::LteSubframe a = stdsignals::MakeLteSubframe(bw.resourceBlocks, 71u);
        const stdsignals::LteSubframe b = stdsignals::MakeLteSubframe(bw.resourceBlocks, 72u);
        // The shift is 64 mod 12 = 4. The search is configured separately below, so a signal with
        // another shift would make the confidences meaningless.
        ASSERT_EQ(a.shifts[0], 4); // n_PRS(0) = 64 with c_init 0
        // Lead and gap are multiples of 16, the ratio of 30.72 to 1.92 MHz, so they stay whole at
        // the lowest rate: 3184 samples become 199.
        Wave fine(static_cast<size_t>(lead), 0.0);
        const double first = (lead + a.dmrsStarts[0]) / stdsignals::kLteRate;
        fine.insert(fine.end(), a.samples.begin(), a.samples.end());
        fine.resize(fine.size() + static_cast<size_t>(gap), 0.0);
        // Must be computed before b is appended, while fine.size() is still the index where b will
        // start.
        const double second = (static_cast<double>(fine.size()) + b.dmrsStarts[0]) / stdsignals::kLteRate;
        fine.insert(fine.end(), b.samples.begin(), b.samples.end());
        fine.resize(fine.size() + static_cast<size_t>(tail), 0.0);
        // Set once per bandwidth, before the first search that depends on it.
        CKLTEInfo::Initialize(bw.type, 2, 1);
        for (double rate : rates) {
            SCOPED_TRACE("rate " + std::to_string(rate));
            const std::vector<CKComplex> x =
                stdsignals::WithNoise(stdsignals::BandLimit(fine, stdsignals::kLteRate, rate), 20.0, 7101u);
            const auto results = SearchFor(StandardLTE, x, rate);
            // The window is one sample of the input rate, from 0.52 us at 1.92 MHz down to 33 ns
            // at 30.72 MHz.
            EXPECT_GE(BestNear(results, first, 1.0 / rate + 1e-9), 95.0) << "first subframe";
            EXPECT_GE(BestNear(results, second, 1.0 / rate + 1e-9), 95.0) << "second subframe";
        }
    }
    EXPECT_TRUE(Reported().empty());
}

} // namespace
