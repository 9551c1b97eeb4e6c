// The text reader's modes beyond the text target's: any user sample rate (set
// before the scan, or after it, when it replaces the rate the time column
// gave), reads by time as well as by points, and files past 10,000 lines (the
// input's text repeated), whose reads seek to a later block of the offset
// table. One reader serves every read, as the data manager's does. Every
// partial read must give the same samples as the whole file has at its place,
// and the whole file those of its lines whose numbers are words read whole.

#include "FuzzSupport.h"
#include "WholeNumbers.h"

#include "recording/CKFileStream.h"
#include "recording/CKTextLineReader.h"
#include "recording/CKTxtIQInputFile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const int layout = in.ConsumeIntegralInRange<int>(1, 4);
    const double rate = in.ConsumeFloatingPoint<double>();
    const bool rateAfterScan = in.ConsumeBool();
    const std::size_t copies = in.ConsumeIntegralInRange<std::size_t>(1, 4000);
    struct Read {
        bool byTime;
        int64_t skipPoints;
        double skipTime;
        bool countByTime;
        int32_t readPoints;
        double readTime;
    };
    std::vector<Read> reads;
    for (int k = 0; k < 3; ++k)
        reads.push_back({in.ConsumeBool(), in.ConsumeIntegralInRange<int64_t>(-1, 60000),
                         in.ConsumeFloatingPoint<double>(), in.ConsumeBool(),
                         in.ConsumeIntegralInRange<int32_t>(-1, 3000), in.ConsumeFloatingPoint<double>()});
    const std::string piece = in.ConsumeRemainingBytesAsString();
    if (piece.empty())
        return 0;
    // Past 10,000 lines only through repetition: at most 64 KiB of text (32,768 lines of "1\n").
    std::string text;
    const std::size_t repeat = std::min(copies, (std::size_t(1) << 16) / piece.size() + 1);
    text.reserve(piece.size() * repeat + 1);
    for (std::size_t k = 0; k < repeat; ++k)
        text += piece;
    const std::string file = lvfuzz::WriteScratchFile(
        "reads.txt", reinterpret_cast<const uint8_t*>(text.data()), text.size());

    CKTxtIQInputFile reader;
    reader.SetDataFormat(layout);
    if (!rateAfterScan && !lvfuzz::Attempt([&] { reader.SetFileSampleRate(rate); }))
        lvfuzz::Attempt([&] { reader.SetFileSampleRate(1.0e6); });
    if (rateAfterScan)
        reader.SetFileSampleRate(1.0e6);
    reader.SetFileName(file.c_str());
    CKFileInfo info;
    if (!lvfuzz::Attempt([&] { reader.GetFileInfo(&info); }))
        return 0;
    LV_FUZZ_CHECK(info.numPoints > 0 && reader.pointsInFile == info.numPoints);
    LV_FUZZ_CHECK(reader.offsets.size() ==
                  static_cast<std::size_t>((info.numPoints + CKTxtIQInputFile::kLinesPerOffset - 1) /
                                           CKTxtIQInputFile::kLinesPerOffset));
    if (rateAfterScan)
        lvfuzz::Attempt([&] { reader.SetFileSampleRate(rate); });
    LV_FUZZ_CHECK(std::isfinite(reader.fileSampleRate) && reader.fileSampleRate > 0.0);

    // The whole file, the reference for the partial reads.
    std::vector<CKComplex> whole;
    if (lvfuzz::Attempt([&] { reader.ReadData(); })) {
        LV_FUZZ_CHECK(reader.numPoints == info.numPoints && reader.endOfFile == 1);
        whole.assign(reader.data, reader.data + reader.numPoints);
        for (const CKComplex& s : whole)
            LV_FUZZ_CHECK(std::isfinite(s.re) && std::isfinite(s.im) &&
                          std::fabs(s.re) <= reader.maxAbsValue && std::fabs(s.im) <= reader.maxAbsValue);
        // The samples are the values of the lines whose words are numbers read
        // whole, in their order.
        CKFileStream stream;
        LV_FUZZ_CHECK(stream.Open(file.c_str(), "rb"));
        CKTextLineReader lines(stream, 0, 1 << 16);
        std::string_view line;
        std::size_t k = 0;
        while (lines.Next(line)) {
            double time;
            float a, b;
            if (!lvfuzz::RecordingLine(line, layout, time, a, b))
                continue;
            LV_FUZZ_CHECK(k < whole.size() && whole[k].re == a && whole[k].im == b);
            ++k;
        }
        LV_FUZZ_CHECK(k == whole.size());
    }

    for (const Read& r : reads) {
        reader.partialRead = 1;
        reader.skipByPoints = !r.byTime;
        reader.skipByTime = r.byTime;
        reader.skipPoints = r.skipPoints;
        reader.skipTime = r.skipTime;
        reader.readByPoints = !r.countByTime;
        reader.readByTime = r.countByTime;
        reader.readPoints = r.readPoints;
        reader.readTime = r.readTime;
        if (!lvfuzz::Attempt([&] { reader.ReadData(); }))
            continue;
        LV_FUZZ_CHECK(reader.numPoints >= 0 && reader.numPoints <= info.numPoints);
        // Where the read began: the skip by points, or the one the start time
        // gives (the skip by time, rounded).
        int64_t at = r.skipPoints;
        if (r.byTime) {
            const double first = reader.startTime * reader.sampleRate;
            if (!std::isfinite(first) || !(std::fabs(first) < 1e15))
                continue;
            at = std::llround(first);
        }
        LV_FUZZ_CHECK(at >= 0 && at < info.numPoints && at + reader.numPoints <= info.numPoints);
        LV_FUZZ_CHECK(reader.endOfFile == (at + reader.numPoints == info.numPoints ? 1 : 0));
        if (!whole.empty())
            for (int k = 0; k < reader.numPoints; ++k)
                LV_FUZZ_CHECK(reader.data[k].re == whole[at + k].re && reader.data[k].im == whole[at + k].im);
    }
    return 0;
}
