// One Agilent bin pair (".bin.txt" header, ".bin" int16 pairs): file
// information, and samples read whole and in part in the data manager's order
// of calls.

#include "FilePairInput.h"

#include "recording/CKAgilentBinFile.h"
#include "recording/CKHeaderBounds.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string base = lvfuzz::WriteFilePair(data, size, ".bin.txt", ".bin");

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
