#include "recording/CKSampleConvert.h"

#include "recording/CKSampleBuffer.h"
#include "signal/CKArrayMath.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

bool IsAligned16(const void* p)
{
    return (reinterpret_cast<std::uintptr_t>(p) & 15) == 0;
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

void LoadInt16(int16_t* stored, std::size_t n, float factor, float* values, bool stream)
{
    ToLittleEndian(stored, n); // the same swap both ways
    std::size_t i = 0;
#if defined(__SSE2__)
    if (stream && IsAligned16(values)) {
        const __m128 f = _mm_set1_ps(factor);
        for (; i + 8 <= n; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stored + i));
            // Widened with the sign by the arithmetic shift: exact as floats.
            const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
            const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
            _mm_stream_ps(values + i, _mm_mul_ps(_mm_cvtepi32_ps(lo), f));
            _mm_stream_ps(values + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(hi), f));
        }
        _mm_sfence();
    }
#else
    (void)stream;
#endif
    // Exact conversion and one single-precision product, in one pass.
    for (; i < n; ++i)
        values[i] = static_cast<float>(stored[i]) * factor;
}

void LoadInt16Pair(int16_t* i, int16_t* q, std::size_t n, float iFactor, float qFactor, float* values,
                   bool stream)
{
    ToLittleEndian(i, n);
    ToLittleEndian(q, n);
    std::size_t k = 0;
#if defined(__SSE2__)
    if (stream && IsAligned16(values)) {
        const __m128 factors = _mm_unpacklo_ps(_mm_set1_ps(iFactor), _mm_set1_ps(qFactor));
        auto store = [&](float* to, __m128i pairs) {
            // i q i q widened with the sign by the arithmetic shift.
            const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(pairs, pairs), 16);
            const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(pairs, pairs), 16);
            _mm_stream_ps(to, _mm_mul_ps(_mm_cvtepi32_ps(lo), factors));
            _mm_stream_ps(to + 4, _mm_mul_ps(_mm_cvtepi32_ps(hi), factors));
        };
        for (; k + 8 <= n; k += 8) {
            const __m128i vi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(i + k));
            const __m128i vq = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + k));
            store(values + 2 * k, _mm_unpacklo_epi16(vi, vq));
            store(values + 2 * k + 8, _mm_unpackhi_epi16(vi, vq));
        }
        _mm_sfence();
    }
#else
    (void)stream;
#endif
    // One pass that the compiler runs in vector registers.
    for (; k < n; ++k) {
        values[2 * k] = static_cast<float>(i[k]) * iFactor;
        values[2 * k + 1] = static_cast<float>(q[k]) * qFactor;
    }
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

void LoadInt32(int32_t* stored, std::size_t n, float scaling, float* values, bool stream)
{
    ToLittleEndian(stored, n);
    const double s = static_cast<double>(scaling);
    std::size_t i = 0;
#if defined(__SSE2__)
    if (stream && IsAligned16(values)) {
        const __m128d f = _mm_set1_pd(s);
        for (; i + 4 <= n; i += 4) {
            // Rounded to a float (as the cast), widened exactly, scaled in
            // double precision and rounded to a float again.
            const __m128 v = _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(stored + i)));
            const __m128 lo = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(v), f));
            const __m128 hi = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), f));
            _mm_stream_ps(values + i, _mm_movelh_ps(lo, hi));
        }
        _mm_sfence();
    }
#else
    (void)stream;
#endif
    for (; i < n; ++i)
        values[i] = static_cast<float>(static_cast<double>(static_cast<float>(stored[i])) * s);
}

bool Int32ScalingKeepsFinite(float scaling)
{
    const float largest = static_cast<float>(std::numeric_limits<int32_t>::min());
    return std::isfinite(static_cast<float>(static_cast<double>(largest) * static_cast<double>(scaling)));
}

} // namespace CKSampleConvert
