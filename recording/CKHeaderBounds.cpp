#include "recording/CKHeaderBounds.h"

#include <cmath>

namespace CKHeaderBounds {

bool IsSampleRate(double hz)
{
    return std::isfinite(hz) && hz >= kMinSampleRateHz && hz <= kMaxSampleRateHz;
}

bool IsScale(double factor, double largestStored)
{
    return std::isfinite(factor) && factor >= 0.0 &&
           std::isfinite(static_cast<float>(factor * largestStored));
}

std::string InvalidText(std::string_view parameter, std::string_view file, std::string_view why)
{
    std::string text("The parameter \"");
    text.append(parameter).append("\" in the ").append(file).append(" is invalid: ").append(why);
    return text;
}

} // namespace CKHeaderBounds
