#pragma once
// Conversions between element types.
//
// To floating point (no options): exact except vlConvert_I32_F32 above 2^24 and
// vlConvert_F64_F32, which rounds by the thread's mode and saturates to
// +-FLT_MAX (a NaN gives -FLT_MAX at the generic and SSE levels, +FLT_MAX above).
//
// Scaled, to integers: y = x * 2^-scaleFactor, rounded by roundMode
// (VL_ROUND_NEAREST: ties to even; VL_ROUND_TRUNCATE: toward zero), saturated to
// the destination's range. NaN elements give a level-dependent bound. Every call
// leaves the thread's rounding modes as it found them.
//
// Checks: null source or destination -8, then len < 1 -6; nothing written.

#include "vector/vlDispatch.h"

VL_PRIMITIVE(vlStatus, vlConvert_F32_F64, (const F32* src, F64* dst, int len))
VL_LEVELS(vlStatus, vlConvert_F64_F32, (const F64* src, F32* dst, int len))
VL_PRIMITIVE(vlStatus, vlConvert_U8_F32, (const U8* src, F32* dst, int len))
VL_PRIMITIVE(vlStatus, vlConvert_I16_F32, (const I16* src, F32* dst, int len))
VL_LEVELS(vlStatus, vlConvert_I32_F32, (const I32* src, F32* dst, int len))

VL_PRIMITIVE(vlStatus, vlConvertScaled_F32_I16,
             (const F32* src, I16* dst, int len, int roundMode, int scaleFactor))
VL_PRIMITIVE(vlStatus, vlConvertScaled_F32_I32,
             (const F32* src, I32* dst, int len, int roundMode, int scaleFactor))
VL_PRIMITIVE(vlStatus, vlConvertScaled_F32_U8,
             (const F32* src, U8* dst, int len, int roundMode, int scaleFactor))
VL_PRIMITIVE(vlStatus, vlConvertScaled_F64_I32,
             (const F64* src, I32* dst, int len, int roundMode, int scaleFactor))

// Entry i is the float i; the generic byte conversion looks bytes up in it.
extern const F32 vlU8ToF32Table[256];
