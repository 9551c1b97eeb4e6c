#pragma once
// out[i] = (re^2 + im^2) * scale for n samples, in single precision: the
// power of each sample without the square root and square that a magnitude
// followed by its square would cost. A plain loop that the compiler turns
// into vector code; src and out must not overlap.

#include "signal/CKComplex.h"

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline void CKSquaredMagnitude(const CKComplex* __restrict src, int n, float scale, float* __restrict out)
{
    for (int i = 0; i < n; ++i)
        out[i] = (src[i].re * src[i].re + src[i].im * src[i].im) * scale;
}

// The largest of n powers by their bit patterns as signed integers, from 0:
// for powers (never negative, never -0) that is the largest value, a NaN
// with a clear sign bit counts above +inf and one with a set sign bit below
// +0. The integers make it vector code without a float maximum's NaN rules.
inline float CKLargestPower(const float* __restrict p, int n)
{
    int32_t largest = 0;
    for (int k = 0; k < n; ++k) {
        const int32_t bits = std::bit_cast<int32_t>(p[k]);
        largest = bits > largest ? bits : largest;
    }
    return std::bit_cast<float>(largest);
}

// out[k] = CKSquaredMagnitude of x[k] at scale 1 for 32 samples, and the
// largest of them as CKLargestPower finds it, in one pass. Each power is
// re * re + im * im rounded as the plain loop rounds it (times 1, which
// changes no value and gives the same quiet NaN, is left out). Without a NaN
// among the powers, every one is +0, positive or +inf, and for those the float
// maximum is the integer one; the running sum tells, as only a NaN makes it
// NaN (no power is -inf), and a chunk with one takes the integer rule on the
// stored powers.
inline float CKChunkPowers32(const CKComplex* __restrict x, float* __restrict out)
{
#if defined(__SSE2__)
    static_assert(sizeof(CKComplex) == 2 * sizeof(float), "interleaved pairs");
    const float* p = &x[0].re;
    __m128 top[2];
    __m128 total[2];
    for (int k = 0; k < 32; k += 4) {
        const __m128 a = _mm_loadu_ps(p + 2 * k);
        const __m128 b = _mm_loadu_ps(p + 2 * k + 4);
        const __m128 re = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 im = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 v = _mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im));
        _mm_storeu_ps(out + k, v);
        // Two chains of each, so that neither waits on the other's latency.
        const int c = (k / 4) & 1;
        if (k < 8) {
            top[c] = v;
            total[c] = v;
        } else {
            top[c] = _mm_max_ps(top[c], v);
            total[c] = _mm_add_ps(total[c], v);
        }
    }
    const __m128 sum = _mm_add_ps(total[0], total[1]);
    if (_mm_movemask_ps(_mm_cmpunord_ps(sum, sum)) != 0)
        return CKLargestPower(out, 32);
    __m128 m = _mm_max_ps(top[0], top[1]);
    m = _mm_max_ps(m, _mm_movehl_ps(m, m));
    m = _mm_max_ss(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 1, 1, 1)));
    return _mm_cvtss_f32(m);
#else
    CKSquaredMagnitude(x, 32, 1.0f, out);
    return CKLargestPower(out, 32);
#endif
}
