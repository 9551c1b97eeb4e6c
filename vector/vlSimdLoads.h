#pragma once
// Load policies of the vector kernels: how a kernel reads 16 bytes from an
// address that may not be 16-byte aligned. Internal linkage on purpose (each
// level file compiles its own copy with its own instruction set).
//   LoadsSse   movups / movdqu, the SSE level (x86-64 always has SSE2 integers)
//   LoadsSse2  movups / movupd / movdqu
//   LoadsSse3  lddqu, SSE3 and later

#include <emmintrin.h>
#ifdef __SSE3__
#include <pmmintrin.h>
#endif

namespace {

struct LoadsSse {
    static __m128 ps(const void* p) { return _mm_loadu_ps(static_cast<const float*>(p)); }
    static __m128i si(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
};

struct LoadsSse2 {
    static __m128 ps(const void* p) { return _mm_loadu_ps(static_cast<const float*>(p)); }
    static __m128d pd(const void* p) { return _mm_loadu_pd(static_cast<const double*>(p)); }
    static __m128i si(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
};

#ifdef __SSE3__
struct LoadsSse3 {
    static __m128i si(const void* p) { return _mm_lddqu_si128(static_cast<const __m128i*>(p)); }
    static __m128 ps(const void* p) { return _mm_castsi128_ps(si(p)); }
    static __m128d pd(const void* p) { return _mm_castsi128_pd(si(p)); }
};
#endif

}  // namespace
