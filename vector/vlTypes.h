#pragma once
// Element types, status codes and level numbers shared by every vector primitive.

#include <cstddef>
#include <cstdint>

typedef uint8_t U8;
typedef int8_t I8;
typedef uint16_t U16;
typedef int16_t I16;
typedef uint32_t U32;
typedef int32_t I32;
typedef uint64_t U64;
typedef int64_t I64;
typedef float F32;
typedef double F64;

// The complex sample: real part first, 8 bytes, no padding.
struct CF32 {
    F32 re;
    F32 im;
};
static_assert(sizeof(CF32) == 8, "CF32 must be two packed floats");

// Result of every primitive: 0 success, negative errors (nothing written),
// positive warnings (result written, some elements special).
typedef int vlStatus;
inline constexpr vlStatus VL_OK = 0;
inline constexpr vlStatus VL_ERR_BAD_LENGTH = -6;
inline constexpr vlStatus VL_ERR_NULL_POINTER = -8;
inline constexpr vlStatus VL_ERR_NO_MEMORY = -9;
inline constexpr vlStatus VL_ERR_FFT_ORDER = -15;
inline constexpr vlStatus VL_ERR_FFT_SCALING = -16;
inline constexpr vlStatus VL_ERR_NOT_FFT_PLAN = -17;
inline constexpr vlStatus VL_WARN_SQRT_NEGATIVE = 3;
inline constexpr vlStatus VL_WARN_DIVIDE_BY_ZERO = 6;
inline constexpr vlStatus VL_WARN_LOG_ZERO = 7;
inline constexpr vlStatus VL_WARN_LOG_NEGATIVE = 8;
inline constexpr vlStatus VL_WARN_CPU_NOT_IDENTIFIED = 20;

// Instruction-set level; indexes every dispatch table.
typedef int vlCpuVariant;
inline constexpr vlCpuVariant VL_CPU_GENERIC = 0;
inline constexpr vlCpuVariant VL_CPU_SSE = 1;
inline constexpr vlCpuVariant VL_CPU_SSE2 = 2;
inline constexpr vlCpuVariant VL_CPU_SSE3 = 3;
inline constexpr vlCpuVariant VL_CPU_SSSE3 = 4;
inline constexpr int VL_CPU_VARIANT_COUNT = 5;

// Rounding argument of the conversions to integers.
typedef int vlRoundMode;
inline constexpr vlRoundMode VL_ROUND_TRUNCATE = 0;
inline constexpr vlRoundMode VL_ROUND_NEAREST = 1;

// Speed/precision hint of the summing primitives and the FFT plan.
typedef int vlHint;
inline constexpr vlHint VL_HINT_DEFAULT = 0;
inline constexpr vlHint VL_HINT_SPEED = 1;
inline constexpr vlHint VL_HINT_PRECISION = 2;
