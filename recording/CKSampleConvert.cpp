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
    // Scaling, the NaN test and the limits in one pass that runs in vector
    // registers; the rounding to the nearest integer (ties to even) is the
    // array math's.
    CKSampleBuffer<float> work(std::min(n, kPiece));
    float* w = work.get();
    for (std::size_t done = 0; done < n; done += kPiece) {
        const int m = static_cast<int>(std::min(kPiece, n - done));
        const float* v = values + done;
        for (int i = 0; i < m; ++i) {
            float x = v[i] * factor;
            x = x == x ? x : 0.0f;
            x = x > 32767.0f ? 32767.0f : x;
            w[i] = x < -32767.0f ? -32767.0f : x;
        }
        CKArrayMath::CopyArray(w, m, stored + done);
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
    // RoundToInt written out without branches, so the loop runs in vector
    // registers: a tiq export converts every part of every sample here.
    constexpr double kLowest = -2147483648.0;
    constexpr double kHighest = 2147483647.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double quotient = static_cast<float>(static_cast<double>(values[i]) / scaling);
        double r = quotient + std::copysign(0.5, quotient);
        r = r < kLowest ? kLowest : r;
        r = r > kHighest ? kHighest : r;
        r = r == r ? r : 0.0; // not a number: 0
        stored[i] = static_cast<int32_t>(r);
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
