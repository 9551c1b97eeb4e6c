// The loads of stored integers into floats: every int16 and a spread of
// int32 values, written through the cache and past it (the way a block of a
// playback chunk's size is written), from aligned and unaligned places and in
// lengths that leave a tail. Expected values follow the formats' definition:
// the stored integer times the factor, rounded to a float.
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

} // namespace

TEST(CKSampleConvertLoadTest, Int16LoadsGiveEveryValueTimesTheFactorWhetherStreamedOrNot)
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

TEST(CKSampleConvertLoadTest, Int16PairsJoinEachChannelTimesItsOwnFactor)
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

TEST(CKSampleConvertLoadTest, Int32LoadsRoundToAFloatScaleInDoubleAndRoundAgain)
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
