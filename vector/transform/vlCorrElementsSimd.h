#pragma once
// Element kernels of the correlation group (complex and real products into a
// third array, complex sum) for the SSE ... SSSE3 level files. Internal linkage:
// each level compiles its own copy with its own instruction set; the level's
// differences (product form, unaligned load, cache policy) are template
// arguments.

#include <xmmintrin.h>
#include <emmintrin.h>
#ifdef __SSE3__
#include <pmmintrin.h>
#endif

#include "vector/vlArithKernels.h"
#include "vector/vlSimdLoads.h"

namespace {

// ---------------------------------------------------------------------------
// Complex product dst[i] = src1[i] * src2[i]

// Product forms of two complex pairs: the sign-mask form (SSE, SSE2) and the
// duplicate/add-subtract form (SSE3, SSSE3). Both round each of the four
// products to single precision, then the sum or difference.
struct ProductPairs {
    static __m128 mul(__m128 a, __m128 b) { return cf32MulPairs(a, b); }
};
#ifdef __SSE3__
struct ProductDup {
    static __m128 mul(__m128 a, __m128 b) { return cf32MulDup(a, b); }
};
#endif

// How the vector loop treats the cache.
enum CacheMode {
    kCacheThrough,      // ordinary stores, no prefetch (SSE2, SSSE3)
    kCacheStreamLarge,  // prefetch; beyond 65536 elements non-temporal prefetch and,
                        // for an aligned destination, non-temporal stores (SSE)
    kCacheStreamAligned // all three arrays 16-byte aligned: non-temporal stores and
                        // prefetch 256 bytes ahead (SSE3)
};

constexpr size_t kStreamElements = 65536;

template <class Prod, class Ld, CacheMode Mode>
vlStatus corrMultiplyCF32(const CF32* src1, const CF32* src2, CF32* dst, int len) {
    if (!src1 || !src2 || !dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    size_t n = static_cast<size_t>(len);
    const CF32* a = src1;
    const CF32* b = src2;
    CF32* d = dst;
    if (n >= 5) {
        // An 8-byte aligned destination is brought to a 16-byte boundary; any
        // other is written with unaligned stores throughout.
        if (vlIsAligned(d, 8) && !vlIsAligned(d, 16)) {
            cf32Store(d, cf32MulSingle(cf32Load(a), cf32Load(b)));
            --n, ++a, ++b, ++d;
        }
        const bool da = vlIsAligned(d, 16), aa = vlIsAligned(a, 16), ba = vlIsAligned(b, 16);
        bool stream = false, prefetch = false, farPrefetch = false;
        if (Mode == kCacheStreamLarge) {
            prefetch = true;
            farPrefetch = (n & ~size_t{3}) > kStreamElements;
            stream = farPrefetch && da;
        } else if (Mode == kCacheStreamAligned) {
            stream = farPrefetch = da && aa && ba;
        }
        for (; n >= 4; n -= 4, a += 4, b += 4, d += 4) {
            const F32* af = reinterpret_cast<const F32*>(a);
            const F32* bf = reinterpret_cast<const F32*>(b);
            F32* df = reinterpret_cast<F32*>(d);
            if (farPrefetch) {
                _mm_prefetch(reinterpret_cast<const char*>(a) + 256, _MM_HINT_NTA);
                _mm_prefetch(reinterpret_cast<const char*>(b) + 256, _MM_HINT_NTA);
            } else if (prefetch) {
                _mm_prefetch(reinterpret_cast<const char*>(a) + 64, _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(b) + 64, _MM_HINT_T0);
            }
            const __m128 a0 = aa ? _mm_load_ps(af) : Ld::ps(af);
            const __m128 a1 = aa ? _mm_load_ps(af + 4) : Ld::ps(af + 4);
            const __m128 b0 = ba ? _mm_load_ps(bf) : Ld::ps(bf);
            const __m128 b1 = ba ? _mm_load_ps(bf + 4) : Ld::ps(bf + 4);
            const __m128 r0 = Prod::mul(a0, b0), r1 = Prod::mul(a1, b1);
            if (stream) {
                _mm_stream_ps(df, r0);
                _mm_stream_ps(df + 4, r1);
            } else if (da) {
                _mm_store_ps(df, r0);
                _mm_store_ps(df + 4, r1);
            } else {
                _mm_storeu_ps(df, r0);
                _mm_storeu_ps(df + 4, r1);
            }
        }
        if (stream) _mm_sfence();
    }
    for (; n > 0; --n, ++a, ++b, ++d) cf32Store(d, cf32MulSingle(cf32Load(a), cf32Load(b)));
    return VL_OK;
}

// ---------------------------------------------------------------------------
// Real product dst[i] = src1[i] * src2[i]: the same single-precision product
// at every level.

template <class Ld>
vlStatus corrMultiplyF32(const F32* src1, const F32* src2, F32* dst, int len) {
    if (!src1 || !src2 || !dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    size_t n = static_cast<size_t>(len);
    const F32* a = src1;
    const F32* b = src2;
    F32* d = dst;
    auto one = [&]() {
        vlStore(d, vlLoad<F32>(a) * vlLoad<F32>(b));
        --n, ++a, ++b, ++d;
    };
    if (n >= 11) {
        if (!vlIsAligned(d, 4)) {
            for (; n >= 8; n -= 8, a += 8, b += 8, d += 8) {
                _mm_storeu_ps(d, _mm_mul_ps(Ld::ps(a), Ld::ps(b)));
                _mm_storeu_ps(d + 4, _mm_mul_ps(Ld::ps(a + 4), Ld::ps(b + 4)));
            }
        } else {
            while (!vlIsAligned(d, 16)) one();
            const bool aa = vlIsAligned(a, 16), ba = vlIsAligned(b, 16);
            for (; n >= 8; n -= 8, a += 8, b += 8, d += 8) {
                const __m128 a0 = aa ? _mm_load_ps(a) : Ld::ps(a);
                const __m128 a1 = aa ? _mm_load_ps(a + 4) : Ld::ps(a + 4);
                const __m128 b0 = ba ? _mm_load_ps(b) : Ld::ps(b);
                const __m128 b1 = ba ? _mm_load_ps(b + 4) : Ld::ps(b + 4);
                _mm_store_ps(d, _mm_mul_ps(a0, b0));
                _mm_store_ps(d + 4, _mm_mul_ps(a1, b1));
            }
        }
    }
    while (n > 0) one();
    return VL_OK;
}

// ---------------------------------------------------------------------------
// Complex sum

// Precise kernel: four running sums per part in double, element i going to
// sum i mod 4; combined as (s0 + s2) + (s1 + s3); then the last len mod 4
// elements one by one. Each vector holds one sum's (re, im).
template <class Ld>
void corrSumPrecise(const CF32* src, size_t n, F64& re, F64& im) {
    const F32* p = reinterpret_cast<const F32*>(src);
    __m128d s0 = _mm_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 x = Ld::ps(p + 2 * i), y = Ld::ps(p + 2 * i + 4);
        s0 = _mm_add_pd(s0, _mm_cvtps_pd(x));
        s1 = _mm_add_pd(s1, _mm_cvtps_pd(_mm_movehl_ps(x, x)));
        s2 = _mm_add_pd(s2, _mm_cvtps_pd(y));
        s3 = _mm_add_pd(s3, _mm_cvtps_pd(_mm_movehl_ps(y, y)));
    }
    __m128d t = _mm_add_pd(_mm_add_pd(s0, s2), _mm_add_pd(s1, s3));
    for (; i < n; ++i) {
        const CF32 v = vlLoad<CF32>(src + i);
        t = _mm_add_pd(t, _mm_set_pd(v.im, v.re));
    }
    re = _mm_cvtsd_f64(t);
    im = _mm_cvtsd_f64(_mm_unpackhi_pd(t, t));
}

// Sum of count floats from p in single precision: four 4-lane accumulators,
// sixteen floats per step, then fours; lanes folded to the even and the odd
// positions (the block starts at an even position). The last count mod 4 floats
// go to their position's sum.
template <class Ld, bool Aligned>
void corrSumBlockF32(const F32* p, size_t count, F64& even, F64& odd) {
    __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
    size_t i = 0;
    auto load = [](const F32* q) { return Aligned ? _mm_load_ps(q) : Ld::ps(q); };
    for (; i + 16 <= count; i += 16) {
        a0 = _mm_add_ps(a0, load(p + i));
        a1 = _mm_add_ps(a1, load(p + i + 4));
        a2 = _mm_add_ps(a2, load(p + i + 8));
        a3 = _mm_add_ps(a3, load(p + i + 12));
    }
    for (; i + 4 <= count; i += 4) a0 = _mm_add_ps(a0, load(p + i));
    const __m128 acc = _mm_add_ps(_mm_add_ps(a0, a2), _mm_add_ps(a1, a3));
    const __m128 folded = _mm_add_ps(acc, _mm_movehl_ps(acc, acc));  // (l0 + l2, l1 + l3, ...)
    even = _mm_cvtss_f32(folded);
    odd = _mm_cvtss_f32(_mm_shuffle_ps(folded, folded, _MM_SHUFFLE(1, 1, 1, 1)));
    for (; i < count; ++i) {
        if (i & 1) odd += vlLoad<F32>(p + i);
        else even += vlLoad<F32>(p + i);
    }
}

constexpr size_t kSumBlockFloats = 32768;

// Fast kernel: the data as 2n floats. Leading floats go one by one into the
// two running sums until the address is within 4 bytes past a 16-byte
// boundary; the rest is summed in blocks of 32768 floats, whose even and odd
// sums swap roles when an odd number of floats was taken alone.
template <class Ld>
void corrSumFast(const CF32* src, size_t n, F64& re, F64& im) {
    const F32* p = reinterpret_cast<const F32*>(src);
    size_t left = 2 * n, lead = 0;
    F64 sums[2] = {0.0, 0.0};
    for (; left > 0 && vlMisalign(p, 16) >= 4; ++p, --left, ++lead) sums[lead & 1] += vlLoad<F32>(p);
    const bool aligned = vlIsAligned(p, 4);  // then 16-byte aligned
    const size_t first = lead & 1;           // the sum that even positions feed
    while (left > 0) {
        const size_t count = left < kSumBlockFloats ? left : kSumBlockFloats;
        F64 even, odd;
        if (aligned) corrSumBlockF32<Ld, true>(p, count, even, odd);
        else corrSumBlockF32<Ld, false>(p, count, even, odd);
        sums[first] += even;
        sums[first ^ 1] += odd;
        p += count;
        left -= count;
    }
    re = sums[0];
    im = sums[1];
}

template <class Ld>
vlStatus corrSumCF32(const CF32* src, int len, CF32* sum, int hint) {
    if (!src || !sum) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    F64 re, im;
    if (hint == VL_HINT_SPEED) corrSumFast<Ld>(src, static_cast<size_t>(len), re, im);
    else corrSumPrecise<Ld>(src, static_cast<size_t>(len), re, im);
    vlStore(sum, CF32{static_cast<F32>(re), static_cast<F32>(im)});
    return VL_OK;
}

}  // namespace
