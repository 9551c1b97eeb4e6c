// Reductions of the SSE2 level.

#define VL_REDUCE_LEVEL SSE2
#define VL_REDUCE_LOADS LoadsSse2
#include "vector/vlReduceSimdLevel.inc"
