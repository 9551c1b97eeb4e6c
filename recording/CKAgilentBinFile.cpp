/*
 * Reads and writes recordings kept as a text header and a file of 16-bit I/Q pairs. ParseHeader
 * collects five values from the header lines and checks them; GetFileInfo passes them to the
 * caller, while ReadHeader stores them in the object. Reading samples needs ReadHeader and
 * ReadNumDataPoints first, because Read works from the stored rate, scale and point count. Samples
 * move in pieces through a small integer buffer, multiplied by yScale on reading and by its
 * inverse on writing. The public methods that can fail run inside CKTraced, and the private
 * helpers rely on that for the method name in an error.
 */
#include "recording/CKAgilentBinFile.h"

#include "framework/CKError.h"
#include "framework/CKNumberText.h"
#include "recording/CKErrorTrace.h"
#include "recording/CKFileStream.h"
#include "recording/CKHeaderBounds.h"
#include "recording/CKHeaderText.h"
#include "recording/CKSampleBuffer.h"
#include "signal/CKSignalBuffer.h"
#include "recording/CKSampleConvert.h"
#include "recording/CKTextLineReader.h"
#include "recording/InputFileType.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace {

constexpr int64_t kBytesPerPoint = 4;
// Points converted per piece: bounds the raw buffer of a read or write.
constexpr int64_t kPiecePoints = 1 << 16;

// The rate of 1 / XDelta, for a recording of `points` samples.
void CheckRate(double rate, int64_t points)
{
    CKHeaderBounds::CheckRate(rate, points, "XDelta", "Agilent bin file");
}

using CKHeaderText::Whole;

// "<key>\t<value>" lines, the key anywhere in its line, each key taken from
// the first line that yields its number. The value is read whole: blanks
// after the key, the number, and blanks up to the line's end, so
// "4,615384615E-007", "0x10" or "1.0E-006 s" is no number rather than its
// leading digits.
struct HeaderValues {
    // An empty slot means that no value was found, a NaN that one was found but is invalid.
    // ParseHeader treats the two differently, so they must stay distinct.
    std::optional<float> yScale;
    std::optional<double> xDelta;
    std::optional<double> inputCenter;
    std::optional<double> freqValidMin;
    std::optional<double> freqValidMax;

    // A NaN counts as present too, so an invalid value does not keep the search going.
    bool Complete() const { return yScale && xDelta && inputCenter && freqValidMin && freqValidMax; }

    // A line that is the key's own ("<key>", a tab or blank, the value)
    // names the value even when the value does not read: such a value
    // (such as "nan") is invalid, not missing, and holds a NaN. So does a
    // number that does not read whole, wherever its key stands. Every number
    // keeps its sign, and a point right before its digits is its own.
    static bool OwnLine(std::string_view line, std::string_view key)
    {
        // The size test comes first so that line[key.size()] stays within the line.
        return line.size() > key.size() && line.starts_with(key) &&
               (line[key.size()] == '\t' || line[key.size()] == ' ');
    }

    // `cut`: the line may go on beyond what the line reader handed out.
    template <typename T>
    static void TakeValue(std::string_view line, std::string_view key, bool invalidWithoutNumber, bool cut,
                          std::optional<T>& slot)
    {
        // The first result stands, even a NaN: a later valid line for the same key does not repair
        // it.
        if (slot)
            return;
        const std::size_t at = line.find(key);
        if (at == std::string_view::npos)
            return;
        T v{};
        Whole read;
        if constexpr (std::is_same_v<T, float>)
            read = CKHeaderText::SignedFloatWhole(line, at + key.size(), v, {}, cut);
        else
            read = CKHeaderText::SignedDoubleWhole(line, at + key.size(), v, {}, cut);
        // When neither branch applies the slot stays empty, and a later line holding the key can
        // still fill it.
        if (read == Whole::Read)
            slot = v;
        else if (read == Whole::NotWhole || (invalidWithoutNumber && OwnLine(line, key)))
            slot = std::numeric_limits<T>::quiet_NaN();
    }

    void Take(std::string_view line)
    {
        // The line reader hands out at most kMaxLineChars of a line.
        const bool cut = line.size() >= CKTextLineReader::kMaxLineChars;
        // The flag is true for the first three keys: their own line without a number is an error.
        // For the band edges such a line counts as absent, though a number that does not read
        // whole still gives a NaN.
        TakeValue(line, "YScale", true, cut, yScale);
        TakeValue(line, "XDelta", true, cut, xDelta);
        TakeValue(line, "InputCenter", true, cut, inputCenter);
        TakeValue(line, "FreqValidMin", false, cut, freqValidMin);
        TakeValue(line, "FreqValidMax", false, cut, freqValidMax);
    }
};

} // namespace

bool CKAgilentBinFile::IsAgilentBinFile(const char* fileName)
{
    return IsHeaderFile(fileName) || IsDataFile(fileName);
}

bool CKAgilentBinFile::IsHeaderFile(const char* fileName)
{
    return CKRecordingName::IsAgilentHeaderName(fileName);
}

bool CKAgilentBinFile::IsDataFile(const char* fileName)
{
    return CKRecordingName::IsAgilentDataName(fileName);
}

std::string CKAgilentBinFile::MakeBaseFileName(const char* fileName)
{
    return CKTraced("CKAgilentBinFile::MakeBaseFileName", [&] {
        return BaseOf(fileName);
    });
}

std::string CKAgilentBinFile::MakeHeaderFileName(const char* fileName)
{
    return CKTraced("CKAgilentBinFile::MakeHeaderFileName", [&] { return MakeBaseFileName(fileName) + ".bin.txt"; });
}

std::string CKAgilentBinFile::MakeDataFileName(const char* fileName)
{
    return CKTraced("CKAgilentBinFile::MakeDataFileName", [&] { return MakeBaseFileName(fileName) + ".bin"; });
}

void CKAgilentBinFile::SetFileName(const char* name)
{
    CKTraced("CKAgilentBinFile::SetFileName", [&] {
        SetBaseName(name);
    });
}

CKAgilentBinFile::Header CKAgilentBinFile::ParseHeader() const
{
    CKFileStream file;
    file.OpenRecording(ReadName(".bin.txt"), "Error opening Agilent bin header file.");
    HeaderValues values;
    CKTextLineReader lines(file, 0, 4096);
    std::string_view line;
    // Reading stops as soon as all five values are there; a header without one of the optional
    // keys is read until the reader has no more lines.
    while (!values.Complete() && lines.Next(line))
        values.Take(line);
    if (!values.xDelta)
        throw new CKError("The parameter \"XDelta\" was not found in the Agilent bin file.");
    if (!values.yScale)
        throw new CKError("The parameter \"YScale\" was not found in the Agilent bin file.");
    // Every XDelta whose inverse is no sample rate the program plays (0, a
    // negative one, 1E-300, 1E+300) is refused here, where the file is
    // opened, rather than by a later read or drawing.
    const double rate = 1.0 / *values.xDelta;
    // The data file has not been looked at yet, so the rate is checked for a single point.
    // GetFileInfo and Read repeat the check with the real count.
    CheckRate(rate, 1);
    if (!CKHeaderBounds::IsScale(*values.yScale, 32768.0))
        throw new CKError(
            CKHeaderBounds::InvalidText("YScale", "Agilent bin file", CKHeaderBounds::kScaleWhy).c_str());
    if (values.inputCenter && !CKHeaderBounds::IsCentreFrequency(*values.inputCenter))
        throw new CKError(
            CKHeaderBounds::InvalidText("InputCenter", "Agilent bin file", CKHeaderBounds::kCentreWhy).c_str());
    // A band edge that is there but no number: the band is unknown, not absent.
    for (const auto& [key, edge] : {std::pair{"FreqValidMin", values.freqValidMin},
                                    std::pair{"FreqValidMax", values.freqValidMax}}) {
        if (edge && std::isnan(*edge))
            throw new CKError(
                CKHeaderBounds::InvalidText(key, "Agilent bin file", CKHeaderBounds::kNumberWhy).c_str());
    }

    Header h;
    h.sampleRate = rate;
    h.yScale = *values.yScale;
    h.centerFreq = values.inputCenter.value_or(0.0);
    h.span = h.sampleRate;
    // The band needs both edges; with one missing, or a width that IsSpan refuses, the span stays
    // the sample rate. The absolute value makes the order of the edges irrelevant: 99E6 and 101E6
    // give 2E6 either way round.
    if (values.freqValidMin && values.freqValidMax) {
        const double band = std::fabs(*values.freqValidMax - *values.freqValidMin);
        if (CKHeaderBounds::IsSpan(band, h.sampleRate))
            h.span = band;
    }
    return h;
}

int64_t CKAgilentBinFile::DataFileSize() const
{
    CKFileStream file;
    int64_t size = 0;
    file.OpenRecording(ReadName(".bin"), "Error opening Agilent bin data file.");
    if (!file.Size(size))
        throw new CKError("Error opening Agilent bin data file.");
    return size;
}

void CKAgilentBinFile::GetFileInfo(CKFileInfo* info) const
{
    CKTraced("CKAgilentBinFile::GetFileInfo", [&] {
        if (!info)
            throw new CKError("Null pointer to file info.");
        NeedName("GetFileInfo");
        // The header, the file size and the rate check all come before the first assignment, so an
        // error leaves the caller's structure unchanged.
        Header h = ParseHeader();
        const int64_t size = DataFileSize();
        CheckRate(h.sampleRate, size / kBytesPerPoint);
        info->isComplex = 1;
        // The integer division drops an incomplete last point: a file of 10 bytes has 2 points.
        info->numPoints = size / kBytesPerPoint;
        info->scaleFactor = h.yScale;
        info->sampleRate = h.sampleRate;
        info->centerFreq = h.centerFreq;
        info->span = h.span;
        info->timeOrigin = CKDateTime();
    });
}

void CKAgilentBinFile::ReadHeader()
{
    CKTraced("CKAgilentBinFile::ReadHeader", [&] {
        NeedName("ReadHeader");
        // Parsing into a local first means that a bad header leaves the object's earlier values in
        // place. numPoints is not touched; ReadNumDataPoints sets it.
        Header h = ParseHeader();
        sampleRate = h.sampleRate;
        centerFreq = h.centerFreq;
        yScale = h.yScale;
        span = h.span;
        if (!timeOrigin)
            timeOrigin = std::make_unique<CKDateTime>();
        *timeOrigin = CKDateTime();
    });
}

void CKAgilentBinFile::ReadNumDataPoints()
{
    CKTraced("CKAgilentBinFile::ReadNumDataPoints", [&] {
        NeedName("ReadNumDataPoints");
        numPoints = DataFileSize() / kBytesPerPoint;
    });
}

std::unique_ptr<CKCArrayTD> CKAgilentBinFile::ReadData()
{
    return CKTraced("CKAgilentBinFile::ReadData", [&] {
        // The block starts empty and is owned here, so it is freed if Read throws.
        std::unique_ptr<CKCArrayTD> block = NewBlock(nullptr, 0, 0.0, 0.0, centerFreq);
        Read(*block);
        return block;
    });
}

void CKAgilentBinFile::ReadData(CKCArrayTD& into)
{
    CKTraced("CKAgilentBinFile::ReadData", [&] { Read(into); });
}

void CKAgilentBinFile::Read(CKCArrayTD& into)
{
    // Cleared before any check, so that a failed read does not leave the flag of an earlier one.
    endOfFile = 0;
    // The header read gives a rate above 0; a scale of 0 (a recording of
    // zeros) is one it takes.
    if (!(sampleRate > 0.0))
        throw new CKError(
            "Programming error: ReadHeader() must be called before calling ReadData() for Agilent bin data files.");
    CheckPartialRead();
    NeedName("ReadData");
    // sampleRate and numPoints are public and are set by separate calls, so the pair is checked
    // together here.
    CheckRate(sampleRate, numPoints);
    CKFileStream file;
    file.OpenRecording(ReadName(".bin"), "Error opening Agilent bin data file.");
    CKReadPlan plan = CKReadPlan::Make(*this, numPoints, sampleRate, CKSkipRounding::To32Bits);

    if (plan.count > 0) {
        // Points are 4 bytes with no file header before them, so point 1000 starts at byte 4000. A
        // failed seek leaves `into` as it was, because the guard below does not exist yet.
        if (!file.Seek(plan.firstPoint * kBytesPerPoint))
            throw new CKError("Error reading data from Agilent bin data file.");
        // From here until samples.Read() an error empties `into`, so the caller never sees a
        // partly filled block. The guard has to stand before MakeRoom, which may already change
        // the buffer.
        CKSamplesUnlessRead<CKCArray> samples(into);
        cksignal::MakeRoom(into.data, into.numPoints, plan.count);
        // Two integers a point, for at most 65536 points: the buffer stays within 256 KiB however
        // long the recording is.
        CKSampleBuffer<int16_t> raw(static_cast<std::size_t>(std::min<int64_t>(plan.count, kPiecePoints)) * 2);
        float* out = reinterpret_cast<float*>(into.data);
        // Decided once from the size of the whole block, not of a piece, so all pieces are stored
        // in the same way.
        const bool stream = CKSampleConvert::StreamsBlock(static_cast<std::size_t>(plan.count) * sizeof(CKComplex));
        for (int64_t done = 0; done < plan.count; done += kPiecePoints) {
            // For 100000 points the first pass takes 65536 and the second the remaining 34464,
            // which is 68928 integers.
            const std::size_t values = static_cast<std::size_t>(std::min<int64_t>(kPiecePoints, plan.count - done)) * 2;
            if (!file.Read(raw.get(), values * sizeof(int16_t)))
                throw new CKError("Error reading data from Agilent bin data file.");
            CKSampleConvert::LoadInt16(raw.get(), values, yScale, out + 2 * done, stream);
        }
        // Reached only after the last piece was converted; it tells the guard to keep the samples.
        samples.Read();
    } else {
        into.DeleteData();
    }
    // The description of the block is set after the samples, and also for a read of no points.
    into.sampleRate = sampleRate;
    into.startTime = plan.startTime;
    if (timeOrigin)
        into.timeOrigin = *timeOrigin;
    into.freqOrigin = centerFreq;
    // Set last, so the flag is 1 only when the whole read has succeeded.
    endOfFile = plan.reachesEnd ? 1 : 0;
}

void CKAgilentBinFile::WriteHeader()
{
    CKTraced("CKAgilentBinFile::WriteHeader", [&] {
        NeedName("WriteHeader");
        if (!std::isfinite(sampleRate) || !(sampleRate > 0.0))
            throw new CKError("Invalid sample rate.");
        // Without a span the valid band is the full sample rate: a centre of 100E6 and a rate of
        // 2.5E6 give edges of 98750000.0 and 101250000.0, from which ParseHeader gets the span
        // 2.5E6 back.
        const double halfBand = (span > 0.0 ? span : sampleRate) / 2.0;
        std::string text;
        text += "InputZoom\tTRUE\r\n";
        text += "InputCenter\t" + CKNumberText::FormatFixed(centerFreq, 1) + "\r\n";
        text += "XStart\t0.0\r\n";
        // ParseHeader inverts this again: a rate of 2.5E6 is written as a step of 4E-7 seconds.
        text += "XDelta\t" + CKNumberText::FormatScientific(1.0 / sampleRate, 9, true) + "\r\n";
        text += "XDomain\t2\r\nXUnit\tSec\r\n";
        text += "FreqValidMax\t" + CKNumberText::FormatFixed(centerFreq + halfBand, 1) + "\r\n";
        text += "FreqValidMin\t" + CKNumberText::FormatFixed(centerFreq - halfBand, 1) + "\r\n";
        text += "YScale\t" + CKNumberText::FormatScientific(static_cast<double>(yScale), 6, true) + "\r\n";

        CKFileStream file;
        // Binary mode keeps the CR LF ends as built; text mode on Windows would add a second CR.
        // The text is complete before the file is opened, so an error while building it does not
        // truncate an existing header.
        if (!file.Open(HeaderWriteName(".bin.txt").c_str(), "wb"))
            file.RaiseFailure("Error creating Agilent bin header file.");
        // The close is checked as well, since buffered bytes may reach the disk only then.
        if (!file.Write(text.data(), text.size()) || !file.Close())
            file.RaiseFailure("Error writing to Agilent bin header file.");
    });
}

float CKAgilentBinFile::StoreFactor(const char* method) const
{
    // yScale is 0 until it is set or read, and its inverse would be infinite. With a scale of 0.5
    // the factor is 2: a part of 3.0 is stored as 6 and reads back as 6 * 0.5 = 3.0.
    if (yScale == 0.0f)
        throw new CKError((std::string("Programming error: Scale factor must be set before calling ") + method +
                           "() for Agilent bin data files.")
                              .c_str());
    return static_cast<float>(1.0 / static_cast<double>(yScale));
}

void CKAgilentBinFile::OpenData(CKFileStream& file, bool append) const
{
    // "wb" empties an existing file, while "ab" keeps its contents and creates the file when there
    // is none.
    if (!file.Open(DataWriteName(".bin").c_str(), append ? "ab" : "wb"))
        file.RaiseFailure(append ? "Error opening Agilent bin data file for appending."
                                 : "Error creating Agilent bin data file.");
}

void CKAgilentBinFile::WriteBlock(const CKCArrayTD* block, bool append)
{
    const char* method = append ? "AppendData" : "WriteData";
    if (!block)
        throw new CKError("Null pointer to input data.");
    NeedName(method);
    // The factor is fetched before the file is opened: otherwise a missing scale would be noticed
    // only after WriteData had emptied an existing recording.
    const float factor = StoreFactor(method);
    CKFileStream file;
    OpenData(file, append);
    const char* writeError = WriteError(append);
    // A block without a buffer counts as empty whatever its numPoints says. The file has been
    // opened by then, so WriteData with an empty block leaves an empty data file.
    const int64_t count = block->data ? block->numPoints : 0;
    if (count > 0) {
        const float* values = reinterpret_cast<const float*>(block->data);
        CKSampleBuffer<int16_t> stored(static_cast<std::size_t>(std::min<int64_t>(count, kPiecePoints)) * 2);
        // `done` counts points, and each point has two floats, hence the offset of 2 * done into
        // the values.
        for (int64_t done = 0; done < count; done += kPiecePoints) {
            const std::size_t n = static_cast<std::size_t>(std::min<int64_t>(kPiecePoints, count - done)) * 2;
            CKSampleConvert::StoreInt16(values + 2 * done, n, factor, stored.get());
            if (!file.Write(stored.get(), n * sizeof(int16_t)))
                file.RaiseFailure(writeError);
        }
    }
    // Closed explicitly so that a failure to flush is reported as a write error.
    if (!file.Close())
        file.RaiseFailure(writeError);
}

const char* CKAgilentBinFile::WriteError(bool append)
{
    return append ? "Error appending data to Agilent bin data file." : "Error writing data to Agilent bin data file.";
}

void CKAgilentBinFile::StoreData(const CKCArrayTD* block, int16_t* stored) const
{
    CKTraced("CKAgilentBinFile::StoreData", [&] {
        if (!block)
            throw new CKError("Null pointer to input data.");
        // The error names AppendData, the operation this is one half of. Apart from the block only
        // yScale is read, and no file is touched, so a caller can convert here while AppendStored
        // writes an earlier buffer.
        const float factor = StoreFactor("AppendData");
        // The block is converted in one go, so `stored` must have room for all 2 * numPoints
        // integers; an empty block leaves it unchanged.
        if (block->data && block->numPoints > 0)
            CKSampleConvert::StoreInt16(reinterpret_cast<const float*>(block->data),
                                        2 * static_cast<std::size_t>(block->numPoints), factor, stored);
    });
}

void CKAgilentBinFile::AppendStored(const int16_t* stored, int64_t points)
{
    CKTraced("CKAgilentBinFile::AppendStored", [&] {
        NeedName("AppendData");
        CKFileStream file;
        OpenData(file, true);
        // With no points the write is skipped, but the file is still opened and closed, which
        // creates it if it is missing.
        if (points > 0 && !file.Write(stored, static_cast<std::size_t>(points) * 2 * sizeof(int16_t)))
            file.RaiseFailure(WriteError(true));
        if (!file.Close())
            file.RaiseFailure(WriteError(true));
    });
}

void CKAgilentBinFile::WriteData(const CKCArrayTD* block)
{
    CKTraced("CKAgilentBinFile::WriteData", [&] { WriteBlock(block, false); });
}

void CKAgilentBinFile::AppendData(const CKCArrayTD* block)
{
    CKTraced("CKAgilentBinFile::AppendData", [&] { WriteBlock(block, true); });
}
