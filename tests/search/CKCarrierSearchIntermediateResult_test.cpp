#include "common/ExpectError.h"

#include "search/CKCarrierSearchIntermediateResult.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using lvtest::RaisesError;

using Tracked = CKCarrierSearchIntermediateResult;

// One contribution with the mean edges low and high over the spectrum s on
// the grid 0, 1, 2, ... Hz.
void Track(Tracked& c, const std::vector<float>& s, double low, double high)
{
    c.AddData(static_cast<int>(s.size()), low, high, 0.0, s.data(), 0.0, 1.0);
}

TEST(TrackedCarrier, KeepsTheMeanOfItsSpectraAndEdges)
{
    Tracked c;
    const std::vector<float> a = {2.0f, 4.0f};
    const std::vector<float> b = {4.0f, 8.0f};
    const std::vector<float> z = {0.0f, 0.0f};
    c.AddData(2, 10.0, 20.0, 1.0, a.data(), -5.0, 2.5);
    c.AddData(2, 12.0, 24.0, 2.0, b.data(), 0.0, 1.0);
    EXPECT_FLOAT_EQ(c.spectrum[0], 3.0f);
    EXPECT_FLOAT_EQ(c.spectrum[1], 6.0f);
    c.AddData(2, 14.0, 28.0, 3.5, z.data(), 0.0, 1.0);
    EXPECT_FLOAT_EQ(c.spectrum[0], 2.0f);
    EXPECT_FLOAT_EQ(c.spectrum[1], 4.0f);
    EXPECT_EQ(c.numContributions, 3);
    EXPECT_DOUBLE_EQ(c.MeanLowerEdge(), 12.0);
    EXPECT_DOUBLE_EQ(c.MeanUpperEdge(), 24.0);
    EXPECT_DOUBLE_EQ(c.MeanCentre(), 18.0);
    EXPECT_EQ(c.firstTime, 1.0);
    EXPECT_EQ(c.lastTime, 3.5);
    // The grid is the first spectrum's.
    EXPECT_EQ(c.firstBinFrequency, -5.0);
    EXPECT_EQ(c.binWidth, 2.5);

    const std::unique_ptr<Tracked> copy(c.MakeCopy());
    c.spectrum[0] = 100.0f;
    EXPECT_FLOAT_EQ(copy->spectrum[0], 2.0f);
    EXPECT_EQ(copy->numContributions, 3);
    EXPECT_EQ(copy->lastTime, 3.5);

    const std::vector<float> longer = {1.0f, 2.0f, 3.0f};
    EXPECT_TRUE(RaisesError([&] { c.AddData(3, 0.0, 1.0, 4.0, longer.data(), 0.0, 1.0); },
                            "Invalid number of points in input spectrum.",
                            "CKCarrierSearchIntermediateResult::AddData"));
    EXPECT_TRUE(RaisesError([&] { c.AddData(2, 0.0, 1.0, 4.0, nullptr, 0.0, 1.0); },
                            "Null pointer to input spectrum."));
    Tracked fresh;
    EXPECT_TRUE(RaisesError([&] { fresh.AddData(0, 0.0, 1.0, 4.0, a.data(), 0.0, 1.0); },
                            "Invalid number of points in input spectrum."));
}

// The carrier search's bookkeeping: one running sum of the spectra that all
// carriers share, and each carrier's sum from before its first spectrum.
// The mean it resolves to is the mean AddData keeps, also with two runs in
// one spectrum (that spectrum counted twice) and a restart of the sum.
TEST(TrackedCarrier, SharedSumsGiveTheSameMeanAsAddData)
{
    const std::vector<std::vector<float>> spectra = {{1, 2, 3}, {4, 0, 2}, {9, 9, 1}, {0.5f, 8, 2}};
    std::vector<double> shared = {7, 7, 7}; // whatever came before
    Tracked direct;
    Tracked kept;
    kept.StartShared(3, 10.0, 20.0, 1.0, shared.data(), 0.0, 1.0);
    direct.AddData(3, 10.0, 20.0, 1.0, spectra[0].data(), 0.0, 1.0);
    auto add = [&](const std::vector<float>& p) {
        for (size_t k = 0; k < p.size(); ++k)
            shared[k] += p[k];
    };
    add(spectra[0]);
    for (size_t t = 1; t < spectra.size(); ++t) {
        kept.AddSharedRun(3, 11.0, 21.0, 1.0 + t, nullptr);
        direct.AddData(3, 11.0, 21.0, 1.0 + t, spectra[t].data(), 0.0, 1.0);
        if (t == 2) {
            kept.AddSharedRun(3, 12.0, 22.0, 1.0 + t, spectra[t].data());
            direct.AddData(3, 12.0, 22.0, 1.0 + t, spectra[t].data(), 0.0, 1.0);
            // The running sum starts again from zero.
            kept.RebaseShared(shared.data());
            std::fill(shared.begin(), shared.end(), 0.0);
        }
        add(spectra[t]);
    }
    kept.ResolveShared(3, shared.data());
    EXPECT_EQ(kept.numContributions, direct.numContributions);
    EXPECT_EQ(kept.lastTime, direct.lastTime);
    EXPECT_DOUBLE_EQ(kept.MeanLowerEdge(), direct.MeanLowerEdge());
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(kept.spectrum[k], direct.spectrum[k], 1e-5f * direct.spectrum[k]) << k;
    EXPECT_TRUE(RaisesError([&] { kept.ResolveShared(3, shared.data()); }, "Null pointer to input spectrum.",
                            "CKCarrierSearchIntermediateResult::ResolveShared"));
    Tracked other;
    other.StartShared(3, 0.0, 1.0, 0.0, shared.data(), 0.0, 1.0);
    EXPECT_TRUE(RaisesError([&] { other.AddSharedRun(4, 0.0, 1.0, 1.0, nullptr); },
                            "Invalid number of points in input spectrum."));
}

// Peak 10 at bin 6, half level 5: below, between bins 5 (4) and 6 (10) at
// 5 + 1/6; above, between bins 7 (6) and 8 (3) at 7 + 1/3. The power sums
// bins 5 to 7: 20 * df / rbw * 0.94098 / 100 W.
TEST(TrackedCarrier, RefinesToTheHalfPeakEdgesAndMeasuresThePowerBetweenThem)
{
    Tracked c;
    Track(c, {0, 0, 0, 1, 2, 4, 10, 6, 3, 1, 0, 0, 0, 0, 0, 0}, 4.0, 8.0);
    c.RefineFrequencies();
    EXPECT_NEAR(c.sumLowerEdges, 5.0 + 1.0 / 6.0, 1e-6);
    EXPECT_NEAR(c.sumUpperEdges, 7.0 + 1.0 / 3.0, 1e-6);
    EXPECT_EQ(c.numContributions, 1);
    EXPECT_EQ(c.lowerEdgeBin, 5);
    EXPECT_EQ(c.upperEdgeBin, 7);
    c.ComputePower(1.0);
    EXPECT_NEAR(c.power, 10.0 * std::log10(20.0 * 0.94098 / 100.0) + 30.0, 1e-4);
    c.ComputePower(2.0);
    EXPECT_NEAR(c.power, 10.0 * std::log10(10.0 * 0.94098 / 100.0) + 30.0, 1e-4);
}

// The peak is looked for from one bin below the truncated mean low edge to
// one above the rounded mean high edge; a side that never falls to half the
// peak ends at that bound.
TEST(TrackedCarrier, ASideThatNeverFallsToHalfEndsAtItsBound)
{
    Tracked c;
    Track(c, {0, 0, 1, 4, 8, 8, 8, 8}, 3.0, 7.0);
    c.RefineFrequencies();
    EXPECT_DOUBLE_EQ(c.sumLowerEdges, 3.0);
    EXPECT_EQ(c.lowerEdgeBin, 3);
    EXPECT_DOUBLE_EQ(c.sumUpperEdges, 7.0);
    EXPECT_EQ(c.upperEdgeBin, 7);

    // A bigger peak outside the bounds is not this carrier's.
    Tracked d;
    Track(d, {0, 2, 4, 2, 0, 0, 0, 50, 0, 0}, 1.4, 3.4);
    d.RefineFrequencies();
    EXPECT_DOUBLE_EQ(d.sumLowerEdges, 1.0);
    EXPECT_DOUBLE_EQ(d.sumUpperEdges, 3.0);
}

// A spectrum of zeros has its half level on two equal neighbours: the edge is
// that bin, without interpolating 0/0, and the power is "no value".
TEST(TrackedCarrier, EqualNeighboursAtTheHalfLevelGiveTheBinItself)
{
    Tracked c;
    Track(c, std::vector<float>(8, 0.0f), 3.0, 5.0);
    c.RefineFrequencies();
    EXPECT_DOUBLE_EQ(c.sumLowerEdges, 2.0);
    EXPECT_DOUBLE_EQ(c.sumUpperEdges, 2.0);
    c.ComputePower(1.0);
    EXPECT_EQ(c.power, -200.0f);

    Tracked empty;
    EXPECT_TRUE(RaisesError([&] { empty.RefineFrequencies(); }, "Null pointer to input spectrum.",
                            "CKCarrierSearchIntermediateResult::RefineFrequencies"));
    EXPECT_TRUE(RaisesError([&] { empty.ComputePower(1.0); }, "Null pointer to input spectrum.",
                            "CKCarrierSearchIntermediateResult::ComputePower"));
}

TEST(TrackedCarrierList, OwnsCopiesAndChecksIndices)
{
    CKCarrierSearchIntermediateResultList list;
    Tracked c;
    Track(c, {1, 2, 3}, 0.0, 2.0);
    list.AddItem(&c);
    c.spectrum[0] = 7.0f;
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_NE(list.GetItem(0), &c);
    EXPECT_EQ(list.GetItem(0)->spectrum[0], 1.0f);
    list.AddItem(&c);
    list.GetItem(0)->active = true;
    list.GetItem(1)->active = true;
    list.DeactivateAll();
    EXPECT_FALSE(list.GetItem(0)->active);
    EXPECT_FALSE(list.GetItem(1)->active);
    list.RemoveItem(0);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetItem(0)->spectrum[0], 7.0f);

    EXPECT_TRUE(RaisesError([&] { list.AddItem(nullptr); }, "NULL pointer to item to add to list.",
                            "CKCarrierSearchIntermediateResultList::AddItem"));
    EXPECT_TRUE(RaisesError([&] { list.GetItem(1); }, "Invalid item index.",
                            "CKCarrierSearchIntermediateResultList::GetItem"));
    EXPECT_TRUE(RaisesError([&] { list.RemoveItem(-1); }, "Invalid item index.",
                            "CKCarrierSearchIntermediateResultList::RemoveItem"));
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
}

} // namespace
