// Scaled integer addition at every level, held to the 64-bit definition: the
// exact sum times 2^-s, rounded to nearest with ties to even, saturated.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "vector/FloatTestUtil.h"
#include "vector/VectorTestSupport.h"
#include "vector/vlArith.h"

namespace {

using vltest::GuardedBuffer;

// Independent of the kernels: rounding by comparing twice the remainder.
I32 Reference(I32 a, I32 d, int s) {
    // Widening before the addition keeps the sum exact: INT32_MIN + INT32_MIN is -2^32, which 32
    // bits cannot hold.
    const int64_t sum = static_cast<int64_t>(a) + d;
    int64_t r;
    if (s >= 0) {
        // The sum is at most 2^32 in magnitude, so a shift of 40 leaves far less than one half.
        // Returning here also keeps larger factors such as 1000 out of the shift below, which is
        // undefined from 64 on.
        if (s >= 40) return 0;
        const int64_t div = int64_t{1} << s;
        int64_t q = sum / div, rem = sum % div;
        // C++ division truncates towards zero. This step turns it into a floor with a remainder
        // from 0 to div - 1, so one rounding rule serves both signs.
        if (rem < 0) {
            q -= 1;
            rem += div;
        }
        // Round up above one half, and at exactly one half only if q is odd. For a sum of -5 and s
        // = 1, the floor is -3 with remainder 1; that is a tie on an odd q, so the result is -2.
        if (2 * rem > div || (2 * rem == div && (q & 1))) ++q;
        r = q;
    } else {
        const int n = -s;
        // Zero stays zero under any upscaling, so it must be caught before the saturating return,
        // which knows only positive and negative sums.
        if (sum == 0) return 0;
        // A nonzero sum times 2^32 or more is outside the 32-bit range. With n at most 31 the
        // product below still fits: the extreme case, -2^32 times 2^31, is exactly -2^63.
        if (n >= 32) return sum > 0 ? INT32_MAX : INT32_MIN;
        r = sum * (int64_t{1} << n);
    }
    return r > INT32_MAX ? INT32_MAX : r < INT32_MIN ? INT32_MIN : static_cast<I32>(r);
}

class AddScaled : public vltest::LevelTest {};

TEST_P(AddScaled, EdgeCases) {
    const auto add = vlAddScaled_I32_InPlace_Table[level()];
    struct Case {
        int s;
        I32 a, d, want;
    };
    // A positive s divides by 2^s and a negative one multiplies by 2^-s. The rows sit on both
    // sides of the rounding ties and of the saturation limits.
    const Case cases[] = {
        {0, 0x7FFFFFFF, 1, 0x7FFFFFFF},
        {0, INT32_MIN, -1, INT32_MIN},
        {0, INT32_MIN, INT32_MIN, INT32_MIN},
        {0, -5, 3, -2},
        {1, 1, 2, 2},    // 3 -> 1.5 -> 2
        {1, 2, 3, 2},    // 5 -> 2.5 -> 2
        {1, 3, 4, 4},    // 7 -> 3.5 -> 4
        {1, 0, -1, 0},   // -1 -> -0.5 -> 0
        {1, -2, -3, -2}, // -5 -> -2.5 -> -2
        {32, 0x40000000, 0x40000000, 0},          // 2^31 -> 0.5 -> 0
        {32, 0x7FFFFFFF, 0x7FFFFFFF, 1},          // 2^32 - 2
        {32, INT32_MIN, 0, 0},                    // -2^31 -> -0.5 -> 0
        {32, INT32_MIN, INT32_MIN, -1},           // -2^32
        {33, 0x7FFFFFFF, 0x7FFFFFFF, 0},
        {1000, -7, -9, 0},
        {-1, 0x3FFFFFFF, 0, 0x7FFFFFFE},
        {-1, 0x40000000, 0, 0x7FFFFFFF},
        {-1, INT32_MIN, 0, INT32_MIN},
        {-1, -0x40000001, 0, INT32_MIN},
        {-31, 1, 0, INT32_MAX},
        {-31, 0, 0, 0},
        {-31, -1, 0, INT32_MIN},
        {-1000, 5, -4, INT32_MAX},
        {-1000, 5, -5, 0},
        {-1000, INT32_MIN, INT32_MAX, INT32_MIN},
        {2, 2, 0, 0},    // 0.5 -> 0
        {2, 6, 0, 2},    // 1.5 -> 2
        {2, -2, 0, 0},   // -0.5 -> 0
        {2, -6, 0, -2},  // -1.5 -> -2
    };
    for (const Case& c : cases) {
        for (int n : {1, 5, 13}) {  // the short path and the vector blocks
            // All elements of a run are equal, so every position must give the same result
            // whichever loop handles it.
            std::vector<I32> src(n, c.a), dst(n, c.d);
            ASSERT_EQ(add(src.data(), dst.data(), n, c.s), VL_OK);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(dst[i], c.want) << c.a << " + " << c.d << " scale " << c.s << " n " << n;
            ASSERT_EQ(Reference(c.a, c.d, c.s), c.want);  // the oracle agrees with the table
        }
    }
}

// Random sums, with a share of values near the saturation and rounding
// boundaries, for every scale factor from -35 to 40, over lengths 1..20 and
// misaligned arrays.
TEST_P(AddScaled, MatchesTheDefinitionForScaleFactorsMinus35To40) {
    const auto add = vlAddScaled_I32_InPlace_Table[level()];
    const auto addConst = vlAddConstScaled_I32_InPlace_Table[level()];
    vltest::Rng rng(21);
    // Besides plain random words, this yields small numbers, values within 15 of either end of the
    // range, and powers of two up to 2^30, of both signs, shifted by -2 to 2. Those bring sums
    // close to ties and limits.
    auto value = [&]() -> I32 {
        const uint32_t r = rng.Next32();
        switch (r % 6) {
        case 0: return static_cast<I32>(rng.Next32());
        case 1: return static_cast<I32>(rng.Next32() % 64) - 32;
        case 2: return INT32_MAX - static_cast<I32>(rng.Next32() % 16);
        case 3: return INT32_MIN + static_cast<I32>(rng.Next32() % 16);
        case 4: return static_cast<I32>(1U << (rng.Next32() % 31)) + static_cast<I32>(rng.Next32() % 5) - 2;
        default: return -static_cast<I32>(1U << (rng.Next32() % 31)) + static_cast<I32>(rng.Next32() % 5) - 2;
        }
    };
    for (int s = -35; s <= 40; ++s) {
        for (int n = 1; n <= 20; ++n) {
            // The destination offset 2 is not a multiple of the element size, so stepping by whole
            // elements never reaches a 16-byte boundary.
            for (size_t dOff : {0, 4, 8, 12, 2}) {
                // The source offset changes with the length, so the two arrays meet in many
                // relative alignments without another loop.
                const size_t sOff = (dOff * 3 + static_cast<size_t>(n)) % 16;
                GuardedBuffer sb(n * 4, sOff, 1), db(n * 4, dOff, 2);
                std::vector<I32> a(n), d(n);
                for (int i = 0; i < n; ++i) {
                    a[i] = value();
                    d[i] = value();
                }
                // The guarded arrays may be misaligned for I32, so values go in by memcpy and are
                // read back through Bits.
                std::memcpy(sb.data(), a.data(), n * 4);
                std::memcpy(db.data(), d.data(), n * 4);
                ASSERT_EQ(add(sb.as<I32>(), db.as<I32>(), n, s), VL_OK);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(vltest::Bits<I32>(db.as<I32>() + i), Reference(a[i], d[i], s))
                        << a[i] << " + " << d[i] << " scale " << s << " n " << n << " i " << i;
                ASSERT_TRUE(db.GuardsIntact());

                // The constant form must match the same definition with one source value for every
                // element. The destination is refilled first, because the previous call overwrote
                // it.
                const I32 c = a[0];
                std::memcpy(db.data(), d.data(), n * 4);
                ASSERT_EQ(addConst(c, db.as<I32>(), n, s), VL_OK);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(vltest::Bits<I32>(db.as<I32>() + i), Reference(c, d[i], s))
                        << c << " + " << d[i] << " scale " << s << " n " << n << " i " << i;
                ASSERT_TRUE(db.GuardsIntact());
            }
        }
    }
}

TEST_P(AddScaled, ConstantZero) {
    const auto addConst = vlAddConstScaled_I32_InPlace_Table[level()];
    // Scale factor 0 and constant 0: the array is not touched.
    GuardedBuffer b(40, 4, 3);
    ASSERT_EQ(addConst(0, b.as<I32>(), 10, 0), VL_OK);
    EXPECT_TRUE(b.Unchanged());
    // Constant 0 and scale factor 1: every element halved, ties to even.
    std::vector<I32> v = {1, 2, 3, 5, -1, -3, -5, 7, 9, 11, 13, INT32_MIN, INT32_MAX};
    // The last element shows the tie rule at the limit: INT32_MAX / 2 is 1073741823.5, and the
    // even neighbour is 0x40000000.
    const std::vector<I32> want = {0, 1, 2, 2, 0, -2, -2, 4, 4, 6, 6, -0x40000000, 0x40000000};
    ASSERT_EQ(addConst(0, v.data(), static_cast<int>(v.size()), 1), VL_OK);
    EXPECT_EQ(v, want);
    // A positive constant saturates only upwards, a negative one only downwards.
    std::vector<I32> w(12, INT32_MAX - 1);
    // One element near the opposite limit sits among the others, so a block has to treat its lanes
    // separately.
    w[3] = INT32_MIN;
    ASSERT_EQ(addConst(5, w.data(), 12, 0), VL_OK);
    EXPECT_EQ(w[0], INT32_MAX);
    EXPECT_EQ(w[3], INT32_MIN + 5);
    // This call works on the result of the previous one: w[0] was clamped to INT32_MAX and now
    // drops by 5, while w[3] returns exactly to INT32_MIN.
    ASSERT_EQ(addConst(-5, w.data(), 12, 0), VL_OK);
    EXPECT_EQ(w[0], INT32_MAX - 5);
    EXPECT_EQ(w[3], INT32_MIN);
}

VL_INSTANTIATE_LEVELS(AddScaled);

}  // namespace
