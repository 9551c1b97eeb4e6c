// Move primitives of the generic level: word moves, ramps in double precision.

#define VL_LEVEL Generic
#include "vector/vlMoveCommon.inc"

namespace {

// Moves complex parts as 32-bit integer words, so NaN payloads and signed zeros survive, and
// computes each ramp element from its index. Real part, imaginary part and split share one strided
// extraction loop, while join has its own because either source may be absent. Every entry point
// checks its arguments before the first store, so a rejected call leaves the destination
// untouched.
vlStatus checkParts(const CF32* src, const F32* dst, int len) {
    if (!src || !dst) return VL_ERR_NULL_POINTER;
    return len < 1 ? VL_ERR_BAD_LENGTH : VL_OK;
}

// Word `part` (0 real, 1 imaginary) of every element, 8 elements per step.
void extractPart(const CF32* src, F32* dst, int len, int part) {
    // Byte offset of the chosen word within an element; with part 1, element 3 is read from byte 4
    // + 8 * 3 = 28.
    const U8* s = reinterpret_cast<const U8*>(src) + 4 * part;
    U8* d = reinterpret_cast<U8*>(dst);
    int i = 0;
    for (; i + 8 <= len; i += 8)
        for (int k = 0; k < 8; ++k) vlStore<U32>(d + 4 * (i + k), vlLoad<U32>(s + 8 * (i + k)));
    // Takes the last len % 8 words: a len of 19 leaves 3.
    for (; i < len; ++i) vlStore<U32>(d + 4 * i, vlLoad<U32>(s + 8 * i));
}

}  // namespace

vlStatus vlRamp_F32_Generic(F32* dst, int len, F32 offset, F32 slope) {
    if (!dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    const F64 o = offset, s = slope;
    // No running sum is kept, so rounding errors do not build up along the ramp.
    for (int i = 0; i < len; ++i) vlStore<F32>(dst + i, static_cast<F32>(o + static_cast<F64>(i) * s));
    return VL_OK;
}

vlStatus vlRamp_F64_Generic(F64* dst, int len, F64 offset, F64 slope) {
    if (!dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    for (int i = 0; i < len; ++i) vlStore<F64>(dst + i, offset + static_cast<F64>(i) * slope);
    return VL_OK;
}

vlStatus vlRealPart_CF32_Generic(const CF32* src, F32* dst, int len) {
    // The test relies on VL_OK being zero.
    if (const vlStatus st = checkParts(src, dst, len)) return st;
    extractPart(src, dst, len, 0);
    return VL_OK;
}

vlStatus vlImagPart_CF32_Generic(const CF32* src, F32* dst, int len) {
    if (const vlStatus st = checkParts(src, dst, len)) return st;
    extractPart(src, dst, len, 1);
    return VL_OK;
}

vlStatus vlSplit_CF32_Generic(const CF32* src, F32* dstRe, F32* dstIm, int len) {
    if (!src || !dstRe || !dstIm) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    // The source is walked twice, so dstRe must not overlap src, or the second pass would read
    // overwritten words.
    extractPart(src, dstRe, len, 0);
    extractPart(src, dstIm, len, 1);
    return VL_OK;
}

vlStatus vlJoin_CF32_Generic(const F32* srcRe, const F32* srcIm, CF32* dst, int len) {
    if (!dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    // Tested last, so two null sources with a len of 0 report the bad length.
    if (!srcRe && !srcIm) return VL_ERR_NULL_POINTER;
    const U8* re = reinterpret_cast<const U8*>(srcRe);
    const U8* im = reinterpret_cast<const U8*>(srcIm);
    U8* d = reinterpret_cast<U8*>(dst);
    for (int i = 0; i < len; ++i) {
        vlStore<U32>(d + 8 * i, re ? vlLoad<U32>(re + 4 * i) : 0U);
        vlStore<U32>(d + 8 * i + 4, im ? vlLoad<U32>(im + 4 * i) : 0U);
    }
    return VL_OK;
}
