#include "recording/CKTIQFile.h"

#include "framework/CKError.h"
#include "framework/CKNumberText.h"
#include "recording/CKErrorTrace.h"
#include "recording/CKFileStream.h"
#include "recording/CKHeaderBounds.h"
#include "recording/CKHeaderText.h"
#include "recording/CKKIQFile.h"
#include "recording/CKSampleBuffer.h"
#include "recording/CKSampleConvert.h"
#include "recording/CKTextLineReader.h"
#include "recording/InputFileType.h"
#include "signal/CKNumeric.h"
#include "signal/CKSignalBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr int64_t kBytesPerSample = 8;
// Samples converted per piece: bounds the raw buffers of reads and writes.
constexpr int64_t kPieceSamples = 1 << 15;
// The first lines of a file that AppendToFile looks at lie well within this.
constexpr std::size_t kAppendHeadBytes = 8192;

const char* const kReadError = "Error reading from tiq file.";
const char* const kWriteError = "Error writing to tiq file.";
const char* const kAppendReadError = "Error reading from tiq file before appending to it.";

using CKHeaderText::Whole;

// One of the frequency elements after its opening name: its content (after
// the opening tag's '>') in the unit that the tag's "units" attribute names,
// read whole: blanks around the number and nothing else ("1562500,5" and
// "12.5 MHz" are no number of hertz). A number beyond the double range once
// in hertz reads as an infinity, which no bound takes.
Whole FrequencyAfter(std::string_view line, std::size_t from, double& value, bool cut)
{
    const std::size_t close = line.find('>', from);
    if (close == std::string_view::npos)
        return cut ? Whole::NotWhole : Whole::NoNumber;
    const std::string_view tag = line.substr(from, close - from);
    double factor = 1.0;
    if (std::size_t units = tag.find("units"); units != std::string_view::npos) {
        std::size_t pos = units + 5;
        if (std::size_t k = tag.find("kHz", pos); k != std::string_view::npos) {
            factor = 1e3;
            pos = k + 3;
        }
        if (tag.find("MHz", pos) != std::string_view::npos)
            factor = 1e6;
    }
    // The sign is the number's: a rate of -12.5 MHz is no rate of 12.5 MHz.
    double number = 0.0;
    const Whole read = CKHeaderText::SignedDoubleWhole(line, close + 1, number, {}, cut);
    if (read == Whole::Read)
        value = number * factor;
    return read;
}

// The value of an attribute whose name ends at `from` ("offset" in
// `offset="000012345"`): '=', then the number in quotes (or none) read
// whole. NoNumber when no '=' follows the name.
Whole AttributeNumber(std::string_view line, std::size_t from, int64_t& value, bool cut)
{
    std::size_t at = from;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    if (at >= line.size() || line[at] != '=')
        return Whole::NoNumber;
    ++at;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    if (at < line.size() && (line[at] == '"' || line[at] == '\''))
        return CKHeaderText::SignedIntegerWhole(line, at + 1, value, line.substr(at, 1), cut);
    return CKHeaderText::SignedIntegerWhole(line, at, value, ">/", cut);
}

const char* const kTiqFile = "tiq file";

// The values a header scan looks for. An element of a required value that is
// there but whose value does not read (such as "nan", or "2,5" that does not
// read whole) holds a NaN, or for "NumberSamples" -1: the value is then
// invalid, not missing. So do the centre frequency's and the bandwidth's own
// elements ("<Frequency" and a blank or '>'), which are optional, the
// bandwidth's only for a text that does not read whole. Numbers keep their
// sign: a Scaling of -1.5E-05 is no scale of 1.5E-05.
struct HeaderScan {
    bool forSamples = false;
    std::optional<int64_t> dataOffset;
    // An offset that does not read whole, or is negative: the header's end
    // is not known, and the scan ends there.
    bool offsetInvalid = false;
    std::optional<int64_t> numberSamples;
    std::optional<float> scaling;
    std::optional<double> samplingFrequency;
    std::optional<double> frequency;
    std::optional<double> acquisitionBandwidth;
    bool samplesType = false;
    bool numberFormat = false;

    bool Complete() const
    {
        // Scaling too: file information needs it, and a header that lists it
        // after the bandwidth must not end the scan before it.
        const bool common = dataOffset && numberSamples && scaling && samplingFrequency && frequency &&
                            acquisitionBandwidth;
        return common && (!forSamples || (samplesType && numberFormat));
    }

    // The opening text that ends at `at` is its element's whole name.
    static bool OwnElement(std::string_view line, std::size_t at)
    {
        return at < line.size() && (line[at] == ' ' || line[at] == '>');
    }

    // `cut`: the line goes on beyond this piece, so a value that runs to the
    // piece's end is not known whole.
    void Take(std::string_view line, bool cut)
    {
        auto after = [&](std::string_view opening) {
            std::size_t at = line.find(opening);
            return at == std::string_view::npos ? at : at + opening.size();
        };
        constexpr std::size_t npos = std::string_view::npos;
        if (!dataOffset) {
            std::size_t at = after("<DataFile");
            if (at != npos) {
                // The attribute's value, up to its closing quote.
                std::size_t offset = line.find("offset", at);
                int64_t v = 0;
                const Whole read = offset == npos ? Whole::NoNumber : AttributeNumber(line, offset + 6, v, cut);
                if (read == Whole::Read && v >= 0)
                    dataOffset = v;
                else if (read != Whole::NoNumber)
                    offsetInvalid = true;
            }
        }
        if (!numberSamples) {
            // The element's whole text is the count: "2.5" or "1e12" read by
            // their first digits would count 2 or 1 samples.
            std::size_t at = after("<NumberSamples");
            std::size_t close = at == npos ? npos : line.find('>', at);
            int64_t v = 0;
            if (at != npos)
                numberSamples =
                    close != npos && !cut && CKHeaderText::WholeNumber(line.substr(close + 1), v) ? v : -1;
        }
        if (!scaling) {
            // The element's whole text too: "0x10" is no scaling of 0.
            std::size_t at = after("<Scaling");
            std::size_t close = at == npos ? npos : line.find('>', at);
            double v = 0.0;
            if (at != npos)
                scaling = close != npos && !cut && CKHeaderText::DecimalNumber(line.substr(close + 1), v) &&
                                  std::fabs(v) <= std::numeric_limits<float>::max()
                              ? static_cast<float>(v)
                              : std::numeric_limits<float>::quiet_NaN();
        }
        const std::pair<std::string_view, std::optional<double>*> frequencies[] = {
            {"<SamplingFrequency", &samplingFrequency},
            {"<Frequency", &frequency},
            {"<AcquisitionBandwidth", &acquisitionBandwidth},
        };
        for (const auto& [opening, slot] : frequencies) {
            std::size_t at = *slot ? npos : after(opening);
            if (at == npos)
                continue;
            double v = 0.0;
            const Whole read = FrequencyAfter(line, at, v, cut);
            if (read == Whole::Read)
                *slot = v;
            else if (slot == &samplingFrequency || (slot == &frequency && OwnElement(line, at)) ||
                     (read == Whole::NotWhole && OwnElement(line, at)))
                *slot = std::numeric_limits<double>::quiet_NaN();
        }
        if (!forSamples)
            return;
        if (!samplesType) {
            std::size_t at = after("<SamplesType");
            if (at != npos) {
                if (line.find("IQ", at) == npos)
                    throw new CKError("Unsupported type in the \"SamplesType\" field of the tiq file.");
                samplesType = true;
            }
        }
        if (!numberFormat) {
            std::size_t at = after("<NumberFormat");
            if (at != npos) {
                if (line.find("Int32", at) == npos)
                    throw new CKError("Unsupported type in the \"NumberFormat\" field of the tiq file.");
                numberFormat = true;
            }
        }
    }
};

const std::string_view kOffsetWhy = "it is no byte offset (a whole number of 0 or more).";

[[noreturn]] void NotFound(const char* parameter)
{
    throw new CKError((std::string("The parameter \"") + parameter + "\" was not found in the tiq file.").c_str());
}

[[noreturn]] void Invalid(const char* parameter, std::string_view why)
{
    throw new CKError(CKHeaderBounds::InvalidText(parameter, kTiqFile, why).c_str());
}

// Reads the header until every value is found or, once the data offset is
// known, the scan has come within 20 bytes of it. It is read in pieces of a
// line that each hold one tag with its text (at most 1023 characters): a
// header written without line ends, or with several elements on a line, is
// read like one with an element per line, and no value is torn in two or
// given the units of the next element.
HeaderScan ScanHeader(CKFileStream& file, bool forSamples)
{
    HeaderScan scan;
    scan.forSamples = forSamples;
    CKTextLineReader lines(file, 0, 4096);
    std::string_view line;
    while (true) {
        if (!lines.NextPiece(line, '<'))
            throw new CKError(kReadError);
        // A piece of the longest length may be one that the reader cut off.
        scan.Take(line, line.size() == CKTextLineReader::kMaxLineChars);
        if (scan.offsetInvalid)
            Invalid("offset", kOffsetWhy);
        if (scan.Complete())
            break;
        if (scan.dataOffset && lines.Position() >= *scan.dataOffset - 20)
            break;
    }
    return scan;
}

// The values found, each one that can be true of a recording: a sample rate,
// a scaling and a centre frequency (when the header gives one) within
// CKHeaderBounds, and a sample count that the data after the offset holds
// (when the scan found the offset).
void CheckValues(const HeaderScan& scan, CKFileStream& file)
{
    if (*scan.numberSamples < 0)
        Invalid("NumberSamples", "it is no number of samples.");
    if (*scan.numberSamples == 0)
        Invalid("NumberSamples", "it counts no samples.");
    if (!CKHeaderBounds::IsScale(*scan.scaling, 2147483648.0))
        Invalid("Scaling", CKHeaderBounds::kScaleWhy);
    if (scan.frequency && !CKHeaderBounds::IsCentreFrequency(*scan.frequency))
        Invalid("Frequency", CKHeaderBounds::kCentreWhy);
    // An offset beyond the file is the read's to refuse.
    int64_t size = 0;
    if (scan.dataOffset && file.Size(size) && *scan.dataOffset <= size &&
        *scan.numberSamples > (size - *scan.dataOffset) / kBytesPerSample)
        Invalid("NumberSamples", "it counts more samples than the file holds.");
    // The rate with the count the file holds: how long the recording lasts.
    CKHeaderBounds::CheckRate(*scan.samplingFrequency, *scan.numberSamples, "SamplingFrequency", kTiqFile);
    // A bandwidth wider than the rate gives way to the rate's span (SpanOf);
    // one too narrow to play is no span at all, nor is a text that is no number.
    if (scan.acquisitionBandwidth && std::isnan(*scan.acquisitionBandwidth))
        Invalid("AcquisitionBandwidth", CKHeaderBounds::kNumberWhy);
    if (scan.acquisitionBandwidth &&
        *scan.acquisitionBandwidth < CKHeaderBounds::NarrowestSpan(*scan.samplingFrequency))
        Invalid("AcquisitionBandwidth", CKHeaderBounds::kSpanWhy);
}

// The recording's span: "AcquisitionBandwidth" where it is one, the sample
// rate where the header has none. A bandwidth wider than the rate is the
// analyser's acquisition bandwidth, not the band the file holds (the writer
// here puts 40 or 110 MHz there, as the instrument does, whatever the rate):
// the span is then the one the rate has in the kiq span table, which is the
// span the writer records for it in its set-up block.
double SpanOf(const HeaderScan& scan)
{
    const double rate = *scan.samplingFrequency;
    if (!scan.acquisitionBandwidth)
        return rate;
    if (CKHeaderBounds::IsSpan(*scan.acquisitionBandwidth, rate))
        return *scan.acquisitionBandwidth;
    double span = rate;
    CKKIQFile::SampleRateToSpan(span, rate);
    return span;
}

void AppendLine(std::string& text, std::string_view line)
{
    text += line;
    text += "\r\n";
}

std::string Element(std::string_view name, std::string_view content, std::string_view units = {})
{
    std::string text("<");
    text.append(name);
    if (!units.empty())
        text.append(" units=\"").append(units).append("\"");
    return text.append(">").append(content).append("</").append(name).append(">");
}

std::string NumberSamplesLine(int64_t count)
{
    char digits[32];
    std::snprintf(digits, sizeof digits, "%010lld", static_cast<long long>(count));
    return Element("NumberSamples", digits) + "\r\n";
}

} // namespace

bool CKTIQFile::IsTIQFile(const char* fileName)
{
    return CKRecordingName::IsTIQName(fileName);
}

void CKTIQFile::GetFileInfo(CKFileInfo* info, const char* fileName)
{
    CKTraced("CKTIQFile::GetFileInfo", [&] {
        if (!fileName)
            throw new CKError("Null pointer to input file name.");
        if (!info)
            throw new CKError("Null pointer to file info.");
        CKFileStream file;
        file.OpenRecording(fileName, "Error opening input file.");
        HeaderScan scan = ScanHeader(file, false);
        if (!scan.numberSamples)
            NotFound("NumberSamples");
        if (!scan.samplingFrequency)
            NotFound("SamplingFrequency");
        if (!scan.scaling)
            NotFound("Scaling");
        CheckValues(scan, file);
        info->isComplex = 1;
        info->numPoints = *scan.numberSamples;
        info->scaleFactor = *scan.scaling;
        info->sampleRate = *scan.samplingFrequency;
        info->centerFreq = scan.frequency.value_or(0.0);
        info->span = SpanOf(scan);
        info->timeOrigin = CKDateTime();
    });
}

void CKTIQFile::ReadFromFile(const char* fileName)
{
    CKTraced("CKTIQFile::ReadFromFile", [&] {
        endOfFile = 0;
        if (!fileName)
            throw new CKError("Null pointer to input file name.");
        CheckPartialRead();
        CKFileStream file;
        file.OpenRecording(fileName, "Error opening input file.");
        HeaderScan scan = ScanHeader(file, true);
        if (!scan.scaling)
            NotFound("Scaling");
        if (!scan.numberSamples)
            NotFound("NumberSamples");
        if (!scan.samplingFrequency)
            NotFound("SamplingFrequency");
        if (!scan.samplesType)
            NotFound("SamplesType");
        if (!scan.numberFormat)
            NotFound("NumberFormat");
        // The offset ends the header scan; a scan that ends without it ran
        // out of lines first.
        if (!scan.dataOffset)
            throw new CKError(kReadError);
        {
            // A refused value leaves no samples, as a failed read does.
            CKSamplesUnlessRead<CKCArray> refused(*this);
            CheckValues(scan, file);
            refused.Read();
        }

        scaling = *scan.scaling;
        pointsInFile = *scan.numberSamples;
        sampleRate = *scan.samplingFrequency;
        centerFreq = scan.frequency.value_or(0.0);
        span = SpanOf(scan);

        CKReadPlan plan = CKReadPlan::Make(*this, pointsInFile, sampleRate, CKSkipRounding::To32Bits);
        startTime = plan.startTime;
        CKSamplesUnlessRead<CKCArray> samples(*this);

        // Samples the file does not hold are refused before any memory is
        // taken for them. The offset and the counts come from the header and
        // the request: their byte positions are computed without overflow.
        int64_t skipBytes = 0, first = 0, readBytes = 0, end = 0, size = 0;
        if (!CheckedMul(kBytesPerSample, plan.firstPoint, skipBytes) ||
            !CheckedAdd(*scan.dataOffset, skipBytes, first) ||
            !CheckedMul(kBytesPerSample, plan.count, readBytes) || !CheckedAdd(first, readBytes, end) ||
            !file.Size(size) || end > size)
            throw new CKError(kReadError);
        if (plan.count > 0) {
            if (!file.Seek(first))
                throw new CKError(kReadError);
            // Into the buffer of the last read when it fits.
            cksignal::MakeRoom(data, numPoints, plan.count);
            CKSampleBuffer<int32_t> raw(static_cast<std::size_t>(std::min<int64_t>(plan.count, kPieceSamples)) * 2);
            float* out = reinterpret_cast<float*>(data);
            const bool stream =
                CKSampleConvert::StreamsBlock(static_cast<std::size_t>(plan.count) * sizeof(CKComplex));
            for (int64_t done = 0; done < plan.count; done += kPieceSamples) {
                const std::size_t values =
                    static_cast<std::size_t>(std::min<int64_t>(kPieceSamples, plan.count - done)) * 2;
                if (!file.Read(raw.get(), values * sizeof(int32_t)))
                    throw new CKError(kReadError);
                CKSampleConvert::LoadInt32(raw.get(), values, scaling, out + 2 * done, stream);
            }
        } else {
            DeleteData();
            data = cksignal::AllocBuffer<CKComplex>(0);
        }
        samples.Read();
        endOfFile = plan.reachesEnd ? 1 : 0;
    });
}

void CKTIQFile::CheckScaling() const
{
    if (!std::isfinite(scaling) || scaling < 0.0f)
        throw new CKError("Invalid scaling for a tiq file.");
}

void CKTIQFile::WriteSamples(CKFileStream& file) const
{
    const int64_t count = data ? numPoints : 0;
    if (count <= 0)
        return;
    CKSampleBuffer<int32_t> stored(static_cast<std::size_t>(std::min<int64_t>(count, kPieceSamples)) * 2);
    const float* values = reinterpret_cast<const float*>(data);
    for (int64_t done = 0; done < count; done += kPieceSamples) {
        const std::size_t n = static_cast<std::size_t>(std::min<int64_t>(kPieceSamples, count - done)) * 2;
        CKSampleConvert::StoreInt32(values + 2 * done, n, static_cast<double>(scaling), stored.get());
        if (!file.Write(stored.get(), n * sizeof(int32_t)))
            file.RaiseFailure(kWriteError);
    }
}

std::string CKTIQFile::HeaderText() const
{
    const int rate = RoundToInt(sampleRate);
    const bool wide = rate > 50000000;
    const char* band = wide ? "110000000" : "40000000";
    std::string text;
    text.reserve(32768);
    AppendLine(text, "<DataFile offset=\"000000000\" version=\"0.1\">");
    AppendLine(text, "<DataSetsCollection>");
    AppendLine(text, "<DataSets version=\"0\" xmlns=\"http://www.tektronix.com\" "
                     "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                     "xsi:schemaLocation=\"http://www.tektronix.com DataSets.xsd\">");
    AppendLine(text, "<DataDescription>");
    AppendLine(text, Element("SamplingFrequency", std::to_string(rate), "Hz"));
    text += NumberSamplesLine(numPoints);
    AppendLine(text, Element("SamplesType", "IQ"));
    AppendLine(text, Element("NumberFormat", "Int32"));
    AppendLine(text, Element("Endian", "Little"));
    AppendLine(text, Element("Scaling", CKNumberText::FormatScientific(static_cast<double>(scaling), 6, false)));
    AppendLine(text, Element("DateTime", "2007-02-07T14:11:11.1092937-08:00"));
    AppendLine(text, "</DataDescription>");
    AppendLine(text, "<DataSet>");
    AppendLine(text, Element("TriggerPosition", "0.0000", "Seconds"));
    AppendLine(text, Element("TimestampOffset", "0", "Seconds"));
    AppendLine(text, "<Errors />");
    AppendLine(text, "</DataSet>");
    AppendLine(text, "<ProductSpecific name=\"RSA6114A\">");
    AppendLine(text, Element("Source", "Tektronix.RF.Lancer.Sources.RFInputSource"));
    AppendLine(text, Element("SerialNumber", "B010136"));
    AppendLine(text, Element("FirmwareVersion", "1.0.1487"));
    AppendLine(text, Element("Frequency", CKNumberText::FormatFixed(centerFreq, 0), "Hz"));
    AppendLine(text, Element("AcquisitionBandwidth", band, "Hz"));
    AppendLine(text, Element("MaxBoardSpan", band, "Hz"));
    AppendLine(text, Element("MaxBoardSamplingFrequency", wide ? "150000000" : "50000000", "Hz"));
    AppendLine(text, Element("MaxSpan", band, "Hz"));
    AppendLine(text, Element("HighResolutionMode", RoundToInt(span) > 2000000 ? "true" : "false"));
    AppendLine(text, Element("PreAcquisitionLength", "0", "Seconds"));
    AppendLine(text, Element("PostAcquisitionLength", "0", "Seconds"));
    AppendLine(text, Element("RFAttenuation", "15", "dB"));
    AppendLine(text, Element("DitherOn", "false"));
    AppendLine(text, Element("Preamp", "false"));
    AppendLine(text, Element("ReferenceLevel", "10", "dBm"));
    AppendLine(text, Element("TriggerOutputOffset", "0", "Seconds"));
    AppendLine(text, Element("Status", "213039478759144"));
    AppendLine(text, "</ProductSpecific>");
    AppendLine(text, "</DataSets>");
    AppendLine(text, "</DataSetsCollection>");
    text += CKTIQSetupBlock(centerFreq, span, sampleRate, static_cast<double>(numPoints) / sampleRate);
    text += "</DataFile>";

    // The offset field keeps its nine digits, so the header's length does not
    // depend on it.
    char offset[16];
    std::snprintf(offset, sizeof offset, "%09d", static_cast<int>(text.size()));
    const std::size_t field = text.find("000000000");
    text.replace(field, 9, offset);
    return text;
}

void CKTIQFile::WriteHeaderToFile(const char* fileName)
{
    CKTraced("CKTIQFile::WriteHeaderToFile", [&] {
        if (!fileName)
            throw new CKError("Null pointer to output file name.");
        const std::string header = HeaderText();
        CKFileStream file;
        if (!file.Open(fileName, "wb"))
            file.RaiseFailure("Error opening output file.");
        if (!file.Write(header.data(), header.size()) || !file.Close())
            file.RaiseFailure(kWriteError);
    });
}

void CKTIQFile::WriteToFile(const char* fileName)
{
    CKTraced("CKTIQFile::WriteToFile", [&] {
        if (!fileName)
            throw new CKError("Null pointer to output file name.");
        double tableSpan = 0.0;
        if (!CKKIQFile::SampleRateToSpan(tableSpan, sampleRate))
            throw new CKError("The sample rate is not supported by tiq files.");
        CheckScaling();
        span = tableSpan;
        const std::string header = HeaderText();
        CKFileStream file;
        if (!file.Open(fileName, "wb"))
            file.RaiseFailure("Error opening output file.");
        if (!file.Write(header.data(), header.size()))
            file.RaiseFailure(kWriteError);
        WriteSamples(file);
        if (!file.Close())
            file.RaiseFailure(kWriteError);
    });
}

void CKTIQFile::AppendToFile(const char* fileName)
{
    CKTraced("CKTIQFile::AppendToFile", [&] {
        if (!fileName)
            throw new CKError("Null pointer to file name for appending.");
        CheckScaling();
        const int64_t added = data ? std::max<int64_t>(numPoints, 0) : 0;
        Append(fileName, added, [&](CKFileStream& file) { WriteSamples(file); });
    });
}

void CKTIQFile::StoreSamples(int32_t* stored) const
{
    CKTraced("CKTIQFile::StoreSamples", [&] {
        CheckScaling();
        // The integers go to the thread that writes them, so a block's worth
        // is written past the cache.
        if (data && numPoints > 0) {
            const std::size_t values = 2 * static_cast<std::size_t>(numPoints);
            CKSampleConvert::StoreInt32(reinterpret_cast<const float*>(data), values, static_cast<double>(scaling),
                                        stored, CKSampleConvert::StreamsBlock(values * sizeof(int32_t)));
        }
    });
}

void CKTIQFile::AppendStoredToFile(const char* fileName, const int32_t* stored, int64_t points)
{
    CKTraced("CKTIQFile::AppendStoredToFile", [&] {
        const int64_t added = std::max<int64_t>(points, 0);
        Append(fileName, added, [&](CKFileStream& file) {
            if (added > 0 && !file.Write(stored, static_cast<std::size_t>(added) * kBytesPerSample))
                file.RaiseFailure(kWriteError);
        });
    });
}

void CKTIQFile::Append(const char* fileName, int64_t added, const std::function<void(CKFileStream&)>& writeSamples)
{
    if (!fileName)
        throw new CKError("Null pointer to file name for appending.");
    CKFileStream file;
    if (!file.Open(fileName, "r+b"))
        file.RaiseFailure("Error opening output file.");
    AppendPlace place = ReadAppendPlace(file);
    AppendAt(file, place, added, true, writeSamples);
    if (!file.Close())
        file.RaiseFailure(kWriteError);
}

CKTIQFile::AppendPlace CKTIQFile::ReadAppendPlace(CKFileStream& file)
{
    // The first lines: the data offset in the first, the count in the
    // sixth (as WriteHeaderToFile writes them).
    std::string head(kAppendHeadBytes, '\0');
    head.resize(file.ReadSome(head.data(), head.size()));
    std::size_t lineStart[kNumberSamplesLine + 1] = {};
    for (int k = 1; k <= kNumberSamplesLine; ++k) {
        std::size_t end = head.find('\n', lineStart[k - 1]);
        if (end == std::string::npos)
            throw new CKError(kAppendReadError);
        lineStart[k] = end + 1;
    }
    const std::string_view first(head.data(), lineStart[1]);
    const std::size_t countAt = lineStart[kNumberSamplesLine - 1];
    const std::string_view countLine(head.data() + countAt, lineStart[kNumberSamplesLine] - countAt);

    // Both numbers read whole, as the header scan reads them: the offset up to
    // its closing quote, the count up to its closing tag.
    AppendPlace place;
    const std::size_t dataFile = first.find("<DataFile");
    const std::size_t offset = dataFile == std::string_view::npos ? dataFile : first.find("offset", dataFile);
    if (offset == std::string_view::npos ||
        AttributeNumber(first, offset + 6, place.dataOffset, false) != Whole::Read || place.dataOffset < 0)
        throw new CKError(kAppendReadError);

    const std::size_t tag = countLine.find("<NumberSamples");
    const std::size_t close = tag == std::string_view::npos ? tag : countLine.find('>', tag);
    if (close == std::string_view::npos)
        throw new CKError(kAppendReadError);
    const std::string_view count = countLine.substr(close + 1);
    if (!CKHeaderText::WholeNumber(count.substr(0, count.find('<')), place.counted))
        throw new CKError(kAppendReadError);
    if (place.counted < 0)
        throw new CKError("Invalid number of points in tiq file before appending to it.");
    place.countAt = static_cast<int64_t>(countAt);
    place.countLineSize = countLine.size();
    return place;
}

void CKTIQFile::AppendAt(CKFileStream& file, AppendPlace& place, int64_t added, bool checkSize,
                         const std::function<void(CKFileStream&)>& writeSamples)
{
    int64_t after = 0;
    if (!CheckedAdd(place.counted, added, after) || after > std::numeric_limits<int32_t>::max())
        throw new CKError("The number of points is too large for a tiq file.");
    // The new count line must take exactly the place of the old one.
    const std::string newCountLine = NumberSamplesLine(after);
    if (newCountLine.size() != place.countLineSize)
        throw new CKError(kAppendReadError);

    // The samples go right after those counted: bytes that an earlier
    // failed append left beyond them are overwritten.
    // The count is below 2^31 here; the offset is whatever the header says.
    int64_t end = 0, size = 0;
    if (!CheckedAdd(place.dataOffset, kBytesPerSample * place.counted, end) ||
        (checkSize && (!file.Size(size) || size < end)))
        throw new CKError(kAppendReadError);
    if (!file.Seek(end))
        file.RaiseFailure(kWriteError);
    writeSamples(file);
    if (!file.Flush())
        file.RaiseFailure(kWriteError);
    if (!file.Seek(place.countAt) || !file.Write(newCountLine.data(), newCountLine.size()) || !file.Flush())
        file.RaiseFailure(kWriteError);
    place.counted = after;
}

CKTIQAppender::CKTIQAppender(std::string fileName) : name_(std::move(fileName)) {}

CKTIQAppender::~CKTIQAppender() = default;

void CKTIQAppender::Append(const int32_t* stored, int64_t points)
{
    CKTraced("CKTIQAppender::Append", [&] {
        if (!file_.IsOpen()) {
            if (!file_.Open(name_.c_str(), "r+b"))
                file_.RaiseFailure("Error opening output file.");
            // Whole blocks and one line at a time: a buffer would only copy
            // them, and fill itself from the file at every seek.
            std::setvbuf(file_.Get(), nullptr, _IONBF, 0);
            file_.StreamLongRuns(CKFileStream::kExportReserveStep);
            place_ = CKTIQFile::ReadAppendPlace(file_);
            checked_ = false;
        }
        const int64_t added = std::max<int64_t>(points, 0);
        // The size is checked against the header's count once: after that
        // only these appends write the file.
        CKTIQFile::AppendAt(file_, place_, added, !checked_, [&](CKFileStream& file) {
            if (added > 0 && !file.Write(stored, static_cast<std::size_t>(added) * kBytesPerSample))
                file.RaiseFailure(kWriteError);
        });
        checked_ = true;
    });
}

void CKTIQAppender::Close()
{
    CKTraced("CKTIQAppender::Close", [&] {
        if (!file_.Close())
            file_.RaiseFailure(kWriteError);
    });
}
