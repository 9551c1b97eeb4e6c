// Dispatch tables and entry points of the real functions, complex magnitude and
// phase and the scaled integer square root. Slots that hold another level's
// implementation name it.

#include "vector/vlMath.h"

VL_DISPATCH(vlStatus, vlAbs_F32, (const F32* src, F32* dst, int len), (src, dst, len))
VL_TABLE(vlAbs_F32_InPlace)
VL_DISPATCH(vlStatus, vlAbs_F64_InPlace, (F64* srcDst, int len), (srcDst, len))
VL_DISPATCH(vlStatus, vlSquare_F32_InPlace, (F32* srcDst, int len), (srcDst, len))
VL_TABLE(vlSquare_F32)
VL_DISPATCH_SLOTS(vlStatus, vlSqrt_F32, (const F32* src, F32* dst, int len), (src, dst, len), vlSqrt_F32_Generic,
                  vlSqrt_F32_SSE, vlSqrt_F32_SSE2, vlSqrt_F32_SSE3, vlSqrt_F32_SSE3)
VL_DISPATCH_SLOTS(vlStatus, vlNaturalLog_F32_InPlace, (F32* srcDst, int len), (srcDst, len),
                  vlNaturalLog_F32_InPlace_Generic, vlNaturalLog_F32_InPlace_SSE, vlNaturalLog_F32_InPlace_SSE2,
                  vlNaturalLog_F32_InPlace_SSE3, vlNaturalLog_F32_InPlace_SSE3)
VL_TABLE_SLOTS(vlNaturalLog_F32, vlNaturalLog_F32_Generic, vlNaturalLog_F32_SSE, vlNaturalLog_F32_SSE2,
               vlNaturalLog_F32_SSE3, vlNaturalLog_F32_SSE3)

// The SSE and SSE3 levels share the source-aligned magnitude loop, SSE2 and
// SSSE3 the destination-aligned one; one phase loop serves every SIMD level.
VL_DISPATCH_SLOTS(vlStatus, vlMagnitude_CF32, (const CF32* src, F32* dst, int len), (src, dst, len),
                  vlMagnitude_CF32_Generic, vlMagnitude_CF32_SSE, vlMagnitude_CF32_SSE2, vlMagnitude_CF32_SSE,
                  vlMagnitude_CF32_SSE2)
VL_TABLE_SLOTS(vlMagnitudeReIm_F32, vlMagnitudeReIm_F32_Generic, vlMagnitudeReIm_F32_SSE, vlMagnitudeReIm_F32_SSE2,
               vlMagnitudeReIm_F32_SSE3, vlMagnitudeReIm_F32_SSE3)
VL_DISPATCH_SLOTS(vlStatus, vlPhase_CF32, (const CF32* src, F32* dst, int len), (src, dst, len),
                  vlPhase_CF32_Generic, vlPhase_CF32_SSE, vlPhase_CF32_SSE, vlPhase_CF32_SSE, vlPhase_CF32_SSE)
VL_DISPATCH_SLOTS(vlStatus, vlSqrtScaled_I32_I16, (const I32* src, I16* dst, int len, int scaleFactor),
                  (src, dst, len, scaleFactor), vlSqrtScaled_I32_I16_Generic, vlSqrtScaled_I32_I16_SSE,
                  vlSqrtScaled_I32_I16_SSE2, vlSqrtScaled_I32_I16_SSE3, vlSqrtScaled_I32_I16_SSE3)
