/*
 * Rounds, converts to decibels and compares floating-point numbers; both rounding functions use
 * one template, so they treat NaN and saturation alike.
 */
#include "signal/CKNumeric.h"

#include <cmath>
#include <limits>

namespace {
template <typename I>
I RoundTo(double x)
{
    if (std::isnan(x))
        return 0;
    // 2.5 becomes 3.0 and -2.5 becomes -3.0; the final cast then drops the fraction.
    const double r = x > 0.0 ? x + 0.5 : x - 0.5;
    // 2^31 and 2^63 are exact doubles; the range test is made before the
    // conversion, whose overflow would be undefined.
    const double limit = std::ldexp(1.0, std::numeric_limits<I>::digits);
    if (r >= limit)
        return std::numeric_limits<I>::max();
    if (r <= -limit)
        return std::numeric_limits<I>::min();
    return static_cast<I>(r);
}
} // namespace

int RoundToInt(double x)
{
    return RoundTo<int>(x);
}

int64_t RoundToInt64(double x)
{
    return RoundTo<int64_t>(x);
}

float LogdB10(float x)
{
    const float a = std::fabs(x);
    // This also catches zero, whose logarithm would be minus infinity.
    if (static_cast<double>(a) < 1e-20)
        return -200.0f;
    return static_cast<float>(10.0 * std::log10(static_cast<double>(a)));
}

bool IsEqualWithinTol(double a, double b, double tolerance)
{
    return std::fabs(a - b) <= tolerance;
}
