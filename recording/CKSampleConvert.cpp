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
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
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

// How many elements of `size` bytes from `p` come before its next boundary
// of `boundary` bytes (a power of two), at most n.
std::size_t ElementsToBoundary(const void* p, std::size_t boundary, std::size_t size, std::size_t n)
{
    const std::size_t before = (boundary - (reinterpret_cast<std::uintptr_t>(p) & (boundary - 1))) & (boundary - 1);
    return std::min(n, before / size);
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

LV_CONVERT_INLINE void Int16PairLoops(const float* pairs, std::size_t n, float factor, int16_t* iStored,
                                      int16_t* qStored)
{
    // As Int16Loops, the rounding loop parting the integers.
    constexpr float kRound = 12582912.0f;
    constexpr std::size_t kCached = 1024;
    alignas(64) float limited[2 * kCached];
    for (std::size_t done = 0; done < n; done += kCached) {
        const std::size_t m = std::min(kCached, n - done);
        const float* v = pairs + 2 * done;
        for (std::size_t i = 0; i < 2 * m; ++i) {
            float x = v[i] * factor;
            x = x == x ? x : 0.0f;
            x = x > 32767.0f ? 32767.0f : x;
            limited[i] = x < -32767.0f ? -32767.0f : x;
        }
        for (std::size_t k = 0; k < m; ++k) {
            iStored[done + k] = static_cast<int16_t>(static_cast<int32_t>((limited[2 * k] + kRound) - kRound));
            qStored[done + k] = static_cast<int16_t>(static_cast<int32_t>((limited[2 * k + 1] + kRound) - kRound));
        }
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
// The AVX2 loops are written with the instructions themselves, in one pass
// that keeps every value in registers: the compiler vectorises the loops
// above only split at scratch arrays, whose stores and loads cost more than
// the arithmetic. Each takes whole vectors and leaves the tail to the loops
// above, which give the same results.
#define LV_AVX2 __attribute__((target("avx2")))
#define LV_AVX2_INLINE inline __attribute__((target("avx2"), always_inline))

// Not a number: 0; then limited to +-32767, for a conversion to integers
// that rounds to nearest, ties to even.
LV_AVX2_INLINE __m256i Int16sAvx2(__m256 values, __m256 factor)
{
    __m256 x = _mm256_mul_ps(values, factor);
    x = _mm256_and_ps(x, _mm256_cmp_ps(x, x, _CMP_ORD_Q));
    x = _mm256_min_ps(_mm256_max_ps(x, _mm256_set1_ps(-32767.0f)), _mm256_set1_ps(32767.0f));
    return _mm256_cvtps_epi32(x);
}

LV_AVX2 void Int16LoopsAvx2(const float* values, std::size_t n, float factor, int16_t* stored)
{
    const __m256 f = _mm256_set1_ps(factor);
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i a = Int16sAvx2(_mm256_loadu_ps(values + i), f);
        const __m256i b = Int16sAvx2(_mm256_loadu_ps(values + i + 8), f);
        // The pack works within each half: a0..3 b0..3 a4..7 b4..7.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(stored + i), packed);
    }
    Int16Loops(values + i, n - i, factor, stored + i);
}

LV_AVX2 void Int16PairLoopsAvx2(const float* pairs, std::size_t n, float factor, int16_t* iStored, int16_t* qStored)
{
    const __m256 f = _mm256_set1_ps(factor);
    // In each half the packed integers lie i q i q ...: the i first, then
    // the q, in runs of two points; the runs then put in order across halves.
    const __m256i parted = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15, //
                                            0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
    const __m256i runs = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256i a = Int16sAvx2(_mm256_loadu_ps(pairs + 2 * k), f);
        const __m256i b = Int16sAvx2(_mm256_loadu_ps(pairs + 2 * k + 8), f);
        __m256i v = _mm256_shuffle_epi8(_mm256_packs_epi32(a, b), parted);
        v = _mm256_permutevar8x32_epi32(v, runs);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(iStored + k), _mm256_castsi256_si128(v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(qStored + k), _mm256_extracti128_si256(v, 1));
    }
    Int16PairLoops(pairs + 2 * k, n - k, factor, iStored + k, qStored + k);
}

// The bytes of 8 real parts (in order) as Int32s before the packs.
LV_AVX2_INLINE __m256i BytesAvx2(const float* pairs, __m256 factor)
{
    // Each half of the shuffle takes two real parts from each load.
    const __m256 mixed = _mm256_shuffle_ps(_mm256_loadu_ps(pairs), _mm256_loadu_ps(pairs + 8), 0x88);
    const __m256 real = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(mixed), 0xD8));
    __m256 x = _mm256_mul_ps(real, factor);
    // x + 128 is not a number exactly when x is not.
    x = _mm256_and_ps(x, _mm256_cmp_ps(x, x, _CMP_ORD_Q));
    x = _mm256_add_ps(x, _mm256_set1_ps(128.0f));
    x = _mm256_min_ps(_mm256_max_ps(x, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
    return _mm256_cvtps_epi32(x);
}

LV_AVX2 void ByteLoopsAvx2(const float* pairs, std::size_t n, float factor, uint8_t* stored)
{
    const __m256 f = _mm256_set1_ps(factor);
    std::size_t k = 0;
    for (; k + 32 <= n; k += 32) {
        const float* p = pairs + 2 * k;
        const __m256i a = BytesAvx2(p, f), b = BytesAvx2(p + 16, f);
        const __m256i c = BytesAvx2(p + 32, f), d = BytesAvx2(p + 48, f);
        // The packs work within each half; runs of four bytes lie
        // a0 b0 c0 d0 a1 b1 c1 d1 (0: the first four of eight, 1: the last).
        const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(c, d));
        const __m256i inOrder = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(stored + k), inOrder);
    }
    ByteLoops(pairs + 2 * k, n - k, factor, stored + k);
}

// Stream: the integers written past the cache, from a 32-byte boundary of
// stored (see kStreamBytes).
template <bool Stream>
LV_AVX2 void Int32LoopsAvx2(const float* values, std::size_t n, double scaling, int32_t* stored)
{
    // As Int32Loops: the product with the reciprocal, or the quotient where
    // a product lies near a point halfway between two floats, rounded to a
    // float; here a vector of eight with one doubtful product is divided
    // whole.
    const __m256d reciprocal = _mm256_set1_pd(1.0 / scaling);
    const __m256d divisor = _mm256_set1_pd(scaling);
    // The low 29 bits of a product less (2^28 - 16), kept to 29 bits: 32 or
    // less within 16 of the halfway point.
    const __m256i fromNear = _mm256_set1_epi32((1 << 28) - 16);
    const __m256i lowBits = _mm256_set1_epi32((1 << 29) - 1);
    const __m256i near = _mm256_set1_epi32(33);
    const __m256 sign = _mm256_set1_ps(-0.0f);
    const __m256 belowHalf = _mm256_set1_ps(0.49999997f); // 0.5 - 2^-25
    const __m256 two31 = _mm256_set1_ps(2147483648.0f);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        // Widened from memory in halves (cheaper than taking a vector apart).
        const __m256d lo = _mm256_cvtps_pd(_mm_loadu_ps(values + i));
        const __m256d hi = _mm256_cvtps_pd(_mm_loadu_ps(values + i + 4));
        __m256d qlo = _mm256_mul_pd(lo, reciprocal);
        __m256d qhi = _mm256_mul_pd(hi, reciprocal);
        // The low words of the eight products (the order does not matter).
        const __m256i low = _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castpd_ps(qlo), _mm256_castpd_ps(qhi), 0x88));
        const __m256i doubt = _mm256_cmpgt_epi32(near, _mm256_and_si256(_mm256_sub_epi32(low, fromNear), lowBits));
        if (!_mm256_testz_si256(doubt, doubt)) {
            qlo = _mm256_div_pd(lo, divisor);
            qhi = _mm256_div_pd(hi, divisor);
        }
        const __m256 q = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(qlo)), _mm256_cvtpd_ps(qhi), 1);
        // Half away from zero: the conversion truncates, and adding just
        // under a half of the same sign carries a quotient to the next
        // integer exactly when its fraction is a half or more (the sum is
        // rounded up to that integer when the fraction is a half).
        const __m256 r = _mm256_add_ps(q, _mm256_or_ps(_mm256_and_ps(q, sign), belowHalf));
        // The conversion gives INT32_MIN beyond the range and for what is not
        // a number: turned into INT32_MAX from 2^31 up, and into 0.
        __m256i out = _mm256_cvttps_epi32(r);
        out = _mm256_xor_si256(out, _mm256_castps_si256(_mm256_cmp_ps(r, two31, _CMP_GE_OQ)));
        out = _mm256_and_si256(out, _mm256_castps_si256(_mm256_cmp_ps(q, q, _CMP_ORD_Q)));
        if constexpr (Stream)
            _mm256_stream_si256(reinterpret_cast<__m256i*>(stored + i), out);
        else
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(stored + i), out);
    }
    if constexpr (Stream)
        _mm_sfence();
    Int32Loops(values + i, n - i, scaling, stored + i);
}

LV_AVX2 void LoadInt16PairAvx2(const int16_t* i, const int16_t* q, std::size_t n, float iFactor, float qFactor,
                                float* values)
{
    const __m256 factors = _mm256_setr_ps(iFactor, qFactor, iFactor, qFactor, iFactor, qFactor, iFactor, qFactor);
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m128i vi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(i + k));
        const __m128i vq = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + k));
        // i q i q ..., widened with the sign: exact as floats.
        const __m256i lo = _mm256_cvtepi16_epi32(_mm_unpacklo_epi16(vi, vq));
        const __m256i hi = _mm256_cvtepi16_epi32(_mm_unpackhi_epi16(vi, vq));
        _mm256_storeu_ps(values + 2 * k, _mm256_mul_ps(_mm256_cvtepi32_ps(lo), factors));
        _mm256_storeu_ps(values + 2 * k + 8, _mm256_mul_ps(_mm256_cvtepi32_ps(hi), factors));
    }
    for (; k < n; ++k) {
        values[2 * k] = static_cast<float>(i[k]) * iFactor;
        values[2 * k + 1] = static_cast<float>(q[k]) * qFactor;
    }
}

LV_AVX2 void LoadInt16Avx2(const int16_t* stored, std::size_t n, float factor, float* values)
{
    const __m256 f = _mm256_set1_ps(factor);
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stored + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stored + i + 8));
        _mm256_storeu_ps(values + i, _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(a)), f));
        _mm256_storeu_ps(values + i + 8, _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(b)), f));
    }
    for (; i < n; ++i)
        values[i] = static_cast<float>(stored[i]) * factor;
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

void Int16PairPieces(const float* pairs, std::size_t n, float factor, int16_t* iStored, int16_t* qStored)
{
#if LV_CONVERT_AVX2
    if (HasAvx2())
        return Int16PairLoopsAvx2(pairs, n, factor, iStored, qStored);
#endif
    Int16PairLoops(pairs, n, factor, iStored, qStored);
}

void BytePieces(const float* pairs, std::size_t n, float factor, uint8_t* stored)
{
#if LV_CONVERT_AVX2
    if (HasAvx2())
        return ByteLoopsAvx2(pairs, n, factor, stored);
#endif
    ByteLoops(pairs, n, factor, stored);
}

void Int32Pieces(const float* values, std::size_t n, double scaling, int32_t* stored, bool stream)
{
#if LV_CONVERT_AVX2
    if (HasAvx2()) {
        if (!stream)
            return Int32LoopsAvx2<false>(values, n, scaling, stored);
        const std::size_t head = ElementsToBoundary(stored, 32, sizeof(int32_t), n);
        Int32LoopsAvx2<false>(values, head, scaling, stored);
        return Int32LoopsAvx2<true>(values + head, n - head, scaling, stored + head);
    }
#endif
    // The baseline loops go through the cache: they are bound by their
    // arithmetic, not by the stores.
    (void)stream;
    Int32Loops(values, n, scaling, stored);
}

// One pass over the points from..to, the samples read once for both parts;
// the compiler runs it in vector registers.
void SplitLoop(const float* __restrict pairs, std::size_t from, std::size_t to, float* __restrict real,
               float* __restrict imag)
{
    for (std::size_t k = from; k < to; ++k) {
        real[k] = pairs[2 * k];
        imag[k] = pairs[2 * k + 1];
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
    Int16Pieces(values, n, factor, stored);
    ToLittleEndian(stored, n);
}

void StoreInt16Pair(const float* pairs, std::size_t n, float factor, int16_t* iStored, int16_t* qStored)
{
    if (n == 0)
        return;
    if (!std::isfinite(factor)) {
        std::memset(iStored, 0, n * sizeof(int16_t));
        std::memset(qStored, 0, n * sizeof(int16_t));
        return;
    }
    Int16PairPieces(pairs, n, factor, iStored, qStored);
    ToLittleEndian(iStored, n);
    ToLittleEndian(qStored, n);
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
#if LV_CONVERT_AVX2
    if (HasAvx2())
        return LoadInt16Avx2(stored + i, n - i, factor, values + i);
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
#if LV_CONVERT_AVX2
    if (HasAvx2())
        return LoadInt16PairAvx2(i + k, q + k, n - k, iFactor, qFactor, values + 2 * k);
#endif
    // One pass that the compiler runs in vector registers.
    for (; k < n; ++k) {
        values[2 * k] = static_cast<float>(i[k]) * iFactor;
        values[2 * k + 1] = static_cast<float>(q[k]) * qFactor;
    }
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

void StoreInt32(const float* values, std::size_t n, double scaling, int32_t* stored, bool stream)
{
    Int32Pieces(values, n, scaling, stored, stream);
    ToLittleEndian(stored, n);
}

void SplitParts(const float* pairs, std::size_t n, float* real, float* imag, bool stream)
{
    std::size_t k = 0;
#if defined(__SSE2__)
    // Past the cache from where both parts reach a 16-byte boundary together.
    if (stream && ((reinterpret_cast<std::uintptr_t>(real) - reinterpret_cast<std::uintptr_t>(imag)) & 15) == 0) {
        k = ElementsToBoundary(real, 16, sizeof(float), n);
        SplitLoop(pairs, 0, k, real, imag);
        for (; k + 4 <= n; k += 4) {
            const __m128 a = _mm_loadu_ps(pairs + 2 * k);
            const __m128 b = _mm_loadu_ps(pairs + 2 * k + 4);
            _mm_stream_ps(real + k, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
            _mm_stream_ps(imag + k, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
        }
        _mm_sfence();
    }
#else
    (void)stream;
#endif
    SplitLoop(pairs, k, n, real, imag);
    ToLittleEndian(real, n);
    ToLittleEndian(imag, n);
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

} // namespace CKSampleConvert
