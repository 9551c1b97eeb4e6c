// Dispatch tables and entry points of the move primitives.

#include "vector/vlMove.h"

// Expands one macro for each move primitive that can be called without naming a level. VL_DISPATCH
// receives the signature and then the same parameters as an argument list, so the two lists must
// agree in names and order; swapping offset and slope in a ramp would still compile. VL_TABLE
// receives only a name and serves the four primitives that the header declares with VL_LEVELS
// instead of VL_PRIMITIVE. The 16-bit zero-fill has no entry, since it exists only as level
// implementations.
VL_DISPATCH(vlStatus, vlCopy_U8, (const U8* src, U8* dst, int len), (src, dst, len))
VL_TABLE(vlCopy_I16)
VL_TABLE(vlCopy_I32)
VL_DISPATCH(vlStatus, vlCopy_F32, (const F32* src, F32* dst, int len), (src, dst, len))
VL_DISPATCH(vlStatus, vlCopy_F64, (const F64* src, F64* dst, int len), (src, dst, len))
VL_DISPATCH(vlStatus, vlCopy_CF32, (const CF32* src, CF32* dst, int len), (src, dst, len))

VL_DISPATCH(vlStatus, vlFill_F32, (F32 value, F32* dst, int len), (value, dst, len))
VL_TABLE(vlFill_I32)
VL_DISPATCH(vlStatus, vlFill_F64, (F64 value, F64* dst, int len), (value, dst, len))
VL_TABLE(vlFill_CF32)

VL_DISPATCH(vlStatus, vlZeroFill_U8, (U8* dst, int len), (dst, len))
VL_DISPATCH(vlStatus, vlZeroFill_I32, (I32* dst, int len), (dst, len))
VL_DISPATCH(vlStatus, vlZeroFill_F32, (F32* dst, int len), (dst, len))
VL_DISPATCH(vlStatus, vlZeroFill_F64, (F64* dst, int len), (dst, len))
VL_DISPATCH(vlStatus, vlZeroFill_CF32, (CF32* dst, int len), (dst, len))

VL_DISPATCH(vlStatus, vlRamp_F32, (F32* dst, int len, F32 offset, F32 slope), (dst, len, offset, slope))
VL_DISPATCH(vlStatus, vlRamp_F64, (F64* dst, int len, F64 offset, F64 slope), (dst, len, offset, slope))

VL_DISPATCH(vlStatus, vlSplit_CF32, (const CF32* src, F32* dstRe, F32* dstIm, int len),
            (src, dstRe, dstIm, len))
VL_DISPATCH(vlStatus, vlJoin_CF32, (const F32* srcRe, const F32* srcIm, CF32* dst, int len),
            (srcRe, srcIm, dst, len))
VL_DISPATCH(vlStatus, vlRealPart_CF32, (const CF32* src, F32* dst, int len), (src, dst, len))
VL_DISPATCH(vlStatus, vlImagPart_CF32, (const CF32* src, F32* dst, int len), (src, dst, len))
