#pragma once
// Loop shapes of the element-wise arithmetic, shared by the SSE to SSSE3 level
// files. Each level file includes this header and instantiates the loops with
// its own instruction set (everything here has internal linkage, so no level's
// copy can stand in for another's). Level differences are template arguments:
// the data size from which the constant loops change their memory access, and
// whether the complex product uses the SSE3 duplicate/add-subtract forms.

#include <xmmintrin.h>
#include <emmintrin.h>
#ifdef __SSE3__
#include <pmmintrin.h>
#endif

#include "vector/vlMemory.h"

namespace {

// ---------------------------------------------------------------------------
// Scalar element operations (single or double precision, one rounding).

struct AddOp {
    static F32 f(F32 a, F32 b) { return a + b; }
    static F64 d(F64 a, F64 b) { return a + b; }
    static __m128 ps(__m128 a, __m128 b) { return _mm_add_ps(a, b); }
    static __m128d pd(__m128d a, __m128d b) { return _mm_add_pd(a, b); }
};
struct SubOp {
    // srcDst - src: the first argument is the destination element.
    static F32 f(F32 a, F32 b) { return a - b; }
    static F64 d(F64 a, F64 b) { return a - b; }
    static __m128 ps(__m128 a, __m128 b) { return _mm_sub_ps(a, b); }
    static __m128d pd(__m128d a, __m128d b) { return _mm_sub_pd(a, b); }
};
struct MulOp {
    static F32 f(F32 a, F32 b) { return a * b; }
    static F64 d(F64 a, F64 b) { return a * b; }
    static __m128 ps(__m128 a, __m128 b) { return _mm_mul_ps(a, b); }
    static __m128d pd(__m128d a, __m128d b) { return _mm_mul_pd(a, b); }
};

template <class Op>
inline void f32Step(const F32* s, F32* d) {
    vlStore(d, Op::f(vlLoad<F32>(d), vlLoad<F32>(s)));
}

template <class Op>
inline void f64Step(const F64* s, F64* d) {
    vlStore(d, Op::d(vlLoad<F64>(d), vlLoad<F64>(s)));
}

// ---------------------------------------------------------------------------
// F32 array loop: srcDst[i] = srcDst[i] op src[i].

template <class Op>
vlStatus f32ArrayLoop(const F32* src, F32* srcDst, int len) {
    if (!src || !srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    size_t n = static_cast<size_t>(len);
    const F32* s = src;
    F32* d = srcDst;
    if (n >= 11) {
        if (!vlIsAligned(d, 4)) {
            for (; n >= 8; n -= 8, s += 8, d += 8) {
                _mm_prefetch(reinterpret_cast<const char*>(s) + 64, _MM_HINT_T0);
                _mm_storeu_ps(d, Op::ps(_mm_loadu_ps(d), _mm_loadu_ps(s)));
                _mm_storeu_ps(d + 4, Op::ps(_mm_loadu_ps(d + 4), _mm_loadu_ps(s + 4)));
            }
        } else {
            for (; !vlIsAligned(d, 16); --n, ++s, ++d) f32Step<Op>(s, d);
            if (vlIsAligned(s, 16)) {
                for (; n >= 8; n -= 8, s += 8, d += 8) {
                    _mm_prefetch(reinterpret_cast<const char*>(s) + 64, _MM_HINT_T0);
                    _mm_store_ps(d, Op::ps(_mm_load_ps(d), _mm_load_ps(s)));
                    _mm_store_ps(d + 4, Op::ps(_mm_load_ps(d + 4), _mm_load_ps(s + 4)));
                }
            } else {
                for (; n >= 8; n -= 8, s += 8, d += 8) {
                    _mm_prefetch(reinterpret_cast<const char*>(s) + 64, _MM_HINT_T0);
                    _mm_store_ps(d, Op::ps(_mm_load_ps(d), _mm_loadu_ps(s)));
                    _mm_store_ps(d + 4, Op::ps(_mm_load_ps(d + 4), _mm_loadu_ps(s + 4)));
                }
            }
        }
    }
    for (; n > 0; --n, ++s, ++d) f32Step<Op>(s, d);
    return VL_OK;
}

// ---------------------------------------------------------------------------
// F64 array loop.

template <class Op>
vlStatus f64ArrayLoop(const F64* src, F64* srcDst, int len) {
    if (!src || !srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    size_t n = static_cast<size_t>(len);
    const F64* s = src;
    F64* d = srcDst;
    if (n >= 5) {
        if (!vlIsAligned(d, 8)) {
            for (; n >= 4; n -= 4, s += 4, d += 4) {
                _mm_prefetch(reinterpret_cast<const char*>(s) + 64, _MM_HINT_T0);
                _mm_storeu_pd(d, Op::pd(_mm_loadu_pd(d), _mm_loadu_pd(s)));
                _mm_storeu_pd(d + 2, Op::pd(_mm_loadu_pd(d + 2), _mm_loadu_pd(s + 2)));
            }
        } else {
            if (!vlIsAligned(d, 16)) {
                f64Step<Op>(s, d);
                --n, ++s, ++d;
            }
            const bool sa = vlIsAligned(s, 16);
            for (; n >= 4; n -= 4, s += 4, d += 4) {
                _mm_prefetch(reinterpret_cast<const char*>(s) + 64, _MM_HINT_T0);
                const __m128d s0 = sa ? _mm_load_pd(s) : _mm_loadu_pd(s);
                const __m128d s1 = sa ? _mm_load_pd(s + 2) : _mm_loadu_pd(s + 2);
                _mm_store_pd(d, Op::pd(_mm_load_pd(d), s0));
                _mm_store_pd(d + 2, Op::pd(_mm_load_pd(d + 2), s1));
            }
        }
    }
    for (; n > 0; --n, ++s, ++d) f64Step<Op>(s, d);
    return VL_OK;
}

// ---------------------------------------------------------------------------
// F32 constant loop: srcDst[i] = srcDst[i] op value. Above `threshold`
// elements in blocks, the destination is prefetched `ahead` bytes in advance
// with a non-temporal hint (the data will not be needed again soon).

template <class Op, size_t kThreshold, int kAhead>
void f32ConstLoop(F32 value, F32* srcDst, size_t n) {
    F32* d = srcDst;
    const __m128 v = _mm_set1_ps(value);
    if (n >= 11) {
        if (!vlIsAligned(d, 4)) {
            for (; n >= 8; n -= 8, d += 8) {
                _mm_storeu_ps(d, Op::ps(_mm_loadu_ps(d), v));
                _mm_storeu_ps(d + 4, Op::ps(_mm_loadu_ps(d + 4), v));
            }
        } else {
            for (; !vlIsAligned(d, 16); --n, ++d) vlStore(d, Op::f(vlLoad<F32>(d), value));
            const size_t inBlocks = n & ~size_t{7};
            if (inBlocks > kThreshold) {
                for (; n >= 8; n -= 8, d += 8) {
                    _mm_prefetch(reinterpret_cast<const char*>(d) + kAhead, _MM_HINT_NTA);
                    _mm_store_ps(d, Op::ps(_mm_load_ps(d), v));
                    _mm_store_ps(d + 4, Op::ps(_mm_load_ps(d + 4), v));
                }
            } else {
                for (; n >= 8; n -= 8, d += 8) {
                    _mm_store_ps(d, Op::ps(_mm_load_ps(d), v));
                    _mm_store_ps(d + 4, Op::ps(_mm_load_ps(d + 4), v));
                }
            }
        }
    }
    for (; n > 0; --n, ++d) vlStore(d, Op::f(vlLoad<F32>(d), value));
}

template <class Op, size_t kThreshold>
void f64ConstLoop(F64 value, F64* srcDst, size_t n) {
    F64* d = srcDst;
    const __m128d v = _mm_set1_pd(value);
    if (n >= 5) {
        if (!vlIsAligned(d, 8)) {
            for (; n >= 4; n -= 4, d += 4) {
                _mm_storeu_pd(d, Op::pd(_mm_loadu_pd(d), v));
                _mm_storeu_pd(d + 2, Op::pd(_mm_loadu_pd(d + 2), v));
            }
        } else {
            if (!vlIsAligned(d, 16)) {
                vlStore(d, Op::d(vlLoad<F64>(d), value));
                --n, ++d;
            }
            const size_t inBlocks = n & ~size_t{3};
            if (inBlocks > kThreshold) {
                for (; n >= 4; n -= 4, d += 4) {
                    _mm_prefetch(reinterpret_cast<const char*>(d) + 32, _MM_HINT_NTA);
                    _mm_store_pd(d, Op::pd(_mm_load_pd(d), v));
                    _mm_store_pd(d + 2, Op::pd(_mm_load_pd(d + 2), v));
                }
            } else {
                for (; n >= 4; n -= 4, d += 4) {
                    _mm_store_pd(d, Op::pd(_mm_load_pd(d), v));
                    _mm_store_pd(d + 2, Op::pd(_mm_load_pd(d + 2), v));
                }
            }
        }
    }
    for (; n > 0; --n, ++d) vlStore(d, Op::d(vlLoad<F64>(d), value));
}

// The constant tests shared by every level: an additive constant of +-0 or NaN
// and a factor of 1 or NaN change nothing ("unordered or equal").
template <typename T>
inline bool addConstIsIdentity(T value) { return !(value < T(0) || value > T(0)); }
template <typename T>
inline bool mulConstIsIdentity(T value) { return !(value < T(1) || value > T(1)); }

// ---------------------------------------------------------------------------
// Complex elements as 16-byte vectors of two (re, im, re, im).

inline __m128 swapParts(__m128 x) { return _mm_shuffle_ps(x, x, _MM_SHUFFLE(2, 3, 0, 1)); }

inline CF32 cf32Load(const CF32* p) { return vlLoad<CF32>(p); }
inline void cf32Store(CF32* p, CF32 v) { vlStore(p, v); }

// Single precision, each product rounded, then the sum: the same values as the
// vector forms below.
inline CF32 cf32MulSingle(CF32 d, CF32 s) {
    const F32 a = s.re * d.re, b = s.im * d.im, c = s.im * d.re, e = s.re * d.im;
    return CF32{a - b, c + e};
}

// s * d for two complex elements in each vector: s * d.re + swap(s) * (-d.im, d.im).
inline __m128 cf32MulPairs(__m128 s, __m128 d) {
    const __m128 sign = _mm_castsi128_ps(_mm_set_epi32(0, static_cast<int>(0x80000000U), 0,
                                                       static_cast<int>(0x80000000U)));
    const __m128 dre = _mm_shuffle_ps(d, d, _MM_SHUFFLE(2, 2, 0, 0));
    const __m128 dim = _mm_xor_ps(_mm_shuffle_ps(d, d, _MM_SHUFFLE(3, 3, 1, 1)), sign);
    return _mm_add_ps(_mm_mul_ps(s, dre), _mm_mul_ps(swapParts(s), dim));
}

#ifdef __SSE3__
inline __m128 cf32MulDup(__m128 s, __m128 d) {
    const __m128 dre = _mm_moveldup_ps(d);
    const __m128 dim = _mm_movehdup_ps(d);
    return _mm_addsub_ps(_mm_mul_ps(s, dre), _mm_mul_ps(swapParts(s), dim));
}
#endif

// CF32 product loop. Pairs: blocks of two elements, a scalar path below 3.
// Fours (SSE3): blocks of four, a scalar path below 5.
template <bool kFours>
vlStatus cf32ProductLoop(const CF32* src, CF32* srcDst, int len) {
    if (!src || !srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    size_t n = static_cast<size_t>(len);
    const CF32* s = src;
    CF32* d = srcDst;
    const size_t small = kFours ? 5 : 3;
    if (n >= small) {
        const bool dAligned = vlIsAligned(d, 8);
        if (dAligned && !vlIsAligned(d, 16)) {
            cf32Store(d, cf32MulSingle(cf32Load(d), cf32Load(s)));
            --n, ++s, ++d;
        }
        const bool sa = vlIsAligned(s, 16), da = vlIsAligned(d, 16);
#ifdef __SSE3__
        if (kFours) {
            for (; n >= 4; n -= 4, s += 4, d += 4) {
                const float* sf = reinterpret_cast<const float*>(s);
                float* df = reinterpret_cast<float*>(d);
                const __m128 s0 = sa ? _mm_load_ps(sf) : _mm_loadu_ps(sf);
                const __m128 s1 = sa ? _mm_load_ps(sf + 4) : _mm_loadu_ps(sf + 4);
                const __m128 d0 = da ? _mm_load_ps(df) : _mm_loadu_ps(df);
                const __m128 d1 = da ? _mm_load_ps(df + 4) : _mm_loadu_ps(df + 4);
                const __m128 r0 = cf32MulDup(s0, d0), r1 = cf32MulDup(s1, d1);
                if (da) {
                    _mm_store_ps(df, r0);
                    _mm_store_ps(df + 4, r1);
                } else {
                    _mm_storeu_ps(df, r0);
                    _mm_storeu_ps(df + 4, r1);
                }
            }
        } else
#endif
        {
            for (; n >= 2; n -= 2, s += 2, d += 2) {
                const float* sf = reinterpret_cast<const float*>(s);
                float* df = reinterpret_cast<float*>(d);
                const __m128 s0 = sa ? _mm_load_ps(sf) : _mm_loadu_ps(sf);
                const __m128 d0 = da ? _mm_load_ps(df) : _mm_loadu_ps(df);
                const __m128 r = cf32MulPairs(s0, d0);
                if (da) _mm_store_ps(df, r);
                else _mm_storeu_ps(df, r);
            }
        }
    }
    for (; n > 0; --n, ++s, ++d) cf32Store(d, cf32MulSingle(cf32Load(d), cf32Load(s)));
    return VL_OK;
}

// CF32 constant loop: x * re + swap(x * (im, -im)). Above `kBlockThreshold`
// blocks of two, aligned blocks are written with streaming stores (the result
// is too large to stay in the cache anyway), followed by a store fence.
template <size_t kBlockThreshold>
vlStatus cf32ConstLoop(F32 re, F32 im, CF32* srcDst, int len) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    size_t n = static_cast<size_t>(len);
    CF32* d = srcDst;
    const CF32 c{re, im};
    const __m128 vre = _mm_set1_ps(re);
    const __m128 vim = _mm_setr_ps(im, -im, im, -im);
    auto one = [&](CF32* p) {
        const CF32 x = cf32Load(p);
        const F32 a = x.re * re, b = x.im * c.im, e = x.im * re, f = x.re * c.im;
        cf32Store(p, CF32{a - b, e + f});
    };
    auto block = [&](__m128 x) { return _mm_add_ps(_mm_mul_ps(x, vre), swapParts(_mm_mul_ps(x, vim))); };
    if (n >= 3) {
        float* df;
        if (!vlIsAligned(d, 8)) {
            for (; n >= 2; n -= 2, d += 2) {
                df = reinterpret_cast<float*>(d);
                _mm_storeu_ps(df, block(_mm_loadu_ps(df)));
            }
        } else {
            if (!vlIsAligned(d, 16)) {
                one(d);
                --n, ++d;
            }
            if (n / 2 > kBlockThreshold) {
                for (; n >= 2; n -= 2, d += 2) {
                    df = reinterpret_cast<float*>(d);
                    _mm_stream_ps(df, block(_mm_load_ps(df)));
                }
                _mm_sfence();
            } else {
                for (; n >= 2; n -= 2, d += 2) {
                    df = reinterpret_cast<float*>(d);
                    _mm_store_ps(df, block(_mm_load_ps(df)));
                }
            }
        }
    }
    for (; n > 0; --n, ++d) one(d);
    return VL_OK;
}

// ---------------------------------------------------------------------------
// SIMD complex quotient, four per step; every lane computes the same way, so a
// padded partial group gives the values a full one would.

// dst = dividend / divisor for the four complex numbers split into re/im vectors.
// Returns the lanes whose squared magnitude was exactly 0.
inline int cf32DivideLanes(__m128 are, __m128 aim, __m128 bre, __m128 bim, __m128& outRe,
                           __m128& outIm) {
    const __m128 d = _mm_add_ps(_mm_mul_ps(are, are), _mm_mul_ps(aim, aim));
    const __m128 nre = _mm_add_ps(_mm_mul_ps(bre, are), _mm_mul_ps(bim, aim));
    const __m128 nim = _mm_sub_ps(_mm_mul_ps(bim, are), _mm_mul_ps(bre, aim));
    const __m128 zero = _mm_cmpeq_ps(d, _mm_setzero_ps());  // ordered: NaN does not fire
    const __m128 two = _mm_set1_ps(2.0f);
    const __m128 dd = _mm_or_ps(_mm_andnot_ps(zero, d), _mm_and_ps(zero, two));
    const __m128 r0 = _mm_rcp_ps(dd);
    __m128 r = _mm_mul_ps(r0, _mm_sub_ps(two, _mm_mul_ps(dd, r0)));
    const __m128 qnan = _mm_castsi128_ps(_mm_set1_epi32(0x7FC00000));
    r = _mm_add_ps(r, _mm_and_ps(zero, qnan));
    outRe = _mm_mul_ps(nre, r);
    outIm = _mm_mul_ps(nim, r);
    return _mm_movemask_ps(zero);
}

// Two vectors of two complex numbers each -> re/im vectors and back.
inline void cf32Split(__m128 lo, __m128 hi, __m128& re, __m128& im) {
    re = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
    im = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
}
inline void cf32Join(__m128 re, __m128 im, __m128& lo, __m128& hi) {
    lo = _mm_unpacklo_ps(re, im);
    hi = _mm_unpackhi_ps(re, im);
}

// 1 to 3 quotients through a padded group (spare lanes hold 2.0 in both operands).
inline int cf32DividePartial(const CF32* divisor, const CF32* dividend, CF32* dst, size_t k) {
    alignas(16) CF32 a[4], b[4], r[4];
    for (size_t i = 0; i < 4; ++i) {
        a[i] = i < k ? cf32Load(divisor + i) : CF32{2.0f, 2.0f};
        b[i] = i < k ? cf32Load(dividend + i) : CF32{2.0f, 2.0f};
    }
    __m128 are, aim, bre, bim, qre, qim, lo, hi;
    cf32Split(_mm_load_ps(&a[0].re), _mm_load_ps(&a[2].re), are, aim);
    cf32Split(_mm_load_ps(&b[0].re), _mm_load_ps(&b[2].re), bre, bim);
    const int fired = cf32DivideLanes(are, aim, bre, bim, qre, qim);
    cf32Join(qre, qim, lo, hi);
    _mm_store_ps(&r[0].re, lo);
    _mm_store_ps(&r[2].re, hi);
    for (size_t i = 0; i < k; ++i) cf32Store(dst + i, r[i]);
    return fired;
}

// ---------------------------------------------------------------------------
// Scaled integer addition (vector kernels, four 32-bit lanes, never forming the
// 33-bit sum). The kernels follow the tricks below; tests hold them to the 64-bit
// definition for every scale factor.

inline __m128i loadI(const I32* p, bool aligned) {
    return aligned ? _mm_load_si128(reinterpret_cast<const __m128i*>(p))
                   : _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void storeI(I32* p, __m128i v, bool aligned) {
    if (aligned) _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
    else _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Scalar reference of one element (used for scale factors of -31 and below and
// by the generic level): the exact 64-bit definition.
inline I32 addScaledScalar(I32 a, I32 d, int sf) {
    const I64 s = static_cast<I64>(a) + static_cast<I64>(d);
    if (sf == 0) return s > 0x7FFFFFFFLL ? 0x7FFFFFFF : s < -0x80000000LL ? INT32_MIN : static_cast<I32>(s);
    if (sf > 32) return 0;
    if (sf > 0) {
        const I64 q = s >> sf;  // floor
        const I64 r = s - (q << sf);
        const I64 half = I64{1} << (sf - 1);
        const I64 up = (r > half || (r == half && (q & 1))) ? 1 : 0;
        return static_cast<I32>(q + up);
    }
    if (sf >= -30) {
        const I64 w = s * (I64{1} << -sf);
        return w > 0x7FFFFFFFLL ? 0x7FFFFFFF : w < -0x80000000LL ? INT32_MIN : static_cast<I32>(w);
    }
    return s > 0 ? 0x7FFFFFFF : s < 0 ? INT32_MIN : 0;
}

// Vector forms of one group of four, by scale factor class. `a` is the source
// element (or the constant), `d` the destination element.
struct ScaledAdd {
    int sf;
    __m128i shiftOuter, shiftBit;  // counts for _mm_sra/_mm_srl
    __m128i roundAdd;              // 2^(s-1) - 1

    explicit ScaledAdd(int s) : sf(s) {
        shiftOuter = _mm_cvtsi32_si128(s >= 2 ? s - 2 : 0);
        shiftBit = _mm_cvtsi32_si128(s >= 3 ? s - 2 : 0);
        const U32 ra = s >= 2 ? static_cast<U32>((U64{1} << (s - 1)) - 1) : 0;
        roundAdd = _mm_set1_epi32(static_cast<int>(ra));
    }

    // Scale factor 0: saturating addition.
    static __m128i sat(__m128i a, __m128i d) {
        const __m128i w = _mm_add_epi32(a, d);
        const __m128i nonNeg = _mm_cmpgt_epi32(a, _mm_xor_si128(d, _mm_set1_epi32(-1)));
        const __m128i wNeg = _mm_srai_epi32(w, 31);
        // lanes whose wrapped sign disagrees with the exact sum's sign overflowed
        const __m128i bad = _mm_xor_si128(_mm_xor_si128(wNeg, _mm_set1_epi32(-1)), nonNeg);
        // saturated value: 0x7FFFFFFF for a non-negative sum, 0x80000000 otherwise
        const __m128i satv = _mm_xor_si128(nonNeg, _mm_set1_epi32(static_cast<int>(0x80000000U)));
        return _mm_or_si128(_mm_andnot_si128(bad, w), _mm_and_si128(bad, satv));
    }

    // Scale factor 1 (array form).
    static __m128i half(__m128i a, __m128i d) {
        const __m128i one = _mm_set1_epi32(1);
        const __m128i h = _mm_add_epi32(_mm_srai_epi32(a, 1), _mm_srai_epi32(d, 1));
        const __m128i l = _mm_add_epi32(_mm_and_si128(a, one), _mm_and_si128(d, one));
        return _mm_add_epi32(h, _mm_srli_epi32(_mm_add_epi32(l, _mm_and_si128(h, one)), 1));
    }

    // Scale factors 2 to 32, from the precomputed a >> 2 and a & 3 (+ 2^(s-1) - 1
    // for s >= 3) of the source.
    __m128i scaled(__m128i aHi, __m128i aLo, __m128i d) const {
        const __m128i three = _mm_set1_epi32(3);
        const __m128i h = _mm_add_epi32(aHi, _mm_srai_epi32(d, 2));
        __m128i l = _mm_add_epi32(aLo, _mm_and_si128(d, three));
        __m128i bit;
        if (sf == 2) {
            bit = _mm_and_si128(_mm_add_epi32(h, _mm_srli_epi32(l, 2)), _mm_set1_epi32(1));
            l = _mm_add_epi32(l, _mm_set1_epi32(1));  // 2^(2-1) - 1
        } else {
            bit = _mm_and_si128(_mm_srl_epi32(h, shiftBit), _mm_set1_epi32(1));
        }
        const __m128i inner = _mm_srli_epi32(_mm_add_epi32(l, bit), 2);
        return _mm_sra_epi32(_mm_add_epi32(h, inner), shiftOuter);
    }
    __m128i scaledFrom(__m128i a, __m128i d) const {
        __m128i lo = _mm_and_si128(a, _mm_set1_epi32(3));
        if (sf >= 3) lo = _mm_add_epi32(lo, roundAdd);
        return scaled(_mm_srai_epi32(a, 2), lo, d);
    }

    // Scale factors -30 to -1: left shift with saturation.
    __m128i left(__m128i a, __m128i d) const {
        const int n = -sf;
        const __m128i w = _mm_add_epi32(a, d);
        const __m128i t = _mm_xor_si128(a, d);
        const __m128i neg = _mm_srai_epi32(_mm_or_si128(_mm_and_si128(t, w), _mm_andnot_si128(t, a)), 31);
        const __m128i m = _mm_sra_epi32(_mm_set1_epi32(static_cast<int>(0x80000000U)), _mm_cvtsi32_si128(n));
        const __m128i top = _mm_and_si128(w, m);
        // fits when the top n+1 bits all equal the sign of the exact sum
        const __m128i fits = _mm_cmpeq_epi32(top, _mm_and_si128(neg, m));
        const __m128i shifted = _mm_sll_epi32(w, _mm_cvtsi32_si128(n));
        const __m128i satv = _mm_xor_si128(neg, _mm_set1_epi32(0x7FFFFFFF));
        return _mm_or_si128(_mm_and_si128(fits, shifted), _mm_andnot_si128(fits, satv));
    }
};

// The loop shape shared by every kernel: below 11 elements groups of 4, 2, 1
// unaligned; a destination off a 4-byte boundary runs unaligned blocks of 8;
// otherwise steps of 2 and 1 align the destination to 16 bytes, then aligned
// blocks of 8; the tail is 4, 2, 1. `group(a, d)` maps source and destination
// vectors; partial groups go through zero-padded vectors.
template <class Group>
void addScaledLoop(const I32* src, I32* d, size_t n, bool constSrc, __m128i constVec, Group group) noexcept {
    auto partial = [&](size_t k) noexcept {
        alignas(16) I32 a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
        for (size_t i = 0; i < k; ++i) {
            if (!constSrc) a[i] = vlLoad<I32>(src + i);
            b[i] = vlLoad<I32>(d + i);
        }
        const __m128i av = constSrc ? constVec : _mm_load_si128(reinterpret_cast<const __m128i*>(a));
        alignas(16) I32 r[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(r),
                        group(av, _mm_load_si128(reinterpret_cast<const __m128i*>(b))));
        for (size_t i = 0; i < k; ++i) vlStore(d + i, r[i]);
        if (!constSrc) src += k;
        d += k;
        n -= k;
    };
    auto tail = [&]() noexcept {
        while (n >= 4) partial(4);
        if (n >= 2) partial(2);
        if (n >= 1) partial(1);
    };
    if (n < 11) {
        tail();
        return;
    }
    bool da = false, sa = false;
    if (vlIsAligned(d, 4)) {
        if (vlMisalign(d, 16) != 0 && vlMisalign(d, 16) <= 8) partial(2);
        if (!vlIsAligned(d, 16)) partial(1);
        da = true;
        sa = constSrc || vlIsAligned(src, 16);
    }
    for (; n >= 8; n -= 8, d += 8) {
        __m128i a0 = constVec, a1 = constVec;
        if (!constSrc) {
            a0 = loadI(src, sa);
            a1 = loadI(src + 4, sa);
            src += 8;
        }
        storeI(d, group(a0, loadI(d, da)), da);
        storeI(d + 4, group(a1, loadI(d + 4, da)), da);
    }
    tail();
}

}  // namespace
