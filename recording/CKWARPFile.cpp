#include "recording/CKWARPFile.h"

#include "framework/CKError.h"
#include "framework/CKFileUtils.h"
#include "framework/CKNumberText.h"
#include "recording/CKErrorTrace.h"
#include "recording/CKFileStream.h"
#include "recording/CKHeaderBounds.h"
#include "recording/CKHeaderText.h"
#include "recording/CKSampleBuffer.h"
#include "recording/CKSampleConvert.h"
#include "signal/CKSignalBuffer.h"

#include "recording/InputFileType.h"
#include "signal/CKNumeric.h"
#include "signal/CKSignalAlloc.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Points converted per piece: bounds the raw buffers of reads and writes.
constexpr int64_t kPiecePoints = 1 << 16;

// The header's rate (after its decimation), for a recording of `points`
// samples.
void CheckRate(double rate, int64_t points)
{
    CKHeaderBounds::CheckRate(rate, points, "sampleRate", "WARP header file");
}

// Where the value of a property begins: after `valueTag` that follows the
// property's element. npos when either is missing.
std::size_t PropertyValue(const std::string& text, const char* property, const char* valueTag)
{
    const std::string element = std::string("<void property=\"") + property + "\">";
    std::size_t at = text.find(element);
    if (at == std::string::npos)
        return at;
    at = text.find(valueTag, at + element.size());
    return at == std::string::npos ? at : at + std::string_view(valueTag).size();
}

// A fixed-width field of the startTime text: a whole number, blanks around it
// allowed ("%4d" writes a year below 1000 so). Read by its first digits, a
// field "5x" would be 5.
std::optional<int> FieldNumber(std::string_view field)
{
    int value = 0;
    if (!CKNumberText::ParseInt(field, value))
        return std::nullopt;
    return value;
}

// "YYYYMMDDhhmmss" as a date and time with whole seconds; all zero when the
// text is no date and time.
CKDateTime StartTime(const std::string& text)
{
    std::size_t at = PropertyValue(text, "startTime", "<string>");
    if (at == std::string::npos)
        return CKDateTime();
    std::size_t close = text.find("</string>", at);
    if (close == std::string::npos || close - at != 14)
        return CKDateTime();
    std::string_view digits(text.data() + at, 14);
    std::optional<int> year = FieldNumber(digits.substr(0, 4));
    std::optional<int> parts[5];
    for (int i = 0; i < 5; ++i)
        parts[i] = FieldNumber(digits.substr(4 + 2 * static_cast<std::size_t>(i), 2));
    if (!year || !parts[0] || !parts[1] || !parts[2] || !parts[3] || !parts[4])
        return CKDateTime();
    const int month = *parts[0], day = *parts[1], hour = *parts[2], minute = *parts[3], second = *parts[4];
    // Fields out of range make no moment: the origin stays unknown.
    if (*year < 1 || month < 1 || month > 12 || day < 1 || day > CKDate::DaysInMonth(month, *year) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return CKDateTime();
    CKDateTime origin;
    origin.Set(day, month, *year, hour, minute, static_cast<double>(second));
    return origin;
}

// A hexadecimal number as "%I64x" reads it (blanks, an optional "0x"), no
// larger than limit, read whole: only blanks may follow it up to the '<' that
// closes its element ("2g" or "0x" is none, where "%I64x" takes 2 or 0).
bool HexNumber(const std::string& text, std::size_t at, uint64_t limit, uint64_t& value)
{
    while (at < text.size() && CKNumberText::IsBlank(text[at]))
        ++at;
    if (at < text.size() && text[at] == '+')
        ++at;
    if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X') &&
        at + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[at + 2])))
        at += 2;
    uint64_t v = 0;
    bool any = false;
    for (; at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at])); ++at) {
        const char c = text[at];
        const unsigned digit = c <= '9' ? static_cast<unsigned>(c - '0')
                                        : static_cast<unsigned>((c | 0x20) - 'a' + 10);
        if (v > (limit - digit) / 16)
            return false;
        v = v * 16 + digit;
        any = true;
    }
    while (at < text.size() && CKNumberText::IsBlank(text[at]))
        ++at;
    if (!any || (at < text.size() && text[at] != '<'))
        return false;
    value = v;
    return true;
}

// The text of a name for an XML element's content: the five special
// characters as entities; control characters, which XML 1.0 cannot carry in
// any form, as '?'.
std::string XmlEscaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
                out += '?';
            else
                out += c;
        }
    }
    return out;
}

} // namespace

bool CKWARPFile::IsWARPFile(const char* fileName)
{
    return IsHeaderFile(fileName) || IsDataFile(fileName);
}

bool CKWARPFile::IsHeaderFile(const char* fileName)
{
    return CKRecordingName::IsWARPHeaderName(fileName);
}

bool CKWARPFile::IsDataFile(const char* fileName)
{
    return CKRecordingName::IsWARPDataName(fileName);
}

std::string CKWARPFile::MakeBaseFileName(const char* fileName)
{
    return CKTraced("CKWARPFile::MakeBaseFileName", [&] {
        return BaseOf(fileName);
    });
}

std::string CKWARPFile::MakeHeaderFileName(const char* fileName)
{
    return CKTraced("CKWARPFile::MakeHeaderFileName", [&] { return MakeBaseFileName(fileName) + ".whr"; });
}

std::string CKWARPFile::MakeDataFileName(const char* fileName)
{
    return CKTraced("CKWARPFile::MakeDataFileName", [&] { return MakeBaseFileName(fileName) + ".wdf"; });
}

void CKWARPFile::SetFileName(const char* name)
{
    CKTraced("CKWARPFile::SetFileName", [&] {
        SetBaseName(name);
    });
}

std::string CKWARPFile::ReadHeaderText() const
{
    CKFileStream file;
    file.OpenRecording(ReadName(".whr"), "Error opening input file.");
    int64_t size = 0;
    if (!file.Size(size) || size > kMaxHeaderBytes)
        throw new CKError("Error reading from WARP header file.");
    std::string text;
    try {
        text.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        throw new CKError(ErrorCode::AllocatingMemory);
    }
    if (!file.Read(text.data(), text.size()))
        throw new CKError("Error reading from WARP header file.");
    return text;
}

CKWARPFile::Header CKWARPFile::ParseHeader() const
{
    const std::string text = ReadHeaderText();
    // A property that is there but whose value does not read (such as
    // "nan") holds a NaN: the value is invalid, not missing.
    constexpr double kUnread = std::numeric_limits<double>::quiet_NaN();
    // Each value is its element's whole text: "2166667,5" read by its first
    // digits would pass for a rate of 2166667.
    std::optional<double> rate;
    std::size_t at = PropertyValue(text, "sampleRate", "<long>");
    if (at != std::string::npos) {
        const std::size_t close = text.find('<', at);
        double v = 0.0;
        rate = CKHeaderText::DecimalNumber(std::string_view(text).substr(at, close - at), v) ? v : kUnread;
    }
    // The rate's divisor: "2.5" or "1e308" read by their first digits would
    // divide by 2 or 1, a rate the recording does not have.
    std::optional<int64_t> decimation;
    bool decimationUnread = false;
    at = PropertyValue(text, "decimation", "<int>");
    if (at != std::string::npos) {
        const std::size_t close = text.find('<', at);
        int64_t v = 0;
        if (CKHeaderText::WholeNumber(std::string_view(text).substr(at, close - at), v))
            decimation = v;
        else
            decimationUnread = true;
    }
    // The element's whole text is the scale: "0x10" read by its first digit
    // would pass for a scale of 0.
    std::optional<double> scale;
    at = PropertyValue(text, "scaleFactor", "<float>");
    if (at != std::string::npos) {
        const std::size_t close = text.find('<', at);
        double v = 0.0;
        scale = CKHeaderText::DecimalNumber(std::string_view(text).substr(at, close - at), v) &&
                        std::fabs(v) <= std::numeric_limits<float>::max()
                    ? static_cast<double>(static_cast<float>(v))
                    : kUnread;
    }
    if (!rate)
        throw new CKError("The sample rate was not found in the WARP header file.");
    if (!scale)
        throw new CKError("The scale factor was not found in the WARP header file.");
    if (decimationUnread)
        throw new CKError(CKHeaderBounds::InvalidText("decimation", "WARP header file",
                                                      "it is no decimation (a whole number).")
                              .c_str());
    Header h;
    h.sampleRate = *rate;
    if (decimation && *decimation > 0)
        h.sampleRate /= *decimation;
    CheckRate(h.sampleRate, 1);
    // With the mean taken off, a sample may lie 255 steps from zero.
    if (!CKHeaderBounds::IsScale(*scale * static_cast<double>(kByteStep), 255.0))
        throw new CKError(
            CKHeaderBounds::InvalidText("scaleFactor", "WARP header file", CKHeaderBounds::kScaleWhy).c_str());
    // "-0" is a scale of 0: no sample takes a sign from it.
    h.scaleFactor = *scale == 0.0 ? 0.0f : static_cast<float>(*scale);
    h.timeOrigin = StartTime(text);
    return h;
}

void CKWARPFile::GetFileInfo(CKFileInfo* info) const
{
    CKTraced("CKWARPFile::GetFileInfo", [&] {
        if (!info)
            throw new CKError("Null pointer to file info.");
        NeedName("GetFileInfo");
        Header h = ParseHeader();
        CKFileStream file;
        file.OpenRecording(ReadName(".wdf"), "Error opening WARP data file.");
        int64_t size = 0;
        if (!file.Size(size))
            throw new CKError("Error while seeking to the end of the WARP data file.");
        CheckRate(h.sampleRate, size);
        info->isComplex = 0;
        info->numPoints = size;
        info->scaleFactor = h.scaleFactor;
        info->sampleRate = h.sampleRate;
        info->centerFreq = 0.0;
        info->span = h.sampleRate;
        info->timeOrigin = h.timeOrigin;
    });
}

void CKWARPFile::ReadHeader()
{
    CKTraced("CKWARPFile::ReadHeader", [&] {
        NeedName("GetFileInfo");
        Header h = ParseHeader();
        sampleRate = h.sampleRate;
        scaleFactor = h.scaleFactor;
        centerFreq = 0.0;
        span = h.sampleRate;
        SetTimeOrigin(&h.timeOrigin);
    });
}

void CKWARPFile::ReadMarkers()
{
    CKTraced("CKWARPFile::ReadMarkers", [&] {
        NeedName("GetFileInfo");
        const std::string text = ReadHeaderText();
        std::size_t at = text.find("<void property=\"markers\">");
        if (at == std::string::npos)
            return;
        at = text.find("length=\"", at);
        if (at == std::string::npos)
            return;
        at += 8;
        // The attribute's whole value: "3x" is no length of 3.
        const std::size_t quote = text.find('"', at);
        int length = 0;
        if (quote == std::string::npos ||
            !CKNumberText::ParseInt(std::string_view(text).substr(at, quote - at), length) || length <= 0)
            return;

        // Collected first and handed to the list whole: the list grows one
        // item at a time, which long lists cannot afford.
        std::vector<int64_t> found;
        const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) / 512;
        for (int i = 0; i < length; ++i) {
            char element[32];
            std::snprintf(element, sizeof element, "<void index=\"%d\">", i);
            at = text.find(element, at);
            if (at == std::string::npos)
                break;
            at = text.find("<string>", at);
            if (at == std::string::npos)
                break;
            at += 8;
            uint64_t number = 0;
            if (!HexNumber(text, at, limit, number))
                break;
            try {
                found.push_back(static_cast<int64_t>(number) * 512);
            } catch (const std::bad_alloc&) {
                throw new CKError(ErrorCode::AllocatingMemory);
            }
        }
        auto list = std::make_unique<CKWARPMarkerList>();
        if (!found.empty()) {
            list->items = cksignal::NewArray<int64_t>(found.size());
            std::copy(found.begin(), found.end(), list->items);
            list->count = static_cast<int>(found.size());
        }
        markers = std::move(list);
    });
}

void CKWARPFile::ReadNumDataPoints()
{
    CKTraced("CKWARPFile::ReadNumDataPoints", [&] {
        NeedName("ReadNumDataPoints");
        CKFileStream file;
        int64_t size = 0;
        file.OpenRecording(ReadName(".wdf"), "Error opening WARP data file.");
        if (!file.Size(size))
            throw new CKError("Error opening WARP data file.");
        numPoints = size;
    });
}

std::unique_ptr<CKCArrayTD> CKWARPFile::ReadData()
{
    return CKTraced("CKWARPFile::ReadData", [&] {
        std::unique_ptr<CKCArrayTD> block = NewBlock(nullptr, 0, 0.0, 0.0, centerFreq);
        Read(*block);
        return block;
    });
}

void CKWARPFile::ReadData(CKCArrayTD& into)
{
    CKTraced("CKWARPFile::ReadData", [&] { Read(into); });
}

void CKWARPFile::Read(CKCArrayTD& into)
{
    endOfFile = 0;
    // The header read gives a rate above 0; a scale of 0 (a recording of
    // zeros) is one it takes.
    if (!(sampleRate > 0.0))
        throw new CKError(
            "Programming error: ReadHeader() must be called before calling ReadData() for WARP data files.");
    CheckPartialRead();
    NeedName("ReadData");
    CheckRate(sampleRate, numPoints);
    CKFileStream file;
    file.OpenRecording(ReadName(".wdf"), "Error opening WARP data file.");
    CKReadPlan plan = CKReadPlan::Make(*this, numPoints, sampleRate, CKSkipRounding::To32Bits);

    if (plan.count > 0) {
        if (!file.Seek(plan.firstPoint))
            throw new CKError("Error reading data from WARP data file.");
        const float step = static_cast<float>(static_cast<double>(scaleFactor) * kByteStep);
        CKComplex value[256];
        for (int b = 0; b < 256; ++b)
            value[b] = CKComplex(static_cast<float>(b - 128) * step, 0.0f);

        CKSamplesUnlessRead<CKCArray> samples(into);
        cksignal::MakeRoom(into.data, into.numPoints, plan.count);
        CKSampleBuffer<uint8_t> raw(static_cast<std::size_t>(std::min<int64_t>(plan.count, kPiecePoints)));
        CKComplex* out = into.data;
        // A big block is written past the cache (CKSampleConvert::kStreamBytes).
        const bool stream = CKSampleConvert::StreamsBlock(static_cast<std::size_t>(plan.count) * sizeof(CKComplex)) &&
                            (reinterpret_cast<std::uintptr_t>(out) & 15) == 0;
        // How often each byte occurs: the sum of the samples from it is the
        // same exact sum as adding them one by one (every sample is a
        // multiple of the smallest step's last bit, and 2^31 of them stay
        // within the 64 bits of a long double), without a long double
        // addition per sample.
        std::vector<int64_t> histogram(nullDCOffset ? 256 : 0, 0);
        for (int64_t done = 0; done < plan.count; done += kPiecePoints) {
            const int64_t n = std::min<int64_t>(kPiecePoints, plan.count - done);
            const uint8_t* bytes = raw.get();
            if (!file.Read(raw.get(), static_cast<std::size_t>(n)))
                throw new CKError("Error reading data from WARP data file.");
            int64_t i = 0;
#if defined(__SSE2__)
            // Sixteen bytes at a time: widened, less 128, exact as floats,
            // times the step (the table's values) and paired with zeros.
            {
                float* to = reinterpret_cast<float*>(out + done);
                const __m128i zero = _mm_setzero_si128();
                const __m128i bias = _mm_set1_epi32(128);
                const __m128 scale = _mm_set1_ps(step);
                const __m128 zeros = _mm_setzero_ps();
                auto put = [&](float* at, __m128 v) {
                    if (stream)
                        _mm_stream_ps(at, v);
                    else
                        _mm_storeu_ps(at, v);
                };
                auto four = [&](float* at, __m128i words) {
                    const __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(words, bias)), scale);
                    put(at, _mm_unpacklo_ps(f, zeros));
                    put(at + 4, _mm_unpackhi_ps(f, zeros));
                };
                for (; i + 16 <= n; i += 16) {
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
                    const __m128i lo = _mm_unpacklo_epi8(v, zero);
                    const __m128i hi = _mm_unpackhi_epi8(v, zero);
                    float* at = to + 2 * i;
                    four(at, _mm_unpacklo_epi16(lo, zero));
                    four(at + 8, _mm_unpackhi_epi16(lo, zero));
                    four(at + 16, _mm_unpacklo_epi16(hi, zero));
                    four(at + 24, _mm_unpackhi_epi16(hi, zero));
                }
                if (stream)
                    _mm_sfence();
            }
#endif
            for (; i < n; ++i)
                out[done + i] = value[bytes[i]];
            if (nullDCOffset)
                for (int64_t i = 0; i < n; ++i)
                    ++histogram[bytes[i]];
        }
        if (nullDCOffset) {
            long double sum = 0.0L;
            for (int b = 0; b < 256; ++b)
                sum += static_cast<long double>(histogram[static_cast<std::size_t>(b)]) *
                       static_cast<long double>(value[b].re);
            // The sum is rounded to a float before the division. With a
            // scale factor near the float range the sum of many samples
            // is beyond it, while their mean is not: then the division
            // comes first, so the mean (and every sample) stays finite.
            const float total = static_cast<float>(sum);
            const double count = static_cast<double>(static_cast<float>(plan.count));
            const float mean = std::isfinite(total)
                                   ? static_cast<float>(static_cast<double>(total) / count)
                                   : static_cast<float>(sum / static_cast<long double>(count));
            for (int64_t i = 0; i < plan.count; ++i)
                out[i].re -= mean;
        }
        samples.Read();
    } else {
        into.DeleteData();
    }
    into.sampleRate = sampleRate;
    into.startTime = plan.startTime;
    if (timeOrigin)
        into.timeOrigin = *timeOrigin;
    into.freqOrigin = centerFreq;
    endOfFile = plan.reachesEnd ? 1 : 0;
}

void CKWARPFile::WriteHeader()
{
    CKTraced("CKWARPFile::WriteHeader", [&] {
        NeedName("WriteHeader");
        const int64_t rate = RoundToInt64(sampleRate);
        if (!std::isfinite(sampleRate) || rate < 1)
            throw new CKError("Invalid sample rate.");
        std::string dataName;
        CKFileUtils::GetNameWithExtension((baseName + ".wdf").c_str(), dataName);

        std::string text;
        text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
        text += "<java version=\"1.7.0\" class=\"java.beans.XMLDecoder\">\r\n";
        text += "<object class=\"warpMetadata\">\r\n";
        text += "<void property=\"captureFileName\">\r\n<string>" + XmlEscaped(dataName) + "</string>\r\n</void>\r\n";
        text += "<void property=\"sampleRate\">\r\n<long>" + std::to_string(rate) + "</long>\r\n</void>\r\n";
        text += "<void property=\"decimation\">\r\n<int>1</int>\r\n</void>\r\n";
        text += "<void property=\"scaleFactor\">\r\n<float>" +
                CKNumberText::FormatScientific(static_cast<double>(scaleFactor), 6, false) +
                "</float>\r\n</void>\r\n";
        if (timeOrigin && !timeOrigin->IsZero()) {
            const CKDateTime& t = *timeOrigin;
            // Whole seconds, the fraction cut.
            const double s = t.time.seconds;
            const int second = std::isfinite(s) && std::fabs(s) < 1e9 ? static_cast<int>(s) : 0;
            char stamp[96];
            std::snprintf(stamp, sizeof stamp, "%4d%02d%02d%02d%02d%02d", t.date.year, t.date.month, t.date.day,
                          t.time.hour, t.time.minute, second);
            text += std::string("<void property=\"startTime\">\r\n<string>") + stamp + "</string>\r\n</void>\r\n";
        }
        text += "</object>\r\n</java>\r\n";

        CKFileStream file;
        if (!file.Open(HeaderWriteName(".whr").c_str(), "wb"))
            file.RaiseFailure("Error creating WARP header file.");
        if (!file.Write(text.data(), text.size()) || !file.Close())
            file.RaiseFailure("Error writing to WARP header file.");
    });
}

float CKWARPFile::StoreFactor(const char* method) const
{
    if (scaleFactor == 0.0f)
        throw new CKError((std::string("Programming error: Scale factor must be set before calling ") + method +
                           "() for WARP data files.")
                              .c_str());
    return static_cast<float>(1.0 / (static_cast<double>(scaleFactor) * kByteStep));
}

void CKWARPFile::OpenData(CKFileStream& file, bool append) const
{
    if (!file.Open(DataWriteName(".wdf").c_str(), append ? "ab" : "wb"))
        file.RaiseFailure(append ? "Error opening WARP data file for appending." : "Error creating WARP data file.");
}

void CKWARPFile::WriteBlock(const CKCArrayTD* block, bool append)
{
    const char* method = append ? "AppendData" : "WriteData";
    if (!block)
        throw new CKError("Null pointer to input data.");
    NeedName(method);
    const float factor = StoreFactor(method);
    CKFileStream file;
    OpenData(file, append);
    const int64_t count = block->data ? block->numPoints : 0;
    if (count > 0) {
        const std::size_t piece = static_cast<std::size_t>(std::min<int64_t>(count, kPiecePoints));
        CKSampleBuffer<uint8_t> stored(piece);
        const float* pairs = reinterpret_cast<const float*>(block->data);
        for (int64_t done = 0; done < count; done += kPiecePoints) {
            const int n = static_cast<int>(std::min<int64_t>(kPiecePoints, count - done));
            CKSampleConvert::StoreRealPartsAsBytes(pairs + 2 * done, static_cast<std::size_t>(n), factor, stored.get());
            if (!file.Write(stored.get(), static_cast<std::size_t>(n)))
                file.RaiseFailure("Error writing data to WARP data file.");
        }
    }
    if (!file.Close())
        file.RaiseFailure("Error writing data to WARP data file.");
}

void CKWARPFile::StoreData(const CKCArrayTD* block, uint8_t* stored) const
{
    CKTraced("CKWARPFile::StoreData", [&] {
        if (!block)
            throw new CKError("Null pointer to input data.");
        const float factor = StoreFactor("AppendData");
        if (block->data && block->numPoints > 0)
            CKSampleConvert::StoreRealPartsAsBytes(reinterpret_cast<const float*>(block->data),
                                                   static_cast<std::size_t>(block->numPoints), factor, stored);
    });
}

void CKWARPFile::AppendStored(const uint8_t* stored, int64_t points)
{
    CKTraced("CKWARPFile::AppendStored", [&] {
        NeedName("AppendData");
        CKFileStream file;
        OpenData(file, true);
        if (points > 0 && !file.Write(stored, static_cast<std::size_t>(points)))
            file.RaiseFailure("Error writing data to WARP data file.");
        if (!file.Close())
            file.RaiseFailure("Error writing data to WARP data file.");
    });
}

void CKWARPFile::WriteData(const CKCArrayTD* block)
{
    CKTraced("CKWARPFile::WriteData", [&] { WriteBlock(block, false); });
}

void CKWARPFile::AppendData(const CKCArrayTD* block)
{
    CKTraced("CKWARPFile::AppendData", [&] { WriteBlock(block, true); });
}
