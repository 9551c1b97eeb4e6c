// One WARP pair (".whr" XMLEncoder header, ".wdf" bytes): file information,
// markers, and samples read whole and in part with the DC offset removed.

#include "FilePairInput.h"
#include "HeaderNumbers.h"

#include "recording/CKHeaderBounds.h"
#include "recording/CKWARPFile.h"
#include "signal/CKFileMarker.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The text of a property's value element: after `valueTag` that follows the
// property's element, up to the next '<'. None when either is missing.
std::optional<std::string_view> PropertyText(std::string_view text, std::string_view property,
                                             std::string_view valueTag)
{
    const std::string element = "<void property=\"" + std::string(property) + "\">";
    std::size_t at = text.find(element);
    if (at == std::string_view::npos)
        return std::nullopt;
    at = text.find(valueTag, at + element.size());
    if (at == std::string_view::npos)
        return std::nullopt;
    at += valueTag.size();
    return text.substr(at, text.find('<', at) - at);
}

// The marker indexes as the header lists them, each element's text read
// whole as a hexadecimal number, up to the first that is none.
std::vector<uint64_t> MarkerIndexes(std::string_view text)
{
    std::vector<uint64_t> indexes;
    std::size_t at = text.find("<void property=\"markers\">");
    if (at == std::string_view::npos || (at = text.find("length=\"", at)) == std::string_view::npos)
        return indexes;
    at += 8;
    const std::optional<int> length = lvfuzz::Whole<int>(text.substr(at, text.find('"', at) - at));
    for (int i = 0; length && i < *length; ++i) {
        at = text.find("<void index=\"" + std::to_string(i) + "\">", at);
        if (at == std::string_view::npos || (at = text.find("<string>", at)) == std::string_view::npos)
            break;
        at += 8;
        const std::optional<uint64_t> index = lvfuzz::WholeHex(text.substr(at, text.find('<', at) - at));
        if (!index)
            break;
        indexes.push_back(*index);
    }
    return indexes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    std::vector<uint8_t> headerBytes;
    const std::string base = lvfuzz::WriteFilePair(data, size, ".whr", ".wdf", &headerBytes);
    const std::string_view header(reinterpret_cast<const char*>(headerBytes.data()), headerBytes.size());

    CKWARPFile warp;
    warp.SetFileName(base.c_str());
    CKFileInfo info;
    if (lvfuzz::Attempt([&] { warp.GetFileInfo(&info); })) {
        LV_FUZZ_CHECK(std::isfinite(info.sampleRate) && std::isfinite(info.scaleFactor));
        LV_FUZZ_CHECK(info.sampleRate > 0.0 && info.scaleFactor >= 0.0f);
        // The widest swing (255 steps, once the mean is taken off) within what playback takes.
        LV_FUZZ_CHECK(static_cast<double>(info.scaleFactor) * 0.51 <= CKHeaderBounds::kMaxAmplitude * (1 + 1e-6));
        LV_FUZZ_CHECK(info.timeOrigin.IsZero() || info.timeOrigin.date.IsValid());
        // The rate, its decimation and the scale are their elements' texts
        // read whole.
        const std::optional<std::string_view> rateText = PropertyText(header, "sampleRate", "<long>");
        const std::optional<double> rate = rateText ? lvfuzz::Whole<double>(*rateText) : std::nullopt;
        const std::optional<std::string_view> decimationText = PropertyText(header, "decimation", "<int>");
        const std::optional<int64_t> decimation =
            decimationText ? lvfuzz::Whole<int64_t>(*decimationText) : std::nullopt;
        LV_FUZZ_CHECK(!decimationText || decimation);
        LV_FUZZ_CHECK(rate && info.sampleRate == (decimation && *decimation > 0 ? *rate / *decimation : *rate));
        const std::optional<std::string_view> scaleText = PropertyText(header, "scaleFactor", "<float>");
        const std::optional<double> scale = scaleText ? lvfuzz::Whole<double>(*scaleText) : std::nullopt;
        LV_FUZZ_CHECK(scale && info.scaleFactor == static_cast<float>(*scale) + 0.0f);
        // A time origin is the start time's 14 characters, each field a whole number.
        if (!info.timeOrigin.IsZero()) {
            const std::optional<std::string_view> start = PropertyText(header, "startTime", "<string>");
            LV_FUZZ_CHECK(start && start->size() == 14);
            const int fields[6] = {info.timeOrigin.date.year, info.timeOrigin.date.month, info.timeOrigin.date.day,
                                   info.timeOrigin.time.hour, info.timeOrigin.time.minute,
                                   static_cast<int>(info.timeOrigin.time.seconds)};
            for (int k = 0; k < 6; ++k) {
                const std::string_view field = k == 0 ? start->substr(0, 4) : start->substr(2 + 2 * k, 2);
                LV_FUZZ_CHECK(lvfuzz::Whole<int>(field) == fields[k]);
            }
        }
        // What the file information takes, the samples' read takes too (a
        // scale of 0 once failed there with a "Programming error").
        CKWARPFile whole;
        whole.SetFileName(base.c_str());
        const bool read = lvfuzz::Attempt([&] {
            whole.ReadHeader();
            whole.ReadNumDataPoints();
            whole.ReadData();
        });
        LV_FUZZ_CHECK(read || info.numPoints == 0);
    }
    if (lvfuzz::Attempt([&] { warp.ReadMarkers(); }) && warp.markers) {
        // Each marker is its index read whole, 512 samples a step.
        const std::vector<uint64_t> indexes = MarkerIndexes(header);
        LV_FUZZ_CHECK(static_cast<std::size_t>(warp.markers->count) <= indexes.size());
        for (int i = 0; i < warp.markers->count; ++i) {
            LV_FUZZ_CHECK(warp.markers->items[i] >= 0);
            LV_FUZZ_CHECK(static_cast<uint64_t>(warp.markers->items[i]) == indexes[static_cast<std::size_t>(i)] * 512);
        }
    }

    for (int mode = 0; mode < 3; ++mode) {
        CKWARPFile reader;
        reader.SetFileName(base.c_str());
        std::unique_ptr<CKCArrayTD> samples;
        const bool read = lvfuzz::Attempt([&] {
            reader.ReadHeader();
            reader.ReadNumDataPoints();
            reader.nullDCOffset = static_cast<uint8_t>(size & 1);
            reader.partialRead = mode > 0;
            reader.skipByPoints = mode == 1;
            reader.skipPoints = static_cast<int64_t>(size % 5);
            reader.skipByTime = mode == 2;
            reader.skipTime = reader.sampleRate > 0.0 ? static_cast<double>(size % 7) / reader.sampleRate : 0.0;
            reader.readByPoints = 1;
            reader.readPoints = 1 + static_cast<int32_t>(size % 17);
            samples = reader.ReadData();
        });
        if (!read)
            continue;
        LV_FUZZ_CHECK(samples && samples->numPoints <= reader.numPoints);
        for (int i = 0; i < samples->numPoints; ++i)
            LV_FUZZ_CHECK(std::isfinite(samples->data[i].re) && samples->data[i].im == 0.0f &&
                          std::fabs(samples->data[i].re) <= CKHeaderBounds::kMaxAmplitude);
    }
    return 0;
}
