// The test helpers themselves: a guard that cannot see a stray write would
// make every kernel test pass.

#include <gtest/gtest.h>

#include "vector/VectorTestSupport.h"
#include "vector/vlTransform.h"

// The transform declarations compile on their own and carry the documented values.
static_assert(VL_FFT_SCALE_FORWARD == 1 && VL_FFT_SCALE_INVERSE == 2 && VL_FFT_SCALE_SQRT == 4 &&
              VL_FFT_SCALE_NONE == 8 && VL_FFT_PLAN_ID == 4);
static_assert(VL_HINT_DEFAULT == 0 && VL_HINT_SPEED == 1 && VL_HINT_PRECISION == 2);

namespace {

TEST(VectorTestSupport, GuardsSeeWritesJustOutsideTheRegion) {
    for (size_t offset : {size_t{0}, size_t{5}, size_t{15}}) {
        {
            vltest::GuardedBuffer b(10, offset);
            EXPECT_TRUE(b.GuardsIntact());
            EXPECT_TRUE(b.Unchanged());
            // Inverting a byte is certain to change it. Writing the first and last bytes of the
            // region checks that legal writes right at the edges do not trip the guards.
            b.data()[0] ^= 0xFF;
            b.data()[9] ^= 0xFF;
            EXPECT_TRUE(b.GuardsIntact());
            EXPECT_FALSE(b.Unchanged());
            EXPECT_NE(b.data()[0], b.original(0));
            EXPECT_EQ(b.data()[1], b.original(1));
        }
        {
            // Each side gets a fresh buffer, so a failure to notice one guard cannot be hidden by
            // the other having changed.
            vltest::GuardedBuffer b(10, offset);
            b.FlipGuardByte(-1);
            EXPECT_FALSE(b.GuardsIntact());
        }
        {
            vltest::GuardedBuffer b(10, offset);
            b.FlipGuardByte(10);
            EXPECT_FALSE(b.GuardsIntact());
        }
    }
}

TEST(VectorTestSupport, RegionPlacementAndPattern) {
    for (size_t offset = 0; offset < 16; ++offset) {
        vltest::GuardedBuffer b(100, offset, 3);
        // The front guard is exactly 64 bytes, so it does not disturb the alignment and the
        // address modulo 64 equals the offset.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data()) % 64, offset);
        for (size_t i = 0; i < b.size(); ++i) ASSERT_NE(b.data()[i], 0) << "zero-fills must show";
    }
    vltest::GuardedBuffer a(64, 0, 1), c(64, 0, 2);
    EXPECT_NE(std::memcmp(a.data(), c.data(), 64), 0) << "seeds give different contents";
}

TEST(VectorTestSupport, LengthsCoverOneTo130AndThresholds) {
    const auto lengths = vltest::TestLengths({1, 8192});
    // 130 swept lengths plus 8191, 8192 and 8193 make 133; threshold 1 adds nothing, since 0 is
    // dropped and 1 and 2 are already present.
    ASSERT_EQ(lengths.size(), 133U);
    EXPECT_EQ(lengths.front(), 1);
    EXPECT_EQ(lengths[129], 130);
    EXPECT_EQ(lengths[130], 8191);
    EXPECT_EQ(lengths.back(), 8193);
}

}  // namespace
