#pragma once
// Loop bodies of the SIMD conversions, included by the SSE2, SSE3 and SSSE3
// conversion files. Everything here has internal linkage: each level file gets
// its own copy, compiled with its own instruction set, and passes its own
// source load (SSE3 and later use the load that does not split cache lines).

#include <emmintrin.h>

#include "vector/vlMemory.h"
#include "vector/vlTypes.h"

namespace {

inline void vlStoreA4(F32* d, __m128 v) { _mm_store_ps(reinterpret_cast<float*>(d), v); }
inline __m128i vlLoad8(const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); }

// Bytes to floats: singly until the destination is 16-byte aligned, 16 per step,
// then 8, 4, 2 and 1.
template <class Load>
void vlU8ToF32Loops(const U8* src, F32* dst, int len, Load load) {
    const __m128i zero = _mm_setzero_si128();
    auto four = [&](__m128i w16, F32* d) { vlStoreA4(d, _mm_cvtepi32_ps(_mm_unpacklo_epi16(w16, zero))); };
    int i = 0;
    for (; i < len && !vlIsAligned(dst + i, 16); ++i) vlStore<F32>(dst + i, static_cast<F32>(src[i]));
    // The bound is computed once: a loop test that adds to the index each time
    // costs a third of the loop's speed on some processors.
    const int blocksEnd = i + ((len - i) & ~15);
    for (; i < blocksEnd; i += 16) {
        const __m128i v = vlIsAligned(src + i, 16) ? _mm_load_si128(reinterpret_cast<const __m128i*>(src + i))
                                                   : load(src + i);
        const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
        four(lo, dst + i);
        four(_mm_unpackhi_epi64(lo, lo), dst + i + 4);
        four(hi, dst + i + 8);
        four(_mm_unpackhi_epi64(hi, hi), dst + i + 12);
    }
    if (len - i >= 8) {
        const __m128i lo = _mm_unpacklo_epi8(vlLoad8(src + i), zero);
        four(lo, dst + i);
        four(_mm_unpackhi_epi64(lo, lo), dst + i + 4);
        i += 8;
    }
    if (len - i >= 4) {
        four(_mm_unpacklo_epi8(_mm_cvtsi32_si128(vlLoad<int>(src + i)), zero), dst + i);
        i += 4;
    }
    for (; i < len; ++i) vlStore<F32>(dst + i, static_cast<F32>(src[i]));
}

// Signed 16-bit to floats, 8 per step once the destination is 16-byte aligned.
// MaskSign: sign extension by interleaving with a sign mask (an arithmetic
// shift of the shorts; a compare with zero measured half as fast) instead of
// interleaving with itself and shifting the longs.
template <bool MaskSign, class Load>
void vlI16ToF32Loops(const I16* src, F32* dst, int len, Load load) {
    auto low4 = [&](__m128i v) {
        return MaskSign ? _mm_unpacklo_epi16(v, _mm_srai_epi16(v, 15))
                        : _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
    };
    auto high4 = [&](__m128i v) {
        return MaskSign ? _mm_unpackhi_epi16(v, _mm_srai_epi16(v, 15))
                        : _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
    };
    int i = 0;
    for (; i < len && !vlIsAligned(dst + i, 16); ++i) vlStore<F32>(dst + i, static_cast<F32>(vlLoad<I16>(src + i)));
    auto block = [&](int k) {
        const __m128i v = load(src + k);
        vlStoreA4(dst + k, _mm_cvtepi32_ps(low4(v)));
        vlStoreA4(dst + k + 4, _mm_cvtepi32_ps(high4(v)));
    };
    // Two blocks of 8 per pass, with the bound computed once: the loop's own
    // bookkeeping is then small beside its work.
    const int pairsEnd = i + ((len - i) & ~15);
    for (; i < pairsEnd; i += 16) {
        block(i);
        block(i + 8);
    }
    if (len - i >= 8) {
        block(i);
        i += 8;
    }
    if (len - i >= 4) {
        vlStoreA4(dst + i, _mm_cvtepi32_ps(low4(vlLoad8(src + i))));
        i += 4;
    }
    for (; i < len; ++i) vlStore<F32>(dst + i, static_cast<F32>(vlLoad<I16>(src + i)));
}

// Signed 32-bit to floats, Block (4 or 8) per step once the destination is
// 16-byte aligned.
template <int Block, class Load>
void vlI32ToF32Loops(const I32* src, F32* dst, int len, Load load) {
    int i = 0;
    for (; i < len && !vlIsAligned(dst + i, 16); ++i) vlStore<F32>(dst + i, static_cast<F32>(vlLoad<I32>(src + i)));
    const int blocksEnd = i + (len - i) / Block * Block;  // computed once, as above
    for (; i < blocksEnd; i += Block)
        for (int k = 0; k < Block; k += 4) vlStoreA4(dst + i + k, _mm_cvtepi32_ps(load(src + i + k)));
    if (Block == 8 && len - i >= 4) {
        vlStoreA4(dst + i, _mm_cvtepi32_ps(load(src + i)));
        i += 4;
    }
    if (len - i >= 2) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_castps_si128(_mm_cvtepi32_ps(vlLoad8(src + i))));
        i += 2;
    }
    if (i < len) vlStore<F32>(dst + i, static_cast<F32>(vlLoad<I32>(src + i)));
}

// ---------------------------------------------------------------------------
// Scaled conversions to integers

// 2^-scaleFactor in single precision, built by successive halvings or
// doublings (it stops changing once it is 0 or infinite).
inline F32 vlScaleFactorF32(int scaleFactor) {
    F32 f = 1.0f;
    const long long steps = scaleFactor < 0 ? -static_cast<long long>(scaleFactor) : scaleFactor;
    for (long long k = 0; k < steps && k < 300; ++k) f = scaleFactor > 0 ? f * 0.5f : f * 2.0f;
    return f;
}

// Keeps the caller's MXCSR: selects rounding to nearest when asked and not
// already set, and on leaving reloads the saved word when the rounding field or
// the invalid-operation flag (raised by out-of-range elements) has changed.
class VlMxcsrGuard {
public:
    explicit VlMxcsrGuard(bool nearest) : saved_(_mm_getcsr()) {
        if (nearest && (saved_ & 0x6000U) != 0) _mm_setcsr(saved_ & ~0x6000U);
    }
    ~VlMxcsrGuard() {
        if ((_mm_getcsr() ^ saved_) & 0x6001U) _mm_setcsr(saved_);
    }
    VlMxcsrGuard(const VlMxcsrGuard&) = delete;
    VlMxcsrGuard& operator=(const VlMxcsrGuard&) = delete;

private:
    U32 saved_;
};

// Runs `step` over whole groups of Block elements and over the last ones
// through a zero-padded copy, so every element goes through the same code.
template <int Block, typename Out, class Step>
void vlScaledLoopF32(const F32* src, Out* dst, int len, Step step) {
    int i = 0;
    for (; i + Block <= len; i += Block) step(src + i, dst + i);
    if (i < len) {
        F32 in[Block] = {};
        Out out[Block] = {};
        std::memcpy(in, src + i, sizeof(F32) * (len - i));
        step(in, out);
        std::memcpy(dst + i, out, sizeof(Out) * (len - i));
    }
}

// Float to 32-bit integers, rounded to nearest (under MXCSR's mode) or
// truncated; out-of-range values and NaNs give 0x80000000.
inline __m128i vlScaledRoundF32(__m128 y, bool nearest) {
    return nearest ? _mm_cvtps_epi32(y) : _mm_cvttps_epi32(y);
}

// Scales (when asked) and rounds 4 floats after taking their minimum with hi;
// the minimum returns its second operand for a NaN, so a NaN becomes hi.
template <class Load>
inline __m128i vlScaledClampRound(const F32* s, Load load, bool scaled, __m128 factor, __m128 hi,
                                  bool nearest) {
    __m128 y = load(s);
    if (scaled) y = _mm_mul_ps(y, factor);
    return vlScaledRoundF32(_mm_min_ps(y, hi), nearest);
}

// 8 per step: two groups of 4 packed with signed saturation.
template <class Load>
void vlScaledF32ToI16(const F32* src, I16* dst, int len, int scaleFactor, bool nearest, Load load) {
    const bool scaled = scaleFactor != 0;
    const __m128 factor = _mm_set1_ps(vlScaleFactorF32(scaleFactor));
    const __m128 hi = _mm_set1_ps(32767.0f);
    vlScaledLoopF32<8>(src, dst, len, [&](const F32* s, I16* d) {
        const __m128i a = vlScaledClampRound(s, load, scaled, factor, hi, nearest);
        const __m128i b = vlScaledClampRound(s + 4, load, scaled, factor, hi, nearest);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packs_epi32(a, b));
    });
}

// 16 per step: signed saturation to 16 bits, then unsigned to 8 bits.
template <class Load>
void vlScaledF32ToU8(const F32* src, U8* dst, int len, int scaleFactor, bool nearest, Load load) {
    const bool scaled = scaleFactor != 0;
    const __m128 factor = _mm_set1_ps(vlScaleFactorF32(scaleFactor));
    const __m128 hi = _mm_set1_ps(255.0f);
    vlScaledLoopF32<16>(src, dst, len, [&](const F32* s, U8* d) {
        const __m128i a = vlScaledClampRound(s, load, scaled, factor, hi, nearest);
        const __m128i b = vlScaledClampRound(s + 4, load, scaled, factor, hi, nearest);
        const __m128i c = vlScaledClampRound(s + 8, load, scaled, factor, hi, nearest);
        const __m128i e = vlScaledClampRound(s + 12, load, scaled, factor, hi, nearest);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                         _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, e)));
    });
}

template <class Load>
void vlScaledF32ToI32(const F32* src, I32* dst, int len, int scaleFactor, bool nearest, Load load) {
    const bool scaled = scaleFactor != 0;
    const __m128 factor = _mm_set1_ps(vlScaleFactorF32(scaleFactor));
    const __m128i largest = _mm_set1_epi32(0x4EFFFFFF);  // the largest float below 2^31
    auto four = [&](const F32* s, I32* d) {
        __m128 y = load(s);
        if (scaled) y = _mm_mul_ps(y, factor);
        // y >= 2^31, +inf or a NaN with the sign bit clear: 0x80000000 -> 0x7FFFFFFF.
        const __m128i over = _mm_cmpgt_epi32(_mm_castps_si128(y), largest);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_xor_si128(vlScaledRoundF32(y, nearest), over));
    };
    vlScaledLoopF32<8>(src, dst, len, [&](const F32* s, I32* d) {
        four(s, d);
        four(s + 4, d + 4);
    });
}

}  // namespace
