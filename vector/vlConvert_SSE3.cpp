// Conversions to floating point, SSE3 level: the integer kernels read unaligned
// sources with the SSE3 load; widening and narrowing are the SSE2 kernels.

#include <pmmintrin.h>

#include "vector/vlConvert.h"
#include "vector/vlConvertShared.h"
#include "vector/vlConvertSimd.h"

namespace {
// Runs the shared integer loops with a different unaligned load and passes widening and narrowing
// to the SSE2 kernels. The SSSE3 level forwards its byte and 32-bit conversions here, so a change
// to those reaches both levels.
struct DquLoad {
    __m128i operator()(const void* p) const { return _mm_lddqu_si128(static_cast<const __m128i*>(p)); }
};
constexpr DquLoad lddqu{};
}  // namespace

vlStatus vlConvert_F32_F64_SSE3(const F32* src, F64* dst, int len) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    // The higher threshold keeps ordinary stores for longer: 100000 elements to an aligned
    // destination stream at the SSE2 level but not here.
    vlConvertF32F64Kernel_SSE2(src, dst, len, VL_F32_F64_STREAM_SSE3);
    return VL_OK;
}

vlStatus vlConvert_F64_F32_SSE3(const F64* src, F32* dst, int len) { return vlConvert_F64_F32_SSE2(src, dst, len); }

vlStatus vlConvert_U8_F32_SSE3(const U8* src, F32* dst, int len) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    vlU8ToF32Loops(src, dst, len, lddqu);
    return VL_OK;
}

vlStatus vlConvert_I16_F32_SSE3(const I16* src, F32* dst, int len) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    vlI16ToF32Loops<false>(src, dst, len, lddqu);
    return VL_OK;
}

vlStatus vlConvert_I32_F32_SSE3(const I32* src, F32* dst, int len) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    // Eight per step, then one group of four, a pair and a single: 13 elements left after
    // alignment go as 8, 4 and 1.
    vlI32ToF32Loops<8>(src, dst, len, lddqu);
    return VL_OK;
}
