// One WARP pair (".whr" XMLEncoder header, ".wdf" bytes): file information,
// markers, and samples read whole and in part with the DC offset removed.

#include "FilePairInput.h"

#include "recording/CKHeaderBounds.h"
#include "recording/CKWARPFile.h"
#include "signal/CKFileMarker.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string base = lvfuzz::WriteFilePair(data, size, ".whr", ".wdf");

    CKWARPFile warp;
    warp.SetFileName(base.c_str());
    CKFileInfo info;
    if (lvfuzz::Attempt([&] { warp.GetFileInfo(&info); })) {
        LV_FUZZ_CHECK(std::isfinite(info.sampleRate) && std::isfinite(info.scaleFactor));
        LV_FUZZ_CHECK(info.sampleRate > 0.0 && info.scaleFactor >= 0.0f);
        // The widest swing (255 steps, once the mean is taken off) within what playback takes.
        LV_FUZZ_CHECK(static_cast<double>(info.scaleFactor) * 0.51 <= CKHeaderBounds::kMaxAmplitude * (1 + 1e-6));
        LV_FUZZ_CHECK(info.timeOrigin.IsZero() || info.timeOrigin.date.IsValid());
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
        for (int i = 0; i < warp.markers->count; ++i)
            LV_FUZZ_CHECK(warp.markers->items[i] >= 0);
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
