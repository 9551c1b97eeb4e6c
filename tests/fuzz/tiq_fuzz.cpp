// One Tektronix tiq file (XML header and int32 pairs): file information and
// samples read whole and in part.

#include "FuzzSupport.h"
#include "HeaderNumbers.h"

#include "recording/CKHeaderBounds.h"
#include "recording/CKTIQFile.h"

#include <cmath>
#include <optional>
#include <string_view>

namespace {

// The text of the first element whose opening begins with `opening`, read
// whole; none when there is no such element or it holds no whole number.
template <typename T>
std::optional<T> FirstElement(std::string_view text, std::string_view opening)
{
    const std::size_t at = text.find(opening);
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::optional<std::string_view> content = lvfuzz::ElementText(text, at);
    return content ? lvfuzz::Whole<T>(*content) : std::nullopt;
}

// Whether `hz` is `number` Hz, kHz or MHz: the units attribute is the reader's
// to find.
bool InSomeUnit(double hz, std::optional<double> number)
{
    return number && (hz == *number || hz == *number * 1e3 || hz == *number * 1e6);
}

// Whether some element whose opening begins with `opening` holds `hz` read
// whole, in some unit.
bool SomeElementHolds(std::string_view text, std::string_view opening, double hz)
{
    for (std::size_t at = text.find(opening); at != std::string_view::npos; at = text.find(opening, at + 1)) {
        const std::optional<std::string_view> content = lvfuzz::ElementText(text, at);
        if (content && InSomeUnit(hz, lvfuzz::Whole<double>(*content)))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string file = lvfuzz::WriteScratchFile("input.tiq", data, size);

    CKFileInfo info;
    if (lvfuzz::Attempt([&] { CKTIQFile::GetFileInfo(&info, file.c_str()); })) {
        LV_FUZZ_CHECK(std::isfinite(info.sampleRate) && std::isfinite(info.span) && std::isfinite(info.centerFreq));
        LV_FUZZ_CHECK(std::isfinite(info.scaleFactor) && info.scaleFactor >= 0.0f);
        LV_FUZZ_CHECK(std::fabs(info.centerFreq) <= 1e12);
        // A whole count of at least one sample, a span that plays, and a
        // scale that keeps the largest int32 within what playback takes.
        LV_FUZZ_CHECK(info.numPoints >= 1);
        LV_FUZZ_CHECK(CKHeaderBounds::IsSpan(info.span, info.sampleRate));
        LV_FUZZ_CHECK(static_cast<double>(info.scaleFactor) * 2147483648.0 <= CKHeaderBounds::kMaxAmplitude);

        // The values are the elements' texts read whole: the first of each
        // (the centre the first "<Frequency..." that holds a number).
        const std::string_view text(reinterpret_cast<const char*>(data), size);
        LV_FUZZ_CHECK(InSomeUnit(info.sampleRate, FirstElement<double>(text, "<SamplingFrequency")));
        const std::optional<int64_t> count = FirstElement<int64_t>(text, "<NumberSamples");
        LV_FUZZ_CHECK(count && *count == info.numPoints);
        const std::optional<double> scaling = FirstElement<double>(text, "<Scaling");
        LV_FUZZ_CHECK(scaling && static_cast<float>(*scaling) == info.scaleFactor);
        LV_FUZZ_CHECK(info.centerFreq == 0.0 || SomeElementHolds(text, "<Frequency", info.centerFreq));
    }

    // A whole read, a skip by points and a skip by time.
    for (int mode = 0; mode < 3; ++mode) {
        CKTIQFile tiq;
        tiq.partialRead = mode > 0;
        tiq.skipByPoints = mode == 1;
        tiq.skipPoints = static_cast<int64_t>(size % 5);
        tiq.skipByTime = mode == 2;
        tiq.skipTime = 1e-6 * static_cast<double>(size % 7);
        tiq.readByPoints = 1;
        tiq.readPoints = 1 + static_cast<int32_t>(size % 17);
        if (!lvfuzz::Attempt([&] { tiq.ReadFromFile(file.c_str()); }))
            continue;
        LV_FUZZ_CHECK(tiq.numPoints >= 0 && tiq.numPoints <= tiq.pointsInFile);
        for (int i = 0; i < tiq.numPoints; ++i)
            LV_FUZZ_CHECK(std::fabs(tiq.data[i].re) <= CKHeaderBounds::kMaxAmplitude &&
                          std::fabs(tiq.data[i].im) <= CKHeaderBounds::kMaxAmplitude);
    }
    return 0;
}
