// One kiq file (header, markers and samples): file information, markers, and
// samples read whole and in part.

#include "FuzzSupport.h"
#include "HeaderNumbers.h"

#include "recording/CKHeaderBounds.h"
#include "recording/CKKIQFile.h"
#include "signal/CKFileMarker.h"

#include <cmath>
#include <optional>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string file = lvfuzz::WriteScratchFile("input_I.kiq", data, size);

    CKFileInfo info;
    if (lvfuzz::Attempt([&] { CKKIQFile::GetFileInfo(file.c_str(), &info); })) {
        LV_FUZZ_CHECK(std::isfinite(info.sampleRate) && info.sampleRate > 0.0);
        LV_FUZZ_CHECK(std::isfinite(info.span) && std::isfinite(info.centerFreq) && std::isfinite(info.rbw));
        LV_FUZZ_CHECK(std::isfinite(info.scaleFactor));
        // The largest int16 within what playback takes (SCF * 65536 a step).
        LV_FUZZ_CHECK(static_cast<double>(info.scaleFactor) * 65536.0 * 32768.0 <= CKHeaderBounds::kMaxAmplitude);
        LV_FUZZ_CHECK(info.numPoints >= 0);

        // Every value taken from the header is its field read whole; a
        // field that does not read gives the default (0 Hz, no RBW, the
        // default scale factor) or, for the rate, the span's.
        using K = CKKIQFile;
        const lvfuzz::KiqText text(data, size);
        const std::optional<double> rate =
            text.Number(K::kFieldSampleRate, K::kWidthSampleRate, "SAMPLE RATE", false);
        const std::optional<double> span = text.Number(K::kFieldSpan, K::kWidthSpan, "SPAN", true);
        std::optional<double> centre = text.Number(K::kFieldCenterFreq, K::kWidthCenterFreq, "CENTER FREQ", true);
        if (!centre)
            centre = text.Number(K::kFieldCenterFreq, K::kWidthCenterFreq, "CENTER FREQUENCY", true);
        const std::optional<double> rbw = text.Number(K::kFieldRBW, K::kWidthRBW, "RBW", true);
        const std::optional<float> scf = text.Float(K::kFieldScaleFactor, K::kWidthScaleFactor, "SCF");
        const bool rateUsable = rate && *rate >= 1.0 && CKHeaderBounds::IsSampleRate(*rate);
        LV_FUZZ_CHECK(rateUsable ? info.sampleRate == *rate : span.has_value());
        LV_FUZZ_CHECK(info.centerFreq == 0.0 || (centre && *centre == info.centerFreq));
        LV_FUZZ_CHECK(info.rbw == 0.0 || (rbw && *rbw == info.rbw));
        LV_FUZZ_CHECK(info.scaleFactor == K::kDefaultScaleFactor || (scf && *scf == info.scaleFactor));
        // A count: the whole field, 0 without one, -1 when it holds no whole
        // number (a count among blanks other than ' ' is the reader's to judge).
        const std::optional<std::string_view> count =
            text.Value(K::kFieldMarkerCount, K::kWidthMarkerCount, "MARKER CNT");
        if (!count || count->find_first_of("\t\v\f\r\n") == std::string_view::npos) {
            const std::optional<int> counted = count ? lvfuzz::Whole<int>(*count) : std::nullopt;
            LV_FUZZ_CHECK(info.markerCount == (counted ? *counted : !count || lvfuzz::Trim(*count).empty() ? 0 : -1));
        }
    }
    CKKIQMarkerList markers;
    if (lvfuzz::Attempt([&] { CKKIQFile::GetFileMarkers(file.c_str(), &markers); }))
        LV_FUZZ_CHECK(markers.count >= 0 && markers.count <= CKKIQFile::kMaxMarkers);

    // A whole read, a skip by points and a skip by time.
    for (int mode = 0; mode < 3; ++mode) {
        CKKIQFile kiq;
        kiq.partialRead = mode > 0;
        kiq.skipByPoints = mode == 1;
        kiq.skipPoints = static_cast<int64_t>(size % 5);
        kiq.skipByTime = mode == 2;
        kiq.skipTime = 1e-6 * static_cast<double>(size % 7);
        kiq.readByPoints = 1;
        kiq.readPoints = 1 + static_cast<int32_t>(size % 17);
        KIQHeaderStatus status = KIQHeaderStatus::Complete;
        if (!lvfuzz::Attempt([&] { status = kiq.ReadFromFile(file.c_str()); }))
            continue;
        if (status == KIQHeaderStatus::NoRateNoSpan) {
            LV_FUZZ_CHECK(kiq.numPoints == 0);
            continue;
        }
        LV_FUZZ_CHECK(std::isfinite(kiq.sampleRate) && kiq.sampleRate >= 1.0);
        LV_FUZZ_CHECK(kiq.markerCount >= 0 && kiq.markerCount <= CKKIQFile::kMaxMarkers);
        for (int i = 0; i < kiq.numPoints; ++i)
            LV_FUZZ_CHECK(std::fabs(kiq.data[i]) <= CKHeaderBounds::kMaxAmplitude);
    }
    return 0;
}
