// Dispatch tables and entry points of the reductions.

#include "vector/vlReduce.h"

// Instantiates the dispatch macros once per reduction. The floating-point primitives give
// VL_DISPATCH a parameter list and an argument list, which must name the same values in the same
// order; the three integer primitives give VL_TABLE only their name. A signature changed here has
// to change in the header and at every level too.
VL_DISPATCH(vlStatus, vlSum_F32, (const F32* src, int len, F32* sum, int hint), (src, len, sum, hint))
VL_TABLE(vlSumScaled_I32)

VL_DISPATCH(vlStatus, vlFindMin_F32, (const F32* src, int len, F32* min), (src, len, min))
VL_DISPATCH(vlStatus, vlFindMin_F64, (const F64* src, int len, F64* min), (src, len, min))
VL_TABLE(vlFindMin_I16)
VL_DISPATCH(vlStatus, vlFindMinMax_F64, (const F64* src, int len, F64* min, F64* max),
            (src, len, min, max))

VL_DISPATCH(vlStatus, vlFindMinWithIndex_F32, (const F32* src, int len, F32* min, int* index),
            (src, len, min, index))
VL_DISPATCH(vlStatus, vlFindMinWithIndex_F64, (const F64* src, int len, F64* min, int* index),
            (src, len, min, index))
VL_DISPATCH(vlStatus, vlFindMaxWithIndex_F32, (const F32* src, int len, F32* max, int* index),
            (src, len, max, index))
VL_DISPATCH(vlStatus, vlFindMaxWithIndex_F64, (const F64* src, int len, F64* max, int* index),
            (src, len, max, index))
VL_TABLE(vlFindMaxWithIndex_I16)
