// Reductions at every level: argument checks, the documented cases, extremes and
// first-occurrence indexes against the reference rule at every length and
// address offset, the summation order of each level on crafted cancellations,
// the scaled integer sum, and the NaN results that differ by level.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <utility>

#include "vector/ElementBuffer.h"
#include "vector/VectorTestSupport.h"
#include "vector/vlReduce.h"

namespace {

using vltest::ElementBuffer;
using vltest::TestRandom;

// Checks the reductions (float sums, the scaled integer sum, minima, maxima and first indexes)
// against plain scalar rules or results worked by hand. Reduce cases pick their functions by
// level() and read the input from an ElementBuffer at a chosen byte offset, because alignment
// moves the borders between single elements, vectors and tail. Reference supplies extremes for
// data without NaN and ScaledReference the integer sums, while NaN, signed zeros and summation
// order have cases of their own, since levels may rightly differ there. The ReduceDispatch cases
// work on the tables and on the global vlActiveCpuVariant, which has to be put back afterwards.
constexpr float kNaNF = std::numeric_limits<float>::quiet_NaN();
constexpr double kNaND = std::numeric_limits<double>::quiet_NaN();

// Value-only maxima have no table; these are their level functions in order.
using FindMaxF32Fn = vlStatus (*)(const F32*, int, F32*);
using FindMaxF64Fn = vlStatus (*)(const F64*, int, F64*);
using FindMaxI16Fn = vlStatus (*)(const I16*, int, I16*);
// The three arrays are indexed by the level number exactly like the tables, so the order from
// generic to SSSE3 is part of their meaning.
const FindMaxF32Fn kFindMaxF32[] = {vlFindMax_F32_Generic, vlFindMax_F32_SSE, vlFindMax_F32_SSE2,
                                    vlFindMax_F32_SSE3, vlFindMax_F32_SSSE3};
const FindMaxF64Fn kFindMaxF64[] = {vlFindMax_F64_Generic, vlFindMax_F64_SSE, vlFindMax_F64_SSE2,
                                    vlFindMax_F64_SSE3, vlFindMax_F64_SSSE3};
const FindMaxI16Fn kFindMaxI16[] = {vlFindMax_I16_Generic, vlFindMax_I16_SSE, vlFindMax_I16_SSE2,
                                    vlFindMax_I16_SSE3, vlFindMax_I16_SSSE3};

// The reference rule, written out: the first occurrence of the smallest or
// largest value (arrays without NaN).
template <bool Max, typename T>
std::pair<T, int> Reference(const std::vector<T>& v) {
    // The strict comparison lets an equal later value pass, which is what makes the result the
    // first occurrence: the minimum of {3, 1, 1} moves best to 1 and leaves it there. The array
    // must have at least one element, since element 0 is the starting point.
    int best = 0;
    for (size_t i = 1; i < v.size(); ++i)
        if (Max ? v[i] > v[static_cast<size_t>(best)] : v[i] < v[static_cast<size_t>(best)])
            best = static_cast<int>(i);
    return {v[static_cast<size_t>(best)], best};
}

template <typename T>
bool SameBits(T a, T b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

class Reduce : public vltest::LevelTest {};

// ---------------------------------------------------------------------------
// Checks

TEST_P(Reduce, NullPointersThenLengthWriteNothing) {
    const int L = level();
    ElementBuffer<F32> f({1, 2}, 0);
    ElementBuffer<F64> d({1, 2}, 0);
    ElementBuffer<I16> s({1, 2}, 0);
    ElementBuffer<I32> n({1, 2}, 0);
    // The results start from recognisable values that no call in this test may replace; rd2
    // differs from rd so that a swap of the two would be seen.
    F32 rf = 77;
    F64 rd = 77, rd2 = 78;
    I16 rs = 77;
    I32 rn = 77;
    int idx = 77;
    // Length 2 is valid, so the error must come from the pointer. With 0 and -5 both arguments are
    // bad and the pointer error has to win.
    for (int len : {0, -5, 2}) {
        EXPECT_EQ(vlSum_F32_Table[L](nullptr, len, &rf, 2), VL_ERR_NULL_POINTER);
        EXPECT_EQ(vlSum_F32_Table[L](f.ptr(), len, nullptr, 1), VL_ERR_NULL_POINTER);
        EXPECT_EQ(vlSumScaled_I32_Table[L](nullptr, len, &rn, 0), VL_ERR_NULL_POINTER);
        EXPECT_EQ(vlSumScaled_I32_Table[L](n.ptr(), len, nullptr, 0), VL_ERR_NULL_POINTER);
        EXPECT_EQ(vlFindMin_F32_Table[L](nullptr, len, &rf), VL_ERR_NULL_POINTER);
        EXPECT_EQ(vlFindMin_F32_Table[L](f.ptr(), len, nullptr), VL_ERR_NULL_POINTER);
        EXPECT_EQ(vlFindMin_F64_Table[L](nullptr, len, &rd), VL_ERR_NULL_POINTER);
        EXPECT_EQ(vlFindMin_F64_Table[L](d.ptr(), len, nullptr), VL_ERR_NULL_POINTER);
        EXPECT_EQ(vlFindMin_I16_Table[L](nullptr, len, &rs), VL_ERR_NULL_POINTER);
        EXPECT_EQ(vlFindMin_I16_Table[L](s.ptr(), len, nullptr), VL_ERR_NULL_POINTER);
        EXPECT_EQ(vlFindMinMax_F64_Table[L](nullptr, len, &rd, &rd2), VL_ERR_NULL_POINTER);
        EXPECT_EQ(vlFindMinMax_F64_Table[L](d.ptr(), len, nullptr, &rd2), VL_ERR_NULL_POINTER);
        EXPECT_EQ(vlFindMinMax_F64_Table[L](d.ptr(), len, &rd, nullptr), VL_ERR_NULL_POINTER);
        // The index pointer is optional: null or not, it must not change the status. The cast
        // gives both list items the type int*, which the braced list needs.
        for (int* ip : {&idx, static_cast<int*>(nullptr)}) {
            EXPECT_EQ(vlFindMinWithIndex_F32_Table[L](nullptr, len, &rf, ip), VL_ERR_NULL_POINTER);
            EXPECT_EQ(vlFindMinWithIndex_F32_Table[L](f.ptr(), len, nullptr, ip), VL_ERR_NULL_POINTER);
            EXPECT_EQ(vlFindMaxWithIndex_F32_Table[L](nullptr, len, &rf, ip), VL_ERR_NULL_POINTER);
            EXPECT_EQ(vlFindMaxWithIndex_F32_Table[L](f.ptr(), len, nullptr, ip), VL_ERR_NULL_POINTER);
            EXPECT_EQ(vlFindMinWithIndex_F64_Table[L](nullptr, len, &rd, ip), VL_ERR_NULL_POINTER);
            EXPECT_EQ(vlFindMinWithIndex_F64_Table[L](d.ptr(), len, nullptr, ip), VL_ERR_NULL_POINTER);
            EXPECT_EQ(vlFindMaxWithIndex_F64_Table[L](nullptr, len, &rd, ip), VL_ERR_NULL_POINTER);
            EXPECT_EQ(vlFindMaxWithIndex_F64_Table[L](d.ptr(), len, nullptr, ip), VL_ERR_NULL_POINTER);
            EXPECT_EQ(vlFindMaxWithIndex_I16_Table[L](nullptr, len, &rs, ip), VL_ERR_NULL_POINTER);
            EXPECT_EQ(vlFindMaxWithIndex_I16_Table[L](s.ptr(), len, nullptr, ip), VL_ERR_NULL_POINTER);
        }
        EXPECT_EQ(kFindMaxF32[L](nullptr, len, &rf), VL_ERR_NULL_POINTER);
        EXPECT_EQ(kFindMaxF64[L](d.ptr(), len, nullptr), VL_ERR_NULL_POINTER);
        EXPECT_EQ(kFindMaxI16[L](nullptr, len, &rs), VL_ERR_NULL_POINTER);
    }
    // Now the pointers are good and only the length is wrong, INT_MIN included, where negating the
    // length would overflow.
    for (int len : {0, -1, INT_MIN}) {
        // Both hints are tried because they may lead to different summation code, and each way in
        // needs its own length check.
        EXPECT_EQ(vlSum_F32_Table[L](f.ptr(), len, &rf, 1), VL_ERR_BAD_LENGTH);
        EXPECT_EQ(vlSum_F32_Table[L](f.ptr(), len, &rf, 2), VL_ERR_BAD_LENGTH);
        EXPECT_EQ(vlSumScaled_I32_Table[L](n.ptr(), len, &rn, 3), VL_ERR_BAD_LENGTH);
        EXPECT_EQ(vlFindMin_F32_Table[L](f.ptr(), len, &rf), VL_ERR_BAD_LENGTH);
        EXPECT_EQ(vlFindMin_F64_Table[L](d.ptr(), len, &rd), VL_ERR_BAD_LENGTH);
        EXPECT_EQ(vlFindMin_I16_Table[L](s.ptr(), len, &rs), VL_ERR_BAD_LENGTH);
        EXPECT_EQ(vlFindMinMax_F64_Table[L](d.ptr(), len, &rd, &rd2), VL_ERR_BAD_LENGTH);
        for (int* ip : {&idx, static_cast<int*>(nullptr)}) {
            EXPECT_EQ(vlFindMinWithIndex_F32_Table[L](f.ptr(), len, &rf, ip), VL_ERR_BAD_LENGTH);
            EXPECT_EQ(vlFindMaxWithIndex_F32_Table[L](f.ptr(), len, &rf, ip), VL_ERR_BAD_LENGTH);
            EXPECT_EQ(vlFindMinWithIndex_F64_Table[L](d.ptr(), len, &rd, ip), VL_ERR_BAD_LENGTH);
            EXPECT_EQ(vlFindMaxWithIndex_F64_Table[L](d.ptr(), len, &rd, ip), VL_ERR_BAD_LENGTH);
            EXPECT_EQ(vlFindMaxWithIndex_I16_Table[L](s.ptr(), len, &rs, ip), VL_ERR_BAD_LENGTH);
        }
        EXPECT_EQ(kFindMaxF32[L](f.ptr(), len, &rf), VL_ERR_BAD_LENGTH);
        EXPECT_EQ(kFindMaxF64[L](d.ptr(), len, &rd), VL_ERR_BAD_LENGTH);
        EXPECT_EQ(kFindMaxI16[L](s.ptr(), len, &rs), VL_ERR_BAD_LENGTH);
    }
    // Looked at once after all the failing calls, so one stray write anywhere above is enough to
    // fail here.
    EXPECT_EQ(rf, 77);
    EXPECT_EQ(rd, 77);
    EXPECT_EQ(rd2, 78);
    EXPECT_EQ(rs, 77);
    EXPECT_EQ(rn, 77);
    EXPECT_EQ(idx, 77);
}

// ---------------------------------------------------------------------------
// Documented cases

TEST_P(Reduce, LengthOneTiesAndNullIndex) {
    const int L = level();
    // Offset 1 is not a multiple of any element size used here, so a single element must also be
    // read correctly from an odd address.
    for (size_t off : {0, 4, 1}) {
        ElementBuffer<F32> f({-2.5f}, off);
        ElementBuffer<F64> d({-2.5}, off);
        ElementBuffer<I16> s({-25}, off);
        ElementBuffer<I32> n({-25}, off);
        F32 rf = 0;
        F64 rd = 0, rd2 = 0;
        I16 rs = 0;
        I32 rn = 0;
        // Starts at 9, and is set back to 9 before each further search, so that the expected index
        // 0 has to be stored by the call itself.
        int idx = 9;
        EXPECT_EQ(vlSum_F32_Table[L](f.ptr(), 1, &rf, 1), VL_OK);
        EXPECT_EQ(rf, -2.5f);
        EXPECT_EQ(vlSum_F32_Table[L](f.ptr(), 1, &rf, 2), VL_OK);
        EXPECT_EQ(rf, -2.5f);
        EXPECT_EQ(vlSumScaled_I32_Table[L](n.ptr(), 1, &rn, 0), VL_OK);
        EXPECT_EQ(rn, -25);
        EXPECT_EQ(vlFindMin_F32_Table[L](f.ptr(), 1, &rf), VL_OK);
        EXPECT_EQ(rf, -2.5f);
        EXPECT_EQ(vlFindMin_F64_Table[L](d.ptr(), 1, &rd), VL_OK);
        EXPECT_EQ(rd, -2.5);
        EXPECT_EQ(vlFindMin_I16_Table[L](s.ptr(), 1, &rs), VL_OK);
        EXPECT_EQ(rs, -25);
        // With one element the minimum and the maximum are the same number, and both outputs must
        // be written.
        EXPECT_EQ(vlFindMinMax_F64_Table[L](d.ptr(), 1, &rd, &rd2), VL_OK);
        EXPECT_EQ(rd, -2.5);
        EXPECT_EQ(rd2, -2.5);
        EXPECT_EQ(vlFindMinWithIndex_F32_Table[L](f.ptr(), 1, &rf, &idx), VL_OK);
        EXPECT_EQ(idx, 0);
        idx = 9;
        EXPECT_EQ(vlFindMaxWithIndex_F64_Table[L](d.ptr(), 1, &rd, &idx), VL_OK);
        EXPECT_EQ(idx, 0);
        idx = 9;
        EXPECT_EQ(vlFindMaxWithIndex_I16_Table[L](s.ptr(), 1, &rs, &idx), VL_OK);
        EXPECT_EQ(idx, 0);
    }

    // Ties in both directions: the minimum of {3, 1, 1} is at index 1, not 2, and the maximum of
    // {5, 5} is at index 0.
    ElementBuffer<F32> a({3, 1, 1}, 0), b({5, 5}, 0);
    ElementBuffer<F64> a64({3, 1, 1}, 0), b64({5, 5}, 0);
    ElementBuffer<I16> b16({5, 5}, 0);
    F32 v = 0;
    F64 v64 = 0;
    I16 v16 = 0;
    int idx = -1;
    EXPECT_EQ(vlFindMinWithIndex_F32_Table[L](a.ptr(), 3, &v, &idx), VL_OK);
    EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(idx, 1);
    EXPECT_EQ(vlFindMinWithIndex_F64_Table[L](a64.ptr(), 3, &v64, &idx), VL_OK);
    EXPECT_EQ(v64, 1.0);
    EXPECT_EQ(idx, 1);
    EXPECT_EQ(vlFindMaxWithIndex_F32_Table[L](b.ptr(), 2, &v, &idx), VL_OK);
    EXPECT_EQ(v, 5.0f);
    EXPECT_EQ(idx, 0);
    EXPECT_EQ(vlFindMaxWithIndex_F64_Table[L](b64.ptr(), 2, &v64, &idx), VL_OK);
    EXPECT_EQ(idx, 0);
    EXPECT_EQ(vlFindMaxWithIndex_I16_Table[L](b16.ptr(), 2, &v16, &idx), VL_OK);
    EXPECT_EQ(v16, 5);
    EXPECT_EQ(idx, 0);

    // A null index pointer gives the value alone (the largest-magnitude search
    // of the array math calls it so).
    ElementBuffer<F32> c({1, 9, -3, 9}, 0);
    // Here only the value counts; the two nines at index 1 and 3 would be a tie if an index were
    // asked for.
    EXPECT_EQ(vlFindMaxWithIndex_F32_Table[L](c.ptr(), 4, &v, nullptr), VL_OK);
    EXPECT_EQ(v, 9.0f);
    EXPECT_EQ(vlFindMinWithIndex_F32_Table[L](c.ptr(), 4, &v, nullptr), VL_OK);
    EXPECT_EQ(v, -3.0f);
}

TEST_P(Reduce, TenThousandEqualElementsGiveIndexZero) {
    const int L = level();
    // Four blocks of 2048 and a rest of 1808 elements all hold the same extreme, so a block that
    // replaces the best on equality would move the index away from 0. The offsets change where the
    // vectors start.
    for (size_t off : {0, 4, 8, 12, 2}) {
        ElementBuffer<F32> f(std::vector<F32>(10000, 3.25f), off);
        ElementBuffer<F64> d(std::vector<F64>(10000, 3.25), off);
        ElementBuffer<I16> s(std::vector<I16>(10000, 325), off);
        F32 vf;
        F64 vd;
        I16 vs;
        // Set to -1 before each search so that an index left over from the previous call cannot
        // pass as 0.
        int idx = -1;
        EXPECT_EQ(vlFindMinWithIndex_F32_Table[L](f.ptr(), 10000, &vf, &idx), VL_OK);
        EXPECT_EQ(idx, 0) << off;
        idx = -1;
        EXPECT_EQ(vlFindMaxWithIndex_F32_Table[L](f.ptr(), 10000, &vf, &idx), VL_OK);
        EXPECT_EQ(idx, 0) << off;
        idx = -1;
        EXPECT_EQ(vlFindMinWithIndex_F64_Table[L](d.ptr(), 10000, &vd, &idx), VL_OK);
        EXPECT_EQ(idx, 0) << off;
        idx = -1;
        EXPECT_EQ(vlFindMaxWithIndex_F64_Table[L](d.ptr(), 10000, &vd, &idx), VL_OK);
        EXPECT_EQ(idx, 0) << off;
        idx = -1;
        EXPECT_EQ(vlFindMaxWithIndex_I16_Table[L](s.ptr(), 10000, &vs, &idx), VL_OK);
        EXPECT_EQ(idx, 0) << off;
        EXPECT_EQ(vf, 3.25f);
        EXPECT_EQ(vd, 3.25);
        EXPECT_EQ(vs, 325);
    }
}

// ---------------------------------------------------------------------------
// Extremes and first occurrences against the reference rule

template <typename T>
struct WithIndexFns {
    vlStatus (*min)(const T*, int, T*, int*);
    vlStatus (*max)(const T*, int, T*, int*);
};

// The extreme is planted at `first` and again at `second`, over a background
// of small values with many repeats; the index must be `first` in every case.
// The two planted elements are put back afterwards.
template <typename T>
void CheckPlanted(vlStatus (*fn)(const T*, int, T*, int*), bool isMax, const std::vector<T>& background,
                  ElementBuffer<T>& b, int first, int second, const char* what) {
    const int len = static_cast<int>(background.size());
    // The background lies between 1 and 50, so 100 and -100 beat it and the planted elements are
    // the only candidates.
    const T extreme = static_cast<T>(isMax ? 100 : -100);
    U8* base = reinterpret_cast<U8*>(b.ptr());
    // Writes through memcpy because the buffer may start at an address that is not aligned for T,
    // where a direct store through a T pointer is not allowed.
    auto put = [&](int k, T x) { std::memcpy(base + sizeof(T) * static_cast<size_t>(k), &x, sizeof(T)); };
    put(first, extreme);
    // A second place beyond the end is dropped and the extreme then occurs once. It may also equal
    // the first, when first is the last element; it never lies before it.
    if (second < len) put(second, extreme);
    T value{};
    int idx = -1;
    ASSERT_EQ(fn(b.ptr(), len, &value, &idx), VL_OK);
    // The index is compared before the value: both planted elements are equal, so only the index
    // tells whether the first was found.
    ASSERT_EQ(idx, first) << what << " len " << len << " offset "
                          << (reinterpret_cast<uintptr_t>(b.ptr()) % 64) << " second " << second;
    ASSERT_EQ(value, extreme) << what << " len " << len;
    // The buffer is shared by the following calls, which would otherwise find this extreme as well
    // and report the wrong place.
    put(first, background[static_cast<size_t>(first)]);
    if (second < len) put(second, background[static_cast<size_t>(second)]);
}

// Lengths around the vector threshold (33, 34, 35) and past several 2048-element
// blocks; positions in the alignment prologue, the first vector, the block
// borders and the scalar tail; offsets that shift all of them.
TEST_P(Reduce, FirstOccurrenceAtEveryPlaceOfTheLayout) {
    const int L = level();
    const auto minF32 = vlFindMinWithIndex_F32_Table[L], maxF32 = vlFindMaxWithIndex_F32_Table[L];
    const auto minF64 = vlFindMinWithIndex_F64_Table[L], maxF64 = vlFindMaxWithIndex_F64_Table[L];
    const auto maxI16 = vlFindMaxWithIndex_I16_Table[L];
    TestRandom rnd(5);
    // 6200 is three blocks of 2048 and 56 more, 4100 is two blocks and 4, so the last part of the
    // array is sometimes long enough for vectors and sometimes hardly there.
    for (int len : {31, 32, 33, 34, 35, 36, 40, 47, 48, 63, 64, 100, 2047, 2048, 2049, 2056, 4100, 6200}) {
        std::vector<F32> bf(static_cast<size_t>(len));
        std::vector<F64> bd(bf.size());
        std::vector<I16> bs(bf.size());
        for (size_t i = 0; i < bf.size(); ++i) {
            const int k = 1 + rnd.Below(50);
            // The three arrays hold the same small integers, which each type represents exactly,
            // so one set of places serves all of them.
            bf[i] = static_cast<F32>(k), bd[i] = k, bs[i] = static_cast<I16>(k);
        }
        std::vector<int> places = {0, 1, 2, 3, 4, 5, 7, 8, 15, 16, 17, len / 2, len - 9, len - 8, len - 7,
                                   len - 3, len - 2, len - 1, 2040, 2047, 2048, 2049, 2050, 2051, 2055, 2056,
                                   2060, 4096, 4097, 4099};
        for (size_t off : {0, 4, 8, 12, 2, 1, 6}) {
            ElementBuffer<F32> f(bf, off);
            ElementBuffer<F64> d(bd, off);
            ElementBuffer<I16> s(bs, off);
            for (int first : places) {
                // The list of places is common to all lengths. Those outside the current array are
                // skipped, such as 2040 for length 31 or len - 1 - 2048 style block borders in
                // short arrays.
                if (first < 0 || first >= len) continue;
                // The repeat follows directly, eight elements on, at the very end, or one block
                // later; each could win wrongly in a different step of combining lanes and blocks.
                for (int second : {first + 1, first + 8, len - 1, first + 2048}) {
                    CheckPlanted<F32>(minF32, false, bf, f, first, second, "F32 min");
                    CheckPlanted<F32>(maxF32, true, bf, f, first, second, "F32 max");
                    CheckPlanted<F64>(minF64, false, bd, d, first, second, "F64 min");
                    CheckPlanted<F64>(maxF64, true, bd, d, first, second, "F64 max");
                    CheckPlanted<I16>(maxI16, true, bs, s, first, second, "I16 max");
                }
            }
            // Nothing but the planted elements was ever changed.
            ASSERT_EQ(f.Get(), bf);
            ASSERT_EQ(d.Get(), bd);
            ASSERT_EQ(s.Get(), bs);
            ASSERT_TRUE(f.GuardsIntact() && d.GuardsIntact() && s.GuardsIntact());
        }
    }
}

// Arrays of few distinct values (many ties) at every length and offset: value
// and index as the reference rule gives them, for every extreme member.
TEST_P(Reduce, ManyTiesEveryLengthAndOffset) {
    const int L = level();
    TestRandom rnd(9);
    for (long long n : vltest::TestLengths({2048, 4096, 4112})) {
        std::vector<F32> vf(static_cast<size_t>(n));
        std::vector<F64> vd(vf.size());
        std::vector<I16> vs(vf.size());
        for (size_t i = 0; i < vf.size(); ++i) {
            // Seven distinct values, so in longer arrays the extreme occurs many times and the
            // first one has to be picked from many.
            const int k = rnd.Below(7) - 3;
            // Adding 0.5, or 0.25 for the doubles, keeps the values exact and away from zero, so
            // the sign of zero plays no part here.
            vf[i] = static_cast<F32>(k) + 0.5f;
            vd[i] = k + 0.25;
            vs[i] = static_cast<I16>(k * 1000);
        }
        const int len = static_cast<int>(n);
        // Worked out once per length: the offset changes only where the data lies, never the
        // answer.
        const auto minF = Reference<false>(vf), maxF = Reference<true>(vf);
        const auto minD = Reference<false>(vd), maxD = Reference<true>(vd);
        const auto minS = Reference<false>(vs), maxS = Reference<true>(vs);
        for (size_t off = 0; off < 16; ++off) {
            ElementBuffer<F32> bf(vf, off);
            ElementBuffer<F64> bd(vd, off);
            ElementBuffer<I16> bs(vs, off);
            F32 rf = 0;
            F64 rd = 0, rd2 = 0;
            I16 rs = 0;
            int idx = -1;
            ASSERT_EQ(vlFindMinWithIndex_F32_Table[L](bf.ptr(), len, &rf, &idx), VL_OK);
            // Comparing pairs checks the value and the index in one step, with exact equality
            // because an extreme is copied from the array and never computed.
            ASSERT_EQ(std::make_pair(rf, idx), minF) << "n " << n << " off " << off;
            ASSERT_EQ(vlFindMaxWithIndex_F32_Table[L](bf.ptr(), len, &rf, &idx), VL_OK);
            ASSERT_EQ(std::make_pair(rf, idx), maxF) << "n " << n << " off " << off;
            ASSERT_EQ(vlFindMinWithIndex_F64_Table[L](bd.ptr(), len, &rd, &idx), VL_OK);
            ASSERT_EQ(std::make_pair(rd, idx), minD) << "n " << n << " off " << off;
            ASSERT_EQ(vlFindMaxWithIndex_F64_Table[L](bd.ptr(), len, &rd, &idx), VL_OK);
            ASSERT_EQ(std::make_pair(rd, idx), maxD) << "n " << n << " off " << off;
            ASSERT_EQ(vlFindMaxWithIndex_I16_Table[L](bs.ptr(), len, &rs, &idx), VL_OK);
            ASSERT_EQ(std::make_pair(rs, idx), maxS) << "n " << n << " off " << off;

            // The members without an index are held to the same reference value, as they may run
            // other vector code than those above.
            ASSERT_EQ(vlFindMin_F32_Table[L](bf.ptr(), len, &rf), VL_OK);
            ASSERT_EQ(rf, minF.first) << "n " << n << " off " << off;
            ASSERT_EQ(kFindMaxF32[L](bf.ptr(), len, &rf), VL_OK);
            ASSERT_EQ(rf, maxF.first) << "n " << n << " off " << off;
            ASSERT_EQ(vlFindMin_F64_Table[L](bd.ptr(), len, &rd), VL_OK);
            ASSERT_EQ(rd, minD.first) << "n " << n << " off " << off;
            ASSERT_EQ(kFindMaxF64[L](bd.ptr(), len, &rd), VL_OK);
            ASSERT_EQ(rd, maxD.first) << "n " << n << " off " << off;
            ASSERT_EQ(vlFindMinMax_F64_Table[L](bd.ptr(), len, &rd, &rd2), VL_OK);
            ASSERT_EQ(rd, minD.first) << "n " << n << " off " << off;
            ASSERT_EQ(rd2, maxD.first) << "n " << n << " off " << off;
            ASSERT_EQ(vlFindMin_I16_Table[L](bs.ptr(), len, &rs), VL_OK);
            ASSERT_EQ(rs, minS.first) << "n " << n << " off " << off;
            ASSERT_EQ(kFindMaxI16[L](bs.ptr(), len, &rs), VL_OK);
            ASSERT_EQ(rs, maxS.first) << "n " << n << " off " << off;
            ASSERT_TRUE(bf.GuardsIntact() && bd.GuardsIntact() && bs.GuardsIntact());
        }
    }
}

// The single extreme anywhere in arrays of distinct values, including the
// type's limits (I16) and infinities.
TEST_P(Reduce, ExtremeValuesAnywhere) {
    const int L = level();
    for (int len : {1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33, 40, 64, 65}) {
        for (int pos = 0; pos < len; ++pos) {
            std::vector<I16> s(static_cast<size_t>(len));
            std::vector<F64> d(s.size());
            for (int i = 0; i < len; ++i) {
                // Ascending steps of 3 from -40 reach 152 at most, so the values are distinct and
                // far from the limits written below.
                s[static_cast<size_t>(i)] = static_cast<I16>(i * 3 - 40);
                d[static_cast<size_t>(i)] = i * 0.5 - 3;
            }
            // The smallest value of the type moves through every position, so each lane and each
            // tail element has to take part in the search once.
            s[static_cast<size_t>(pos)] = SHRT_MIN;
            d[static_cast<size_t>(pos)] = -INFINITY;
            ElementBuffer<I16> bs(s, 2);
            ElementBuffer<F64> bd(d, 8);
            I16 rs = 0;
            F64 mn = 0, mx = 0;
            ASSERT_EQ(vlFindMin_I16_Table[L](bs.ptr(), len, &rs), VL_OK);
            ASSERT_EQ(rs, SHRT_MIN) << len << " " << pos;
            ASSERT_EQ(vlFindMinMax_F64_Table[L](bd.ptr(), len, &mn, &mx), VL_OK);
            ASSERT_EQ(mn, -INFINITY);
            // The maximum is taken over the changed array: with length 1 the only element is minus
            // infinity, and that is then the maximum too.
            ASSERT_EQ(mx, Reference<true>(d).first);
            // The same position now holds the largest value, so one pass of the loop covers both
            // ends of the range; Set loads the change into the existing buffer.
            s[static_cast<size_t>(pos)] = SHRT_MAX;
            bs.Set(s);
            int idx = -1;
            ASSERT_EQ(vlFindMaxWithIndex_I16_Table[L](bs.ptr(), len, &rs, &idx), VL_OK);
            ASSERT_EQ(rs, SHRT_MAX);
            ASSERT_EQ(idx, pos);
        }
    }
}

// ---------------------------------------------------------------------------
// Sums

enum class SumOrder { Generic, Precise, Fast };

// The generic level has one order whatever the hint says. On the SIMD levels only VL_HINT_SPEED
// selects the fast order; any other number, such as 77, counts as precise.
SumOrder OrderOf(int level, int hint) {
    if (level == 0) return SumOrder::Generic;
    return hint == VL_HINT_SPEED ? SumOrder::Fast : SumOrder::Precise;
}

// Uses EXPECT throughout because the function returns a value, and gtest's ASSERT macros work only
// in functions that return void.
F32 SumAt(int level, const std::vector<F32>& v, size_t off, int hint) {
    ElementBuffer<F32> b(v, off);
    F32 s = -1234.5f;
    EXPECT_EQ(vlSum_F32_Table[level](b.ptr(), static_cast<int>(v.size()), &s, hint), VL_OK);
    const std::vector<F32> after = b.Get();
    // Compared as bytes, since the NaN test passes an array that would not be equal to itself
    // element by element.
    EXPECT_EQ(std::memcmp(after.data(), v.data(), v.size() * sizeof(F32)), 0) << "the source is read only";
    EXPECT_TRUE(b.GuardsIntact());
    return s;
}

// Cancellations whose result shows the order of the additions. Expected values
// worked by hand from each level's stated order; "fast" depends on the address
// (elements before the first 16-byte boundary go straight to the total).
TEST_P(Reduce, SumFollowsEachLevelsOrder) {
    const float big = 1152921504606846976.0f;  // 2^60: 2^60 + 1 == 2^60 in double
    // One expected sum per order of addition. The fast order needs four, because the number of
    // elements in front of the first 16-byte boundary depends on where the array starts.
    struct Case {
        const char* what;
        std::vector<F32> v;
        float generic, precise;
        float fast[4];  // array at 0, 4, 8, 12 bytes from a 16-byte boundary
    };
    std::vector<F32> rotation(16, 0.0f);
    // In plain order the 1 is lost in 2^60 before -2^60 arrives. It survives only if -2^60 reaches
    // the partial sum that holds 2^60 while the 1 is kept in another.
    rotation[0] = big, rotation[1] = 1, rotation[15] = -big;
    std::vector<F32> tail(9, 0.0f);
    // Nine elements are one full group of eight and one more, so the sum depends on which partial
    // sum receives that last element.
    tail[0] = big, tail[1] = 1, tail[8] = -big;
    // Fast example for the first case at offset 4: 12 bytes are missing to the boundary, so 2^60,
    // 1 and -2^60 go straight to the total and leave 0, and the last element makes it 1. On a
    // boundary the same array gives 2.
    const Case cases[] = {
        // generic: (2^60 + -2^60) + (1 + 1); precise: fewer than 8, all into p0 in
        // order; fast aligned: lanes (2^60 + -2^60) and (1 + 1).
        {"2^60, 1, -2^60, 1", {big, 1, -big, 1}, 2, 1, {2, 1, 1, 0}},
        // element 7 of the second group of eight goes to p0, where it cancels.
        {"rotation", rotation, 0, 1, {0, 0, 0, 0}},
        // the element after the last full group goes to p0.
        {"tail to p0", tail, 0, 1, {1, 0, 0, 0}},
        // pairs of neighbours first: (2^60 + 0) + (1 + 0) loses the 1.
        {"pairwise tree", {big, 0, 1, 0, -big, 0, 0, 0}, 0, 0, {1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // The generic and precise results must not change with the offset, and hints other than
        // VL_HINT_SPEED must all lead to the precise result.
        for (int hint : {0, 1, 2, 77}) {
            const SumOrder order = OrderOf(level(), hint);
            for (int k = 0; k < 4; ++k) {
                const size_t off = 4 * static_cast<size_t>(k);
                const float want = order == SumOrder::Generic   ? c.generic
                                   : order == SumOrder::Precise ? c.precise
                                                                : c.fast[k];
                EXPECT_EQ(SumAt(level(), c.v, off, hint), want)
                    << c.what << " hint " << hint << " offset " << off;
            }
            // An address that is not a multiple of 4 is cut into blocks from its
            // first element, like an aligned one.
            const float want = order == SumOrder::Generic   ? c.generic
                               : order == SumOrder::Precise ? c.precise
                                                            : c.fast[0];
            EXPECT_EQ(SumAt(level(), c.v, 3, hint), want) << c.what << " hint " << hint << " odd address";
        }
    }
}

// The fast sum keeps single-precision partial sums within one block of 32768
// elements: 2^24 + 1 + 1 in one lane stays 2^24 in single precision, but across
// the block border the total (double) receives 2^24 and then 2.
TEST_P(Reduce, FastSumBlocksAre32768Elements) {
    const float two24 = 16777216.0f;
    // 32767, 32783 and 32799 are 16 apart, so inside one block they would fall into the same lane.
    // The first is the last element of block one when the array is aligned.
    std::vector<F32> v(32768 + 64, 0.0f);
    v[32767] = two24;
    v[32783] = 1;
    v[32799] = 1;
    for (size_t off : {0, 4, 8, 12, 1, 2}) {
        // Leading single elements push the block border back by at most three, to just after index
        // 32770, so 2^24 and the ones stay in different blocks at each offset. 2^24 + 2 is even
        // and therefore exact as a float.
        EXPECT_EQ(SumAt(level(), v, off, VL_HINT_SPEED), 16777218.0f) << "offset " << off;
        EXPECT_EQ(SumAt(level(), v, off, VL_HINT_PRECISION), 16777218.0f) << "offset " << off;
    }
    // Inside one block the same three values share a lane and lose the ones.
    std::vector<F32> w(64, 0.0f);
    w[15] = two24;
    w[31] = 1;
    w[47] = 1;
    // Floats are 2 apart from 2^24 on, so 2^24 + 1 rounds back to 2^24, twice over. The generic
    // level ignores the hint and keeps both ones.
    EXPECT_EQ(SumAt(level(), w, 0, VL_HINT_SPEED), level() == 0 ? 16777218.0f : two24);
}

TEST_P(Reduce, SumsOfRandomArraysEveryLengthAndOffset) {
    const int L = level();
    TestRandom rnd(3);
    for (long long n : vltest::TestLengths({32768, 65536 + 20, 100000})) {
        std::vector<F32> v(static_cast<size_t>(n));
        // mag adds the absolute values: with terms of both signs the sum may come out near zero
        // while the rounding errors still follow the size of the terms.
        long double exact = 0, mag = 0;
        for (F32& x : v) {
            x = static_cast<F32>(rnd.Uniform(-1000, 1000));
            exact += x;
            mag += std::fabs(x);
        }
        const size_t offsets[] = {0, 4, 8, 12, 1, 6};
        for (size_t off : offsets) {
            ElementBuffer<F32> b(v, off);
            for (int hint : {VL_HINT_SPEED, VL_HINT_PRECISION}) {
                F32 s = 0, ref = 0;
                ASSERT_EQ(vlSum_F32_Table[L](b.ptr(), static_cast<int>(n), &s, hint), VL_OK);
                // Single-precision blocks: about one rounding per element of a
                // lane; double partial sums: the final rounding only.
                const long double tol = hint == VL_HINT_SPEED && L > 0
                                            ? mag * 6e-8L * (static_cast<long double>(n) / 16 + 4)
                                            : std::fabs(exact) * 6e-8L + mag * (static_cast<long double>(n) + 8) * 2.3e-16L;
                // 6e-8 is about half a step of a float relative to its value. The fast sum may
                // lose that much per addition in a lane, about n / 16 of them (2048 for 32768
                // elements); the other sums round to float once and add only tiny double errors.
                ASSERT_LE(std::fabs(s - exact), tol) << "n " << n << " offset " << off << " hint " << hint;
                // The SIMD levels share one design: identical results.
                if (L > 1) {
                    // Levels above SSE are compared with SSE rather than with the generic level,
                    // whose order of additions differs.
                    ASSERT_EQ(vlSum_F32_Table[VL_CPU_SSE](b.ptr(), static_cast<int>(n), &ref, hint), VL_OK);
                    ASSERT_EQ(s, ref) << "n " << n << " offset " << off;
                }
            }
            // The buffer is shared by both hints, so this shows that neither call altered its
            // input.
            ASSERT_EQ(b.Get(), v);
            ASSERT_TRUE(b.GuardsIntact());
        }
    }
}

// An independent statement of the scaling: floor division by 2^s with the
// remainder deciding (ties to the even quotient), shifts left by multiplying in
// 128 bits, then saturation.
I32 ScaledReference(const std::vector<I32>& v, int scaleFactor) {
    // A 128-bit sum cannot overflow: even 2^31 elements of magnitude 2^31 reach only 2^62.
    __int128 s = 0;
    for (I32 x : v) s += x;
    // From 63 on, the quotient of a sum of at most 2^62 is at most one half, which rounds to the
    // even 0, so larger factors change nothing.
    if (scaleFactor > 63) scaleFactor = 63;
    // At -31 any positive sum already saturates and -1 gives exactly INT_MIN, so further shifts
    // change nothing. The limit also keeps the product below within 128 bits.
    if (scaleFactor < -31) scaleFactor = -31;
    __int128 r;
    if (scaleFactor >= 0) {
        const __int128 d = static_cast<__int128>(1) << scaleFactor;
        __int128 q = s / d, rem = s % d;
        // C++ division cuts towards zero, and this turns it into floor division: -3 / 2 gives -1
        // with remainder -1, corrected to -2 with remainder 1.
        if (rem < 0) rem += d, q -= 1;
        // A tie goes to the even quotient: 3 / 2 is 1 with remainder 1, and the odd 1 becomes 2; 5
        // / 2 stays at 2; for -5 / 2 the floor -3 is odd and becomes -2.
        if (2 * rem > d || (2 * rem == d && (q & 1))) q += 1;
        r = q;
    } else {
        // Multiplies instead of shifting, because a left shift of a negative number was undefined
        // before C++20.
        r = s * (static_cast<__int128>(1) << -scaleFactor);
    }
    // Saturation comes last, on the scaled value: a sum beyond the int range may still fit after
    // division, as three times INT_MAX with scale 2 does (1610612735).
    if (r > INT_MAX) return INT_MAX;
    if (r < INT_MIN) return INT_MIN;
    return static_cast<I32>(r);
}

TEST_P(Reduce, ScaledIntegerSum) {
    const auto fn = vlSumScaled_I32_Table[level()];
    struct Case {
        std::vector<I32> v;
        int scale;
        I32 want;
    };
    // Ties of both signs, saturation at both ends and factors beyond the limits. INT_MIN with
    // scale 32 is exactly -0.5 and rounds to the even 0, while scale 31 gives exactly -1.
    const Case cases[] = {
        {{3}, 1, 2},    {{5}, 1, 2},    {{7}, 1, 4},   {{-3}, 1, -2}, {{-5}, 1, -2},
        {{6}, 2, 2},    {{10}, 2, 2},   {{2147483647, 1}, 0, 2147483647},
        {{INT_MIN, -1}, 0, INT_MIN},   {{1}, -30, 1073741824},        {{1}, -31, 2147483647},
        {{-1}, -31, INT_MIN},          {{1}, -40, 2147483647},        {{-1}, -40, INT_MIN},
        {{INT_MIN, INT_MIN}, 64, 0},  {{INT_MAX, INT_MAX}, 64, 0},   {{INT_MAX, INT_MAX}, 63, 0},
        {{INT_MIN}, 31, -1},           {{INT_MIN}, 32, 0},            {{0}, -31, 0},
        {{INT_MAX, INT_MAX, INT_MAX}, 2, 1610612735},
    };
    for (const auto& c : cases) {
        // The reference itself is first held to the hand-worked results, because the random part
        // below has nothing else to compare with.
        ASSERT_EQ(ScaledReference(c.v, c.scale), c.want) << "reference, scale " << c.scale;
        for (size_t off : {0, 4, 2}) {
            ElementBuffer<I32> b(c.v, off);
            I32 s = 99;
            ASSERT_EQ(fn(b.ptr(), static_cast<int>(c.v.size()), &s, c.scale), VL_OK);
            EXPECT_EQ(s, c.want) << "scale " << c.scale << " first " << c.v[0];
        }
    }
    TestRandom rnd(21);
    for (long long n : vltest::TestLengths({1000})) {
        std::vector<I32> v(static_cast<size_t>(n));
        // Each length draws one kind of data: the full range, values close to INT_MAX whose sum
        // soon leaves 32 bits, or small values of both signs that largely cancel.
        const int kind = rnd.Below(3);
        for (I32& x : v)
            x = kind == 0 ? static_cast<I32>(rnd.Next() >> 32)
                          : kind == 1 ? INT_MAX - rnd.Below(3) : rnd.Below(2001) - 1000;
        // -40 and 80 lie outside the range the reference limits itself to, so the function under
        // test has to settle such factors in the same way.
        for (int scale : {-40, -31, -17, -1, 0, 1, 2, 7, 31, 40, 63, 80}) {
            for (size_t off : {0, 12, 3}) {
                ElementBuffer<I32> b(v, off);
                I32 s = 0;
                ASSERT_EQ(fn(b.ptr(), static_cast<int>(n), &s, scale), VL_OK);
                ASSERT_EQ(s, ScaledReference(v, scale)) << "n " << n << " scale " << scale;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// NaN: the generic rule, and what the vector lanes and the bit-pattern
// comparison make of it.

TEST_P(Reduce, NaNResultsDependOnTheLevel) {
    const int L = level();
    const bool simd = L > 0;
    // A NaN in lane 0 hides the elements before it from the generic scan only:
    // the generic rule ends with the minimum of the elements after the NaN,
    // the vector lanes keep -5 (in another lane).
    std::vector<F32> v(64);
    for (int i = 0; i < 64; ++i) v[static_cast<size_t>(i)] = static_cast<F32>(10 + i);
    v[1] = -5;
    v[40] = kNaNF;
    ElementBuffer<F32> b(v, 0);
    F32 r = 0;
    int idx = -1;
    ASSERT_EQ(vlFindMinWithIndex_F32_Table[L](b.ptr(), 64, &r, &idx), VL_OK);
    // The elements after the NaN start with 10 + 41 = 51 at index 41, and the generic scan ends
    // there. Index 40 belongs to lane 0 and -5 at index 1 to lane 1, so the lanes keep it.
    EXPECT_EQ(r, simd ? -5.0f : 51.0f);
    EXPECT_EQ(idx, simd ? 1 : 41);
    ASSERT_EQ(vlFindMin_F32_Table[L](b.ptr(), 64, &r), VL_OK);
    EXPECT_EQ(r, simd ? -5.0f : 51.0f);
    // Below 34 elements the with-index members use the scalar rule everywhere.
    ASSERT_EQ(vlFindMinWithIndex_F32_Table[L](b.ptr(), 33, &r, &idx), VL_OK);
    EXPECT_EQ(r, -5.0f);
    EXPECT_EQ(idx, 1);

    // A NaN in element 0: the rule keeps it as the maximum to the end; the
    // value-only vector code starts its lanes from it and drops it at once.
    for (int i = 0; i < 64; ++i) v[static_cast<size_t>(i)] = static_cast<F32>(i);
    v[0] = kNaNF;
    // Reloads the same buffer, which now holds a NaN followed by 1 to 63.
    b.Set(v);
    ASSERT_EQ(vlFindMaxWithIndex_F32_Table[L](b.ptr(), 64, &r, &idx), VL_OK);
    EXPECT_TRUE(std::isnan(r));
    EXPECT_EQ(idx, 0);
    // Only the index pointer differs from the call before, yet the SIMD levels now answer 63
    // instead of NaN: without an index they take the value-only way.
    ASSERT_EQ(vlFindMaxWithIndex_F32_Table[L](b.ptr(), 64, &r, nullptr), VL_OK);
    if (simd) EXPECT_EQ(r, 63.0f);
    else EXPECT_TRUE(std::isnan(r));

    // F64: the SSE level orders a NaN by its sign bit (a negative NaN below
    // everything, a positive one above), the others end on the last element.
    ElementBuffer<F64> d({1, -kNaND, 2}, 0), e({1, kNaND, 2}, 0);
    F64 rd = 0;
    ASSERT_EQ(vlFindMin_F64_Table[L](d.ptr(), 3, &rd), VL_OK);
    // isnan alone would not do, since the ordering by bit pattern depends on the sign of the NaN;
    // the negative one must be returned with its sign intact.
    if (L == VL_CPU_SSE) EXPECT_TRUE(std::isnan(rd) && std::signbit(rd));
    else EXPECT_EQ(rd, 2.0);
    ASSERT_EQ(kFindMaxF64[L](e.ptr(), 3, &rd), VL_OK);
    if (L == VL_CPU_SSE) EXPECT_TRUE(std::isnan(rd) && !std::signbit(rd));
    else EXPECT_EQ(rd, 2.0);
    // With an index the same data give 2 at index 2 on each level, SSE included: the bit-pattern
    // ordering belongs to the value-only member.
    ASSERT_EQ(vlFindMinWithIndex_F64_Table[L](d.ptr(), 3, &rd, &idx), VL_OK);
    EXPECT_EQ(rd, 2.0);
    EXPECT_EQ(idx, 2);
    // ... and -0 below +0.
    ElementBuffer<F64> z({0.0, -0.0, 1.0}, 0);
    ASSERT_EQ(vlFindMin_F64_Table[L](z.ptr(), 3, &rd), VL_OK);
    // This holds for either zero, so the sign is checked apart, and only for SSE, where the bit
    // pattern puts -0 first.
    EXPECT_EQ(rd, 0.0);
    if (L == VL_CPU_SSE) {
        EXPECT_TRUE(std::signbit(rd));
    }

    // A NaN anywhere makes every sum NaN.
    std::vector<F32> s(100, 1.0f);
    // One NaN at index 57 must survive both summation orders and both offsets, whichever partial
    // sum it enters.
    s[57] = kNaNF;
    for (int hint : {1, 2})
        for (size_t off : {0, 4})
            EXPECT_TRUE(std::isnan(SumAt(L, s, off, hint))) << hint << " " << off;
}

// Zeros of both signs: the with-index members return the first zero with its
// own sign at every level, like the rule.
TEST_P(Reduce, SignedZerosKeepTheFirstOccurrence) {
    const int L = level();
    // 3 elements stay with the scalar rule, 40 are enough for the vector code, and 2100 reach into
    // a second block of 2048.
    for (int len : {3, 40, 2100}) {
        std::vector<F32> v(static_cast<size_t>(len), 1.0f);
        std::vector<F64> d(static_cast<size_t>(len), 1.0);
        v[1] = 0.0f, v[2] = -0.0f;
        d[1] = 0.0, d[2] = -0.0;
        // Another -0 in the second block: it equals the best so far and must not replace it, even
        // though its bit pattern is different.
        if (len > 2050) v[2049] = -0.0f, d[2049] = -0.0;
        for (size_t off : {0, 4}) {
            ElementBuffer<F32> b(v, off);
            ElementBuffer<F64> c(d, off);
            F32 r = 5;
            F64 rd = 5;
            int idx = -1;
            ASSERT_EQ(vlFindMinWithIndex_F32_Table[L](b.ptr(), len, &r, &idx), VL_OK);
            EXPECT_EQ(idx, 1);
            // 0.0 == -0.0, so only the sign bit shows that the value came from index 1 and not
            // from index 2.
            EXPECT_FALSE(std::signbit(r));
            ASSERT_EQ(vlFindMinWithIndex_F64_Table[L](c.ptr(), len, &rd, &idx), VL_OK);
            EXPECT_EQ(idx, 1);
            EXPECT_FALSE(std::signbit(rd));
        }
    }
}

// ---------------------------------------------------------------------------
// Tables and entry points

TEST(ReduceDispatch, TablesHoldEachLevelsOwnImplementation) {
// Pastes the level suffixes onto a name and compares addresses, not results. Levels may give equal
// results, so a slot filled with a neighbour's function would pass a test of values but fails
// here.
#define VL_EXPECT_TABLE(name)                                 \
    EXPECT_EQ(name##_Table[0], &name##_Generic) << #name; \
    EXPECT_EQ(name##_Table[1], &name##_SSE) << #name;     \
    EXPECT_EQ(name##_Table[2], &name##_SSE2) << #name;    \
    EXPECT_EQ(name##_Table[3], &name##_SSE3) << #name;    \
    EXPECT_EQ(name##_Table[4], &name##_SSSE3) << #name;
    VL_EXPECT_TABLE(vlSum_F32)
    VL_EXPECT_TABLE(vlSumScaled_I32)
    VL_EXPECT_TABLE(vlFindMin_F32)
    VL_EXPECT_TABLE(vlFindMin_F64)
    VL_EXPECT_TABLE(vlFindMin_I16)
    VL_EXPECT_TABLE(vlFindMinMax_F64)
    VL_EXPECT_TABLE(vlFindMinWithIndex_F32)
    VL_EXPECT_TABLE(vlFindMinWithIndex_F64)
    VL_EXPECT_TABLE(vlFindMaxWithIndex_F32)
    VL_EXPECT_TABLE(vlFindMaxWithIndex_F64)
    VL_EXPECT_TABLE(vlFindMaxWithIndex_I16)
#undef VL_EXPECT_TABLE
}

// The entry points follow vlActiveCpuVariant: the cancellation {2^60, 1, -2^60,
// 1} sums to 2 in the generic order and to 1 in the precise SIMD order.
TEST(ReduceDispatch, EntryPointsRunTheActiveLevel) {
    // Kept because the loop changes a global that the entry points read, and other tests run in
    // the same process.
    const int saved = vlActiveCpuVariant;
    const float big = 1152921504606846976.0f;
    ElementBuffer<F32> b({big, 1, -big, 1}, 0);
    ElementBuffer<F64> d({4, -1, 7, -1}, 0);
    // Stops at the highest level the host supports, since a higher one could execute instructions
    // this processor does not have.
    for (int level = 0; level <= vltest::HostMaxLevel(); ++level) {
        vlActiveCpuVariant = level;
        F32 s = 0;
        EXPECT_EQ(vlSum_F32(b.ptr(), 4, &s, VL_HINT_PRECISION), VL_OK);
        // This is the check that tells the levels apart; the extremes below are the same at every
        // level and show that each entry point reaches a working function.
        EXPECT_EQ(s, level == 0 ? 2.0f : 1.0f) << level;
        F32 v = 0;
        F64 mn = 0, mx = 0;
        int idx = -1;
        EXPECT_EQ(vlFindMin_F32(b.ptr(), 4, &v), VL_OK);
        EXPECT_EQ(v, -big);
        EXPECT_EQ(vlFindMaxWithIndex_F32(b.ptr(), 4, &v, &idx), VL_OK);
        EXPECT_EQ(idx, 0);
        EXPECT_EQ(vlFindMinWithIndex_F32(b.ptr(), 4, &v, &idx), VL_OK);
        EXPECT_EQ(idx, 2);
        EXPECT_EQ(vlFindMin_F64(d.ptr(), 4, &mn), VL_OK);
        EXPECT_EQ(mn, -1);
        EXPECT_EQ(vlFindMinMax_F64(d.ptr(), 4, &mn, &mx), VL_OK);
        EXPECT_EQ(mx, 7);
        EXPECT_EQ(vlFindMinWithIndex_F64(d.ptr(), 4, &mn, &idx), VL_OK);
        // -1 stands at index 1 and 3, so the first-occurrence rule must hold through the entry
        // point as well.
        EXPECT_EQ(idx, 1);
        EXPECT_EQ(vlFindMaxWithIndex_F64(d.ptr(), 4, &mx, &idx), VL_OK);
        EXPECT_EQ(idx, 2);
    }
    // The loop uses EXPECT, which carries on after a failure, so this line is reached even then.
    // An ASSERT above would return early and leave the wrong level active.
    vlActiveCpuVariant = saved;
}

// Supplies the levels for the Reduce cases. The two ReduceDispatch tests are plain TESTs and run
// once without it.
VL_INSTANTIATE_LEVELS(Reduce);

}  // namespace
