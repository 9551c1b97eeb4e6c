// The carrier search's chunk kernel: 32 powers and their largest, against
// the plain rule written out here one sample at a time: power = (re * re +
// im * im) * 1 in single precision, and the largest as the greatest bit
// pattern read as a signed integer, starting from 0 (so a NaN with a clear
// sign bit beats +inf and one with a set sign bit loses to +0).

#include "search/CKSquaredMagnitude.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

uint32_t Bits(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

float FromBits(uint32_t b)
{
    float v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// One sample at a time through volatile floats, so that nothing is fused,
// reordered or vectorised.
float PlainPower(CKComplex z)
{
    volatile float re = z.re;
    volatile float im = z.im;
    volatile float rr = re * re;
    volatile float ii = im * im;
    volatile float sum = rr + ii;
    volatile float one = 1.0f;
    return sum * one;
}

float PlainLargest(const std::vector<float>& p)
{
    int32_t largest = 0;
    for (float v : p) {
        const int32_t bits = static_cast<int32_t>(Bits(v));
        if (bits > largest)
            largest = bits;
    }
    return FromBits(static_cast<uint32_t>(largest));
}

// 32 samples of ordinary values, a few exact zeros of both signs.
std::vector<CKComplex> Ordinary(unsigned seed)
{
    std::vector<CKComplex> x(32);
    unsigned s = seed;
    for (CKComplex& z : x) {
        s = s * 1103515245u + 12345u;
        z.re = static_cast<float>(static_cast<int>((s >> 8) & 0xFFFF) - 32768) * 1e-3f;
        s = s * 1103515245u + 12345u;
        z.im = static_cast<float>(static_cast<int>((s >> 8) & 0xFFFF) - 32768) * 1e-3f;
    }
    return x;
}

struct Special {
    const char* name;
    float re, im;
};

TEST(ChunkPowers, EqualThePlainRuleToTheBit)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = FromBits(0x7FC01234u);     // quiet, sign clear
    const float nanNeg = FromBits(0xFFC04321u);  // quiet, sign set
    const float snan = FromBits(0x7F800055u);    // signalling, comes out quiet
    const float sub = std::numeric_limits<float>::denorm_min();
    const Special specials[] = {
        {"nothing special", 1.0f, 2.0f},
        {"+0 and -0", -0.0f, 0.0f},
        {"both -0", -0.0f, -0.0f},
        {"+inf", inf, 0.5f},
        {"-inf imaginary", 0.25f, -inf},
        {"square overflows to inf", 2e19f, 3e19f},
        {"largest finite power", 1.3e19f, 1.3e19f},
        {"subnormal input, square underflows", sub, 0.0f},
        {"subnormal power", 1e-20f, 2e-20f},
        {"smallest normal scale", 1.1e-19f, 0.0f},
        {"NaN, sign clear", nan, 3.0f},
        {"NaN, sign set", nanNeg, 3.0f},
        {"NaN imaginary, sign set", 0.5f, nanNeg},
        {"NaN in both, same bits", nan, nan},
        {"signalling NaN", snan, 1.0f},
        {"NaN beside inf", nan, inf},
    };
    for (const Special& sp : specials) {
        // At the chunk's first, second, a middle and last sample, alone and
        // with a larger ordinary value elsewhere.
        for (int at : {0, 1, 13, 30, 31}) {
            for (bool loud : {false, true}) {
                std::vector<CKComplex> x = Ordinary(static_cast<unsigned>(at) + (loud ? 100u : 0u));
                if (loud)
                    x[static_cast<std::size_t>((at + 7) % 32)] = CKComplex(4000.0f, -3000.0f);
                x[static_cast<std::size_t>(at)] = CKComplex(sp.re, sp.im);
                std::vector<float> want(32);
                for (std::size_t k = 0; k < 32; ++k)
                    want[k] = PlainPower(x[k]);
                std::vector<float> got(32, -1.0f);
                const float largest = CKChunkPowers32(x.data(), got.data());
                for (std::size_t k = 0; k < 32; ++k)
                    EXPECT_EQ(Bits(got[k]), Bits(want[k])) << sp.name << " at " << at << ", sample " << k;
                EXPECT_EQ(Bits(largest), Bits(PlainLargest(want))) << sp.name << " at " << at << ", loud " << loud;
                // The integer rule on its own, over any count.
                EXPECT_EQ(Bits(CKLargestPower(want.data(), 32)), Bits(PlainLargest(want))) << sp.name;
            }
        }
    }
}

// Every sample zero, every sample the same, and each sample in turn the only
// one above the rest (the largest comes from each lane and each step).
TEST(ChunkPowers, TheLargestComesFromAnyPosition)
{
    std::vector<CKComplex> zeros(32, CKComplex(0.0f, -0.0f));
    std::vector<float> out(32);
    EXPECT_EQ(Bits(CKChunkPowers32(zeros.data(), out.data())), 0u);
    std::vector<CKComplex> same(32, CKComplex(0.75f, 0.5f));
    EXPECT_EQ(CKChunkPowers32(same.data(), out.data()), 0.8125f);
    for (int at = 0; at < 32; ++at) {
        std::vector<CKComplex> x(32, CKComplex(1.0f, 1.0f));
        x[static_cast<std::size_t>(at)] = CKComplex(3.0f, 4.0f);
        EXPECT_EQ(CKChunkPowers32(x.data(), out.data()), 25.0f) << at;
        // Powers just apart in their last bit.
        x[static_cast<std::size_t>(at)] = CKComplex(std::nextafter(1.0f, 2.0f), 1.0f);
        const float largest = CKChunkPowers32(x.data(), out.data());
        EXPECT_EQ(Bits(largest), Bits(out[static_cast<std::size_t>(at)])) << at;
        EXPECT_GT(out[static_cast<std::size_t>(at)], 2.0f) << at;
    }
}

} // namespace
