// The loads of stored integers into floats: every int16 and a spread of
// int32 values, written through the cache and past it (the way a block of a
// playback chunk's size is written), from aligned and unaligned places and in
// lengths that leave a tail, through the baseline and the AVX2 loops.
// Expected values follow the formats' definition: the stored integer times
// the factor, rounded to a float.
#include "recording/CKSampleConvert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Bitwise equality, so a -0.0 or a last-bit difference is seen.
::testing::AssertionResult SameBits(float a, float b)
{
    uint32_t x, y;
    std::memcpy(&x, &a, 4);
    std::memcpy(&y, &b, 4);
    if (x == y)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " != " << b;
}

std::vector<int16_t> EveryInt16()
{
    std::vector<int16_t> all;
    for (int v = -32768; v <= 32767; ++v)
        all.push_back(static_cast<int16_t>(v));
    return all;
}

// Offsets of the first value (floats) in a 16-byte-aligned output, and lengths
// that end off the vector width.
const struct {
    std::size_t offset;
    std::size_t trim;
} kPlaces[] = {{0, 0}, {0, 5}, {1, 3}, {2, 7}};

// Both the baseline loops and, where the processor has them, the AVX2 loops.
class CKSampleConvertLoadTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (!CKSampleConvert::AllowWideVectors(GetParam()) && GetParam())
            GTEST_SKIP() << "no AVX2 loops on this processor";
    }
    void TearDown() override { CKSampleConvert::AllowWideVectors(true); }
};

INSTANTIATE_TEST_SUITE_P(Loops, CKSampleConvertLoadTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Avx2" : "Baseline"; });

} // namespace

TEST_P(CKSampleConvertLoadTest, Int16LoadsGiveEveryValueTimesTheFactorWhetherStreamedOrNot)
{
    const float factor = static_cast<float>(static_cast<double>(9.313510e-10f) * 65536.0);
    const std::vector<int16_t> all = EveryInt16();
    for (const auto& place : kPlaces) {
        for (bool stream : {false, true}) {
            SCOPED_TRACE(testing::Message() << "offset " << place.offset << " trim " << place.trim << " stream "
                                            << stream);
            const std::size_t n = all.size() - place.trim;
            std::vector<int16_t> stored(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
            alignas(16) static float out[65536 + 8];
            float* values = out + place.offset;
            CKSampleConvert::LoadInt16(stored.data(), n, factor, values, stream);
            for (std::size_t k = 0; k < n; ++k)
                ASSERT_TRUE(SameBits(values[k], static_cast<float>(all[k]) * factor)) << "value " << all[k];
        }
    }
}

TEST_P(CKSampleConvertLoadTest, Int16PairsJoinEachChannelTimesItsOwnFactor)
{
    const float iFactor = 3.0517578e-05f, qFactor = -1.25e-3f;
    const std::vector<int16_t> all = EveryInt16();
    for (const auto& place : kPlaces) {
        for (bool stream : {false, true}) {
            SCOPED_TRACE(testing::Message() << "offset " << place.offset << " trim " << place.trim << " stream "
                                            << stream);
            const std::size_t n = all.size() - place.trim;
            std::vector<int16_t> i(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
            std::vector<int16_t> q(i.rbegin(), i.rend()); // Q runs the other way
            const std::vector<int16_t> qCopy = q;
            std::vector<float> out(2 * n + 8);
            float* values = out.data() + place.offset;
            CKSampleConvert::LoadInt16Pair(i.data(), q.data(), n, iFactor, qFactor, values, stream);
            for (std::size_t k = 0; k < n; ++k) {
                ASSERT_TRUE(SameBits(values[2 * k], static_cast<float>(all[k]) * iFactor)) << "I " << k;
                ASSERT_TRUE(SameBits(values[2 * k + 1], static_cast<float>(qCopy[k]) * qFactor)) << "Q " << k;
            }
        }
    }
}

TEST_P(CKSampleConvertLoadTest, Int32LoadsRoundToAFloatScaleInDoubleAndRoundAgain)
{
    const float scaling = 1.5258789062E-05f;
    std::vector<int32_t> picked = {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                                   -1, 0, 1, 16777217, -16777217, 1000, 123456789};
    for (int32_t k = 0; k < 4000; ++k)
        picked.push_back(static_cast<int32_t>(static_cast<uint32_t>(k) * 2654435761u));
    for (const auto& place : kPlaces) {
        for (bool stream : {false, true}) {
            SCOPED_TRACE(testing::Message() << "offset " << place.offset << " trim " << place.trim << " stream "
                                            << stream);
            const std::size_t n = picked.size() - place.trim;
            std::vector<int32_t> stored(picked.begin(), picked.begin() + static_cast<std::ptrdiff_t>(n));
            std::vector<float> out(n + 8);
            float* values = out.data() + place.offset;
            CKSampleConvert::LoadInt32(stored.data(), n, scaling, values, stream);
            for (std::size_t k = 0; k < n; ++k) {
                const double expected = static_cast<double>(static_cast<float>(picked[k])) * static_cast<double>(scaling);
                ASSERT_TRUE(SameBits(values[k], static_cast<float>(expected))) << "stored " << picked[k];
            }
        }
    }
}

// Every length up to a few vectors, from every misaligned place, written
// through the cache: nothing is written before or past the values.
TEST_P(CKSampleConvertLoadTest, Int16LoadsOfEveryLengthAndPlaceWriteTheirOwnValuesOnly)
{
    const float iFactor = 3.0517578e-05f, qFactor = -7.5f;
    constexpr std::size_t kLongest = 67, kPlaces = 8, kGuard = 16;
    const float guard = -1234.5f; // no product of these factors
    std::vector<int16_t> iAll(kLongest + kPlaces), qAll(kLongest + kPlaces);
    for (std::size_t k = 0; k < iAll.size(); ++k) {
        iAll[k] = static_cast<int16_t>(k % 3 == 0 ? -32768 : k % 3 == 1 ? 32767 : 1000 * static_cast<int>(k) - 30000);
        qAll[k] = static_cast<int16_t>(12345 - 777 * static_cast<int>(k));
    }
    for (std::size_t n = 0; n <= kLongest; ++n)
        for (std::size_t from = 0; from < kPlaces; ++from)
            for (std::size_t to = 0; to < kPlaces; ++to) {
                SCOPED_TRACE(testing::Message() << "n " << n << " from " << from << " to " << to);
                std::vector<int16_t> i(iAll), q(qAll);
                std::vector<float> single(n + to + 2 * kGuard, guard), joined(2 * n + to + 2 * kGuard, guard);
                float* one = single.data() + kGuard + to;
                float* both = joined.data() + kGuard + to;
                CKSampleConvert::LoadInt16(i.data() + from, n, iFactor, one);
                CKSampleConvert::LoadInt16Pair(i.data() + from, q.data() + from, n, iFactor, qFactor, both);
                for (std::size_t k = 0; k < n; ++k) {
                    ASSERT_TRUE(SameBits(one[k], static_cast<float>(iAll[from + k]) * iFactor)) << k;
                    ASSERT_TRUE(SameBits(both[2 * k], static_cast<float>(iAll[from + k]) * iFactor)) << "I " << k;
                    ASSERT_TRUE(SameBits(both[2 * k + 1], static_cast<float>(qAll[from + k]) * qFactor)) << "Q " << k;
                }
                for (std::size_t k = 0; k < single.size(); ++k) {
                    if (k < kGuard + to || k >= kGuard + to + n) {
                        ASSERT_TRUE(SameBits(single[k], guard)) << "single, place " << k;
                    }
                }
                for (std::size_t k = 0; k < joined.size(); ++k) {
                    if (k < kGuard + to || k >= kGuard + to + 2 * n) {
                        ASSERT_TRUE(SameBits(joined[k], guard)) << "pair, place " << k;
                    }
                }
            }
}
