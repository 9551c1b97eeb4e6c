/*
 * Decides whether rates, spans, scales and frequencies lie within the limits a recording can have.
 * RateFault holds the rate rules, and IsSampleRate and CheckRate give its answer as a bool or a
 * thrown error.
 */
#include "recording/CKHeaderBounds.h"

#include "framework/CKError.h"

#include <algorithm>
#include <cmath>

namespace CKHeaderBounds {

std::string_view RateFault(double hz, int64_t points)
{
    if (!std::isfinite(hz) || !(hz > 0.0) || hz > kMaxSampleRateHz)
        return kRateWhy;
    // Compared as a product: the quotient of a count by a tiny rate would
    // overflow first.
    const double count = static_cast<double>(std::max<int64_t>(points, 1));
    // 1001 points at 1e-9 Hz give 1001 against a limit of 100, so the recording is too long. Zero
    // points count as one.
    if (!(count <= kMaxDurationSeconds * hz))
        return kDurationWhy;
    return {};
}

bool IsSampleRate(double hz, int64_t points)
{
    return RateFault(hz, points).empty();
}

void CheckRate(double hz, int64_t points, std::string_view parameter, std::string_view file)
{
    if (std::string_view why = RateFault(hz, points); !why.empty())
        throw new CKError(InvalidText(parameter, file, why).c_str());
}

bool IsSpan(double span, double sampleRate)
{
    // The test against zero matters when the rate is 0, as NarrowestSpan is then 0 too. At 0.5 Hz
    // only a span of 0.5 passes.
    return std::isfinite(span) && span >= NarrowestSpan(sampleRate) && span > 0.0 && span <= sampleRate;
}

double NarrowestSpan(double sampleRate)
{
    return std::min(kNarrowestSpanHz, sampleRate);
}

bool IsCentreFrequency(double hz)
{
    return std::isfinite(hz) && std::fabs(hz) <= kMaxSampleRateHz;
}

// For int16 data a factor of 3e9 reaches 9.8e13 and passes, while 1e10 reaches 3.3e14 and fails.
bool IsScale(double factor, double largestStored)
{
    return std::isfinite(factor) && factor >= 0.0 && factor * largestStored <= kMaxAmplitude;
}

bool IsAmplitude(double largest)
{
    return std::isfinite(largest) && std::fabs(largest) <= kMaxAmplitude;
}

std::string InvalidText(std::string_view parameter, std::string_view file, std::string_view why)
{
    std::string text("The parameter \"");
    text.append(parameter).append("\" in the ").append(file).append(" is invalid: ").append(why);
    return text;
}

} // namespace CKHeaderBounds
