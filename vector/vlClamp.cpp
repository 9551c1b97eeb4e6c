// Dispatch tables and entry points of the clamps and the element-wise maximum.

#include "vector/vlClamp.h"

// Routes calls to the clamps and the maximum to one implementation per instruction-set level. Each
// entry gives the parameters twice, first with types and then as bare names to forward, so both
// lists must keep the same order.
VL_DISPATCH(vlStatus, vlClampBelow_F32_InPlace, (F32* srcDst, int len, F32 limit), (srcDst, len, limit))
VL_DISPATCH(vlStatus, vlClampBelow_F64_InPlace, (F64* srcDst, int len, F64 limit), (srcDst, len, limit))
VL_DISPATCH(vlStatus, vlClampBelow_I32_InPlace, (I32* srcDst, int len, I32 limit), (srcDst, len, limit))
VL_DISPATCH(vlStatus, vlClampAbove_F32_InPlace, (F32* srcDst, int len, F32 limit), (srcDst, len, limit))
VL_DISPATCH(vlStatus, vlClampAbove_F64_InPlace, (F64* srcDst, int len, F64 limit), (srcDst, len, limit))
VL_DISPATCH(vlStatus, vlClampAbove_I32_InPlace, (I32* srcDst, int len, I32 limit), (srcDst, len, limit))
VL_DISPATCH(vlStatus, vlMaxElementwise_F32_InPlace, (const F32* src, F32* srcDst, int len),
            (src, srcDst, len))
