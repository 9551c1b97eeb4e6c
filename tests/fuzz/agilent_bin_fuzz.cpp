// One Agilent bin pair (".bin.txt" header, ".bin" int16 pairs): file
// information, and samples read whole and in part in the data manager's order
// of calls.

#include "FilePairInput.h"
#include "HeaderNumbers.h"

#include "recording/CKAgilentBinFile.h"
#include "recording/CKHeaderBounds.h"

#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// The value of the first line holding `key` and a digit after it: the text
// from that digit (its sign and point its own) to the line's end. None when
// no such line is there. A line counts up to its 1023rd character, as the
// line reader hands lines out.
std::optional<std::string_view> KeyValue(const std::vector<std::string_view>& lines, std::string_view key)
{
    for (std::string_view whole : lines) {
        const std::string_view line = whole.substr(0, 1023);
        const std::size_t at = line.find(key);
        if (at == std::string_view::npos)
            continue;
        const std::string_view value = lvfuzz::ValueFromDigits(line.substr(at + key.size()));
        if (!value.empty())
            return value;
    }
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    std::vector<uint8_t> header;
    const std::string base = lvfuzz::WriteFilePair(data, size, ".bin.txt", ".bin", &header);

    CKAgilentBinFile info;
    info.SetFileName(base.c_str());
    CKFileInfo facts;
    if (lvfuzz::Attempt([&] { info.GetFileInfo(&facts); })) {
        LV_FUZZ_CHECK(std::isfinite(facts.sampleRate) && facts.sampleRate >= 0.0);
        LV_FUZZ_CHECK(std::isfinite(facts.span) && facts.span <= facts.sampleRate);
        // The header's bounds: a centre within 1e12 Hz of 0, a scale of 0 or more.
        LV_FUZZ_CHECK(std::fabs(facts.centerFreq) <= 1e12 && std::isfinite(facts.scaleFactor));
        LV_FUZZ_CHECK(facts.scaleFactor >= 0.0f);
        // A span that plays, and the largest int16 within what playback takes.
        LV_FUZZ_CHECK(CKHeaderBounds::IsSpan(facts.span, facts.sampleRate));
        LV_FUZZ_CHECK(static_cast<double>(facts.scaleFactor) * 32768.0 <= CKHeaderBounds::kMaxAmplitude);

        // Each value is its line's text read whole: the rate is 1 / XDelta,
        // the centre InputCenter (0 Hz without one), the span the valid band
        // or the rate.
        const std::vector<std::string_view> lines =
            lvfuzz::Lines(std::string_view(reinterpret_cast<const char*>(header.data()), header.size()));
        const std::optional<std::string_view> xDelta = KeyValue(lines, "XDelta");
        const std::optional<double> delta = xDelta ? lvfuzz::Whole<double>(*xDelta) : std::nullopt;
        LV_FUZZ_CHECK(delta && 1.0 / *delta == facts.sampleRate);
        const std::optional<std::string_view> yScale = KeyValue(lines, "YScale");
        const std::optional<float> scale = yScale ? lvfuzz::Whole<float>(*yScale) : std::nullopt;
        LV_FUZZ_CHECK(scale && *scale == facts.scaleFactor);
        const std::optional<std::string_view> inputCenter = KeyValue(lines, "InputCenter");
        LV_FUZZ_CHECK(inputCenter ? lvfuzz::Whole<double>(*inputCenter) == facts.centerFreq : facts.centerFreq == 0.0);
        const std::optional<std::string_view> validMin = KeyValue(lines, "FreqValidMin");
        const std::optional<std::string_view> validMax = KeyValue(lines, "FreqValidMax");
        LV_FUZZ_CHECK(!validMin || lvfuzz::Whole<double>(*validMin).has_value());
        LV_FUZZ_CHECK(!validMax || lvfuzz::Whole<double>(*validMax).has_value());
    }

    for (int mode = 0; mode < 3; ++mode) {
        CKAgilentBinFile bin;
        bin.SetFileName(base.c_str());
        std::unique_ptr<CKCArrayTD> samples;
        const bool read = lvfuzz::Attempt([&] {
            bin.ReadHeader();
            bin.ReadNumDataPoints();
            bin.partialRead = mode > 0;
            bin.skipByPoints = mode == 1;
            bin.skipPoints = static_cast<int64_t>(size % 5);
            bin.skipByTime = mode == 2;
            bin.skipTime = bin.sampleRate > 0.0 ? static_cast<double>(size % 7) / bin.sampleRate : 0.0;
            bin.readByPoints = 1;
            bin.readPoints = 1 + static_cast<int32_t>(size % 17);
            samples = bin.ReadData();
        });
        if (!read)
            continue;
        LV_FUZZ_CHECK(samples && samples->numPoints <= bin.numPoints);
        for (int i = 0; i < samples->numPoints; ++i)
            LV_FUZZ_CHECK(std::fabs(samples->data[i].re) <= CKHeaderBounds::kMaxAmplitude &&
                          std::fabs(samples->data[i].im) <= CKHeaderBounds::kMaxAmplitude);
    }
    return 0;
}
