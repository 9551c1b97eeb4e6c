// The writers' conversions of samples to stored integers, against the plain
// definitions: the scaled value limited and rounded to the nearest integer
// (ties to even) for int16 and, offset by 128, for WARP's bytes; the double
// quotient rounded to a float, then half away from zero and saturated, for
// int32. Every value of a kind the recordings meet is taken, and the ones
// that decide a rounding, in every length up to a few vectors and from
// misaligned places (the vector loops leave tails to the baseline loops),
// written through the cache and past it; and a MAT file's parts apart.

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

TEST_P(CKSampleConvertTest, Int16PairsPartTheScaledPartsLimitedAndRoundedToEven)
{
    std::mt19937 random(17);
    for (const float factor : {32767.0f, 1.0f, 12345.678f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(factor);
        const std::vector<float> values = Values(std::isfinite(factor) ? 1.0f / factor : 1.0f, random);
        // The imaginary parts run the other way, so each point holds two
        // different kinds of value.
        const std::size_t n = values.size();
        std::vector<float> pairs(2 * n);
        for (std::size_t k = 0; k < n; ++k) {
            pairs[2 * k] = values[k];
            pairs[2 * k + 1] = values[n - 1 - k];
        }
        std::vector<int16_t> i(n, 99), q(n, 99);
        CKSampleConvert::StoreInt16Pair(pairs.data(), n, factor, i.data(), q.data());
        int wrong = 0;
        for (std::size_t k = 0; k < n && wrong < 5; ++k)
            if (i[k] != Int16Of(pairs[2 * k], factor) || q[k] != Int16Of(pairs[2 * k + 1], factor)) {
                ++wrong;
                ADD_FAILURE() << "point " << k << " (" << pairs[2 * k] << ", " << pairs[2 * k + 1] << ") x "
                              << factor << " gave " << i[k] << ", " << q[k];
            }
    }
    // Ties to even, the limits and a NaN, point by point.
    const float pairs[] = {0.5f, 1.5f, 2.5f, -0.5f, -1.5f, 32766.5f, -32766.5f, -40000.0f,
                           std::numeric_limits<float>::quiet_NaN(), 40000.0f};
    int16_t i[5], q[5];
    CKSampleConvert::StoreInt16Pair(pairs, 5, 1.0f, i, q);
    EXPECT_EQ(std::vector<int16_t>(i, i + 5), (std::vector<int16_t>{0, 2, -2, -32766, 0}));
    EXPECT_EQ(std::vector<int16_t>(q, q + 5), (std::vector<int16_t>{2, 0, 32766, -32767, 32767}));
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
    // them. Over p/d (p a power of two, d odd) the same holds for v = p w
    // with w odd and d w in [2^24, 2^25), where floats are two apart: the
    // quotient d w is odd. Those are taken with the doubles beside p/d too.
    const double twoFifths = std::nextafter(0.4, 0.0);
    for (int j : {0, 12, 40, -20})
        scalings.push_back(std::ldexp(twoFifths, -j));
    struct Family {
        double scaling;
        uint32_t p, d;
    };
    std::vector<Family> families;
    for (const auto& [p, d] : {std::pair<uint32_t, uint32_t>{2, 3}, {4, 7}, {8, 9}, {2, 11}, {16, 13}}) {
        const double nearest = static_cast<double>(p) / static_cast<double>(d);
        for (const double s : {std::nextafter(nearest, 0.0), nearest, std::nextafter(nearest, 1.0)})
            for (int j : {0, 9, -30}) {
                families.push_back({std::ldexp(s, j), p, d});
                scalings.push_back(std::ldexp(s, j));
            }
    }
    for (const double scaling : scalings) {
        SCOPED_TRACE(scaling);
        std::vector<float> values = Values(static_cast<float>(scaling), random);
        const int j = scaling > 0.0 ? -std::ilogb(scaling / twoFifths) : 0;
        if (scaling > 0.0 && scaling == std::ldexp(twoFifths, -j))
            for (uint32_t odd = ((1u << 24) / 5) | 1u; odd < (1u << 25) / 5; odd += 2)
                for (float sign : {1.0f, -1.0f})
                    values.push_back(sign * std::ldexp(static_cast<float>(odd), -j));
        for (const Family& f : families)
            if (f.scaling == scaling) {
                const int shift = std::ilogb(scaling) - std::ilogb(static_cast<double>(f.p) / f.d);
                std::uniform_int_distribution<uint32_t> w((1u << 24) / f.d / 2, (1u << 25) / f.d / 2 - 1);
                for (int k = 0; k < 100000; ++k) {
                    const float v = std::ldexp(static_cast<float>(f.p * (2 * w(random) + 1)), shift);
                    values.push_back(k % 2 ? v : -v);
                }
            }
        // Through the cache and past it: the same integers.
        for (bool stream : {false, true}) {
            std::vector<int32_t> stored(values.size());
            CKSampleConvert::StoreInt32(values.data(), values.size(), scaling, stored.data(), stream);
            int wrong = 0;
            for (std::size_t i = 0; i < values.size() && wrong < 5; ++i)
                if (stored[i] != Int32Of(values[i], scaling)) {
                    ++wrong;
                    ADD_FAILURE() << values[i] << " / " << scaling << " gave " << stored[i] << " stream " << stream;
                }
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

TEST_P(CKSampleConvertTest, Int32OfWorkedCases)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min();
    const struct {
        float value;
        double scaling;
        int32_t stored;
    } cases[] = {
        // Halves go away from zero; just under a half does not.
        {0.5f, 1.0, 1}, {-0.5f, 1.0, -1}, {1.5f, 1.0, 2}, {2.5f, 1.0, 3}, {-2.5f, 1.0, -3},
        {0.49999997f, 1.0, 0}, {-0.49999997f, 1.0, 0}, {8388607.5f, 1.0, 8388608}, {-8388607.5f, 1.0, -8388608},
        {8388609.0f, 1.0, 8388609}, {2.4999998f, 1.0, 2}, {-0.0f, 1.0, 0}, {tiny, 1.0, 0}, {-tiny, 1.0, 0},
        // The quotient is rounded to a float first: 0.35f / 0.1 is
        // 3.49999994..., whose float is 3.5; 0.45f / 0.3 is 1.49999996...
        {0.35f, 0.1, 4}, {0.45f, 0.3, 2}, {-0.35f, 0.1, -4}, {0.7f, 0.1, 7},
        // The limits: 2^31 - 128 is the largest float below 2^31.
        {2147483520.0f, 1.0, 2147483520}, {2147483648.0f, 1.0, 2147483647}, {-2147483648.0f, 1.0, -2147483647 - 1},
        {-2147483904.0f, 1.0, -2147483647 - 1}, {3e38f, 1.0, 2147483647}, {-3e38f, 1.0, -2147483647 - 1},
        {1.0f, 1e-300, 2147483647}, {1e-30f, 1e-300, 2147483647}, {-1.0f, 1e-300, -2147483647 - 1},
        {inf, 1.0, 2147483647}, {-inf, 1.0, -2147483647 - 1}, {nan, 1.0, 0}, {-nan, 1.0, 0},
        // Other scalings: negative, zero, infinite, not a number, huge.
        {3.0f, -2.0, -2}, {-3.0f, -2.0, 2}, {1.0f, 0.0, 2147483647}, {-1.0f, 0.0, -2147483647 - 1}, {0.0f, 0.0, 0},
        {5.0f, static_cast<double>(inf), 0}, {inf, static_cast<double>(inf), 0}, {5.0f, static_cast<double>(nan), 0},
        {3e38f, 1e300, 0}, {1.5f, 1e-45, 2147483647},
    };
    // Each case at every place of a vector and in the tail.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " / " << c.scaling);
        for (std::size_t at = 0; at < 19; ++at) {
            std::vector<float> values(19, 1.0f);
            values[at] = c.value;
            std::vector<int32_t> stored(19);
            CKSampleConvert::StoreInt32(values.data(), values.size(), c.scaling, stored.data());
            ASSERT_EQ(stored[at], c.stored) << "at " << at;
        }
    }
}

// Every length up to a few vectors, from every misaligned place: the
// integers as the definitions give them, and nothing written before or past.
TEST_P(CKSampleConvertTest, EveryLengthAndPlaceStoresItsOwnValuesOnly)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Hard cases for every conversion, cycled through the places.
    const float hard[] = {0.5f, 1.5f, 2.5f, -0.5f, -2.5f, 32766.5f, -32767.5f, 40000.0f, -40000.0f, 127.5f, -128.5f,
                          2147483520.0f, 3e9f, -3e9f, inf, -inf, std::numeric_limits<float>::quiet_NaN(), 1e-40f,
                          -0.0f, 0.49999997f, 8388607.5f, 0.35f, -0.45f, 126.49f, -127.51f, 1234.5f};
    constexpr std::size_t kHard = sizeof(hard) / sizeof(hard[0]);
    constexpr std::size_t kLongest = 67, kPlaces = 8, kGuard = 16;
    std::vector<float> input(2 * (kLongest + kPlaces));
    for (std::size_t k = 0; k < input.size(); ++k)
        input[k] = hard[(k * 7) % kHard];
    const float factor = 1.0f;
    const double scaling = 0.1;
    for (std::size_t n = 0; n <= kLongest; ++n)
        for (std::size_t from = 0; from < kPlaces; ++from)
            for (std::size_t to = 0; to < kPlaces; ++to) {
                SCOPED_TRACE(testing::Message() << "n " << n << " from " << from << " to " << to);
                const float* values = input.data() + from;
                // Guards of a value no conversion gives.
                std::vector<int16_t> i16(n + to + 2 * kGuard, -32768), q16 = i16;
                std::vector<int16_t> both16(2 * n + to + 2 * kGuard, -32768);
                std::vector<int32_t> i32(2 * n + to + 2 * kGuard, 12345), streamed32 = i32;
                std::vector<uint8_t> bytes(n + to + 2 * kGuard, 77);
                // The parts apart, past the cache: at the same place against
                // the vectors, and the imaginary part one float further on,
                // where the two never reach a boundary together.
                std::vector<float> re(n + to + 2 * kGuard, -7.0f), im(n + to + 1 + 2 * kGuard, -7.0f);
                std::vector<float> im1 = im;
                int16_t* iOut = i16.data() + kGuard + to;
                int16_t* qOut = q16.data() + kGuard + to;
                int16_t* bothOut = both16.data() + kGuard + to;
                int32_t* out32 = i32.data() + kGuard + to;
                uint8_t* outBytes = bytes.data() + kGuard + to;
                CKSampleConvert::StoreInt16Pair(values, n, factor, iOut, qOut);
                CKSampleConvert::StoreInt16(values, 2 * n, factor, bothOut);
                CKSampleConvert::StoreInt32(values, 2 * n, scaling, out32);
                CKSampleConvert::StoreRealPartsAsBytes(values, n, factor, outBytes);
                CKSampleConvert::StoreInt32(values, 2 * n, scaling, streamed32.data() + kGuard + to, true);
                float* reOut = re.data() + kGuard + to;
                CKSampleConvert::SplitParts(values, n, reOut, im.data() + kGuard + to, true);
                std::vector<float> reAgain = re;
                CKSampleConvert::SplitParts(values, n, reAgain.data() + kGuard + to, im1.data() + kGuard + to + 1,
                                            true);
                for (std::size_t k = 0; k < n; ++k) {
                    ASSERT_EQ(iOut[k], Int16Of(values[2 * k], factor)) << "I " << k;
                    ASSERT_EQ(qOut[k], Int16Of(values[2 * k + 1], factor)) << "Q " << k;
                    ASSERT_EQ(outBytes[k], ByteOf(values[2 * k], factor)) << "byte " << k;
                }
                for (std::size_t k = 0; k < 2 * n; ++k) {
                    ASSERT_EQ(bothOut[k], Int16Of(values[k], factor)) << "int16 " << k;
                    ASSERT_EQ(out32[k], Int32Of(values[k], scaling)) << "int32 " << k;
                    ASSERT_EQ(streamed32[kGuard + to + k], Int32Of(values[k], scaling)) << "streamed int32 " << k;
                }
                // The parts bit for bit: a NaN's payload and -0 too.
                const auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
                for (std::size_t k = 0; k < n; ++k) {
                    ASSERT_EQ(bits(reOut[k]), bits(values[2 * k])) << "real " << k;
                    ASSERT_EQ(bits(im[kGuard + to + k]), bits(values[2 * k + 1])) << "imag " << k;
                    ASSERT_EQ(bits(reAgain[kGuard + to + k]), bits(values[2 * k])) << "real, apart " << k;
                    ASSERT_EQ(bits(im1[kGuard + to + 1 + k]), bits(values[2 * k + 1])) << "imag, apart " << k;
                }
                const auto untouched = [](const auto& buffer, std::size_t start, std::size_t used, auto guard) {
                    for (std::size_t k = 0; k < buffer.size(); ++k)
                        if ((k < start || k >= start + used) && buffer[k] != guard)
                            return false;
                    return true;
                };
                EXPECT_TRUE(untouched(i16, kGuard + to, n, int16_t{-32768}));
                EXPECT_TRUE(untouched(q16, kGuard + to, n, int16_t{-32768}));
                EXPECT_TRUE(untouched(both16, kGuard + to, 2 * n, int16_t{-32768}));
                EXPECT_TRUE(untouched(i32, kGuard + to, 2 * n, int32_t{12345}));
                EXPECT_TRUE(untouched(streamed32, kGuard + to, 2 * n, int32_t{12345}));
                EXPECT_TRUE(untouched(re, kGuard + to, n, -7.0f));
                EXPECT_TRUE(untouched(im, kGuard + to, n, -7.0f));
                EXPECT_TRUE(untouched(reAgain, kGuard + to, n, -7.0f));
                EXPECT_TRUE(untouched(im1, kGuard + to + 1, n, -7.0f));
                EXPECT_TRUE(untouched(bytes, kGuard + to, n, uint8_t{77}));
            }
}

} // namespace
