#include "recording/CKSampleConvert.h"

#include "recording/CKSampleBuffer.h"
#include "signal/CKArrayMath.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Values per call of the array math: its counts are ints, and the scratch
// buffer stays small.
constexpr std::size_t kPiece = 1u << 16;

template <typename T>
void ToLittleEndian(T* values, std::size_t n)
{
    if constexpr (std::endian::native == std::endian::big) {
        for (std::size_t i = 0; i < n; ++i) {
            unsigned char* b = reinterpret_cast<unsigned char*>(values + i);
            std::reverse(b, b + sizeof(T));
        }
    }
}

// The quotient rounded half away from zero, written without branches so the
// loops run in vector registers; beyond the int32 range it saturates, and a
// quotient that is not a number is 0.
inline int32_t RoundedInt32(float quotient)
{
    constexpr double kLowest = -2147483648.0;
    constexpr double kHighest = 2147483647.0;
    const double q = quotient;
    double r = q + std::copysign(0.5, q);
    r = r < kLowest ? kLowest : r;
    r = r > kHighest ? kHighest : r;
    r = r == r ? r : 0.0;
    return static_cast<int32_t>(r);
}

} // namespace

namespace CKSampleConvert {

void StoreInt16(const float* values, std::size_t n, float factor, int16_t* stored)
{
    if (n == 0)
        return;
    if (!std::isfinite(factor)) {
        std::memset(stored, 0, n * sizeof(int16_t));
        return;
    }
    // Scaling, the NaN test, the limits and the rounding in one pass that
    // runs in vector registers. Within +-32767 adding and taking away 1.5 x
    // 2^23 rounds to the nearest integer (ties to even) exactly: the sum
    // lies where floats are one apart, and the difference is exact.
    constexpr float kRound = 12582912.0f;
    for (std::size_t i = 0; i < n; ++i) {
        float x = values[i] * factor;
        x = x == x ? x : 0.0f;
        x = x > 32767.0f ? 32767.0f : x;
        x = x < -32767.0f ? -32767.0f : x;
        stored[i] = static_cast<int16_t>(static_cast<int32_t>((x + kRound) - kRound));
    }
    ToLittleEndian(stored, n);
}

void LoadInt16(int16_t* stored, std::size_t n, float factor, float* values)
{
    ToLittleEndian(stored, n); // the same swap both ways
    // Exact conversion and one single-precision product, in one pass.
    for (std::size_t i = 0; i < n; ++i)
        values[i] = static_cast<float>(stored[i]) * factor;
}

bool Int16FactorKeepsFinite(float factor)
{
    // The product LoadInt16 forms, for the integer of the largest size.
    return std::isfinite(-32768.0f * factor);
}

void StoreInt32(const float* values, std::size_t n, double scaling, int32_t* stored)
{
    // The quotient in double precision rounded to a float decides every
    // stored integer. A product with the reciprocal lies within a few units
    // of the double's last place of the rounded quotient, so it rounds to the
    // same float unless it lies that close to a point halfway between two
    // floats (the low 29 of the 52 fraction bits near 2^28): a piece holding
    // such a value is done again by division. Divisions cost several times
    // the rest of the loop, and a tiq export converts every part of every
    // sample here.
    const double reciprocal = 1.0 / scaling;
    constexpr uint64_t kLowBits = (uint64_t{1} << 29) - 1;
    constexpr uint64_t kHalfway = uint64_t{1} << 28;
    constexpr uint64_t kNear = 16;
    for (std::size_t done = 0; done < n; done += kPiece) {
        const std::size_t m = std::min(kPiece, n - done);
        const float* v = values + done;
        int32_t* out = stored + done;
        uint64_t doubtful = 0;
        for (std::size_t i = 0; i < m; ++i) {
            const double product = static_cast<double>(v[i]) * reciprocal;
            const uint64_t low = std::bit_cast<uint64_t>(product) & kLowBits;
            doubtful |= (low - (kHalfway - kNear)) <= 2 * kNear ? 1u : 0u;
            out[i] = RoundedInt32(static_cast<float>(product));
        }
        if (doubtful)
            for (std::size_t i = 0; i < m; ++i)
                out[i] = RoundedInt32(static_cast<float>(static_cast<double>(v[i]) / scaling));
    }
    ToLittleEndian(stored, n);
}

void LoadInt32(int32_t* stored, std::size_t n, float scaling, float* values)
{
    ToLittleEndian(stored, n);
    const double s = static_cast<double>(scaling);
    for (std::size_t i = 0; i < n; ++i)
        values[i] = static_cast<float>(static_cast<double>(static_cast<float>(stored[i])) * s);
}

bool Int32ScalingKeepsFinite(float scaling)
{
    const float largest = static_cast<float>(std::numeric_limits<int32_t>::min());
    return std::isfinite(static_cast<float>(static_cast<double>(largest) * static_cast<double>(scaling)));
}

} // namespace CKSampleConvert
