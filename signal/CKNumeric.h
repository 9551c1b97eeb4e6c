#pragma once
// Numeric helpers shared by the containers and the signal code.

#include <cstdint>

// 64-bit sums and products of numbers that come from files: false, with the
// result untouched, when the exact value does not fit.
inline bool CheckedAdd(int64_t a, int64_t b, int64_t& sum)
{
    int64_t r;
    if (__builtin_add_overflow(a, b, &r))
        return false;
    sum = r;
    return true;
}
inline bool CheckedMul(int64_t a, int64_t b, int64_t& product)
{
    int64_t r;
    if (__builtin_mul_overflow(a, b, &r))
        return false;
    product = r;
    return true;
}

// Rounds halves away from zero: x > 0 ? x + 0.5 : x - 0.5, then truncated.
// Values beyond the result's range saturate to it, and NaN gives 0, so no
// input is undefined.
int RoundToInt(double x);
int64_t RoundToInt64(double x);

// 10 * log10(|x|); -200 (no value) when |x| < 1e-20.
float LogdB10(float x);

// |a - b| <= tolerance.
bool IsEqualWithinTol(double a, double b, double tolerance);
