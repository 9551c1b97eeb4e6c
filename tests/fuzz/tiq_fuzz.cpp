// One Tektronix tiq file (XML header and int32 pairs): file information and
// samples read whole and in part.

#include "FuzzSupport.h"

#include "recording/CKHeaderBounds.h"
#include "recording/CKTIQFile.h"

#include <cmath>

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
