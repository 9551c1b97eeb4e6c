// Index sorts at every level: argument checks, the exact index vectors of the
// documented examples, sortedness and the value/index correspondence on random,
// duplicate-heavy and patterned arrays, agreement of all levels, NaN keys, and
// the bound on pending parts, also against an adversary that makes every
// partition as uneven as it can.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "vector/ElementBuffer.h"
#include "vector/VectorTestSupport.h"
#include "vector/vlSort.h"
#include "vector/vlSortCore.inc"

namespace {

using vltest::ElementBuffer;
using vltest::TestRandom;

// The common shape of the sorts: values sorted in place, an index array to fill, and a length. All
// levels share it, so the tests can call any of them through one pointer type.
template <typename T>
using SortFn = vlStatus (*)(T*, I32*, int);

// Declared without a body, so only the F32 and F64 specialisations can be used; another element
// type fails at link time.
template <typename T>
SortFn<T> SortOf(int level, bool desc);
template <>
SortFn<F32> SortOf<F32>(int level, bool desc) {
    // Reads the table directly and leaves vlActiveCpuVariant alone, which lets one test compare
    // two levels. The index is not checked, so `level` must be within 0 to 4 and also one the host
    // can run if the function is called.
    return desc ? vlSortDescendingWithIndex_F32_InPlace_Table[level]
                : vlSortAscendingWithIndex_F32_InPlace_Table[level];
}
template <>
SortFn<F64> SortOf<F64>(int level, bool desc) {
    return desc ? vlSortDescendingWithIndex_F64_InPlace_Table[level]
                : vlSortAscendingWithIndex_F64_InPlace_Table[level];
}

// Copies of both arrays after a sort. They stay valid after the buffers inside RunSort are gone.
template <typename T>
struct Sorted {
    std::vector<T> values;
    std::vector<I32> index;
};

template <typename T>
Sorted<T> RunSort(int level, bool desc, const std::vector<T>& in, size_t valueOffset = 0,
                  size_t indexOffset = 0) {
    // Sorts a copy, so the caller's input stays as it was and can serve as the reference when
    // values are matched to indices. The two offsets let the value and index arrays be placed
    // differently from each other.
    ElementBuffer<T> v(in, valueOffset);
    // The fill value -7 is not a valid position, so an index entry the sort leaves unwritten fails
    // the permutation check. A sort of length 1 writes no index at all, which is why callers pass
    // at least two elements.
    ElementBuffer<I32> ix(std::vector<I32>(in.size(), -7), indexOffset);
    // EXPECT rather than ASSERT, because the fatal macros can be used only in functions that
    // return void.
    EXPECT_EQ(SortOf<T>(level, desc)(v.ptr(), ix.ptr(), static_cast<int>(in.size())), VL_OK);
    EXPECT_TRUE(v.GuardsIntact());
    EXPECT_TRUE(ix.GuardsIntact());
    return {v.Get(), ix.Get()};
}

// The index is a permutation, every value is the one that stood at its index,
// and the values (NaN aside) are in order.
template <typename T>
::testing::AssertionResult IsSortedPermutation(const std::vector<T>& in, const Sorted<T>& out, bool desc) {
    const size_t n = in.size();
    if (out.values.size() != n || out.index.size() != n) return ::testing::AssertionFailure() << "size";
    // With n entries that are all within 0 to n - 1 and no position seen twice, each position must
    // occur exactly once, so no separate search for missing ones is needed.
    std::vector<char> seen(n, 0);
    for (size_t k = 0; k < n; ++k) {
        const I32 i = out.index[k];
        if (i < 0 || static_cast<size_t>(i) >= n || seen[static_cast<size_t>(i)])
            return ::testing::AssertionFailure() << "index[" << k << "] = " << i << " is not a permutation entry";
        seen[static_cast<size_t>(i)] = 1;
        // Compares bytes and not numbers. That way a NaN matches itself, and -0 is told apart from
        // +0, so a value swapped with an equal-comparing one is still noticed.
        if (std::memcmp(&out.values[k], &in[static_cast<size_t>(i)], sizeof(T)) != 0)
            return ::testing::AssertionFailure() << "value[" << k << "] = " << out.values[k] << " but original["
                                                 << i << "] = " << in[static_cast<size_t>(i)];
    }
    // Holds the last value that was not a NaN. In an ascending result 1, NaN, 0, the NaN is
    // skipped and 0 is compared with 1, so the disorder is still reported.
    T last{};
    bool haveLast = false;
    for (size_t k = 0; k < n; ++k) {
        const T x = out.values[k];
        if (std::isnan(x)) continue;
        // The comparisons are strict, so equal neighbours pass; duplicates may come out in either
        // order here.
        if (haveLast && (desc ? x > last : x < last))
            return ::testing::AssertionFailure() << "out of order at " << k << ": " << last << " then " << x;
        last = x;
        haveLast = true;
    }
    return ::testing::AssertionSuccess();
}

// Supplies level() to the TEST_P cases, so each one runs once per instantiated level.
class Sort : public vltest::LevelTest {};

TEST_P(Sort, ChecksAndLengthOne) {
    for (bool desc : {false, true}) {
        const auto f = SortOf<F32>(level(), desc);
        const auto d = SortOf<F64>(level(), desc);
        ElementBuffer<F32> v({3, 1}, 0);
        ElementBuffer<F64> w({3, 1}, 0);
        ElementBuffer<I32> ix({55, 66}, 0);
        // Combines a null pointer with bad lengths as well as a good one. With length 0 or -1 the
        // null pointer error is still expected, which fixes the order of the two checks.
        for (int len : {0, -1, 2}) {
            EXPECT_EQ(f(nullptr, ix.ptr(), len), VL_ERR_NULL_POINTER);
            EXPECT_EQ(f(v.ptr(), nullptr, len), VL_ERR_NULL_POINTER);
            EXPECT_EQ(d(nullptr, ix.ptr(), len), VL_ERR_NULL_POINTER);
            EXPECT_EQ(d(w.ptr(), nullptr, len), VL_ERR_NULL_POINTER);
        }
        // INT_MIN stands for the extreme case: negating it or subtracting 1 overflows, so the
        // length must be rejected before any arithmetic on it.
        for (int len : {0, -1, INT_MIN}) {
            EXPECT_EQ(f(v.ptr(), ix.ptr(), len), VL_ERR_BAD_LENGTH);
            EXPECT_EQ(d(w.ptr(), ix.ptr(), len), VL_ERR_BAD_LENGTH);
        }
        // Length 1: success at once, neither array written (not even index {0}).
        EXPECT_EQ(f(v.ptr(), ix.ptr(), 1), VL_OK);
        EXPECT_EQ(d(w.ptr(), ix.ptr(), 1), VL_OK);
        EXPECT_EQ(v.Get(), (std::vector<F32>{3, 1}));
        EXPECT_EQ(w.Get(), (std::vector<F64>{3, 1}));
        EXPECT_EQ(ix.Get(), (std::vector<I32>{55, 66}));
    }
}

// Compares exact index vectors, ties included. The sort is not stable: for 2, 1, 2, 1 ascending,
// the two 1s come out as positions 3 and 1. A change to the algorithm that still sorts correctly
// can therefore fail here, and callers that rely on the tie order would see the change.
TEST_P(Sort, DocumentedExamples) {
    struct Case {
        std::vector<double> in;
        std::vector<I32> ascIndex, descIndex;
    };
    const std::vector<double> twelveEqual(12, 4.5);
    std::vector<I32> identity12(12);
    for (int k = 0; k < 12; ++k) identity12[static_cast<size_t>(k)] = k;
    const Case cases[] = {
        {{3, 1, 2}, {1, 2, 0}, {0, 2, 1}},
        {{2, 1, 2, 1}, {3, 1, 0, 2}, {0, 2, 1, 3}},
        {{2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1},
         {11, 1, 9, 3, 7, 5, 6, 4, 8, 2, 10, 0},
         {0, 10, 2, 8, 4, 6, 5, 7, 3, 9, 11, 1}},
        {{5, 5}, {0, 1}, {0, 1}},
        {twelveEqual, identity12, identity12},
        {{4, 9, 1, 7, 3, 8, 2, 6, 5, 0, 3},
         {9, 2, 6, 10, 4, 0, 8, 7, 3, 5, 1},
         {1, 5, 3, 7, 8, 0, 10, 4, 6, 2, 9}},
    };
    for (const auto& c : cases) {
        std::vector<F32> in32(c.in.begin(), c.in.end());
        for (bool desc : {false, true}) {
            const auto& want = desc ? c.descIndex : c.ascIndex;
            std::vector<double> wantValues;
            // Derives the wanted values from the wanted index, so the two cannot contradict each
            // other: index 1, 2, 0 on 3, 1, 2 gives 1, 2, 3.
            for (I32 i : want) wantValues.push_back(c.in[static_cast<size_t>(i)]);
            for (size_t off : {0, 4, 2}) {
                const auto d = RunSort<F64>(level(), desc, c.in, off, off);
                EXPECT_EQ(d.index, want) << "F64 desc " << desc << " n " << c.in.size() << " offset " << off;
                EXPECT_EQ(d.values, wantValues);
                // For offsets 0, 4 and 2 the index array gets 4, 2 and 3, so here the two arrays
                // never share the same offset, unlike in the F64 call above.
                const auto f = RunSort<F32>(level(), desc, in32, off, 4 - off / 2);
                EXPECT_EQ(f.index, want) << "F32 desc " << desc << " n " << c.in.size() << " offset " << off;
                EXPECT_EQ(std::vector<double>(f.values.begin(), f.values.end()), wantValues);
            }
        }
    }
}

// Random arrays with many duplicates at every small length and some large
// ones: sorted, permutation, values matching; and the index vector equal to the
// generic level's, since every level runs the same algorithm.
TEST_P(Sort, RandomArraysWithDuplicates) {
    // A fixed seed makes each run and each level see the same arrays, so a failure can be
    // repeated.
    TestRandom rnd(13);
    for (long long n : vltest::TestLengths({1000, 10000}, 70)) {
        if (n < 2) continue;  // length 1 writes nothing (checked above)
        for (int distinct : {2, 10, 1000000}) {
            std::vector<F64> in(static_cast<size_t>(n));
            // Centres the keys around zero so that both signs occur. The fraction 0.25 and
            // magnitudes up to about 500000 fit in an F32 exactly, so the conversion below merges
            // no keys and rounds none.
            for (F64& x : in) x = rnd.Below(distinct) - distinct / 2 + 0.25;
            std::vector<F32> in32(in.begin(), in.end());
            for (bool desc : {false, true}) {
                const auto d = RunSort<F64>(level(), desc, in, 8, 0);
                ASSERT_TRUE(IsSortedPermutation(in, d, desc)) << "n " << n << " desc " << desc;
                const auto f = RunSort<F32>(level(), desc, in32, 3, 1);
                ASSERT_TRUE(IsSortedPermutation(in32, f, desc)) << "n " << n << " desc " << desc;
                // Level 0 is the reference and has nothing to be compared with. The reference run
                // uses offset 0 while the run under test does not, so the placement of the arrays
                // must not change the index either.
                if (level() > 0) {
                    ASSERT_EQ(d.index, RunSort<F64>(0, desc, in).index) << "n " << n;
                    ASSERT_EQ(f.index, RunSort<F32>(0, desc, in32).index) << "n " << n;
                }
            }
        }
    }
}

// Builds one of the named shapes. For n = 10, "organ pipe" gives 0 1 2 3 4 5 4 3 2 1 and its
// inverse gives 5 4 3 2 1 0 1 2 3 4.
std::vector<F64> Pattern(const char* name, int n) {
    std::vector<F64> v(static_cast<size_t>(n));
    const std::string p = name;
    for (int i = 0; i < n; ++i) {
        // Stays 0 if no branch matches, so a new name in kPatterns needs a branch here to get a
        // shape of its own. In "two values" the product i * 7919 must fit an int, which holds for
        // i up to 271181.
        double x = 0;
        if (p == "sorted") x = i;
        else if (p == "reverse") x = n - i;
        else if (p == "organ pipe") x = i < n / 2 ? i : n - i;
        else if (p == "inverted organ pipe") x = i < n / 2 ? n / 2 - i : i - n / 2;
        else if (p == "sawtooth") x = i % 37;
        else if (p == "all equal") x = 1.5;
        else if (p == "two values") x = (i * 7919) % 3 == 0 ? 1 : 0;
        else if (p == "sorted with one out of place") x = i == n / 3 ? -1 : i;
        v[static_cast<size_t>(i)] = x;
    }
    return v;
}

// Shared by the order test and the depth test, so a shape added here is run by both.
const char* const kPatterns[] = {"sorted",   "reverse",    "organ pipe", "inverted organ pipe",
                                 "sawtooth", "all equal",  "two values", "sorted with one out of place"};

TEST_P(Sort, TenThousandPatterned) {
    for (const char* name : kPatterns) {
        const auto in = Pattern(name, 10000);
        // All patterns hold small whole numbers or 1.5 at this length, so the F32 copy has exactly
        // the same keys as the F64 one.
        std::vector<F32> in32(in.begin(), in.end());
        for (bool desc : {false, true}) {
            EXPECT_TRUE(IsSortedPermutation(in, RunSort<F64>(level(), desc, in), desc)) << name << " " << desc;
            EXPECT_TRUE(IsSortedPermutation(in32, RunSort<F32>(level(), desc, in32), desc)) << name << " " << desc;
        }
    }
}

// Special values order like numbers; -0 and +0 are equal keys.
TEST_P(Sort, InfinitiesAndZeros) {
    const double inf = std::numeric_limits<double>::infinity();
    // Only F64 is tested because 1e-310 and the values around 1e300 do not fit in an F32. 1e-310
    // is subnormal and must still sort above both zeros. Each infinity occurs twice, so the ends
    // of the result also hold duplicates.
    const std::vector<F64> in = {0.0, -inf, 1e-310, -0.0, inf, -1e300, 3, -0.0, 0.0, inf, -5, 1e300, -inf};
    for (bool desc : {false, true}) {
        const auto d = RunSort<F64>(level(), desc, in);
        EXPECT_TRUE(IsSortedPermutation(in, d, desc));
        EXPECT_EQ(d.values.front(), desc ? inf : -inf);
        EXPECT_EQ(d.values.back(), desc ? -inf : inf);
    }
}

// NaN keys: the sort still ends, the index array is still a permutation that
// matches the values, and every level does the same.
TEST_P(Sort, NaNKeysStillGiveAPermutation) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TestRandom rnd(17);
    for (int n : {2, 5, 9, 10, 11, 40, 1000}) {
        // With 1 all keys are NaN, with 2 half of them are, and with 7 only a few. Position 0 is a
        // NaN in each case.
        for (int nanEvery : {1, 2, 7}) {
            std::vector<F64> in(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                in[static_cast<size_t>(i)] = (i % nanEvery == 0) ? (rnd.Below(2) ? nan : -nan) : rnd.Below(20);
            std::vector<F32> in32(in.begin(), in.end());
            for (bool desc : {false, true}) {
                const auto d = RunSort<F64>(level(), desc, in);
                const auto f = RunSort<F32>(level(), desc, in32);
                // Order is not promised around NaN, only the correspondence.
                auto permutationOnly = [&](const auto& input, const auto& out) {
                    // The same permutation and byte checks as in IsSortedPermutation, without the
                    // order check, which would fail on legitimate results here. Bytes are compared
                    // because a NaN is unequal to itself.
                    std::vector<char> seen(input.size(), 0);
                    for (size_t k = 0; k < input.size(); ++k) {
                        const I32 i = out.index[k];
                        if (i < 0 || i >= n || seen[static_cast<size_t>(i)]) return false;
                        seen[static_cast<size_t>(i)] = 1;
                        if (std::memcmp(&out.values[k], &input[static_cast<size_t>(i)], sizeof(out.values[k])) != 0)
                            return false;
                    }
                    return true;
                };
                ASSERT_TRUE(permutationOnly(in, d)) << n << " " << nanEvery << " " << desc;
                ASSERT_TRUE(permutationOnly(in32, f)) << n << " " << nanEvery << " " << desc;
                // Equal index vectors require each level to answer every comparison with a NaN in
                // the same way; a vector compare that treated unordered operands differently from
                // the scalar code would show up here.
                if (level() > 0) {
                    ASSERT_EQ(d.index, RunSort<F64>(0, desc, in).index);
                    ASSERT_EQ(f.index, RunSort<F32>(0, desc, in32).index);
                }
            }
        }
    }
}

TEST_P(Sort, InitIndexWritesTheIdentity) {
    using InitFn = void (*)(I32*, int);
    // The SIMD levels share the SSE one.
    const InitFn init[] = {vlInitIndex_I32_Generic, vlInitIndex_I32_SSE, vlInitIndex_I32_SSE,
                           vlInitIndex_I32_SSE, vlInitIndex_I32_SSE};
    for (long long n : vltest::TestLengths({}, 40))
        for (size_t off : {0, 4, 8, 12, 1}) {
            // Filled with -1, which the identity never contains, so a skipped element at the head
            // or tail of a vector loop is noticed.
            ElementBuffer<I32> b(std::vector<I32>(static_cast<size_t>(n), -1), off);
            init[level()](b.ptr(), static_cast<int>(n));
            const auto got = b.Get();
            for (long long k = 0; k < n; ++k) ASSERT_EQ(got[static_cast<size_t>(k)], k) << n << " " << off;
            ASSERT_TRUE(b.GuardsIntact());
        }
}

// The TEST_P cases above run only through this instantiation. A new case for this fixture needs no
// entry of its own.
VL_INSTANTIATE_LEVELS(Sort);

// ---------------------------------------------------------------------------
// Pending parts. The sort's core is instantiated here with a probe that
// records how many parts are pending.

struct DepthProbe {
    // The sort core reports the number of pending parts through pending(), and only the largest is
    // kept. Use a new probe for each sort, since nothing resets it.
    int max = 0;
    void pending(int n) {
        if (n > max) max = n;
    }
};

// Counts how often 2 can be doubled without passing n: for n = 10, 2, 4 and 8 fit and 16 does not,
// so the result is 3. Values below 2 give 0. n must stay below 2^30, or the shift overflows an
// int.
int Log2Floor(int n) {
    int k = 0;
    while ((2 << k) <= n) ++k;
    return k;
}

// Takes the array by value because the sort rearranges it, and the callers use the same input for
// both directions.
template <bool Desc>
int MaxPending(std::vector<F64> v) {
    std::vector<I32> ix(v.size());
    // The core is called directly and not through an entry point, so the identity index is
    // prepared here.
    for (size_t k = 0; k < ix.size(); ++k) ix[k] = static_cast<I32>(k);
    const ArrayKeys<F64, F64> keys{reinterpret_cast<U8*>(v.data()), reinterpret_cast<U8*>(ix.data())};
    DepthProbe probe;
    indexQuickSort<Desc>(keys, static_cast<int>(v.size()), probe);
    return probe.max;
}

TEST(SortDepth, PendingPartsStayWithinLog2OfTheLength) {
    TestRandom rnd(23);
    // The bound is 4 parts for 10 elements and 17 for 100000, so a sort whose pending parts grew
    // with the length would break it clearly at the larger sizes.
    for (int n : {10, 100, 4096, 100000}) {
        std::vector<std::vector<F64>> inputs;
        for (const char* name : kPatterns) inputs.push_back(Pattern(name, n));
        std::vector<F64> random(static_cast<size_t>(n));
        for (F64& x : random) x = rnd.Uniform(0, 1);
        inputs.push_back(random);
        for (const auto& in : inputs) {
            EXPECT_LE(MaxPending<false>(in), Log2Floor(n) + 1) << n;
            EXPECT_LE(MaxPending<true>(in), Log2Floor(n) + 1) << n;
        }
    }
}

// An adversary in the manner of McIlroy's "killer adversary for quicksort":
// keys start out as "gas" (equal, above everything); when two gas keys meet,
// one of them freezes to the next solid value, chosen so that the likely pivot
// freezes low. Sorting under the adversary makes the partitions as uneven as
// the pivot rule allows; the frozen values are then an input that drives the
// real sort the same way.
struct Adversary {
    // Each key starts with the value n, which marks it as gas. A freeze uses up one gas key, so at
    // most n solid values are handed out, 0 to n - 1, and all of them stay below gas.
    explicit Adversary(int n) : value(static_cast<size_t>(n), n) {}
    int Compare(int x, int y) {
        ++comparisons;
        int& vx = value[static_cast<size_t>(x)];
        int& vy = value[static_cast<size_t>(y)];
        // Two gas keys may not be left undecided. In a first call Compare(0, 1), there is no
        // candidate yet, so key 1 freezes to 0 and key 0 becomes the candidate. If Compare(0, 2)
        // follows, key 0 freezes to 1 and key 2 becomes the candidate.
        if (vx == gas() && vy == gas()) {
            if (x == candidate) vx = solid++;
            else vy = solid++;
        }
        // Remembers the gas key last compared with a solid one, since that is probably the pivot.
        // It will be frozen first when it next meets gas on the left side, which puts it low among
        // the remaining keys.
        if (vx == gas()) candidate = x;
        else if (vy == gas()) candidate = y;
        // The answers never contradict each other: a frozen value does not change, and a gas key
        // that freezes later gets a higher value than all those already frozen. Both values lie in
        // 0 to n, so the difference cannot overflow.
        return vx - vy;
    }
    int gas() const { return static_cast<int>(value.size()); }
    std::vector<int> value;
    int solid = 0, candidate = -1;
    long long comparisons = 0;
};

// Stands in for a number in the sort core. Each operator goes through Compare(), so even a
// comparison for equality is counted and can freeze a key. The Adversary must outlive the keys
// that point to it.
struct AdversaryKey {
    int id;
    Adversary* a;
    bool operator<(const AdversaryKey& o) const { return a->Compare(id, o.id) < 0; }
    bool operator<=(const AdversaryKey& o) const { return a->Compare(id, o.id) <= 0; }
    bool operator>(const AdversaryKey& o) const { return a->Compare(id, o.id) > 0; }
    bool operator>=(const AdversaryKey& o) const { return a->Compare(id, o.id) >= 0; }
    bool operator==(const AdversaryKey& o) const { return a->Compare(id, o.id) == 0; }
};

// Offers the sort core the same kind of access as ArrayKeys, but over items whose keys have no
// fixed value yet. The id moves together with the index, so the adversary recognises a key
// wherever the sort has put it.
struct AdversaryKeys {
    struct Item {
        int id;
        I32 index;
    };
    std::vector<Item>* items;
    Adversary* a;
    AdversaryKey key(int k) const { return {(*items)[static_cast<size_t>(k)].id, a}; }
    AdversaryKey keyOf(const Item& it) const { return {it.id, a}; }
    Item load(int k) const { return (*items)[static_cast<size_t>(k)]; }
    // Can be const because only the vector behind the pointer changes. The core may copy this
    // object freely; copies work on the same items and the same adversary.
    void store(int k, const Item& it) const { (*items)[static_cast<size_t>(k)] = it; }
    void exchange(int x, int y) const {
        const Item t = load(x);
        store(x, load(y));
        store(y, t);
    }
};

// Runs the sort once against the adversary and returns the keys it settled on. Desc must match the
// direction tested later, since the comparisons, and so the frozen values, depend on it.
template <bool Desc>
std::vector<F64> AdversarialInput(int n, long long* comparisons) {
    Adversary adv(n);
    std::vector<AdversaryKeys::Item> items(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) items[static_cast<size_t>(k)] = {k, k};
    const AdversaryKeys keys{&items, &adv};
    DepthProbe probe;
    indexQuickSort<Desc>(keys, n, probe);
    *comparisons = adv.comparisons;
    std::vector<F64> v(static_cast<size_t>(n));
    // Ids equal the original positions, so value[k] is the key for position k of the input. Keys
    // that were still gas become n, the largest value. Since all answers given agree with these
    // final values, sorting the returned array repeats the same uneven partitions.
    for (int k = 0; k < n; ++k) v[static_cast<size_t>(k)] = adv.value[static_cast<size_t>(k)];
    return v;
}

TEST(SortDepth, AdversarialInputKeepsTheStackBoundedAtEveryLevel) {
    // Log2Floor(3000) is 11, so the test asks for more than 660000 comparisons, against roughly
    // 35000 for n log n, and allows at most 12 pending parts.
    const int n = 3000;
    for (bool desc : {false, true}) {
        long long comparisons = 0;
        const auto in = desc ? AdversarialInput<true>(n, &comparisons) : AdversarialInput<false>(n, &comparisons);
        // The adversary did its work: far more comparisons than n log n.
        EXPECT_GT(comparisons, 20LL * n * Log2Floor(n)) << "desc " << desc;
        EXPECT_LE(desc ? MaxPending<true>(in) : MaxPending<false>(in), Log2Floor(n) + 1);
        // The keys are whole numbers up to 3000, so they convert to F32 exactly and the input
        // stays just as hostile.
        std::vector<F32> in32(in.begin(), in.end());
        // Stops at the highest level the host can run, because calling a higher one could hit an
        // unsupported instruction. A plain TEST has no level() and loops over the levels itself.
        for (int level = 0; level <= vltest::HostMaxLevel(); ++level) {
            EXPECT_TRUE(IsSortedPermutation(in, RunSort<F64>(level, desc, in), desc)) << level;
            EXPECT_TRUE(IsSortedPermutation(in32, RunSort<F32>(level, desc, in32), desc)) << level;
        }
    }
}

// ---------------------------------------------------------------------------
// Tables and entry points

TEST(SortDispatch, TablesHoldEachLevelsOwnImplementation) {
// Compares addresses, because a slot holding another level's function would still sort correctly
// and pass the tests above. Nothing is called, so all five levels are checked on any host.
#define VL_EXPECT_TABLE(name)                                 \
    EXPECT_EQ(name##_Table[0], &name##_Generic) << #name; \
    EXPECT_EQ(name##_Table[1], &name##_SSE) << #name;     \
    EXPECT_EQ(name##_Table[2], &name##_SSE2) << #name;    \
    EXPECT_EQ(name##_Table[3], &name##_SSE3) << #name;    \
    EXPECT_EQ(name##_Table[4], &name##_SSSE3) << #name;
    VL_EXPECT_TABLE(vlSortAscendingWithIndex_F32_InPlace)
    VL_EXPECT_TABLE(vlSortAscendingWithIndex_F64_InPlace)
    VL_EXPECT_TABLE(vlSortDescendingWithIndex_F32_InPlace)
    VL_EXPECT_TABLE(vlSortDescendingWithIndex_F64_InPlace)
#undef VL_EXPECT_TABLE
}

TEST(SortDispatch, EntryPointsSort) {
    // The entry points pick their implementation from this process-wide level. It is saved here
    // and put back at the end, and the checks are EXPECTs, so a failed one does not return before
    // the restore.
    const int saved = vlActiveCpuVariant;
    for (int level = 0; level <= vltest::HostMaxLevel(); ++level) {
        vlActiveCpuVariant = level;
        F32 a[] = {3, 1, 2};
        F64 b[] = {3, 1, 2};
        I32 i[3];
        EXPECT_EQ(vlSortAscendingWithIndex_F32_InPlace(a, i, 3), VL_OK);
        EXPECT_EQ(std::vector<I32>(i, i + 3), (std::vector<I32>{1, 2, 0}));
        // Sorts what the previous call left, 1, 2, 3, so the index now refers to that order and
        // not to the initial 3, 1, 2. Only the values are checked here.
        EXPECT_EQ(vlSortDescendingWithIndex_F32_InPlace(a, i, 3), VL_OK);
        EXPECT_EQ(std::vector<F32>(a, a + 3), (std::vector<F32>{3, 2, 1}));
        EXPECT_EQ(vlSortAscendingWithIndex_F64_InPlace(b, i, 3), VL_OK);
        EXPECT_EQ(std::vector<F64>(b, b + 3), (std::vector<F64>{1, 2, 3}));
        // The input is the ascending 1, 2, 3 from the call before, so the index is 2, 1, 0.
        // Starting from the initial 3, 1, 2 it would have been 0, 2, 1.
        EXPECT_EQ(vlSortDescendingWithIndex_F64_InPlace(b, i, 3), VL_OK);
        EXPECT_EQ(std::vector<I32>(i, i + 3), (std::vector<I32>{2, 1, 0}));
    }
    vlActiveCpuVariant = saved;
}

}  // namespace
