// Conversions to floating point, generic level: scalar loops.

#include <cfloat>

#include "vector/vlConvert.h"
#include "vector/vlMemory.h"

// Converts arrays to floating point one element at a time, with no SIMD kernel. Each entry returns
// a nonzero check status before it touches the data, then runs through the array in index order.
// The integer sources go in groups of four with a loop for the last one to three; the SSE level
// forwards its widening and narrowing here.
vlStatus vlConvert_F32_F64_Generic(const F32* src, F64* dst, int len) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    for (int i = 0; i < len; ++i) vlStore<F64>(dst + i, static_cast<F64>(vlLoad<F32>(src + i)));
    return VL_OK;
}

vlStatus vlConvert_F64_F32_Generic(const F64* src, F32* dst, int len) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    for (int i = 0; i < len; ++i) {
        const F64 x = vlLoad<F64>(src + i);
        F32 r;
        // The negated test catches NaN, which fails every comparison; written as x <= -FLT_MAX it
        // would let NaN reach the cast. Clamping first also keeps the cast in range: 1e300 gives
        // FLT_MAX and -1e300 gives -FLT_MAX.
        if (!(x > -static_cast<F64>(FLT_MAX))) r = -FLT_MAX;  // NaN included
        else if (x >= static_cast<F64>(FLT_MAX)) r = FLT_MAX;
        else r = static_cast<F32>(x);
        vlStore<F32>(dst + i, r);
    }
    return VL_OK;
}

vlStatus vlConvert_U8_F32_Generic(const U8* src, F32* dst, int len) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    int i = 0;
    for (; i + 4 <= len; i += 4)
        for (int k = 0; k < 4; ++k) vlStore<F32>(dst + i + k, vlU8ToF32Table[src[i + k]]);
    for (; i < len; ++i) vlStore<F32>(dst + i, vlU8ToF32Table[src[i]]);
    return VL_OK;
}

vlStatus vlConvert_I16_F32_Generic(const I16* src, F32* dst, int len) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    int i = 0;
    for (; i + 4 <= len; i += 4)
        for (int k = 0; k < 4; ++k) vlStore<F32>(dst + i + k, static_cast<F32>(vlLoad<I16>(src + i + k)));
    for (; i < len; ++i) vlStore<F32>(dst + i, static_cast<F32>(vlLoad<I16>(src + i)));
    return VL_OK;
}

vlStatus vlConvert_I32_F32_Generic(const I32* src, F32* dst, int len) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    int i = 0;
    for (; i + 4 <= len; i += 4)
        for (int k = 0; k < 4; ++k) vlStore<F32>(dst + i + k, static_cast<F32>(vlLoad<I32>(src + i + k)));
    // Takes what the groups of four leave: for len 10 they cover 0 to 7 and this loop does 8 and
    // 9.
    for (; i < len; ++i) vlStore<F32>(dst + i, static_cast<F32>(vlLoad<I32>(src + i)));
    return VL_OK;
}
