// One kiq file (header, markers and samples): file information, markers, and
// samples read whole and in part.

#include "FuzzSupport.h"

#include "recording/CKHeaderBounds.h"
#include "recording/CKKIQFile.h"
#include "signal/CKFileMarker.h"

#include <cmath>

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
