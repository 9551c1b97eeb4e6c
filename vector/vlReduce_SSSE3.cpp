// Reductions of the SSSE3 level: the SSE2 design, reading misaligned arrays
// with the SSE3 unaligned load.

#include <tmmintrin.h>

#define VL_REDUCE_LEVEL SSSE3
#define VL_REDUCE_LOADS LoadsSse3
#include "vector/vlReduceSimdLevel.inc"
