// The writers' conversions of samples to stored integers, against the plain
// definitions: the scaled value limited and rounded to the nearest integer
// (ties to even) for int16 and, offset by 128, for WARP's bytes; the double
// quotient rounded to a float, then half away from zero and saturated, for
// int32. Every value of a kind the recordings meet is taken, and the ones
// that decide a rounding.

#include "recording/CKSampleConvert.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

int16_t Int16Of(float value, float factor)
{
    if (!std::isfinite(factor))
        return 0;
    float x = value * factor;
    if (std::isnan(x))
        return 0;
    x = std::fmin(std::fmax(x, -32767.0f), 32767.0f);
    return static_cast<int16_t>(std::nearbyint(x));
}

uint8_t ByteOf(float value, float factor)
{
    const float x = value * factor + 128.0f;
    if (std::isnan(x))
        return 128;
    return static_cast<uint8_t>(std::nearbyint(std::fmin(std::fmax(x, 0.0f), 255.0f)));
}

int32_t Int32Of(float value, double scaling)
{
    const double q = static_cast<float>(static_cast<double>(value) / scaling);
    if (std::isnan(q))
        return 0;
    const double r = q < 0 ? -std::floor(-q + 0.5) : std::floor(q + 0.5);
    if (r <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    if (r >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(r);
}

// Values around and between the roundings, the limits, the specials, and
// random ones of every size.
std::vector<float> Values(float unit, std::mt19937& random)
{
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> v = {0.0f, -0.0f, inf, -inf, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min()};
    for (int k = -40000; k <= 40000; k += 7)
        for (float half : {0.0f, 0.5f, 0.25f})
            v.push_back((static_cast<float>(k) + half) * unit);
    std::uniform_real_distribution<float> within(-1.1f, 1.1f);
    std::uniform_int_distribution<uint32_t> bits;
    for (int i = 0; i < 200000; ++i) {
        v.push_back(within(random));
        v.push_back(std::bit_cast<float>(bits(random)));
    }
    return v;
}

// Both the baseline loops and, where the processor has them, the AVX2 loops.
class CKSampleConvertTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (!CKSampleConvert::AllowWideVectors(GetParam()) && GetParam())
            GTEST_SKIP() << "no AVX2 loops on this processor";
    }
    void TearDown() override { CKSampleConvert::AllowWideVectors(true); }
};

INSTANTIATE_TEST_SUITE_P(Loops, CKSampleConvertTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Avx2" : "Baseline"; });

TEST_P(CKSampleConvertTest, Int16IsTheScaledValueLimitedAndRoundedToEven)
{
    std::mt19937 random(7);
    for (const float factor : {32767.0f, 1.0f, 3.0517578125e-5f, 12345.678f, std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(factor);
        const std::vector<float> values = Values(std::isfinite(factor) ? 1.0f / factor : 1.0f, random);
        std::vector<int16_t> stored(values.size());
        CKSampleConvert::StoreInt16(values.data(), values.size(), factor, stored.data());
        int wrong = 0;
        for (std::size_t i = 0; i < values.size() && wrong < 5; ++i)
            if (stored[i] != Int16Of(values[i], factor)) {
                ++wrong;
                ADD_FAILURE() << values[i] << " x " << factor << " gave " << stored[i];
            }
    }
    // Ties go to the even neighbour; -32768 is never written.
    const float ties[] = {0.5f, 1.5f, 2.5f, -0.5f, -1.5f, 32766.5f, -32766.5f, -40000.0f};
    int16_t out[8];
    CKSampleConvert::StoreInt16(ties, 8, 1.0f, out);
    EXPECT_EQ(std::vector<int16_t>(out, out + 8), (std::vector<int16_t>{0, 2, 2, 0, -2, 32766, -32766, -32767}));
}

TEST_P(CKSampleConvertTest, Int32IsTheFloatQuotientRoundedHalfAwayFromZero)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<uint32_t> bits;
    const double kiqScale = static_cast<double>(1.0f / 32767.0f / 65536.0f);
    std::vector<double> scalings = {kiqScale, 1.0, 0.1, 3.0, 1e-30, 1e30, 0.0, static_cast<double>(0.254f) / 255.0};
    for (int i = 0; i < 6; ++i)
        scalings.push_back(static_cast<double>(std::fabs(std::bit_cast<float>(bits(random) & 0x3fffffffu))));
    // Quotients right beside the points halfway between two floats: an odd v
    // of 24 bits over 2/5 is 2.5 v, a whole number and a half where floats
    // are one apart. With the double just below 0.4 the product with the
    // reciprocal rounds to the other float than the quotient for a third of
    // them.
    const double twoFifths = std::nextafter(0.4, 0.0);
    for (int j : {0, 12, 40, -20})
        scalings.push_back(std::ldexp(twoFifths, -j));
    for (const double scaling : scalings) {
        SCOPED_TRACE(scaling);
        std::vector<float> values = Values(static_cast<float>(scaling), random);
        const int j = scaling > 0.0 ? -std::ilogb(scaling / twoFifths) : 0;
        if (scaling > 0.0 && scaling == std::ldexp(twoFifths, -j))
            for (uint32_t odd = ((1u << 24) / 5) | 1u; odd < (1u << 25) / 5; odd += 2)
                for (float sign : {1.0f, -1.0f})
                    values.push_back(sign * std::ldexp(static_cast<float>(odd), -j));
        std::vector<int32_t> stored(values.size());
        CKSampleConvert::StoreInt32(values.data(), values.size(), scaling, stored.data());
        int wrong = 0;
        for (std::size_t i = 0; i < values.size() && wrong < 5; ++i)
            if (stored[i] != Int32Of(values[i], scaling)) {
                ++wrong;
                ADD_FAILURE() << values[i] << " / " << scaling << " gave " << stored[i];
            }
    }
}

TEST_P(CKSampleConvertTest, WarpBytesAreTheRealPartsScaledOffsetLimitedAndRoundedToEven)
{
    std::mt19937 random(13);
    for (const float factor : {127.0f, 1.0f, 4.0f, 1e-3f}) {
        SCOPED_TRACE(factor);
        const std::vector<float> values = Values(1.0f / factor, random);
        // The values as real parts; the imaginary parts, which must not
        // matter, are their negatives.
        std::vector<float> pairs;
        for (float v : values) {
            pairs.push_back(v);
            pairs.push_back(-v);
        }
        std::vector<uint8_t> stored(values.size());
        CKSampleConvert::StoreRealPartsAsBytes(pairs.data(), values.size(), factor, stored.data());
        int wrong = 0;
        for (std::size_t i = 0; i < values.size() && wrong < 5; ++i)
            if (stored[i] != ByteOf(values[i], factor)) {
                ++wrong;
                ADD_FAILURE() << values[i] << " x " << factor << " gave " << int(stored[i]);
            }
    }
    // 0.5 and 2.5 over the offset go to the even byte.
    const float pairs[] = {0.5f, 9.0f, 2.5f, 9.0f, -127.5f, 9.0f, 200.0f, 9.0f};
    uint8_t out[4];
    CKSampleConvert::StoreRealPartsAsBytes(pairs, 4, 1.0f, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{128, 130, 0, 255}));
}

} // namespace
