#pragma once
// Internal routines of the correlations (the entry points are declared in
// vector/vlTransform.h). Each level's correlation bodies call only the routines
// of their own level; the tables exist so that tests can reach every level.

#include "vector/vlTransform.h"

// im <- -im. Generic and SSE2 and later flip the sign bit (+0 becomes -0); the
// SSE level computes 0 - im, so a zero imaginary part stays +0. -8, -6 as usual.
VL_LEVELS(vlStatus, vlConjugate_CF32_InPlace, (CF32* srcDst, int len))
// dst[i] = conj(src[i]) with the same per-level sign rule.
VL_LEVELS(vlStatus, vlConjugate_CF32, (const CF32* src, CF32* dst, int len))
// Exchanges elements i and len - 1 - i, each moved as a whole 8-byte item.
VL_LEVELS(vlStatus, vlReverse_CF32_InPlace, (CF32* srcDst, int len))

// The SSE3 level's allocations: the common 32-byte aligned blocks, with the
// first cache lines of the new block prefetched.
void* vlAlignedAlloc_SSE3(size_t bytes);
CF32* vlAlignedAlloc_CF32_SSE3(size_t count);

// (Internal linkage on purpose: level files must not share inline definitions.)
// Lag count from which the auto-correlation of each level goes through the
// transforms (direct sums below it).
constexpr int VL_AUTOCORR_FFT_THRESHOLD[VL_CPU_VARIANT_COUNT] = {96, 176, 152, 152, 152};
// The cross-correlation takes the transforms once lags * short / long, truncated,
// reaches this value.
constexpr int VL_XCORR_FFT_RATIO = 256;
