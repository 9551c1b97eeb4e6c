// Copies, zero-fills and fills of 2^28 eight-byte elements at every level: the
// block is 2^31 bytes, one past the largest signed 32-bit byte count, so every
// byte count on the way must be computed in size_t.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "vector/VectorTestSupport.h"
#include "vector/vlMove.h"

namespace {

constexpr int kCount = 1 << 28;
constexpr size_t kBytes = static_cast<size_t>(kCount) * 8;
constexpr size_t kGuard = 64;
constexpr U8 kGuardByte = 0xA5;

// A block of kBytes at `offset` bytes past a 64-byte boundary, with guard bytes
// on both sides. malloc'ed and checked with memcmp: a byte-by-byte pattern over
// 2 GiB would take minutes under the sanitizers.
class BigBlock {
public:
    BigBlock(size_t offset, U8 fill) : offset_(offset) {
        base_ = static_cast<U8*>(std::aligned_alloc(64, kBytes + 2 * kGuard + 64));
        if (base_) {
            std::memset(base_, kGuardByte, kGuard + offset_);
            std::memset(data(), fill, kBytes);
            std::memset(data() + kBytes, kGuardByte, kGuard);
        }
    }
    ~BigBlock() { std::free(base_); }
    BigBlock(const BigBlock&) = delete;
    BigBlock& operator=(const BigBlock&) = delete;

    bool ok() const { return base_ != nullptr; }
    U8* data() const { return base_ + kGuard + offset_; }
    bool GuardsIntact() const {
        for (size_t i = 0; i < kGuard + offset_; ++i)
            if (base_[i] != kGuardByte) return false;
        for (size_t i = 0; i < kGuard; ++i)
            if (data()[kBytes + i] != kGuardByte) return false;
        return true;
    }
    // Every 8-byte element equals `element`.
    bool AllElements(const U8 (&element)[8]) const {
        U8 chunk[4096];
        for (size_t i = 0; i < sizeof chunk; i += 8) std::memcpy(chunk + i, element, 8);
        for (size_t at = 0; at < kBytes; at += sizeof chunk)
            if (std::memcmp(data() + at, chunk, sizeof chunk) != 0) return false;
        return true;
    }

private:
    size_t offset_;
    U8* base_ = nullptr;
};

class MoveLarge : public vltest::LevelTest {};

TEST_P(MoveLarge, TwoGibibyteBlocks) {
    const int L = level();
    BigBlock a(8, 0x5A), b(4, 0x00);
    ASSERT_TRUE(a.ok() && b.ok()) << "needs 4 GiB of memory";
    CF32* pa = reinterpret_cast<CF32*>(a.data());
    CF32* pb = reinterpret_cast<CF32*>(b.data());

    ASSERT_EQ(vlZeroFill_CF32_Table[L](pa, kCount), VL_OK);
    const U8 zero[8] = {};
    EXPECT_TRUE(a.AllElements(zero)) << "zero-fill";
    EXPECT_TRUE(a.GuardsIntact());

    ASSERT_EQ(vlFill_CF32_Table[L](1.5f, -2.0f, pa, kCount), VL_OK);
    const U8 pattern[8] = {0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0xC0};  // {1.5f, -2.0f}
    EXPECT_TRUE(a.AllElements(pattern)) << "fill";
    EXPECT_TRUE(a.GuardsIntact());

    ASSERT_EQ(vlCopy_CF32_Table[L](pa, pb, kCount), VL_OK);
    EXPECT_TRUE(b.AllElements(pattern)) << "copy";
    EXPECT_TRUE(b.GuardsIntact());

    ASSERT_EQ(vlZeroFill_F64_Table[L](reinterpret_cast<F64*>(pb), kCount), VL_OK);
    EXPECT_TRUE(b.AllElements(zero)) << "zero-fill of doubles";
    EXPECT_TRUE(b.GuardsIntact());
}

VL_INSTANTIATE_LEVELS(MoveLarge);

}  // namespace
