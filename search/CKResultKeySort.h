#pragma once
// Ordering result records by one of their fields (the key). The keys are the
// positions of the result dialogs' sort selectors; float32 fields give
// float32 keys, float64 fields float64 keys, and the vector library's index
// sorts order them without comparison callbacks.
//
// All memory is taken before the records move, so running out of it (CKError
// code 1) leaves them in their old order. Records with equal keys end in the
// order the index sort leaves them.

#include "framework/CKError.h"
#include "recording/CKSampleBuffer.h"
#include "search/CKSearchResults.h"
#include "vector/vlSort.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

template <typename Record>
struct CKResultKeys;

// 0 peak power, 1 average power (float32); 2 start time, 3 width, 4 rise
// time, 5 fall time, 6 PRI.
template <>
struct CKResultKeys<PulseSearchResult> {
    static constexpr int kCount = 7;
    static bool IsSingle(int key) { return key <= 1; }
    static float Single(const PulseSearchResult& r, int key) { return key == 0 ? r.peakPower : r.averagePower; }
    static double Double(const PulseSearchResult& r, int key)
    {
        switch (key) {
        case 2: return r.startTime;
        case 3: return r.width;
        case 4: return r.riseTime;
        case 5: return r.fallTime;
        default: return r.pri;
        }
    }
};

// 0 frequency, 1 bandwidth, 2 start time, 3 duration; 4 power (float32).
template <>
struct CKResultKeys<CarrierSearchResult> {
    static constexpr int kCount = 5;
    static bool IsSingle(int key) { return key == 4; }
    static float Single(const CarrierSearchResult& r, int) { return r.power; }
    static double Double(const CarrierSearchResult& r, int key)
    {
        switch (key) {
        case 0: return r.frequency;
        case 1: return r.bandwidth;
        case 2: return r.startTime;
        default: return r.duration;
        }
    }
};

// 0 shift frequency, 1 correlation time; 2 confidence (float32).
template <>
struct CKResultKeys<WaveformSearchResult> {
    static constexpr int kCount = 3;
    static bool IsSingle(int key) { return key == 2; }
    static float Single(const WaveformSearchResult& r, int) { return r.confidence; }
    static double Double(const WaveformSearchResult& r, int key)
    {
        return key == 0 ? r.shiftFrequency : r.correlationTime;
    }
};

// 0 carrier frequency, 1 correlation time; 2 confidence (float32); 3 the
// standard, whose int bits are sorted as a float32 unchanged: for the
// standard bits 1, 2, 4 and 8 (and 0) that orders them by the number itself.
template <>
struct CKResultKeys<StandardSearchResult> {
    static constexpr int kCount = 4;
    static bool IsSingle(int key) { return key >= 2; }
    static float Single(const StandardSearchResult& r, int key)
    {
        return key == 2 ? r.confidence : std::bit_cast<float>(r.standard);
    }
    static double Double(const StandardSearchResult& r, int key)
    {
        return key == 0 ? r.carrierFrequency : r.correlationTime;
    }
};

// Whether record a comes after record b in the order asked for. A NaN key
// never does.
template <typename Record>
bool CKKeyOutOfOrder(const Record& a, const Record& b, int key, bool ascending)
{
    using Keys = CKResultKeys<Record>;
    if (Keys::IsSingle(key)) {
        const float x = Keys::Single(a, key), y = Keys::Single(b, key);
        return ascending ? x > y : y > x;
    }
    const double x = Keys::Double(a, key), y = Keys::Double(b, key);
    return ascending ? x > y : y > x;
}

// Sorts the records by the key. A key outside the record's table, or fewer
// than two records, leaves them as they are. Code 1 when memory runs out,
// code 2 when the index sort fails; the records are unchanged then.
//
// The records are moved into their sorted places in place, cycle by cycle of
// the permutation, so a large list needs no second copy of itself.
template <typename Record, typename Alloc>
void CKSortRecordsByKey(std::vector<Record, Alloc>& records, int key, bool ascending)
{
    using Keys = CKResultKeys<Record>;
    const std::size_t n = records.size();
    if (n < 2 || key < 0 || key >= Keys::kCount)
        return;
    const int len = static_cast<int>(n);
    CKSampleBuffer<int32_t> index(n);
    int status = 0;
    if (Keys::IsSingle(key)) {
        CKSampleBuffer<float> keys(n);
        for (std::size_t i = 0; i < n; ++i)
            keys.get()[i] = Keys::Single(records[i], key);
        status = ascending ? vlSortAscendingWithIndex_F32_InPlace(keys.get(), index.get(), len)
                           : vlSortDescendingWithIndex_F32_InPlace(keys.get(), index.get(), len);
    } else {
        CKSampleBuffer<double> keys(n);
        for (std::size_t i = 0; i < n; ++i)
            keys.get()[i] = Keys::Double(records[i], key);
        status = ascending ? vlSortAscendingWithIndex_F64_InPlace(keys.get(), index.get(), len)
                           : vlSortDescendingWithIndex_F64_InPlace(keys.get(), index.get(), len);
    }
    if (status != 0)
        throw new CKError(ErrorCode::MathLibrary);
    // index[i] is where the record for place i stands now. Each cycle of the
    // permutation is walked once; a visited place gets index[i] = i.
    int32_t* from = index.get();
    for (std::size_t i = 0; i < n; ++i) {
        if (static_cast<std::size_t>(from[i]) == i)
            continue;
        const Record first = records[i];
        std::size_t at = i;
        while (true) {
            const std::size_t source = static_cast<std::size_t>(from[at]);
            from[at] = static_cast<int32_t>(at);
            if (source == i) {
                records[at] = first;
                break;
            }
            records[at] = records[source];
            at = source;
        }
    }
}

// The exchange sort by time of the per-block lists: for each position the
// record with the smallest time of those after it is swapped in. Ascending;
// records with equal times may change their order.
//
// Stored result files hold the order this sort leaves records with equal
// times in, so it is kept exactly, but not its cost: done pairwise it takes
// n^2/2 comparisons, minutes for the 10^5 bursts a minute of GSM gives. At
// position i the pairwise pass swaps in, one after another, each later record
// that is earlier than the record it holds by then: a chain of ever earlier
// records, whose members each move to the next one's place. A tree of the
// least time in each span finds each member in log n steps, so the cost
// follows the chains, which are short when the lists come in nearly in order.
// A time that compares with nothing (NaN) neither moves in nor, held, lets
// anything in, as in the pairwise pass.
template <typename Record, typename Alloc, typename TimeOf>
void CKExchangeSort(std::vector<Record, Alloc>& records, TimeOf timeOf)
{
    using Time = std::decay_t<decltype(timeOf(records[0]))>;
    const std::size_t n = records.size();
    if (n < 2)
        return;
    // Leaves past the records and NaN times hold a time nothing is later than.
    const Time never = std::numeric_limits<Time>::has_infinity ? std::numeric_limits<Time>::infinity()
                                                                : std::numeric_limits<Time>::max();
    const auto leafTime = [&](std::size_t at) {
        const Time t = timeOf(records[at]);
        return t == t ? t : never;
    };
    std::size_t leaves = 1;
    while (leaves < n)
        leaves *= 2;
    std::vector<Time> least(2 * leaves, never);
    for (std::size_t at = 0; at < n; ++at)
        least[leaves + at] = leafTime(at);
    for (std::size_t node = leaves - 1; node > 0; --node)
        least[node] = std::min(least[2 * node], least[2 * node + 1]);
    const auto update = [&](std::size_t at) {
        std::size_t node = leaves + at;
        least[node] = leafTime(at);
        for (node /= 2; node > 0; node /= 2)
            least[node] = std::min(least[2 * node], least[2 * node + 1]);
    };
    // The first position at or after `from` whose time is earlier than
    // `held`, or n.
    const auto firstEarlier = [&](std::size_t from, Time held) {
        if (from >= n)
            return n;
        std::size_t node = leaves + from;
        if (least[node] < held)
            return from;
        // Up until a right sibling holds an earlier time, then down to it.
        while (true) {
            if (node == 1)
                return n;
            if (node % 2 == 0 && least[node + 1] < held) {
                node += 1;
                break;
            }
            node /= 2;
        }
        while (node < leaves)
            node = least[2 * node] < held ? 2 * node : 2 * node + 1;
        return node - leaves < n ? node - leaves : n;
    };

    std::vector<std::size_t> chain;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        Time held = timeOf(records[i]);
        if (!(held == held))
            continue;
        chain.clear();
        for (std::size_t k = firstEarlier(i + 1, held); k < n; k = firstEarlier(k + 1, held)) {
            chain.push_back(k);
            held = timeOf(records[k]);
        }
        if (chain.empty())
            continue;
        Record carried = std::move(records[i]);
        for (std::size_t k : chain)
            std::swap(carried, records[k]);
        records[i] = std::move(carried);
        update(i);
        for (std::size_t k : chain)
            update(k);
    }
}
