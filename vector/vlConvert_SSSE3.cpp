// Conversions to floating point, SSSE3 level: its own 16-bit kernel (sign
// extension by interleaving with a sign mask); the byte and 32-bit kernels are the
// SSE3 ones, widening and narrowing the SSE2 kernels.

#include <tmmintrin.h>

#include "vector/vlConvert.h"
#include "vector/vlConvertShared.h"
#include "vector/vlConvertSimd.h"

namespace {
struct DquLoad {
    __m128i operator()(const void* p) const { return _mm_lddqu_si128(static_cast<const __m128i*>(p)); }
};
constexpr DquLoad lddqu{};
}  // namespace

vlStatus vlConvert_F32_F64_SSSE3(const F32* src, F64* dst, int len) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    vlConvertF32F64Kernel_SSE2(src, dst, len, VL_F32_F64_STREAM_SSSE3);
    return VL_OK;
}

vlStatus vlConvert_F64_F32_SSSE3(const F64* src, F32* dst, int len) { return vlConvert_F64_F32_SSE2(src, dst, len); }
vlStatus vlConvert_U8_F32_SSSE3(const U8* src, F32* dst, int len) { return vlConvert_U8_F32_SSE3(src, dst, len); }

vlStatus vlConvert_I16_F32_SSSE3(const I16* src, F32* dst, int len) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    vlI16ToF32Loops<true>(src, dst, len, lddqu);
    return VL_OK;
}

vlStatus vlConvert_I32_F32_SSSE3(const I32* src, F32* dst, int len) { return vlConvert_I32_F32_SSE3(src, dst, len); }
