/*
 * Tests the four result lists, for pulses, carriers, waveforms and standards, and the default
 * values of their records. Small helpers build records and read them back, so that a whole list
 * can be compared as one vector of times. The tests go from single operations and their errors,
 * through appending and dropping, to sorting, where the order left among equal keys can count as
 * well. One test makes allocations fail through the global cksignal::gFailAllocationAfter, which
 * must be set back to 0 afterwards.
 */
#include "common/ExpectError.h"

#include "search/CKCarrierSearchResultList.h"
#include "search/CKPulseSearchResultList.h"
#include "search/CKStandardSearchResultList.h"
#include "search/CKStandardType.h"
#include "search/CKWaveformSearchResultList.h"
#include "signal/CKSignalAlloc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using lvtest::RaisesError;

WaveformSearchResult Wave(double shift, double time, float confidence)
{
    WaveformSearchResult r;
    r.shiftFrequency = shift;
    r.correlationTime = time;
    r.confidence = confidence;
    return r;
}

StandardSearchResult Std(double freq, double time, float confidence, int standard)
{
    StandardSearchResult r;
    r.carrierFrequency = freq;
    r.correlationTime = time;
    r.confidence = confidence;
    r.standard = standard;
    return r;
}

// Leaves active at its default of 1, which the test of inactive carriers relies on. The frequency
// follows from the start time.
CarrierSearchResult Carrier(double start)
{
    CarrierSearchResult r;
    r.startTime = start;
    r.frequency = 1e6 + start;
    return r;
}

// Serves the waveform and standard lists, whose records both have a correlationTime. Carrier
// records have a startTime instead, so their tests collect the values in a loop of their own.
template <typename List>
std::vector<double> Times(const List& list)
{
    std::vector<double> out;
    for (int i = 0; i < list.GetCount(); ++i)
        out.push_back(list.GetItem(i)->correlationTime);
    return out;
}

TEST(SearchResultRecordTest, NewRecordsHaveTheNoValueDefaults)
{
    PulseSearchResult p;
    EXPECT_EQ(p.peakPower, -200.0f);
    EXPECT_EQ(p.averagePower, -200.0f);
    EXPECT_EQ(p.startTime + p.width + p.riseTime + p.fallTime + p.pri, 0.0);
    CarrierSearchResult c;
    EXPECT_EQ(c.flag, 0);
    EXPECT_EQ(c.active, 1);
    EXPECT_EQ(c.power, -200.0f);
    EXPECT_EQ(c.frequency + c.bandwidth + c.startTime + c.duration, 0.0);
    WaveformSearchResult w;
    EXPECT_EQ(w.confidence, -200.0f);
    EXPECT_EQ(w.shiftFrequency + w.correlationTime, 0.0);
    StandardSearchResult s;
    EXPECT_EQ(s.confidence, -200.0f);
    EXPECT_EQ(s.carrierFrequency + s.correlationTime, 0.0);
    EXPECT_EQ(s.standard, 0);

    // The sized constructor makes scratch records of zeros, not defaults.
    CKCarrierSearchResultList scratch(3);
    ASSERT_EQ(scratch.GetCount(), 3);
    // All zeros also means inactive: RemoveInactiveItems would drop such a carrier unless active
    // is set first.
    EXPECT_EQ(scratch.GetItem(2)->active, 0);
    EXPECT_EQ(scratch.GetItem(2)->power, 0.0f);
    EXPECT_EQ(CKPulseSearchResultList(0).GetItems(), nullptr);
}

TEST(SearchResultRecordTest, StandardNames)
{
    const std::pair<int, const char*> cases[] = {
        {1, "GSM"}, {2, "EDGE"}, {4, "802.11a/g"}, {8, "LTE"}, {0, "Unknown"}, {3, "Unknown"}, {16, "Unknown"}, {-1, "Unknown"}};
    for (const auto& [standard, name] : cases) {
        // The starting text x shows that the name is written even when the function returns false.
        // The known values are single bits; 3, which combines 1 and 2, has no name of its own.
        std::string got = "x";
        EXPECT_EQ(GetStandardName(got, standard), std::string(name) != "Unknown") << standard;
        EXPECT_EQ(got, name);
    }
}

// Every error of the list operations, with its text and the method that the
// call stack names.
TEST(SearchResultListTest, ErrorsOfTheListOperations)
{
    // With one record in wave, -1 and 1 are the nearest indexes outside the list; in the empty
    // carrier list even 0 is invalid.
    CKWaveformSearchResultList wave;
    wave.AddItem(Wave(1, 1, 50));
    CKCarrierSearchResultList carrier;
    CKPulseSearchResultList pulse;
    CKStandardSearchResultList standard;
    standard.AddItem(Std(1, 1, 1, 1));

    struct Case {
        std::function<void()> call;
        const char* message;
        const char* method;
    } cases[] = {
        {[&] { wave.AddItem(nullptr); }, "NULL pointer to item to add to list.", "CKWaveformSearchResultList::AddItem"},
        {[&] { pulse.AddItem(nullptr); }, "NULL pointer to item to add to list.", "CKPulseSearchResultList::AddItem"},
        // The record is tested before the index.
        {[&] { wave.SetItem(nullptr, 7); }, "NULL pointer to item to set in list.", "CKWaveformSearchResultList::SetItem"},
        {[&] { wave.SetItem(Wave(0, 0, 0), 1); }, "Invalid item index.", "CKWaveformSearchResultList::SetItem"},
        {[&] { wave.GetItem(-1); }, "Invalid item index.", "CKWaveformSearchResultList::GetItem"},
        {[&] { wave.GetItem(1); }, "Invalid item index.", "CKWaveformSearchResultList::GetItem"},
        {[&] { carrier.GetItem(0); }, "Invalid item index.", "CKCarrierSearchResultList::GetItem"},
        {[&] { carrier.RemoveItem(0); }, "Invalid item index.", "CKCarrierSearchResultList::RemoveItem"},
        {[&] { standard.SetItem(Std(0, 0, 0, 0), -1); }, "Invalid item index.", "CKStandardSearchResultList::SetItem"},
        {[&] { wave.AddList(nullptr); }, "NULL pointer to list to add to list.", "CKWaveformSearchResultList::AddList"},
        {[&] { standard.AddList(nullptr); }, "NULL pointer to list to add to list.", "CKStandardSearchResultList::AddList"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(RaisesError(c.call, c.message, c.method)) << c.message << " " << c.method;
    // Nothing changed.
    EXPECT_EQ(wave.GetCount(), 1);
    EXPECT_EQ(wave.GetItem(0)->confidence, 50.0f);
    EXPECT_EQ(standard.GetCount(), 1);
}

TEST(SearchResultListTest, ItemsAreCopiesAndListsAppendInOrder)
{
    WaveformSearchResult r = Wave(10, 1, 90);
    CKWaveformSearchResultList list;
    list.AddItem(r);
    r.confidence = 5;
    EXPECT_EQ(list.GetItem(0)->confidence, 90.0f);
    list.GetItem(0)->shiftFrequency = 11; // the pointer reaches into the list
    EXPECT_EQ(list.GetItems()[0].shiftFrequency, 11.0);
    list.SetItem(r, 0);
    EXPECT_EQ(list.GetItem(0)->confidence, 5.0f);

    for (double t : {2.0, 3.0})
        list.AddItem(Wave(0, t, 1));
    CKWaveformSearchResultList empty;
    list.AddList(&empty);
    EXPECT_EQ(Times(list), (std::vector<double>{1, 2, 3}));
    // Appending a list to itself must take the count before it grows and must not read from
    // storage that the growth has released. Three records become six, not an endless run.
    list.AddList(&list);
    EXPECT_EQ(Times(list), (std::vector<double>{1, 2, 3, 1, 2, 3}));

    CKStandardSearchResultList a, b;
    a.AddItem(Std(0, 5, 0, 1));
    b.AddItem(Std(0, 6, 0, 2));
    b.AddItem(Std(0, 7, 0, 4));
    a.AddList(&b);
    a.AddList(&a);
    EXPECT_EQ(Times(a), (std::vector<double>{5, 6, 7, 5, 6, 7}));
    EXPECT_EQ(b.GetCount(), 2);
    a.Clear();
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(a.GetItems(), nullptr);

    // Many appends: the list grows without losing a record.
    CKPulseSearchResultList pulses;
    for (int i = 0; i < 10000; ++i) {
        PulseSearchResult p;
        p.startTime = i;
        pulses.AddItem(p);
    }
    ASSERT_EQ(pulses.GetCount(), 10000);
    EXPECT_EQ(pulses.GetItem(9999)->startTime, 9999.0);

    // A list that takes a search's results block by block is not moved
    // whole at every block (which made taking n records cost n squared).
    CKStandardSearchResultList blocks, all;
    blocks.AddItem(Std(0, 1, 0, 1));
    blocks.AddItem(Std(0, 2, 0, 1));
    int moves = 0;
    const StandardSearchResult* at = nullptr;
    for (int i = 0; i < 5000; ++i) {
        all.AddList(&blocks);
        // Counts how often the storage changes its address; the first append counts too, as at
        // starts out null. Storage that grows by a constant factor moves seldom: doubling reaches
        // 10000 in about 14 steps, well under the limit of 40, while an exact fit at each block
        // could move up to 5000 times.
        moves += all.GetItems() != at ? 1 : 0;
        at = all.GetItems();
    }
    ASSERT_EQ(all.GetCount(), 10000);
    EXPECT_EQ(all.GetItem(9999)->correlationTime, 2.0);
    EXPECT_LE(moves, 40);
}

TEST(SearchResultListTest, InactiveCarriersAreDroppedInOrder)
{
    CKCarrierSearchResultList list;
    for (double t : {0.0, 1.0, 2.0, 3.0, 4.0})
        list.AddItem(Carrier(t));
    const CarrierSearchResult* before = list.GetItem(0);
    list.RemoveInactiveItems(); // all active: untouched
    EXPECT_EQ(list.GetItem(0), before);

    // RemoveItem clears active and leaves the record in place, so the indexes do not shift: the
    // second call with 3 still means the record with time 3. The count drops from 5 to 3 in
    // RemoveInactiveItems.
    list.RemoveItem(1);
    list.RemoveItem(3);
    EXPECT_EQ(list.GetCount(), 5);
    EXPECT_EQ(list.GetItem(1)->active, 0);
    list.RemoveInactiveItems();
    ASSERT_EQ(list.GetCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list.GetItem(i)->startTime, (std::vector<double>{0, 2, 4})[static_cast<std::size_t>(i)]);

    for (int i = 0; i < 3; ++i)
        list.RemoveItem(i);
    list.RemoveInactiveItems();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetItems(), nullptr);
}

TEST(SearchResultListTest, SortByTimeOrdersAscending)
{
    CKWaveformSearchResultList wave;
    CKStandardSearchResultList standard;
    CKCarrierSearchResultList carrier;
    // The shift is ten times the time, so the first record after sorting, with time 1, must show
    // 10.
    for (double t : {3.0, 1.0, 2.0}) {
        wave.AddItem(Wave(t * 10, t, 0));
        standard.AddItem(Std(t * 10, t, 0, 1));
        carrier.AddItem(Carrier(t));
    }
    wave.SortByTime();
    standard.SortByTime();
    carrier.SortByStartTime();
    EXPECT_EQ(Times(wave), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(wave.GetItem(0)->shiftFrequency, 10.0) << "whole records move";
    EXPECT_EQ(Times(standard), (std::vector<double>{1, 2, 3}));
    std::vector<double> starts;
    for (int i = 0; i < 3; ++i)
        starts.push_back(carrier.GetItem(i)->startTime);
    EXPECT_EQ(starts, (std::vector<double>{1, 2, 3}));

    CKWaveformSearchResultList one;
    one.AddItem(Wave(1, 9, 1));
    one.SortByTime();
    EXPECT_EQ(Times(one), (std::vector<double>{9}));
}

// Result files keep the order the pairwise exchange sort leaves records with
// equal times in, so the sort must leave exactly that order: here the pairwise
// pass as its definition states it, against the sort, on lists with ties,
// NaNs and infinities, in order, reversed, in blocks and at random.
TEST(SearchResultListTest, SortByTimeLeavesTiesWhereThePairwiseExchangeLeavesThem)
{
    // The strict > never swaps equal times, yet the exchange is not stable. With 2a, 2b, 1 the
    // first pass swaps 2a and 1, giving 1, 2b, 2a, and the ties end up reversed, so a stable sort
    // would give another order. A comparison with NaN is false, so a NaN keeps its place: nan, 1,
    // 0 becomes nan, 0, 1.
    const auto pairwise = [](std::vector<WaveformSearchResult> records) {
        // Written as i + 1 < size because size() - 1 would wrap around to a huge number on the
        // empty list.
        for (std::size_t i = 0; i + 1 < records.size(); ++i)
            for (std::size_t k = i + 1; k < records.size(); ++k)
                if (records[i].correlationTime > records[k].correlationTime)
                    std::swap(records[i], records[k]);
        return records;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::mt19937 random(11);
    std::vector<std::vector<double>> shapes = {
        {}, {2}, {2, 1}, {1, 1, 1}, {3, 1, 2, 1, 3, 1}, {5, 4, 3, 2, 1, 0},
        {nan, 1, 0}, {1, nan, 0, nan, -1}, {inf, -inf, 0, inf, -inf, nan, 0},
    };
    // Gives 10 shapes for each size: for each of the three value counts one random, one ascending
    // and one descending, and then the blocks. One distinct value makes a list of nothing but
    // ties.
    for (int size : {2, 3, 7, 16, 33, 200, 1000}) {
        for (int distinct : {1, 3, 50}) {
            std::uniform_int_distribution<int> value(0, distinct - 1);
            std::vector<double> times(size);
            for (double& t : times)
                t = value(random);
            shapes.push_back(times);
            std::sort(times.begin(), times.end());
            shapes.push_back(times);
            std::reverse(times.begin(), times.end());
            shapes.push_back(times);
        }
        // Blocks in order, each listing its results reference by reference,
        // as a search hands them over.
        std::vector<double> blocks;
        // The values at % 5 repeat within a block. Reference 0 gives 0, 2, 4, 1, reference 1 gives
        // 1, 3, 0, 2, then come 2, 4, 1 and 3, 0, 2, so 14 in a full block; the next block adds
        // 10. The size tests cut the last block short, as for 16, which takes 14 and 2.
        for (int block = 0; blocks.size() < static_cast<std::size_t>(size); ++block)
            for (int reference = 0; reference < 4; ++reference)
                for (int at = reference; at < 8 && blocks.size() < static_cast<std::size_t>(size); at += 2)
                    blocks.push_back(block * 10 + at % 5);
        shapes.push_back(blocks);
    }
    for (std::size_t s = 0; s < shapes.size(); ++s) {
        std::vector<WaveformSearchResult> records;
        for (std::size_t i = 0; i < shapes[s].size(); ++i)
            records.push_back(Wave(static_cast<double>(i), shapes[s][i], 0)); // the shift names the record
        CKWaveformSearchResultList list;
        for (const auto& r : records)
            list.AddItem(r);
        list.SortByTime();
        const auto expected = pairwise(records);
        ASSERT_EQ(list.GetCount(), static_cast<int>(expected.size()));
        std::vector<double> got, want;
        for (int i = 0; i < list.GetCount(); ++i) {
            // Compares the original positions rather than the times. Times would look alike among
            // ties, and a NaN is not equal to itself, so two matching lists with NaNs would count
            // as different.
            got.push_back(list.GetItem(i)->shiftFrequency);
            want.push_back(expected[static_cast<std::size_t>(i)].shiftFrequency);
        }
        EXPECT_EQ(got, want) << "shape " << s << " of " << shapes[s].size() << " records";
    }
}

TEST(SearchResultListTest, KeySortsOrderByEveryKey)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> any(-1e6, 1e6);
    CKStandardSearchResultList original;
    // The standards cycle through 1, 2, 4 and 8, 75 records each, so key 3 has many ties. The
    // checks below compare the keys, so the order among ties is not fixed by this test.
    for (int i = 0; i < 300; ++i)
        original.AddItem(Std(any(random), any(random), static_cast<float>(any(random)), 1 << (i % 4)));
    // The expected order of each key, from the keys themselves.
    auto keyOf = [](const StandardSearchResult& r, int key) -> double {
        switch (key) {
        case 0: return r.carrierFrequency;
        case 1: return r.correlationTime;
        case 2: return r.confidence;
        default: return r.standard;
        }
    };
    for (int key = 0; key < 4; ++key) {
        for (unsigned char ascending : {1, 0}) {
            CKStandardSearchResultList list = original;
            list.Sort(key, ascending);
            std::vector<double> want, got;
            for (int i = 0; i < list.GetCount(); ++i) {
                want.push_back(keyOf(*original.GetItem(i), key));
                got.push_back(keyOf(*list.GetItem(i), key));
            }
            std::sort(want.begin(), want.end());
            if (!ascending)
                std::reverse(want.begin(), want.end());
            EXPECT_EQ(got, want) << "key " << key << " ascending " << int(ascending);
            // Whole records: the times of the sorted records are the original's.
            std::vector<double> a = Times(list), b = Times(original);
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            EXPECT_EQ(a, b);
        }
    }
}

TEST(SearchResultListTest, StandardKeyThreeAndConfidenceKeyGiveTheDialogOrders)
{
    CKStandardSearchResultList list;
    for (int standard : {8, 0, 4, 1, 2})
        list.AddItem(Std(standard, standard, 0, standard));
    // Key 3 orders by number, not by name: in order of names 4, 802.11a/g, would come before 1,
    // GSM.
    list.Sort(3, 1);
    std::vector<int> standards;
    for (int i = 0; i < list.GetCount(); ++i)
        standards.push_back(list.GetItem(i)->standard);
    EXPECT_EQ(standards, (std::vector<int>{0, 1, 2, 4, 8}));

    CKWaveformSearchResultList wave;
    // The time repeats the confidence so that Times shows the order. These values are exact in a
    // float, so the comparison with doubles needs no tolerance.
    for (float c : {40.0f, 99.5f, -200.0f, 70.25f})
        wave.AddItem(Wave(0, c, c));
    wave.Sort(2, 0);
    EXPECT_EQ(Times(wave), (std::vector<double>{99.5, 70.25, 40, -200}));
    // A key beyond the table leaves the list as it is.
    wave.Sort(3, 1);
    EXPECT_EQ(Times(wave), (std::vector<double>{99.5, 70.25, 40, -200}));
}

TEST(SearchResultListTest, SortWithoutMemoryKeepsTheOrderAndRaisesNothing)
{
    CKWaveformSearchResultList list;
    for (double t : {3.0, 1.0, 2.0})
        list.AddItem(Wave(0, t, 0));
    // The sort takes two buffers (index and keys); either may fail.
    for (int failAt : {1, 2}) {
        // Sort gives up silently and leaves the list as it was, while SortInMemory raises the
        // error. The failure is set again before the second call so that it meets the same
        // shortage.
        cksignal::gFailAllocationAfter = failAt;
        list.Sort(1, 1);
        EXPECT_EQ(Times(list), (std::vector<double>{3, 1, 2})) << failAt;
        cksignal::gFailAllocationAfter = failAt;
        CKError* raised = nullptr;
        try {
            list.SortInMemory(1, 1);
        } catch (CKError* e) {
            raised = e;
        }
        // Set back before the ASSERT, which leaves the test when it fails: the variable is global,
        // and a failure still pending could strike a later allocation elsewhere.
        cksignal::gFailAllocationAfter = 0;
        ASSERT_NE(raised, nullptr);
        EXPECT_EQ(raised->code, ErrorCode::AllocatingMemory);
        EXPECT_EQ(std::string(raised->GetCallStack()), "CKWaveformSearchResultList::SortInMemory\n");
        // The error is thrown as a pointer, and whoever catches it deletes it.
        delete raised;
        EXPECT_EQ(Times(list), (std::vector<double>{3, 1, 2}));
    }
    // An append that cannot get memory leaves the list as it was.
    CKWaveformSearchResultList full;
    full.AddItem(Wave(0, 1, 0));
    cksignal::gFailAllocationAfter = 1;
    CKError* raised = nullptr;
    try {
        full.AddList(&list);
    } catch (CKError* e) {
        raised = e;
    }
    cksignal::gFailAllocationAfter = 0;
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(raised->code, ErrorCode::AllocatingMemory);
    delete raised;
    EXPECT_EQ(Times(full), (std::vector<double>{1}));
    // With memory available again the same list sorts, so the failed attempts have left it usable.
    list.Sort(1, 1);
    EXPECT_EQ(Times(list), (std::vector<double>{1, 2, 3}));
}

} // namespace
