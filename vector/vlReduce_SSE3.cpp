// Reductions of the SSE3 level: the SSE2 design, reading misaligned arrays with
// the SSE3 unaligned load.

#include <pmmintrin.h>

#define VL_REDUCE_LEVEL SSE3
#define VL_REDUCE_LOADS LoadsSse3
#include "vector/vlReduceSimdLevel.inc"
