// Real functions, SSSE3 level: the SSE3 loops.

#include "vector/vlMath.h"

// Forwards each call, arguments unchanged, to a lower level and returns that level's status, so
// argument checking is left to the function called.
vlStatus vlAbs_F32_SSSE3(const F32* src, F32* dst, int len) { return vlAbs_F32_SSE3(src, dst, len); }
vlStatus vlAbs_F32_InPlace_SSSE3(F32* srcDst, int len) { return vlAbs_F32_InPlace_SSE3(srcDst, len); }
// Goes directly to the SSE2 function, unlike the other forwards here, which go through SSE3.
vlStatus vlAbs_F64_InPlace_SSSE3(F64* srcDst, int len) { return vlAbs_F64_InPlace_SSE2(srcDst, len); }
vlStatus vlSquare_F32_SSSE3(const F32* src, F32* dst, int len) { return vlSquare_F32_SSE3(src, dst, len); }
vlStatus vlSquare_F32_InPlace_SSSE3(F32* srcDst, int len) { return vlSquare_F32_InPlace_SSE3(srcDst, len); }
vlStatus vlSqrt_F32_SSSE3(const F32* src, F32* dst, int len) { return vlSqrt_F32_SSE3(src, dst, len); }
vlStatus vlNaturalLog_F32_SSSE3(const F32* src, F32* dst, int len) { return vlNaturalLog_F32_SSE3(src, dst, len); }
vlStatus vlNaturalLog_F32_InPlace_SSSE3(F32* srcDst, int len) { return vlNaturalLog_F32_InPlace_SSE3(srcDst, len); }
