#pragma once
// Loop shapes and element rules of the real functions (absolute value, square,
// square root, logarithm), shared by the level files. Everything here has
// internal linkage: each level file compiles its own copy with its own
// instruction set.

#include <math.h>
#include <xmmintrin.h>
#include <emmintrin.h>
#ifdef __SSE3__
#include <pmmintrin.h>
#endif

#include "vector/vlMemory.h"

namespace {

constexpr U32 kNegNaN = 0xFFC00000U;   // the processor's default NaN
constexpr U32 kPosNaN = 0x7FC00000U;
constexpr U32 kNegInf = 0xFF800000U;
constexpr U32 kMinNormal = 0x00800000U;

inline __m128 loadF(const F32* p, bool aligned) { return aligned ? _mm_load_ps(p) : _mm_loadu_ps(p); }
inline void storeF(F32* p, __m128 v, bool aligned) {
    if (aligned) _mm_store_ps(p, v);
    else _mm_storeu_ps(p, v);
}

// Up to four floats into a vector whose spare lanes hold `fill`, and back.
inline __m128 loadPartial(const F32* p, size_t k, F32 fill) {
    alignas(16) F32 t[4] = {fill, fill, fill, fill};
    for (size_t i = 0; i < k; ++i) t[i] = vlLoad<F32>(p + i);
    return _mm_load_ps(t);
}
inline void storePartial(F32* p, __m128 v, size_t k) {
    alignas(16) F32 t[4];
    _mm_store_ps(t, v);
    for (size_t i = 0; i < k; ++i) vlStore(p + i, t[i]);
}

// ---------------------------------------------------------------------------
// Element-wise mask and square loops: single elements until the destination
// is 16-byte aligned (unless it cannot be), blocks of `kBlock`, then tails of
// 8, 4, 2 and 1. `vec` maps a vector, `one` a single float.

template <size_t kBlock, class Vec, class One>
void mapLoopF32(const F32* s, F32* d, size_t n, Vec vec, One one) {
    if (vlIsAligned(d, 4))
        for (; n > 0 && !vlIsAligned(d, 16); --n, ++s, ++d) vlStore(d, one(vlLoad<F32>(s)));
    const bool da = vlIsAligned(d, 16), sa = vlIsAligned(s, 16);
    for (; n >= kBlock; n -= kBlock, s += kBlock, d += kBlock)
        for (size_t j = 0; j < kBlock; j += 4) storeF(d + j, vec(loadF(s + j, sa)), da);
    for (size_t g = 8; g >= 4; g /= 2)
        if (n >= g) {
            for (size_t j = 0; j < g; j += 4) storeF(d + j, vec(loadF(s + j, sa)), da);
            n -= g, s += g, d += g;
        }
    for (; n > 0; --n, ++s, ++d) vlStore(d, one(vlLoad<F32>(s)));
}

inline __m128 absMask() { return _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)); }

inline vlStatus absF32Simd(const F32* src, F32* dst, int len) {
    if (!src || !dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    const __m128 m = absMask();
    mapLoopF32<16>(src, dst, static_cast<size_t>(len), [m](__m128 x) { return _mm_and_ps(x, m); },
                   [](F32 x) { return vlF32FromBits(vlBitsOf(x) & 0x7FFFFFFFU); });
    return VL_OK;
}

inline vlStatus absF64Simd(F64* srcDst, int len) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    size_t n = static_cast<size_t>(len);
    F64* d = srcDst;
    const __m128d m = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFLL));
    auto one = [](F64* p) { vlStore(p, vlF64FromBits(vlBitsOf(vlLoad<F64>(p)) & 0x7FFFFFFFFFFFFFFFULL)); };
    if (vlIsAligned(d, 8) && !vlIsAligned(d, 16)) {
        one(d);
        --n, ++d;
    }
    const bool da = vlIsAligned(d, 16);
    for (; n >= 2; n -= 2, d += 2) {
        const __m128d v = da ? _mm_load_pd(d) : _mm_loadu_pd(d);
        if (da) _mm_store_pd(d, _mm_and_pd(v, m));
        else _mm_storeu_pd(d, _mm_and_pd(v, m));
    }
    if (n) one(d);
    return VL_OK;
}

inline vlStatus squareF32Simd(const F32* src, F32* dst, int len) {
    if (!src || !dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    mapLoopF32<8>(src, dst, static_cast<size_t>(len), [](__m128 x) { return _mm_mul_ps(x, x); },
                  [](F32 x) { return x * x; });
    return VL_OK;
}

// ---------------------------------------------------------------------------
// Square root.

// The SIMD square roots honour denormal inputs and mask the invalid-operation
// exception for the call, and give the caller back its control/status word.
class MxcsrForRoots {
public:
    MxcsrForRoots() : saved_(_mm_getcsr()) {
        const U32 want = (saved_ | 0x0080U) & ~0x0040U;  // invalid masked, no denormals-are-zero
        if (want != saved_) _mm_setcsr(want);
    }
    ~MxcsrForRoots() {
        if (_mm_getcsr() != saved_) _mm_setcsr(saved_);
    }
    MxcsrForRoots(const MxcsrForRoots&) = delete;
    MxcsrForRoots& operator=(const MxcsrForRoots&) = delete;

private:
    U32 saved_;
};

// One Newton-Raphson step on the reciprocal-square-root estimate, all in single
// precision: y ~ 1/sqrt(s), r = s y, h = y r, result r (3 - h) / 2.
inline __m128 refinedRoot(__m128 s, __m128& h) {
    const __m128 y = _mm_rsqrt_ps(s);
    const __m128 r = _mm_mul_ps(s, y);
    h = _mm_mul_ps(y, r);
    return _mm_mul_ps(_mm_mul_ps(r, _mm_sub_ps(_mm_set1_ps(3.0f), h)), _mm_set1_ps(0.5f));
}

inline __m128 belowMinNormal(__m128 x) {
    return _mm_cmplt_ps(x, _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(kMinNormal))));
}

// The refined root of `k` groups of four, unless a lane is below 2^-126 (zero,
// subnormal, negative) or gives a NaN h (NaN, +inf): then the exactly rounded
// root of all of them, warning for lanes below 0.
template <int kGroups>
inline bool rootGroups(__m128 (&x)[kGroups], __m128 (&r)[kGroups]) {
    __m128 bad = _mm_setzero_ps();
    for (int g = 0; g < kGroups; ++g) {
        __m128 h;
        r[g] = refinedRoot(x[g], h);
        bad = _mm_or_ps(bad, _mm_or_ps(belowMinNormal(x[g]), _mm_cmpunord_ps(h, h)));
    }
    if (!_mm_movemask_ps(bad)) return false;
    __m128 neg = _mm_setzero_ps();
    for (int g = 0; g < kGroups; ++g) {
        r[g] = _mm_sqrt_ps(x[g]);
        neg = _mm_or_ps(neg, _mm_cmplt_ps(x[g], _mm_setzero_ps()));
    }
    return _mm_movemask_ps(neg) != 0;
}

// Exactly rounded roots of a group, warning for lanes below 0.
inline bool exactGroup(__m128 x, __m128& r) {
    r = _mm_sqrt_ps(x);
    return _mm_movemask_ps(_mm_cmplt_ps(x, _mm_setzero_ps())) != 0;
}

// A single element: exactly rounded, warning when the sign bit is set and the
// element is not -0 (so a NaN with its sign set warns too).
inline bool exactSingle(const F32* s, F32* d) {
    const F32 x = vlLoad<F32>(s);
    vlStore(d, _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(x))));
    const U32 b = vlBitsOf(x);
    return (b & 0x80000000U) && b != 0x80000000U;
}

// SSE2 (kAlignDst false: the source is aligned first) and SSE3/SSSE3 (true:
// the destination) refined-root loops.
template <bool kAlignDst>
vlStatus sqrtLoop(const F32* src, F32* dst, int len) {
    if (!src || !dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    MxcsrForRoots guard;
    size_t n = static_cast<size_t>(len);
    const F32* s = src;
    F32* d = dst;
    bool warn = false;
    const void* lead = kAlignDst ? static_cast<const void*>(d) : static_cast<const void*>(s);
    if (vlIsAligned(lead, 4)) {
        for (; n > 0 && !vlIsAligned(kAlignDst ? static_cast<const void*>(d) : static_cast<const void*>(s), 16);
             --n, ++s, ++d)
            warn |= exactSingle(s, d);
    }
    const bool sa = vlIsAligned(s, 16), da = vlIsAligned(d, 16);
    for (; n >= 8; n -= 8, s += 8, d += 8) {
        if (kAlignDst && sa && da) _mm_prefetch(reinterpret_cast<const char*>(s) + 96, _MM_HINT_T0);
        __m128 x[2] = {loadF(s, sa), loadF(s + 4, sa)}, r[2];
        warn |= rootGroups<2>(x, r);
        storeF(d, r[0], da);
        storeF(d + 4, r[1], da);
    }
    if (n >= 4) {
        __m128 r;
        warn |= exactGroup(loadF(s, sa), r);
        storeF(d, r, da);
        n -= 4, s += 4, d += 4;
    }
    if (n >= 2) {
        __m128 r;
        warn |= exactGroup(loadPartial(s, 2, 1.0f), r);
        storePartial(d, r, 2);
        n -= 2, s += 2, d += 2;
    }
    if (n) warn |= exactSingle(s, d);
    return warn ? VL_WARN_SQRT_NEGATIVE : VL_OK;
}

// ---------------------------------------------------------------------------
// Natural logarithm.

constexpr F32 kLnC4 = 0.23762455582618713f;  // 0x3E7353DA
constexpr F32 kLnC3 = 0.2852538228034973f;   // 0x3E920CCA
constexpr F32 kLnC2 = 0.400005966424942f;    // 0x3ECCCD95
constexpr F32 kLnC1 = 0.6666666269302368f;   // 0x3F2AAAAA
constexpr F32 kLnC0 = 2.0f;
constexpr F32 kLn2 = 0.6931471824645996f;    // 0x3F317218

enum LogMark { kLogNone = 0, kLogZero = 1, kLogNegative = 2 };

inline vlStatus logStatus(int mark) {
    return mark == kLogZero ? VL_WARN_LOG_ZERO : mark == kLogNegative ? VL_WARN_LOG_NEGATIVE : VL_OK;
}

// The run-time library's logarithm in double precision, rounded to single.
inline F32 logDouble(F32 x) { return static_cast<F32>(log(static_cast<F64>(x))); }

// The generic rule for one element; updates the mark only when none is set.
inline F32 logGenericElement(F32 x, int& mark) {
    const U32 b = vlBitsOf(x);
    if (b & 0x80000000U) {
        if (!mark) mark = kLogNegative;
        return vlF32FromBits(kNegNaN);
    }
    if ((b & 0x7FC00000U) == 0x7FC00000U) return vlF32FromBits(kPosNaN);
    if (b == 0) {
        if (!mark) mark = kLogZero;
        return vlF32FromBits(kNegInf);
    }
    return logDouble(x);
}

// Decomposition x = 2^e * m with sqrt(2)/2 <= m < sqrt(2) for positive normals.
struct LogParts {
    __m128 m;
    __m128i e;
};
inline LogParts logDecompose(__m128 x) {
    const __m128i b = _mm_castps_si128(x);
    __m128i e = _mm_srai_epi32(
        _mm_sub_epi32(_mm_and_si128(b, _mm_set1_epi32(static_cast<int>(0xFF800000U))), _mm_set1_epi32(0x3F000000)), 23);
    const __m128i f = _mm_and_si128(b, _mm_set1_epi32(0x007FFFFF));
    const __m128i small = _mm_cmplt_epi32(f, _mm_set1_epi32(0x3504F2));
    e = _mm_add_epi32(e, small);  // small lanes are -1
    const __m128i hi = _mm_or_si128(_mm_and_si128(small, _mm_set1_epi32(0x3F800000)),
                                    _mm_andnot_si128(small, _mm_set1_epi32(0x3F000000)));
    return LogParts{_mm_castsi128_ps(_mm_or_si128(f, hi)), e};
}

// Lanes whose exponent lies outside -62..63 (zeros, negatives, subnormals,
// infinities, NaNs and extreme normals) need a look of their own.
inline int logOutOfRange(__m128i e) {
    const __m128i lo = _mm_cmplt_epi32(e, _mm_set1_epi32(-62));
    const __m128i hi = _mm_cmpgt_epi32(e, _mm_set1_epi32(63));
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(lo, hi)));
}

inline __m128 logPolynomial(__m128 t, __m128i e) {
    const __m128 s = _mm_mul_ps(t, t);
    __m128 p = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(kLnC4), s), _mm_set1_ps(kLnC3));
    p = _mm_add_ps(_mm_mul_ps(p, s), _mm_set1_ps(kLnC2));
    p = _mm_add_ps(_mm_mul_ps(p, s), _mm_set1_ps(kLnC1));
    p = _mm_add_ps(_mm_mul_ps(p, s), _mm_set1_ps(kLnC0));
    return _mm_add_ps(_mm_mul_ps(p, t), _mm_mul_ps(_mm_cvtepi32_ps(e), _mm_set1_ps(kLn2)));
}

// The two-pass kernel's look at one out-of-range element (by its source bits).
inline void logFixTwoPass(U32 b, F32& out, int& mark) {
    if (b == 0) {
        out = vlF32FromBits(kNegInf);
        if (!mark) mark = kLogZero;
    } else if (b & 0x80000000U) {
        out = vlF32FromBits(kNegNaN);
        if (!mark) mark = kLogNegative;
    } else if ((b & 0x7FC00000U) == 0x7FC00000U) {
        out = vlF32FromBits(b);  // a positive quiet NaN keeps its bits
    } else if (b >= 0x7F800000U || b < kMinNormal) {
        out = logDouble(vlF32FromBits(b));  // +inf, signalling NaNs, subnormals
    }  // other normals keep the polynomial result
}

// Writes k (1..4) logarithms of a group (t by a direct division, or by the
// shared division of a group of eight: see logGroup8) and fixes its special lanes.
inline void logFinish(const __m128 x, __m128 r, int outMask, F32* d, size_t k, int& mark) {
    if (outMask) {
        alignas(16) F32 xs[4], rs[4];
        _mm_store_ps(xs, x);
        _mm_store_ps(rs, r);
        for (size_t i = 0; i < k; ++i)
            if (outMask & (1 << i)) logFixTwoPass(vlBitsOf(xs[i]), rs[i], mark);
        r = _mm_load_ps(rs);
    }
    if (k == 4) storeF(d, r, false);
    else storePartial(d, r, k);
}

inline void logGroup4(const F32* s, F32* d, size_t k, int& mark) {
    const __m128 x = k == 4 ? _mm_loadu_ps(s) : loadPartial(s, k, 1.0f);
    const LogParts lp = logDecompose(x);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 t = _mm_div_ps(_mm_sub_ps(lp.m, one), _mm_add_ps(lp.m, one));
    logFinish(x, logPolynomial(t, lp.e), logOutOfRange(lp.e) & ((1 << k) - 1), d, k, mark);
}

// Eight elements sharing one division: q = 1 / (a c) with a = m0 + 1, c = m1 + 1.
inline void logGroup8(const F32* s, F32* d, bool sa, int& mark) {
    const __m128 x0 = loadF(s, sa), x1 = loadF(s + 4, sa);
    const LogParts p0 = logDecompose(x0), p1 = logDecompose(x1);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 a = _mm_add_ps(p0.m, one), c = _mm_add_ps(p1.m, one);
    const __m128 q = _mm_div_ps(one, _mm_mul_ps(a, c));
    const __m128 t0 = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(p0.m, one), c), q);
    const __m128 t1 = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(p1.m, one), a), q);
    const int o0 = logOutOfRange(p0.e), o1 = logOutOfRange(p1.e);
    logFinish(x0, logPolynomial(t0, p0.e), o0, d, 4, mark);
    logFinish(x1, logPolynomial(t1, p1.e), o1, d + 4, 4, mark);
}

// One block of up to 256 elements (SSE2, SSE3, SSSE3). From 32 elements with a
// 4-byte aligned source (and, source to destination, both at the same address
// modulo 16) a partial group aligns the source, groups of eight share their
// divisions, and the rest goes in groups of at most four.
inline int logBlockTwoPass(const F32* s, F32* d, size_t n, bool inPlace) {
    int mark = kLogNone;
    const bool fast = n >= 32 && vlIsAligned(s, 4) && (inPlace || vlMisalign(s, 16) == vlMisalign(d, 16));
    if (fast) {
        const size_t lead = (16 - vlMisalign(s, 16)) / 4 % 4;
        if (lead) {
            logGroup4(s, d, lead, mark);
            s += lead, d += lead, n -= lead;
        }
        for (; n >= 8; n -= 8, s += 8, d += 8) logGroup8(s, d, true, mark);
    }
    for (; n > 0;) {
        const size_t k = n < 4 ? n : 4;
        logGroup4(s, d, k, mark);
        s += k, d += k, n -= k;
    }
    return mark;
}

// The reciprocal kernel (SSE): t = (m - 1) y' with y' the refined reciprocal
// of m + 1; special elements by their bit patterns; the first len % 4 elements
// of a block in double precision as ln2 * log2(x).
inline F32 logSseSpecial(U32 b, int& mark, bool& special) {
    special = true;
    if (b & 0x80000000U) {
        if (!mark) mark = kLogNegative;
        return vlF32FromBits(kNegNaN);
    }
    if (b == 0) {
        if (!mark) mark = kLogZero;
        return vlF32FromBits(kNegInf);
    }
    if (b >= 0x7F800000U) return vlF32FromBits(b == 0x7F800000U ? b : kPosNaN);
    if (b < kMinNormal) return logDouble(vlF32FromBits(b));
    special = false;
    return 0.0f;
}

inline int logBlockReciprocal(const F32* s, F32* d, size_t n) {
    int mark = kLogNone;
    const size_t head = n % 4;
    for (size_t i = 0; i < head; ++i) {
        const F32 x = vlLoad<F32>(s + i);
        bool special;
        F32 r = logSseSpecial(vlBitsOf(x), mark, special);
        if (!special) r = static_cast<F32>(0.69314718055994530942 * log2(static_cast<F64>(x)));
        vlStore(d + i, r);
    }
    s += head, d += head, n -= head;
    const __m128 one = _mm_set1_ps(1.0f), two = _mm_set1_ps(2.0f);
    for (; n >= 4; n -= 4, s += 4, d += 4) {
        _mm_prefetch(reinterpret_cast<const char*>(s) + 128, _MM_HINT_NTA);
        const __m128 x = _mm_loadu_ps(s);
        const LogParts lp = logDecompose(x);
        const __m128 a = _mm_add_ps(lp.m, one);
        const __m128 y = _mm_rcp_ps(a);
        const __m128 yr = _mm_mul_ps(y, _mm_sub_ps(two, _mm_mul_ps(a, y)));
        const __m128 t = _mm_mul_ps(_mm_sub_ps(lp.m, one), yr);
        __m128 r = logPolynomial(t, lp.e);
        // special patterns: sign set, zero, >= +inf, subnormal
        const __m128i b = _mm_castps_si128(x);
        const __m128i sp = _mm_or_si128(_mm_cmplt_epi32(b, _mm_set1_epi32(static_cast<int>(kMinNormal))),
                                        _mm_cmpgt_epi32(b, _mm_set1_epi32(0x7F7FFFFF)));
        const int spMask = _mm_movemask_ps(_mm_castsi128_ps(sp));
        if (spMask) {
            alignas(16) F32 xs[4], rs[4];
            _mm_store_ps(xs, x);
            _mm_store_ps(rs, r);
            for (int i = 0; i < 4; ++i) {
                if (!(spMask & (1 << i))) continue;
                bool special;
                const F32 v = logSseSpecial(vlBitsOf(xs[i]), mark, special);
                if (special) rs[i] = v;
            }
            r = _mm_load_ps(rs);
        }
        _mm_storeu_ps(d, r);
    }
    return mark;
}

// Blocks of 256: the first block whose kernel reports a special element decides
// the result, so the whole call follows the first special element.
template <class Block>
vlStatus logBlocks(const F32* src, F32* dst, size_t n, Block block) {
    int mark = kLogNone;
    for (size_t i = 0; i < n; i += 256) {
        const int m = block(src + i, dst + i, n - i < 256 ? n - i : 256);
        if (!mark) mark = m;
    }
    return logStatus(mark);
}

}  // namespace
