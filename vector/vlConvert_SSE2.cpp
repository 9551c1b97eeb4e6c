// Conversions to floating point, SSE2 level. The float widening and the double
// narrowing kernels here serve the SSE3 and SSSE3 levels too.

#include <cfloat>
#include <emmintrin.h>

#include "vector/vlConvert.h"
#include "vector/vlConvertShared.h"
#include "vector/vlConvertSimd.h"

namespace {

// Converts arrays to floating point with SSE2. The integer entries pass this unaligned load to the
// shared loop templates, while widening and narrowing have their own kernels, which align one side
// first, work in blocks of eight and finish singly. Public entries check their arguments before
// any kernel runs; the widening kernel itself does no check, so its callers must.
struct UnalignedLoad {
    __m128i operator()(const void* p) const { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
};
constexpr UnalignedLoad loadU{};

inline F64 widen(const F32* s) { return static_cast<F64>(vlLoad<F32>(s)); }

}  // namespace

void vlConvertF32F64Kernel_SSE2(const F32* src, F64* dst, int len, int streamThreshold) {
    int i = 0;
    // Both block loops need a 16-byte aligned destination. If dst is not even 8-byte aligned, no
    // element ever reaches that boundary and this loop converts the whole array.
    for (; i < len && !vlIsAligned(dst + i, 16); ++i) vlStore<F64>(dst + i, widen(src + i));
    // Decided once: stream when more than threshold + 8 elements remain.
    const bool stream = len - i - 8 > streamThreshold;
    if (stream) {
        for (; i + 8 <= len; i += 8)
            for (int k = 0; k < 8; k += 2)
                _mm_stream_pd(dst + i + k, _mm_cvtps_pd(_mm_castsi128_ps(vlLoad8(src + i + k))));
        // Streaming stores are weakly ordered; without the fence another thread could see a later
        // store, such as a ready flag, before this data.
        _mm_sfence();
    } else {
        for (; i + 8 <= len; i += 8)
            for (int k = 0; k < 8; k += 2)
                _mm_store_pd(dst + i + k, _mm_cvtps_pd(_mm_castsi128_ps(vlLoad8(src + i + k))));
    }
    for (; i < len; ++i) vlStore<F64>(dst + i, widen(src + i));
}

vlStatus vlConvert_F32_F64_SSE2(const F32* src, F64* dst, int len) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    vlConvertF32F64Kernel_SSE2(src, dst, len, VL_F32_F64_STREAM_SSE2);
    return VL_OK;
}

vlStatus vlConvert_F64_F32_SSE2(const F64* src, F32* dst, int len) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    // The minimum with FLT_MAX returns the bound for a NaN, so NaNs give +FLT_MAX.
    const __m128d hi = _mm_set1_pd(FLT_MAX), lo = _mm_set1_pd(-FLT_MAX);
    // Operand order matters: the minimum returns its second operand for a NaN, so x must come
    // first or the NaN would pass through. Infinities end at the finite bounds.
    auto narrow2 = [&](__m128d x) { return _mm_cvtpd_ps(_mm_max_pd(_mm_min_pd(x, hi), lo)); };
    auto one = [&](int k) {
        const __m128d x = _mm_set_sd(vlLoad<F64>(src + k));
        vlStore<F32>(dst + k, _mm_cvtss_f32(_mm_cvtpd_ps(_mm_max_sd(_mm_min_sd(x, hi), lo))));
    };
    int i = 0;
    // Steps of 8 bytes can reach a 16-byte boundary only from an 8-byte aligned source, and then
    // at most one element is done here; other sources go straight to the unaligned load.
    if (vlIsAligned(src, 8))
        for (; i < len && !vlIsAligned(src + i, 16); ++i) one(i);
    const bool aligned = vlIsAligned(src + i, 16);
    for (; i + 8 <= len; i += 8)
        for (int k = 0; k < 8; k += 2) {
            const __m128d x = aligned ? _mm_load_pd(src + i + k)
                                      : _mm_castsi128_pd(loadU(src + i + k));
            // The two narrowed floats sit in the low half, so only 8 bytes are written and dst
            // needs no alignment.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i + k), _mm_castps_si128(narrow2(x)));
        }
    for (; i < len; ++i) one(i);
    return VL_OK;
}

vlStatus vlConvert_U8_F32_SSE2(const U8* src, F32* dst, int len) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    vlU8ToF32Loops(src, dst, len, loadU);
    return VL_OK;
}

vlStatus vlConvert_I16_F32_SSE2(const I16* src, F32* dst, int len) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    // With false, each short is paired with itself and shifted down: -2 is 0xFFFE, then
    // 0xFFFEFFFE, then 0xFFFFFFFE.
    vlI16ToF32Loops<false>(src, dst, len, loadU);
    return VL_OK;
}

vlStatus vlConvert_I32_F32_SSE2(const I32* src, F32* dst, int len) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    vlI32ToF32Loops<4>(src, dst, len, loadU);
    return VL_OK;
}
