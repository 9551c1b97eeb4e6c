// One text or CSV recording, scanned and read in each of the four column
// layouts, whole and from a later point, by one reader. Every line the reader
// takes for a sample must be one whose numbers are words read whole, with the
// values they give, and the samples of a whole read are those lines' values.

#include "FuzzSupport.h"
#include "WholeNumbers.h"

#include "recording/CKFileStream.h"
#include "recording/CKHeaderBounds.h"
#include "recording/CKTextLineReader.h"
#include "recording/CKTxtIQInputFile.h"

#include <cmath>
#include <vector>

namespace {

// The samples of the file's lines in the layout, as their words give them;
// each line's verdict and values must be the reader's own.
std::vector<CKComplex> WholeSamples(const CKTxtIQInputFile& reader, const std::string& file, int layout)
{
    std::vector<CKComplex> samples;
    CKFileStream stream;
    if (!stream.Open(file.c_str(), "rb"))
        return samples;
    CKTextLineReader lines(stream, 0, 1 << 16);
    std::string_view line;
    while (lines.Next(line)) {
        double time = 0.0, readTime = 0.0;
        float a = 0.0f, b = 0.0f, readA = 0.0f, readB = 0.0f;
        const bool whole = lvfuzz::RecordingLine(line, layout, time, a, b);
        LV_FUZZ_CHECK(reader.ParseLine(line, readTime, readA, readB) == whole);
        if (!whole)
            continue;
        LV_FUZZ_CHECK(readTime == time && readA == a && readB == b);
        samples.emplace_back(a, b);
    }
    return samples;
}

} // namespace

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
        const std::vector<CKComplex> whole = WholeSamples(reader, file, layout);
        CKFileInfo info;
        if (!lvfuzz::Attempt([&] { reader.GetFileInfo(&info); }))
            continue;
        LV_FUZZ_CHECK(info.numPoints > 0);
        LV_FUZZ_CHECK(info.numPoints == static_cast<int64_t>(whole.size()));
        LV_FUZZ_CHECK(std::isfinite(info.sampleRate) && info.sampleRate > 0.0);
        LV_FUZZ_CHECK(std::isfinite(info.scaleFactor));
        // No value beyond what playback takes.
        LV_FUZZ_CHECK(reader.maxAbsValue <= CKHeaderBounds::kMaxAmplitude);

        if (lvfuzz::Attempt([&] { reader.ReadData(); })) {
            LV_FUZZ_CHECK(reader.numPoints == info.numPoints);
            for (int i = 0; i < reader.numPoints; ++i) {
                LV_FUZZ_CHECK(std::isfinite(reader.data[i].re) && std::isfinite(reader.data[i].im));
                LV_FUZZ_CHECK(std::fabs(reader.data[i].re) <= reader.maxAbsValue);
                LV_FUZZ_CHECK(reader.data[i].re == whole[i].re && reader.data[i].im == whole[i].im);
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
