#pragma once
// The complex magnitude of the vector library's SIMD levels, four elements
// at a time: the single-precision sum of squares and its exactly rounded root
// (a zero sum gives 0, a NaN sum NaN), a sum that is subnormal or infinite
// redone in double and rounded once. Shared with code that fuses the
// magnitude into a pass of its own, so that its values stay the library's
// bit for bit. SSE instructions only.

#include <xmmintrin.h>

#include <cmath>

namespace vl {

// Double-precision sum of squares and root, rounded once.
inline float MagnitudeDouble(float re, float im)
{
    const double r = re, i = im;
    return static_cast<float>(std::sqrt(r * r + i * i));
}

inline __m128 MagnitudeLanes(__m128 re, __m128 im)
{
    const __m128 s = _mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im));
    __m128 out = _mm_sqrt_ps(s);
    const __m128 minNormal = _mm_set1_ps(1.17549435e-38f); // 2^-126
    const __m128 infinity = _mm_set1_ps(INFINITY);
    // Most sums are normal and finite, and need no second look.
    if (_mm_movemask_ps(_mm_and_ps(_mm_cmpge_ps(s, minNormal), _mm_cmplt_ps(s, infinity))) == 0xF)
        return out;
    const __m128 redo = _mm_or_ps(_mm_and_ps(_mm_cmplt_ps(s, minNormal), _mm_cmpgt_ps(s, _mm_setzero_ps())),
                                  _mm_cmpeq_ps(s, infinity));
    const int mask = _mm_movemask_ps(redo);
    if (mask) {
        alignas(16) float a[4], b[4], o[4];
        _mm_store_ps(a, re);
        _mm_store_ps(b, im);
        _mm_store_ps(o, out);
        for (int i = 0; i < 4; ++i)
            if (mask & (1 << i))
                o[i] = MagnitudeDouble(a[i], b[i]);
        out = _mm_load_ps(o);
    }
    return out;
}

} // namespace vl
