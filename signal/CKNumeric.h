#pragma once
// Numeric helpers shared by the containers and the signal code.

#include <cstdint>

// Rounds halves away from zero: x > 0 ? x + 0.5 : x - 0.5, then truncated.
// Values beyond the result's range saturate to it, and NaN gives 0, so no
// input is undefined.
int RoundToInt(double x);
int64_t RoundToInt64(double x);

// 10 * log10(|x|); -200 (no value) when |x| < 1e-20.
float LogdB10(float x);

// |a - b| <= tolerance.
bool IsEqualWithinTol(double a, double b, double tolerance);
