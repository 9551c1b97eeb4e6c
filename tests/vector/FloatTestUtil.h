#pragma once
// Float helpers of the arithmetic and math tests: distances in units in the last
// place, bit-exact comparison, random values of chosen ranges, and a buffer pair
// that places an array at an odd address.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "vector/VectorTestSupport.h"

namespace vltest {

// Ordered integer of a float (negative values below positive, -0 == +0).
inline int64_t OrderedBits(F32 v) {
    const int32_t b = static_cast<int32_t>(F32Bits(v));
    return b < 0 ? -static_cast<int64_t>(b & 0x7FFFFFFF) : b;
}

// Units in the last place between two floats (both NaN: 0; one NaN: huge).
inline int64_t UlpDistance(F32 a, F32 b) {
    if (std::isnan(a) || std::isnan(b)) return (std::isnan(a) && std::isnan(b)) ? 0 : INT64_MAX;
    const int64_t d = OrderedBits(a) - OrderedBits(b);
    return d < 0 ? -d : d;
}

// Relative error of a float against an exact (double) value.
inline double RelError(F32 got, double exact) {
    if (exact == 0) return got == 0 ? 0 : INFINITY;
    return std::fabs((static_cast<double>(got) - exact) / exact);
}

// Bits of every element equal.
inline ::testing::AssertionResult SameBits(const F32* a, const F32* b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (F32Bits(a[i]) != F32Bits(b[i]))
            return ::testing::AssertionFailure() << "element " << i << ": 0x" << std::hex << F32Bits(a[i])
                                                 << " vs 0x" << F32Bits(b[i]) << std::dec << " (" << a[i]
                                                 << " vs " << b[i] << ")";
    return ::testing::AssertionSuccess();
}

// Reproducible random numbers.
class Rng {
public:
    explicit Rng(uint64_t seed) : x_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    uint64_t Next() {
        x_ ^= x_ << 13;
        x_ ^= x_ >> 7;
        x_ ^= x_ << 17;
        return x_;
    }
    uint32_t Next32() { return static_cast<uint32_t>(Next() >> 16); }
    // Uniform in [lo, hi).
    double Uniform(double lo, double hi) { return lo + (hi - lo) * (static_cast<double>(Next() >> 11) * 0x1p-53); }
    // A float of random sign, mantissa and an exponent in [minExp, maxExp].
    F32 Float(int minExp, int maxExp, bool negativeToo = true) {
        const double m = 1.0 + static_cast<double>(Next() >> 40) * 0x1p-24;
        const int e = minExp + static_cast<int>(Next() % static_cast<uint64_t>(maxExp - minExp + 1));
        const double v = std::ldexp(m, e);
        return static_cast<F32>((negativeToo && (Next() & 1)) ? -v : v);
    }

private:
    uint64_t x_;
};

}  // namespace vltest
