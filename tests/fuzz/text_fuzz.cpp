// One text or CSV recording, scanned and read in each of the four column
// layouts, whole and from a later point, by one reader.

#include "FuzzSupport.h"

#include "recording/CKHeaderBounds.h"
#include "recording/CKTxtIQInputFile.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string file = lvfuzz::WriteScratchFile("input.csv", data, size);

    // One reader for all four and for every input, as the data manager keeps
    // one across files: a new layout and the name set again make it scan
    // afresh, so nothing of the last input may decide this one.
    static CKTxtIQInputFile reader;
    for (int layout = 1; layout <= 4; ++layout) {
        reader.partialRead = 0;
        reader.SetDataFormat(layout);
        reader.SetFileSampleRate(1000.0);
        reader.SetFileName(file.c_str());
        CKFileInfo info;
        if (!lvfuzz::Attempt([&] { reader.GetFileInfo(&info); }))
            continue;
        LV_FUZZ_CHECK(info.numPoints > 0);
        LV_FUZZ_CHECK(std::isfinite(info.sampleRate) && info.sampleRate > 0.0);
        LV_FUZZ_CHECK(std::isfinite(info.scaleFactor));
        // No value beyond what playback takes.
        LV_FUZZ_CHECK(reader.maxAbsValue <= CKHeaderBounds::kMaxAmplitude);

        if (lvfuzz::Attempt([&] { reader.ReadData(); })) {
            LV_FUZZ_CHECK(reader.numPoints == info.numPoints);
            for (int i = 0; i < reader.numPoints; ++i) {
                LV_FUZZ_CHECK(std::isfinite(reader.data[i].re) && std::isfinite(reader.data[i].im));
                LV_FUZZ_CHECK(std::fabs(reader.data[i].re) <= reader.maxAbsValue);
            }
        }
        reader.partialRead = 1;
        reader.skipByPoints = 1;
        reader.skipPoints = static_cast<int64_t>(size % 3);
        reader.readByPoints = 1;
        reader.readPoints = 5;
        if (lvfuzz::Attempt([&] { reader.ReadData(); }))
            LV_FUZZ_CHECK(reader.numPoints == std::min<int64_t>(5, info.numPoints - reader.skipPoints));
    }
    return 0;
}
