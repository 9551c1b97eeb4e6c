// Dispatch tables and entry points of the index sorts.

#include "vector/vlSort.h"

// Instantiates the dispatch macro for the four index sorts, by direction and element type. Each
// argument list must follow its parameter order: values, index, then length.
VL_DISPATCH(vlStatus, vlSortAscendingWithIndex_F32_InPlace, (F32* values, I32* index, int len),
            (values, index, len))
VL_DISPATCH(vlStatus, vlSortAscendingWithIndex_F64_InPlace, (F64* values, I32* index, int len),
            (values, index, len))
VL_DISPATCH(vlStatus, vlSortDescendingWithIndex_F32_InPlace, (F32* values, I32* index, int len),
            (values, index, len))
VL_DISPATCH(vlStatus, vlSortDescendingWithIndex_F64_InPlace, (F64* values, I32* index, int len),
            (values, index, len))
