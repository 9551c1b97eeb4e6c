#pragma once
// Element-wise arithmetic: real and complex addition, subtraction, products and
// quotients in place, constant forms, and scaled saturating integer addition.
//
// Every primitive writes its result into the last array argument (srcDst).
// Checks: required pointers (-8), then len < 1 (-6); vlAdd_CF32_InPlace and
// vlSubtract_CF32_InPlace test the length first. Any alignment is accepted.
//
// Real results are identical at every level (one IEEE operation per element,
// rounded to nearest). The complex product and quotient differ in the last bits
// between the generic level (products and sums in double precision, one
// rounding on the store) and the SIMD levels (single precision throughout; the
// quotient uses a refined reciprocal estimate).

#include "vector/vlDispatch.h"

// srcDst[i] = srcDst[i] op src[i]. src may be srcDst.
VL_PRIMITIVE(vlStatus, vlAdd_F32_InPlace, (const F32* src, F32* srcDst, int len))
VL_LEVELS(vlStatus, vlSubtract_F32_InPlace, (const F32* src, F32* srcDst, int len))
VL_PRIMITIVE(vlStatus, vlMultiply_F32_InPlace, (const F32* src, F32* srcDst, int len))
VL_LEVELS(vlStatus, vlAdd_F64_InPlace, (const F64* src, F64* srcDst, int len))
VL_PRIMITIVE(vlStatus, vlSubtract_F64_InPlace, (const F64* src, F64* srcDst, int len))
// Both parts added or subtracted; the length is tested before the pointers.
VL_LEVELS(vlStatus, vlAdd_CF32_InPlace, (const CF32* src, CF32* srcDst, int len))
VL_LEVELS(vlStatus, vlSubtract_CF32_InPlace, (const CF32* src, CF32* srcDst, int len))
// Complex product srcDst[i] * src[i]. The correlation code calls the level
// implementations directly.
VL_PRIMITIVE(vlStatus, vlMultiply_CF32_InPlace, (const CF32* src, CF32* srcDst, int len))
// Complex quotient srcDst[i] / src[i]. A divisor that fails the zero test gives
// NaN in both parts and the result 6 (VL_WARN_DIVIDE_BY_ZERO); every element is
// still written. Generic: the test fires for a zero or NaN squared magnitude and
// writes 0xFFC00000. SIMD: it fires only where the single-precision squared
// magnitude is exactly 0 (so also when it underflows) and writes 0x7FC00000;
// a NaN divisor gives NaN without the warning.
VL_LEVELS(vlStatus, vlDivide_CF32_InPlace, (const CF32* src, CF32* srcDst, int len))
// dst[i] = dividend[i] / divisor[i]; dst may be either source. Checks the three
// pointers (-8), then the length (-6). One per level, no table.
vlStatus vlDivide_CF32_Generic(const CF32* divisor, const CF32* dividend, CF32* dst, int len);
vlStatus vlDivide_CF32_SSE(const CF32* divisor, const CF32* dividend, CF32* dst, int len);
vlStatus vlDivide_CF32_SSE2(const CF32* divisor, const CF32* dividend, CF32* dst, int len);
vlStatus vlDivide_CF32_SSE3(const CF32* divisor, const CF32* dividend, CF32* dst, int len);
vlStatus vlDivide_CF32_SSSE3(const CF32* divisor, const CF32* dividend, CF32* dst, int len);

// srcDst[i] + value. A constant of +0, -0 or NaN returns at once and leaves the
// array untouched (so -0 elements keep their sign and NaN does not spread).
VL_PRIMITIVE(vlStatus, vlAddConst_F32_InPlace, (F32 value, F32* srcDst, int len))
VL_PRIMITIVE(vlStatus, vlAddConst_F64_InPlace, (F64 value, F64* srcDst, int len))
// srcDst[i] * value. A constant of 1 or NaN leaves the array untouched; +0 or -0
// zero-fills it (every element +0, whatever it held).
VL_PRIMITIVE(vlStatus, vlMultiplyConst_F32_InPlace, (F32 value, F32* srcDst, int len))
VL_PRIMITIVE(vlStatus, vlMultiplyConst_F64_InPlace, (F64 value, F64* srcDst, int len))
// srcDst[i] * (re + j im), with no special constants.
VL_PRIMITIVE(vlStatus, vlMultiplyConst_CF32_InPlace, (F32 re, F32 im, CF32* srcDst, int len))

// Scaled saturating integer addition: the exact sum S (33 bits) times
// 2^-scaleFactor, rounded to nearest with ties to even, saturated to I32.
// scaleFactor 0 is a saturating addition; above 32 every element becomes 0;
// -31 and below give the sign of S at full scale. Every scale factor is
// accepted. The constant form with value 0 and scale factor 0 returns at once.
VL_PRIMITIVE(vlStatus, vlAddScaled_I32_InPlace, (const I32* src, I32* srcDst, int len, int scaleFactor))
VL_PRIMITIVE(vlStatus, vlAddConstScaled_I32_InPlace, (I32 value, I32* srcDst, int len, int scaleFactor))
