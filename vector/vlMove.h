#pragma once
// Move primitives: copy, fill, zero-fill, ramp, split and join. Everything but
// the ramps moves bits unchanged, and every level writes the same bytes.
// Checks: required pointers (-8), then len < 1 (-6); vlJoin_CF32 tests its
// destination, then the length, then its two sources (both null: -8).

#include "vector/vlDispatch.h"

// dst[i] = src[i]. Source and destination must not overlap.
VL_PRIMITIVE(vlStatus, vlCopy_U8, (const U8* src, U8* dst, int len))
VL_LEVELS(vlStatus, vlCopy_I16, (const I16* src, I16* dst, int len))
VL_LEVELS(vlStatus, vlCopy_I32, (const I32* src, I32* dst, int len))
VL_PRIMITIVE(vlStatus, vlCopy_F32, (const F32* src, F32* dst, int len))
VL_PRIMITIVE(vlStatus, vlCopy_F64, (const F64* src, F64* dst, int len))
VL_PRIMITIVE(vlStatus, vlCopy_CF32, (const CF32* src, CF32* dst, int len))

// Every element holds the value's bits unchanged (vlFill_F64: a signalling NaN
// is stored as its quiet NaN).
VL_PRIMITIVE(vlStatus, vlFill_F32, (F32 value, F32* dst, int len))
VL_LEVELS(vlStatus, vlFill_I32, (I32 value, I32* dst, int len))
VL_PRIMITIVE(vlStatus, vlFill_F64, (F64 value, F64* dst, int len))
VL_LEVELS(vlStatus, vlFill_CF32, (F32 re, F32 im, CF32* dst, int len))

// All len elements become zero bits.
VL_PRIMITIVE(vlStatus, vlZeroFill_U8, (U8* dst, int len))
VL_PRIMITIVE(vlStatus, vlZeroFill_I32, (I32* dst, int len))
VL_PRIMITIVE(vlStatus, vlZeroFill_F32, (F32* dst, int len))
VL_PRIMITIVE(vlStatus, vlZeroFill_F64, (F64* dst, int len))
VL_PRIMITIVE(vlStatus, vlZeroFill_CF32, (CF32* dst, int len))
// Level implementations only (the scaled integer square root zero-fills with them).
vlStatus vlZeroFill_I16_Generic(I16* dst, int len);
vlStatus vlZeroFill_I16_SSE(I16* dst, int len);
vlStatus vlZeroFill_I16_SSE2(I16* dst, int len);
vlStatus vlZeroFill_I16_SSE3(I16* dst, int len);
vlStatus vlZeroFill_I16_SSSE3(I16* dst, int len);

// dst[i] = offset + i * slope. Generic: in double precision, rounded once to
// the element type. SSE (F32): as generic with i rounded to float first. SSE2
// and later: built by repeated addition in the element's precision, so they may
// differ from the generic result in the last bits of long ramps.
VL_PRIMITIVE(vlStatus, vlRamp_F32, (F32* dst, int len, F32 offset, F32 slope))
VL_PRIMITIVE(vlStatus, vlRamp_F64, (F64* dst, int len, F64 offset, F64 slope))

// dstRe[i] = src[i].re, dstIm[i] = src[i].im.
VL_PRIMITIVE(vlStatus, vlSplit_CF32, (const CF32* src, F32* dstRe, F32* dstIm, int len))
// dst[i] = {srcRe[i], srcIm[i]}; a null part is written as +0.0.
VL_PRIMITIVE(vlStatus, vlJoin_CF32, (const F32* srcRe, const F32* srcIm, CF32* dst, int len))
VL_PRIMITIVE(vlStatus, vlRealPart_CF32, (const CF32* src, F32* dst, int len))
VL_PRIMITIVE(vlStatus, vlImagPart_CF32, (const CF32* src, F32* dst, int len))
