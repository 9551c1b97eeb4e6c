#pragma once
// Conversion kernels of the SSE2 level that the SSE3 and SSSE3 levels reuse.

#include "vector/vlTypes.h"

// Streaming thresholds of the float widening, in elements left after the
// alignment prologue: 12 bytes of traffic per element, 512 KiB, 2 MiB, 4 MiB.
inline constexpr int VL_F32_F64_STREAM_SSE2 = 43690;
inline constexpr int VL_F32_F64_STREAM_SSE3 = 174762;
inline constexpr int VL_F32_F64_STREAM_SSSE3 = 349525;

// Widens len floats; the main loop streams when more than streamThreshold + 8
// elements remain after the prologue, and then ends with a store fence.
void vlConvertF32F64Kernel_SSE2(const F32* src, F64* dst, int len, int streamThreshold);
