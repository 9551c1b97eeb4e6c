#include "recording/CKSampleConvert.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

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

// The conversions' loops are written once and compiled twice: for the
// baseline instruction set and, where the processor has it, for AVX2, whose
// vectors are twice as wide (the loops are bound by arithmetic, not memory).
#if defined(__GNUC__) && defined(__x86_64__)
#define LV_CONVERT_INLINE inline __attribute__((always_inline))
#define LV_CONVERT_AVX2 1
#else
#define LV_CONVERT_INLINE inline
#define LV_CONVERT_AVX2 0
#endif

LV_CONVERT_INLINE void Int16Loops(const float* values, std::size_t n, float factor, int16_t* stored)
{
    // Scaling, the NaN test and the limits in one loop, the rounding in a
    // second, over pieces that stay in the first-level cache: each loop runs
    // in vector registers (a conversion to integers among the selects would
    // keep the compiler from it). Within +-32767 adding and taking away
    // 1.5 x 2^23 rounds to the nearest integer (ties to even) exactly: the sum
    // lies where floats are one apart, and the difference is exact.
    constexpr float kRound = 12582912.0f;
    constexpr std::size_t kCached = 2048;
    alignas(64) float limited[kCached];
    for (std::size_t done = 0; done < n; done += kCached) {
        const std::size_t m = std::min(kCached, n - done);
        const float* v = values + done;
        for (std::size_t i = 0; i < m; ++i) {
            float x = v[i] * factor;
            x = x == x ? x : 0.0f;
            x = x > 32767.0f ? 32767.0f : x;
            limited[i] = x < -32767.0f ? -32767.0f : x;
        }
        int16_t* out = stored + done;
        for (std::size_t i = 0; i < m; ++i)
            out[i] = static_cast<int16_t>(static_cast<int32_t>((limited[i] + kRound) - kRound));
    }
}

LV_CONVERT_INLINE void Int32Loops(const float* values, std::size_t n, double scaling, int32_t* stored)
{
    // A tiq export converts every part of every sample here, so the work runs
    // in vector registers: three plain loops over pieces that stay in the
    // first-level cache, none mixing a conversion to integers with selects
    // (which keeps the compiler from vectors).
    //
    // The quotient in double precision rounded to a float decides every
    // stored integer. A product with the reciprocal lies within a few units
    // of the double's last place of the rounded quotient, so it rounds to the
    // same float unless it lies that close to a point halfway between two
    // floats (the low 29 of the 52 fraction bits near 2^28): such a value is
    // done again by division, which costs several times the rest.
    const double reciprocal = 1.0 / scaling;
    const auto doubtful = [reciprocal](float value) -> uint32_t {
        // The low 29 bits lie in the low word (32-bit lanes vectorise where
        // 64-bit compares do not).
        constexpr uint32_t kLowBits = (uint32_t{1} << 29) - 1;
        constexpr uint32_t kHalfway = uint32_t{1} << 28;
        constexpr uint32_t kNear = 16;
        const double product = static_cast<double>(value) * reciprocal;
        const uint32_t low = static_cast<uint32_t>(std::bit_cast<uint64_t>(product)) & kLowBits;
        return low - (kHalfway - kNear) <= 2 * kNear ? 1u : 0u;
    };
    constexpr float kTwo31 = 2147483648.0f;
    // Not a number: 0; beyond +-2^31: +-2^31 (saturated below).
    const auto limited = [](float q) {
        q = q == q ? q : 0.0f;
        q = q > kTwo31 ? kTwo31 : q;
        return q < -kTwo31 ? -kTwo31 : q;
    };
    constexpr std::size_t kCached = 2048;
    alignas(64) float q[kCached];
    for (std::size_t done = 0; done < n; done += kCached) {
        const std::size_t m = std::min(kCached, n - done);
        const float* v = values + done;
        uint32_t any = 0;
        for (std::size_t i = 0; i < m; ++i) {
            any |= doubtful(v[i]);
            q[i] = limited(static_cast<float>(static_cast<double>(v[i]) * reciprocal));
        }
        if (any)
            for (std::size_t i = 0; i < m; ++i)
                if (doubtful(v[i]))
                    q[i] = limited(static_cast<float>(static_cast<double>(v[i]) / scaling));
        // Half away from zero. Below 2^23 adding and taking away 2^23 gives
        // the nearest integer (ties to even) exactly; a tie that went down
        // goes up. From 2^23 on every float is a whole number.
        for (std::size_t i = 0; i < m; ++i) {
            const float a = std::fabs(q[i]);
            const float magic = a < 8388608.0f ? 8388608.0f : 0.0f;
            const float r = (a + magic) - magic;
            const float up = a - r == 0.5f ? 1.0f : 0.0f;
            q[i] = std::copysign(r + up, q[i]);
        }
        // 2^31, the largest, stands for the int32 maximum: it is converted as
        // the float below it (2^31 - 128) and the difference added.
        int32_t* out = stored + done;
        for (std::size_t i = 0; i < m; ++i) {
            const float x = q[i] < 2147483520.0f ? q[i] : 2147483520.0f;
            out[i] = static_cast<int32_t>(x) + (q[i] >= kTwo31 ? 127 : 0);
        }
    }
}

LV_CONVERT_INLINE void ByteLoops(const float* pairs, std::size_t n, float factor, uint8_t* stored)
{
    // As Int16Loops, on every second value (the real parts).
    constexpr float kRound = 12582912.0f;
    constexpr std::size_t kCached = 2048;
    alignas(64) float limited[kCached];
    for (std::size_t done = 0; done < n; done += kCached) {
        const std::size_t m = std::min(kCached, n - done);
        const float* v = pairs + 2 * done;
        for (std::size_t i = 0; i < m; ++i) {
            float x = v[2 * i] * factor;
            x = x + 128.0f;
            x = x == x ? x : 128.0f;
            x = x > 255.0f ? 255.0f : x;
            limited[i] = x < 0.0f ? 0.0f : x;
        }
        uint8_t* out = stored + done;
        for (std::size_t i = 0; i < m; ++i)
            out[i] = static_cast<uint8_t>(static_cast<int32_t>((limited[i] + kRound) - kRound));
    }
}

#if LV_CONVERT_AVX2
__attribute__((target("avx2"))) void ByteLoopsAvx2(const float* pairs, std::size_t n, float factor, uint8_t* stored)
{
    ByteLoops(pairs, n, factor, stored);
}

__attribute__((target("avx2"))) void Int16LoopsAvx2(const float* values, std::size_t n, float factor, int16_t* stored)
{
    Int16Loops(values, n, factor, stored);
}

__attribute__((target("avx2"))) void Int32LoopsAvx2(const float* values, std::size_t n, double scaling, int32_t* stored)
{
    Int32Loops(values, n, scaling, stored);
}

std::atomic<bool> gWideVectorsAllowed{true};

bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has && gWideVectorsAllowed.load(std::memory_order_relaxed);
}
#endif

void Int16Pieces(const float* values, std::size_t n, float factor, int16_t* stored)
{
#if LV_CONVERT_AVX2
    if (HasAvx2())
        return Int16LoopsAvx2(values, n, factor, stored);
#endif
    Int16Loops(values, n, factor, stored);
}

void BytePieces(const float* pairs, std::size_t n, float factor, uint8_t* stored)
{
#if LV_CONVERT_AVX2
    if (HasAvx2())
        return ByteLoopsAvx2(pairs, n, factor, stored);
#endif
    ByteLoops(pairs, n, factor, stored);
}

void Int32Pieces(const float* values, std::size_t n, double scaling, int32_t* stored)
{
#if LV_CONVERT_AVX2
    if (HasAvx2())
        return Int32LoopsAvx2(values, n, scaling, stored);
#endif
    Int32Loops(values, n, scaling, stored);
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
    Int16Pieces(values, n, factor, stored);
    ToLittleEndian(stored, n);
}

void StoreRealPartsAsBytes(const float* pairs, std::size_t n, float factor, uint8_t* stored)
{
    BytePieces(pairs, n, factor, stored);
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

bool AllowWideVectors(bool allowed)
{
#if LV_CONVERT_AVX2
    gWideVectorsAllowed = allowed;
    return __builtin_cpu_supports("avx2");
#else
    (void)allowed;
    return false;
#endif
}

void StoreInt32(const float* values, std::size_t n, double scaling, int32_t* stored)
{
    Int32Pieces(values, n, scaling, stored);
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
