#pragma once
// Element-wise real functions (absolute value, square, square root, natural
// logarithm), complex magnitude and phase, and the scaled integer square root.
// Checks: required pointers (-8), then len < 1 (-6). Any alignment is accepted.
//
// Special results are IEEE bit patterns: 0xFFC00000 (the processor's default
// NaN, sign set), 0x7FC00000, 0xFF800000 (-inf). Where levels differ:
// - vlAbs_F32 / vlAbs_F64_InPlace: the generic level quiets a signalling NaN,
//   the SIMD levels keep its bits (every level clears the sign).
// - vlSqrt_F32: SIMD levels compute inside blocks of 8 by one Newton step on the
//   reciprocal-square-root estimate (relative error below 2^-21), elsewhere
//   exactly rounded. A negative element gives 0xFFC00000 and the result 3 at
//   every level; a NaN element gives 0xFFC00000 and 3 at the generic level but
//   passes through at the SIMD levels, which warn only for a NaN with its sign
//   set that falls on a single-element step (SSE2 and later: alignment prologue
//   and last element).
// - vlNaturalLog_*: SIMD levels evaluate a polynomial (within 6 units in the
//   last place for positive normals); special elements are exact at every level.
// - vlMagnitude_CF32: SIMD levels sum the squares in single precision (so a sum
//   that underflows gives 0) and take its exactly rounded root (well within the
//   2^-21 relative error allowed).
// - vlPhase_CF32: SIMD levels use a rational approximation (within 1e-6 rad);
//   for (+0, -0) and (+inf, negative finite) they give +0 where the generic
//   level gives -0.
// The SIMD square roots adjust the SSE control/status word for the call
// (denormal inputs honoured, invalid operation masked) and restore it.

#include "vector/vlDispatch.h"

// |x|: the sign bit cleared, nothing else changed (but see above for sNaN).
VL_PRIMITIVE(vlStatus, vlAbs_F32, (const F32* src, F32* dst, int len))
VL_LEVELS(vlStatus, vlAbs_F32_InPlace, (F32* srcDst, int len))
VL_PRIMITIVE(vlStatus, vlAbs_F64_InPlace, (F64* srcDst, int len))

// x * x rounded once to single; identical at every level.
VL_PRIMITIVE(vlStatus, vlSquare_F32_InPlace, (F32* srcDst, int len))
VL_LEVELS(vlStatus, vlSquare_F32, (const F32* src, F32* dst, int len))

// Square root; result 3 (VL_WARN_SQRT_NEGATIVE) for a negative element. src may
// be dst.
VL_PRIMITIVE(vlStatus, vlSqrt_F32, (const F32* src, F32* dst, int len))

// Natural logarithm. +0 gives -inf, an element with the sign bit set (-0 too)
// gives 0xFFC00000, a positive quiet NaN keeps its bits. The result is 7
// (VL_WARN_LOG_ZERO) or 8 (VL_WARN_LOG_NEGATIVE) by the first such element,
// else 0. vlNaturalLog_F32's source and destination must not overlap; use the
// in-place form for that.
VL_PRIMITIVE(vlStatus, vlNaturalLog_F32_InPlace, (F32* srcDst, int len))
VL_LEVELS(vlStatus, vlNaturalLog_F32, (const F32* src, F32* dst, int len))

// sqrt(re^2 + im^2); never warns.
VL_PRIMITIVE(vlStatus, vlMagnitude_CF32, (const CF32* src, F32* dst, int len))
VL_LEVELS(vlStatus, vlMagnitudeReIm_F32, (const F32* re, const F32* im, F32* dst, int len))

// atan2(im, re) in radians, [-pi, pi]; never warns.
VL_PRIMITIVE(vlStatus, vlPhase_CF32, (const CF32* src, F32* dst, int len))

// min(32767, round(sqrt(src[i]) * 2^-scaleFactor)), ties to even; a negative
// element gives 0 and the result 3. Every scale factor is accepted; every level
// gives the same results.
VL_PRIMITIVE(vlStatus, vlSqrtScaled_I32_I16, (const I32* src, I16* dst, int len, int scaleFactor))
