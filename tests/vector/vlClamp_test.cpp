// Clamps and the element-wise maximum at every level: argument checks, the
// documented cases, every length and address offset against the scalar rule,
// the integer write-back blocks, and the NaN results that differ by level.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "vector/ElementBuffer.h"
#include "vector/VectorTestSupport.h"
#include "vector/vlClamp.h"

namespace {

using vltest::ElementBuffer;
using vltest::TestRandom;

constexpr float kNaNF = std::numeric_limits<float>::quiet_NaN();
constexpr double kNaND = std::numeric_limits<double>::quiet_NaN();

// A clamp works in place on the array it is given and reports through its status, so the tests
// compare both the returned code and the buffer.
template <typename T>
using ClampFn = vlStatus (*)(T*, int, T);

// Holds one level's six clamps, so a test body can pick below or above with a flag and stay the
// same for every level.
struct ClampTables {
    ClampFn<F32> belowF32, aboveF32;
    ClampFn<F64> belowF64, aboveF64;
    ClampFn<I32> belowI32, aboveI32;
};

// The initializers fill the fields by position. Swapping the below and above entries of one
// element type would still compile and would exchange the two operations, so this order must
// follow the declaration.
ClampTables TablesFor(int level) {
    return {vlClampBelow_F32_InPlace_Table[level], vlClampAbove_F32_InPlace_Table[level],
            vlClampBelow_F64_InPlace_Table[level], vlClampAbove_F64_InPlace_Table[level],
            vlClampBelow_I32_InPlace_Table[level], vlClampAbove_I32_InPlace_Table[level]};
}

// The documented rule for arrays without NaN.
template <typename T>
T ClampRule(T v, T limit, bool above) {
    // The comparisons are strict, so an element equal to the limit keeps its own bits: -0 clamped
    // at +0 stays -0. A NaN on either side makes both comparisons false and returns v.
    if (above) return v > limit ? limit : v;
    return v < limit ? limit : v;
}

// Compares bytes because == would call -0 and +0 equal and would call a NaN different from itself.
// The NaN and signed-zero tests depend on both distinctions.
template <typename T>
::testing::AssertionResult SameBits(const std::vector<T>& got, const std::vector<T>& want) {
    // The sizes must match before the loop, which indexes want by the length of got.
    if (got.size() != want.size()) return ::testing::AssertionFailure() << "size differs";
    for (size_t i = 0; i < got.size(); ++i)
        if (std::memcmp(&got[i], &want[i], sizeof(T)) != 0)
            return ::testing::AssertionFailure() << "element " << i << ": got " << got[i] << ", want " << want[i];
    return ::testing::AssertionSuccess();
}

class Clamp : public vltest::LevelTest {};

// Each null call also passes a bad length, so the expected code proves that the pointer check
// wins. With valid pointers the same lengths must give the length error.
TEST_P(Clamp, NullPointerAndLengthChecksWriteNothing) {
    const ClampTables t = TablesFor(level());
    const auto maxEw = vlMaxElementwise_F32_InPlace_Table[level()];
    ElementBuffer<F32> f({1, 2, 3}, 0);
    ElementBuffer<F64> d({1, 2, 3}, 0);
    ElementBuffer<I32> n({1, 2, 3}, 0);
    // Every element of g is greater than its partner in f, so a maximum that ran despite the bad
    // length would show up in f.
    ElementBuffer<F32> g({4, 5, 6}, 4);
    for (int len : {0, -1, INT_MIN}) {
        EXPECT_EQ(t.belowF32(nullptr, len, 0.f), VL_ERR_NULL_POINTER);
        EXPECT_EQ(t.aboveF32(nullptr, len, 0.f), VL_ERR_NULL_POINTER);
        EXPECT_EQ(t.belowF64(nullptr, len, 0.0), VL_ERR_NULL_POINTER);
        EXPECT_EQ(t.aboveF64(nullptr, len, 0.0), VL_ERR_NULL_POINTER);
        EXPECT_EQ(t.belowI32(nullptr, len, 0), VL_ERR_NULL_POINTER);
        EXPECT_EQ(t.aboveI32(nullptr, len, 0), VL_ERR_NULL_POINTER);
        EXPECT_EQ(maxEw(nullptr, g.ptr(), len), VL_ERR_NULL_POINTER);
        EXPECT_EQ(maxEw(f.ptr(), nullptr, len), VL_ERR_NULL_POINTER);

        // The limits are chosen so that any element processed would change: 10 is above all of 1,
        // 2, 3 for the clamp below, and -10 is under all of them for the clamp above.
        EXPECT_EQ(t.belowF32(f.ptr(), len, 10.f), VL_ERR_BAD_LENGTH);
        EXPECT_EQ(t.aboveF32(f.ptr(), len, -10.f), VL_ERR_BAD_LENGTH);
        EXPECT_EQ(t.belowF64(d.ptr(), len, 10.0), VL_ERR_BAD_LENGTH);
        EXPECT_EQ(t.aboveF64(d.ptr(), len, -10.0), VL_ERR_BAD_LENGTH);
        EXPECT_EQ(t.belowI32(n.ptr(), len, 10), VL_ERR_BAD_LENGTH);
        EXPECT_EQ(t.aboveI32(n.ptr(), len, -10), VL_ERR_BAD_LENGTH);
        // The first argument is the source and the second the destination, so f is the array at
        // risk in this call.
        EXPECT_EQ(maxEw(g.ptr(), f.ptr(), len), VL_ERR_BAD_LENGTH);
    }
    EXPECT_EQ(f.Get(), (std::vector<F32>{1, 2, 3}));
    EXPECT_EQ(d.Get(), (std::vector<F64>{1, 2, 3}));
    EXPECT_EQ(n.Get(), (std::vector<I32>{1, 2, 3}));
    EXPECT_EQ(g.Get(), (std::vector<F32>{4, 5, 6}));
}

TEST_P(Clamp, DocumentedCases) {
    const ClampTables t = TablesFor(level());
    struct IntCase {
        std::vector<I32> in;
        bool above;
        I32 limit;
        std::vector<I32> out;
    };
    // INT_MIN as a lower limit and INT_MAX as an upper one must change nothing. The nine-element
    // rows fill one block of 8 and leave one element for the scalar tail: with lower limit 1, the
    // inputs 3 and -3 become 3 and 1, and the final 1 equals the limit and stays.
    const IntCase ints[] = {
        {{-5, 0, 5}, false, 0, {0, 0, 5}},
        {{-5, 0, 5}, true, 0, {-5, 0, 0}},
        {{7}, false, 9, {9}},
        {{7}, true, 3, {3}},
        {{INT_MIN, -1, 0, INT_MAX}, false, INT_MIN, {INT_MIN, -1, 0, INT_MAX}},
        {{INT_MIN, -1, 0, INT_MAX}, true, INT_MAX, {INT_MIN, -1, 0, INT_MAX}},
        {{INT_MIN, -1, 0, INT_MAX, 3, -3, 8, -8, 1}, false, 1, {1, 1, 1, INT_MAX, 3, 1, 8, 1, 1}},
        {{INT_MIN, -1, 0, INT_MAX, 3, -3, 8, -8, 1}, true, -1, {INT_MIN, -1, -1, -1, -1, -3, -1, -8, -1}},
    };
    // Offset 2 places the four-byte integers at addresses that are not multiples of four, which
    // the clamps must accept.
    for (const auto& c : ints)
        for (size_t off : {0, 4, 2}) {
            ElementBuffer<I32> b(c.in, off);
            auto fn = c.above ? t.aboveI32 : t.belowI32;
            ASSERT_EQ(fn(b.ptr(), static_cast<int>(c.in.size()), c.limit), VL_OK);
            EXPECT_EQ(b.Get(), c.out) << "above " << c.above << " limit " << c.limit << " offset " << off;
        }

    struct FloatCase {
        std::vector<F32> in;
        bool above;
        F32 limit;
        std::vector<F32> out;
    };
    // 1e-40f is subnormal as an F32. It has to survive both as an element and as the limit, and
    // the bit comparison fails if either is flushed to zero. In the last row infinity comes down
    // to exactly that value.
    const FloatCase floats[] = {
        {{-1.5f, 2.0f, 3.5f}, true, 2.0f, {-1.5f, 2.0f, 2.0f}},
        {{-1.5f, 2.0f, 3.5f}, false, 2.0f, {2.0f, 2.0f, 3.5f}},
        {{0.25f}, false, 1.0f, {1.0f}},
        {{0.25f}, true, 0.0f, {0.0f}},
        {{-INFINITY, INFINITY, -1e30f, 1e-40f}, false, -1e30f, {-1e30f, INFINITY, -1e30f, 1e-40f}},
        {{-INFINITY, INFINITY, -1e30f, 1e-40f}, true, 1e-40f, {-INFINITY, 1e-40f, -1e30f, 1e-40f}},
    };
    for (const auto& c : floats)
        for (size_t off : {0, 4, 1}) {
            ElementBuffer<F32> b(c.in, off);
            auto fn = c.above ? t.aboveF32 : t.belowF32;
            ASSERT_EQ(fn(b.ptr(), static_cast<int>(c.in.size()), c.limit), VL_OK);
            EXPECT_TRUE(SameBits(b.Get(), c.out)) << "above " << c.above << " offset " << off;

            // Widening an F32 to F64 is exact, and the limit is widened the same way in the call.
            // The F32 table therefore serves as the F64 table with no rounding difference between
            // limit and expected value.
            std::vector<F64> in64(c.in.begin(), c.in.end()), out64(c.out.begin(), c.out.end());
            ElementBuffer<F64> d(in64, off);
            auto fn64 = c.above ? t.aboveF64 : t.belowF64;
            ASSERT_EQ(fn64(d.ptr(), static_cast<int>(in64.size()), c.limit), VL_OK);
            EXPECT_TRUE(SameBits(d.Get(), out64)) << "F64 above " << c.above << " offset " << off;
        }
}

// Every length to past the widest step at every byte offset (misaligned for the
// element included), with limits below, inside and above the data.
template <typename T, typename Make>
void SweepAgainstRule(ClampFn<T> below, ClampFn<T> above, Make make, const std::vector<T>& limits) {
    // A fixed seed gives the same data on every run, so a reported length, offset and limit can be
    // reproduced.
    TestRandom rnd(7);
    for (long long n : vltest::TestLengths({256})) {
        std::vector<T> in(static_cast<size_t>(n));
        for (T& v : in) v = make(rnd);
        for (size_t off = 0; off < 16; ++off) {
            // One buffer serves all limits at this offset, which is why its contents must be set
            // again before each call.
            ElementBuffer<T> b(in, off, static_cast<unsigned>(n));
            for (T limit : limits)
                for (bool isAbove : {false, true}) {
                    // The expected array is built from the untouched input, not from the buffer,
                    // so the result of one limit cannot leak into the next.
                    std::vector<T> want(in);
                    for (T& v : want) v = ClampRule(v, limit, isAbove);
                    // The previous call clamped the buffer in place. Without this reset the next
                    // limit would work on elements that were already changed.
                    b.Set(in);
                    ASSERT_EQ((isAbove ? above : below)(b.ptr(), static_cast<int>(n), limit), VL_OK);
                    ASSERT_TRUE(SameBits(b.Get(), want))
                        << "n " << n << " offset " << off << " limit " << limit << " above " << isAbove;
                    // The element comparison sees only the n elements themselves; the guards catch
                    // a block write that runs past either end.
                    ASSERT_TRUE(b.GuardsIntact()) << "n " << n << " offset " << off;
                }
        }
    }
}

TEST_P(Clamp, EveryLengthAndOffsetFollowsTheRule) {
    const ClampTables t = TablesFor(level());
    // The data lies between -100 and 100, so the outer limits give the two extremes. At -1000 the
    // clamp below changes nothing and the clamp above replaces every element; at 1000 it is the
    // other way round.
    SweepAgainstRule<F32>(t.belowF32, t.aboveF32,
                          [](TestRandom& r) { return static_cast<F32>(r.Uniform(-100, 100)); },
                          {-1000.f, -3.5f, 0.5f, 1000.f});
    SweepAgainstRule<F64>(t.belowF64, t.aboveF64, [](TestRandom& r) { return r.Uniform(-100, 100); },
                          {-1000.0, -3.5, 0.5, 1000.0});
    // INT_MIN and INT_MAX as limits would expose a comparison made by subtraction, which can
    // overflow for such operands.
    SweepAgainstRule<I32>(t.belowI32, t.aboveI32,
                          [](TestRandom& r) { return static_cast<I32>(r.Next() >> 32); },
                          {INT_MIN, -7, 0, 123456, INT_MAX});
}

// Only one element needs changing, in the first block of 8, the last block or
// the scalar tail: the blocks that are written back only on change must still
// write that one.
TEST_P(Clamp, IntegerSingleChangeInEveryBlockPosition) {
    const ClampTables t = TablesFor(level());
    // 8 and 16 are whole blocks, while 9, 17 and 33 leave one element over. 33 is four blocks of 8
    // and a tail of one.
    for (int n : {8, 9, 16, 17, 33}) {
        for (size_t off : {0, 4, 8, 12, 2}) {
            for (int pos = 0; pos < n; ++pos) {
                std::vector<I32> in(static_cast<size_t>(n), 50);
                // With limit 0 this is the only element under the limit. If its block is wrongly
                // judged unchanged, -50 stays in the buffer and the comparison fails at this
                // position.
                in[static_cast<size_t>(pos)] = -50;
                ElementBuffer<I32> b(in, off);
                ASSERT_EQ(t.belowI32(b.ptr(), n, 0), VL_OK);
                std::vector<I32> want(static_cast<size_t>(n), 50);
                want[static_cast<size_t>(pos)] = 0;
                ASSERT_EQ(b.Get(), want) << "below, n " << n << " offset " << off << " pos " << pos;

                // The mirrored case: now the lone 50 is the only element over the limit 0, and the
                // same buffer is reused after its contents are replaced.
                in.assign(static_cast<size_t>(n), -50);
                in[static_cast<size_t>(pos)] = 50;
                b.Set(in);
                ASSERT_EQ(t.aboveI32(b.ptr(), n, 0), VL_OK);
                want.assign(static_cast<size_t>(n), -50);
                want[static_cast<size_t>(pos)] = 0;
                ASSERT_EQ(b.Get(), want) << "above, n " << n << " offset " << off << " pos " << pos;
                ASSERT_TRUE(b.GuardsIntact());
            }
        }
    }
}

// Which level family a NaN or signed-zero element follows.
enum class NaNRule { Generic, MinMax, SignMagnitude };

NaNRule F32Rule(int level) { return level == 0 ? NaNRule::Generic : NaNRule::MinMax; }
// Level 1 is the SSE entry of the tables. SSE has packed minimum and maximum instructions for
// single precision only, and this level follows a rule of its own for F64, while F32 already
// follows the min/max rule there.
NaNRule F64Rule(int level) {
    return level == 0 ? NaNRule::Generic : level == 1 ? NaNRule::SignMagnitude : NaNRule::MinMax;
}

// Elements: +NaN, -NaN, -0 and +0 (in every position of the vector and scalar
// paths: the array is long enough for both, the special values repeated).
template <typename T>
std::vector<T> SpecialInput(T nan) {
    std::vector<T> in;
    // The period of 5 shares no factor with vector widths of 2, 4 or 8, so each value visits every
    // lane. The +NaN elements sit at 0, 5, 10 and 15, which are lanes 0, 1, 2 and 3 of a four-wide
    // vector.
    for (int i = 0; i < 40; ++i) {
        const int k = i % 5;
        in.push_back(k == 0 ? nan : k == 1 ? -nan : k == 2 ? T(-0.0) : k == 3 ? T(0.0) : T(5.0));
    }
    return in;
}

// Predicts the result bit for bit, including the sign of a NaN or zero that is kept. The limit
// itself must not be NaN here; NaNLimit covers that case.
template <typename T>
std::vector<T> SpecialExpected(const std::vector<T>& in, T limit, bool above, NaNRule rule) {
    std::vector<T> out(in);
    for (T& v : out) {
        const bool nan = std::isnan(v);
        // signbit reads the sign of NaNs and zeros too, where a comparison with 0 would not reveal
        // it.
        const bool negSign = std::signbit(v);
        switch (rule) {
            case NaNRule::Generic:  // below keeps NaN, above replaces it; equal zeros stay
                // The generic comparisons are false for NaN, and the two directions resolve that
                // differently, so NaN cannot go through ClampRule, which would keep it both times.
                if (nan) {
                    if (above) v = limit;
                } else {
                    v = ClampRule(v, limit, above);
                }
                break;
            case NaNRule::MinMax:  // NaN and equal elements become the limit
                // The equality branch matters only for zeros: -0 == +0 holds, so -0 with limit +0
                // takes the bits of the limit and becomes +0. ClampRule would leave it as -0.
                if (nan || v == limit) v = limit;
                else v = ClampRule(v, limit, above);
                break;
            case NaNRule::SignMagnitude:  // NaN beyond the infinity of its sign, -0 < +0
                if (nan) {
                    // A positive NaN counts as greater than +infinity and a negative one as less
                    // than -infinity. With limit 1, the clamp below turns -NaN into 1 and keeps
                    // +NaN, and the clamp above does the reverse.
                    if (above ? !negSign : negSign) v = limit;
                } else if (v == 0 && limit == 0) {
                    // ClampRule sees the two zeros as equal, so their order is decided from the
                    // sign bits: -0 is raised to a +0 limit by the clamp below, and +0 is lowered
                    // to a -0 limit by the clamp above. Zeros of the same sign stay as they are.
                    const bool vBelow = negSign && !std::signbit(limit);
                    const bool vAbove = !negSign && std::signbit(limit);
                    if (above ? vAbove : vBelow) v = limit;
                } else {
                    v = ClampRule(v, limit, above);
                }
                break;
        }
    }
    return out;
}

TEST_P(Clamp, NaNAndSignedZeroDependOnTheLevel) {
    const ClampTables t = TablesFor(level());
    for (bool above : {false, true}) {
        // The zero limits create ties with the zero elements, where the rules differ by sign. The
        // limits 1 and -1 show how NaNs are treated when no tie is involved.
        for (F32 limit : {0.0f, -0.0f, 1.0f, -1.0f}) {
            const auto in = SpecialInput<F32>(kNaNF);
            ElementBuffer<F32> b(in, 0);
            ASSERT_EQ((above ? t.aboveF32 : t.belowF32)(b.ptr(), static_cast<int>(in.size()), limit), VL_OK);
            EXPECT_TRUE(SameBits(b.Get(), SpecialExpected(in, limit, above, F32Rule(level()))))
                << "F32 above " << above << " limit " << limit;
        }
        for (F64 limit : {0.0, -0.0, 1.0, -1.0}) {
            const auto in = SpecialInput<F64>(kNaND);
            ElementBuffer<F64> b(in, 0);
            ASSERT_EQ((above ? t.aboveF64 : t.belowF64)(b.ptr(), static_cast<int>(in.size()), limit), VL_OK);
            EXPECT_TRUE(SameBits(b.Get(), SpecialExpected(in, limit, above, F64Rule(level()))))
                << "F64 above " << above << " limit " << limit;
        }
    }
}

// A NaN limit: the generic clamp above replaces every element (nothing is
// >= NaN) and below replaces none; the min/max levels write the limit
// everywhere.
TEST_P(Clamp, NaNLimit) {
    const ClampTables t = TablesFor(level());
    for (bool above : {false, true}) {
        ElementBuffer<F32> b({1, -2, 3, 4, 5, 6, 7, 8, 9}, 0);
        ASSERT_EQ((above ? t.aboveF32 : t.belowF32)(b.ptr(), 9, kNaNF), VL_OK);
        // False only for the generic clamp below. The loop then requires all nine elements to be
        // NaN, or none of them.
        const bool allNaN = level() > 0 || above;
        for (F32 v : b.Get()) EXPECT_EQ(std::isnan(v), allNaN) << "above " << above;
    }
}

TEST_P(Clamp, RelationValuesOtherThanGreaterActAsLess) {
    using ThresholdF32 = vlStatus (*)(F32*, int, F32, vlCmpOp);
    using ThresholdF64 = vlStatus (*)(F64*, int, F64, vlCmpOp);
    // The arrays are indexed by level(), so their order has to match the level numbering used by
    // the tables: generic, SSE, SSE2, SSE3, SSSE3.
    const ThresholdF32 f32[] = {vlThreshold_F32_InPlace_Generic, vlThreshold_F32_InPlace_SSE,
                                vlThreshold_F32_InPlace_SSE2, vlThreshold_F32_InPlace_SSE3,
                                vlThreshold_F32_InPlace_SSSE3};
    const ThresholdF64 f64[] = {vlThreshold_F64_InPlace_Generic, vlThreshold_F64_InPlace_SSE,
                                vlThreshold_F64_InPlace_SSE2, vlThreshold_F64_InPlace_SSE3,
                                vlThreshold_F64_InPlace_SSSE3};
    for (vlCmpOp op : {VL_CMP_LESS, VL_CMP_GREATER, 1, 2, 5, -1}) {
        // With limit 1 the greater relation lowers 3 and 9 to 1. Any other relation raises -3, 0.5
        // and -9 to 1, so the two outcomes differ in every element.
        ElementBuffer<F32> a({-3, 0.5f, 3, 9, -9}, 0);
        ElementBuffer<F64> d({-3, 0.5, 3, 9, -9}, 0);
        ASSERT_EQ(f32[level()](a.ptr(), 5, 1.0f, op), VL_OK);
        ASSERT_EQ(f64[level()](d.ptr(), 5, 1.0, op), VL_OK);
        // The branch looks at the value and not at the position in the list, so a plain number
        // that equals VL_CMP_GREATER is still checked against the right result.
        if (op == VL_CMP_GREATER) {
            EXPECT_EQ(a.Get(), (std::vector<F32>{-3, 0.5f, 1, 1, -9}));
            EXPECT_EQ(d.Get(), (std::vector<F64>{-3, 0.5, 1, 1, -9}));
        } else {
            EXPECT_EQ(a.Get(), (std::vector<F32>{1, 1, 3, 9, 1})) << "relation " << op;
            EXPECT_EQ(d.Get(), (std::vector<F64>{1, 1, 3, 9, 1})) << "relation " << op;
        }
        // The argument checks must hold for the unlisted relation values as well.
        EXPECT_EQ(f32[level()](nullptr, 5, 1.0f, op), VL_ERR_NULL_POINTER);
        EXPECT_EQ(f64[level()](d.ptr(), 0, 1.0, op), VL_ERR_BAD_LENGTH);
    }
}

TEST_P(Clamp, ElementwiseMaxDocumentedCase) {
    const auto maxEw = vlMaxElementwise_F32_InPlace_Table[level()];
    // The NaN in the source is not greater than 4, so the destination keeps 4. The first two pairs
    // take one element from each side.
    ElementBuffer<F32> src({1, 5, kNaNF}, 0), dst({2, 3, 4}, 0);
    ASSERT_EQ(maxEw(src.ptr(), dst.ptr(), 3), VL_OK);
    EXPECT_EQ(dst.Get(), (std::vector<F32>{2, 5, 4}));
    // Only one source element is compared, because comparing the whole vector with == would fail
    // on its NaN.
    EXPECT_EQ(src.Get()[1], 5.f);
    ElementBuffer<F32> one({-1}, 0), other({-2}, 0);
    ASSERT_EQ(maxEw(one.ptr(), other.ptr(), 1), VL_OK);
    EXPECT_EQ(other.Get(), std::vector<F32>{-1});
}

// The element-wise maximum gives the same bits at every level, NaN and signed
// zeros included: the source element is taken only when it is greater.
TEST_P(Clamp, ElementwiseMaxEveryLengthAndOffset) {
    const auto maxEw = vlMaxElementwise_F32_InPlace_Table[level()];
    TestRandom rnd(11);
    auto pick = [&]() -> F32 {
        // Four of the case labels yield special values, so pairs such as NaN against NaN or +0
        // against -0 come up often beside ordinary numbers.
        switch (rnd.Below(8)) {
            case 0: return kNaNF;
            case 1: return -kNaNF;
            case 2: return 0.0f;
            case 3: return -0.0f;
            default: return static_cast<F32>(rnd.Uniform(-10, 10));
        }
    };
    for (long long n : vltest::TestLengths({256, 4096})) {
        std::vector<F32> s(static_cast<size_t>(n)), d(static_cast<size_t>(n));
        for (size_t i = 0; i < s.size(); ++i) {
            s[i] = pick();
            d[i] = pick();
        }
        // Starting from the destination makes it the default. The strict comparison is false when
        // either side is NaN and when zeros meet, so a source of +0 leaves a destination of -0
        // untouched.
        std::vector<F32> want(d);
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i] > d[i]) want[i] = s[i];
        // The multiples of 4 move the start by whole elements within 16 bytes, while 1 and 6
        // misalign the elements themselves. Pairing them with the source offsets covers equal and
        // different alignments of the two arrays.
        const size_t dOffsets[] = {0, 4, 8, 12, 1, 6};
        for (size_t sOff : {0, 4, 8, 3})
            for (size_t dOff : dOffsets) {
                ElementBuffer<F32> sb(s, sOff, 3), db(d, dOff, 4);
                ASSERT_EQ(maxEw(sb.ptr(), db.ptr(), static_cast<int>(n)), VL_OK);
                ASSERT_TRUE(SameBits(db.Get(), want)) << "n " << n << " src " << sOff << " dst " << dOff;
                // The source is read only, and comparing bits also confirms that its NaNs are
                // unchanged.
                ASSERT_TRUE(SameBits(sb.Get(), s));
                ASSERT_TRUE(db.GuardsIntact());
            }
    }
}

// Levels agree on most values, so a slot holding another level's function could pass the value
// tests. Comparing addresses catches that.
TEST(ClampDispatch, TablesHoldEachLevelsOwnImplementation) {
// Token pasting builds the table name and the five function names from one stem, so the stem must
// match them exactly. The expansion ends with its own semicolon, which is why the uses below have
// none.
#define VL_EXPECT_TABLE(name)                                 \
    EXPECT_EQ(name##_Table[0], &name##_Generic) << #name; \
    EXPECT_EQ(name##_Table[1], &name##_SSE) << #name;     \
    EXPECT_EQ(name##_Table[2], &name##_SSE2) << #name;    \
    EXPECT_EQ(name##_Table[3], &name##_SSE3) << #name;    \
    EXPECT_EQ(name##_Table[4], &name##_SSSE3) << #name;
    VL_EXPECT_TABLE(vlClampBelow_F32_InPlace)
    VL_EXPECT_TABLE(vlClampBelow_F64_InPlace)
    VL_EXPECT_TABLE(vlClampBelow_I32_InPlace)
    VL_EXPECT_TABLE(vlClampAbove_F32_InPlace)
    VL_EXPECT_TABLE(vlClampAbove_F64_InPlace)
    VL_EXPECT_TABLE(vlClampAbove_I32_InPlace)
    VL_EXPECT_TABLE(vlMaxElementwise_F32_InPlace)
#undef VL_EXPECT_TABLE
}

// The entry points follow vlActiveCpuVariant: a NaN element clamped below is
// kept by the generic level and replaced by the others (a negative NaN at the
// sign-magnitude F64 level).
TEST(ClampDispatch, EntryPointsRunTheActiveLevel) {
    // The active variant is global state shared with other tests, so it is saved here. The checks
    // in the loop are EXPECT and not ASSERT, because a failed ASSERT would leave the function
    // before the value is restored.
    const int saved = vlActiveCpuVariant;
    for (int level = 0; level <= vltest::HostMaxLevel(); ++level) {
        vlActiveCpuVariant = level;
        ElementBuffer<F32> f({kNaNF, 3}, 0);
        ElementBuffer<F64> d({-kNaND, 3}, 0);  // the SSE level replaces a NaN by its sign
        EXPECT_EQ(vlClampBelow_F32_InPlace(f.ptr(), 2, 1.0f), VL_OK);
        EXPECT_EQ(vlClampBelow_F64_InPlace(d.ptr(), 2, 1.0), VL_OK);
        EXPECT_EQ(std::isnan(f.Get()[0]), level == 0) << level;
        EXPECT_EQ(std::isnan(d.Get()[0]), level == 0) << level;
        // These calls continue on the buffers just clamped below, so the second element goes from
        // 3 to the upper limit 2.
        EXPECT_EQ(vlClampAbove_F32_InPlace(f.ptr(), 2, 2.0f), VL_OK);
        EXPECT_EQ(vlClampAbove_F64_InPlace(d.ptr(), 2, 2.0), VL_OK);
        EXPECT_EQ(f.Get()[1], 2.0f);
        EXPECT_EQ(d.Get()[1], 2.0);
        ElementBuffer<I32> n({-1, 2}, 0);
        EXPECT_EQ(vlClampBelow_I32_InPlace(n.ptr(), 2, 0), VL_OK);
        EXPECT_EQ(vlClampAbove_I32_InPlace(n.ptr(), 2, 1), VL_OK);
        EXPECT_EQ(n.Get(), (std::vector<I32>{0, 1}));
        // One result comes from each array: 5 from the source and 1 from the destination.
        ElementBuffer<F32> s({5, 0}, 0), t({1, 1}, 0);
        EXPECT_EQ(vlMaxElementwise_F32_InPlace(s.ptr(), t.ptr(), 2), VL_OK);
        EXPECT_EQ(t.Get(), (std::vector<F32>{5, 1}));
    }
    // Tests that run later and rely on the initial variant would otherwise run at the last level
    // tried.
    vlActiveCpuVariant = saved;
}

// TEST_P bodies run only when their suite is instantiated; without this line none of the Clamp
// tests would run at any level.
VL_INSTANTIATE_LEVELS(Clamp);

}  // namespace
