#include "recording/CKKIQHeaderParse.h"

#include "framework/CKError.h"
#include "framework/CKNumberText.h"
#include "recording/CKHeaderText.h"
#include "recording/CKKIQFile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <string_view>

namespace kiqheader {

void ReadHeaderBytes(CKFileStream& file, HeaderBytes& header, const char* shortFileMessage)
{
    uint8_t lengthBytes[2];
    if (!file.Seek(0) || !file.Read(lengthBytes, 2))
        throw new CKError("Error reading from kiq file.");
    int16_t length = static_cast<int16_t>(static_cast<uint16_t>(lengthBytes[0]) |
                                          static_cast<uint16_t>(lengthBytes[1]) << 8);
    // Any positive length is a header: the samples begin at it, while the
    // fields and markers keep their offsets. The buffer is zero beyond the
    // header, so fields past the end of a short header read as absent.
    if (length <= 0)
        throw new CKError("Invalid header length in kiq file.");
    header.headerLength = length;
    header.bytes.assign(static_cast<std::size_t>(std::max<int>(CKKIQFile::kHeaderSize, length)), 0);
    if (!file.Seek(0) || !file.Read(header.bytes.data(), static_cast<std::size_t>(length)))
        throw new CKError(shortFileMessage);
    PrepareTextArea(header);
}

void PrepareTextArea(HeaderBytes& header)
{
    if (header.bytes.size() < static_cast<std::size_t>(CKKIQFile::kHeaderSize))
        header.bytes.resize(static_cast<std::size_t>(CKKIQFile::kHeaderSize), 0);
    for (int i = CKKIQFile::kTextAreaStart; i < CKKIQFile::kTextAreaEnd; ++i) {
        uint8_t c = header.bytes[static_cast<std::size_t>(i)] & 0x7F;
        if (c == 0)
            c = ' ';
        else if (c >= 'a' && c <= 'z')
            c = static_cast<uint8_t>(c - 'a' + 'A');
        header.bytes[static_cast<std::size_t>(i)] = c;
    }
}

namespace {

// One field of the prepared text area. Reading never leaves the field.
class Field {
public:
    Field(const HeaderBytes& header, int offset, int width)
        : text_(reinterpret_cast<const char*>(header.bytes.data()) + offset,
                static_cast<std::size_t>(width))
    {
    }

    // The text after "KEY", blanks, one character (the '=') and blanks; empty
    // optional when the field does not begin with the key.
    std::optional<std::string_view> ValueText(std::string_view key) const
    {
        if (text_.substr(0, key.size()) != key)
            return std::nullopt;
        std::size_t p = key.size();
        p = SkipBlanks(p);
        if (p >= text_.size())
            return std::nullopt;
        p = SkipBlanks(p + 1);
        return text_.substr(p);
    }

    static std::size_t SkipBlanksIn(std::string_view s, std::size_t p)
    {
        while (p < s.size() && s[p] == ' ')
            ++p;
        return p;
    }

private:
    std::size_t SkipBlanks(std::size_t p) const { return SkipBlanksIn(text_, p); }
    std::string_view text_;
};

// A number in a field, with an optional unit word for the frequency fields.
std::optional<double> ReadDouble(const HeaderBytes& header, int offset, int width,
                                 std::string_view key, bool withUnit)
{
    std::optional<std::string_view> value = Field(header, offset, width).ValueText(key);
    if (!value)
        return std::nullopt;
    std::string text(*value); // bounded by the field, terminated for the scanner
    const char* p = text.c_str();
    double number = 0.0;
    if (!CKNumberText::ScanDouble(p, number))
        return std::nullopt;
    if (withUnit) {
        // The unit word follows the first blank after the number's start.
        std::size_t q = text.find(' ');
        if (q != std::string::npos) {
            q = Field::SkipBlanksIn(text, q);
            std::string_view unit = std::string_view(text).substr(q, 3);
            if (unit == "GHZ")
                number *= 1e9;
            else if (unit == "MHZ")
                number *= 1e6;
            else if (unit == "KHZ")
                number *= 1e3;
        }
    }
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

std::optional<float> ReadFloat(const HeaderBytes& header, int offset, int width, std::string_view key)
{
    std::optional<std::string_view> value = Field(header, offset, width).ValueText(key);
    if (!value)
        return std::nullopt;
    std::string text(*value);
    const char* p = text.c_str();
    float number = 0.0f;
    if (!CKNumberText::ScanFloat(p, number) || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// A count: a whole number and nothing else in the field ("2.5", "1E308" and
// "NAN" are none). kUnreadCount when the field holds something else; absent
// when it is blank.
constexpr int kUnreadCount = -1;
std::optional<int> ReadCount(const HeaderBytes& header, int offset, int width, std::string_view key)
{
    std::optional<std::string_view> value = Field(header, offset, width).ValueText(key);
    if (!value || value->find_first_not_of(' ') == std::string_view::npos)
        return std::nullopt;
    int64_t number = 0;
    if (!CKHeaderText::WholeNumber(*value, number) || number < INT_MIN || number > INT_MAX)
        return kUnreadCount;
    return static_cast<int>(number);
}

std::optional<double> WithinHz(std::optional<double> v, double lowest)
{
    if (v && *v >= lowest && *v <= kMaxHeaderHz)
        return v;
    return std::nullopt;
}

} // namespace

HeaderFields ParseFields(const HeaderBytes& header)
{
    using K = CKKIQFile;
    HeaderFields f;
    f.sampleRate = ReadDouble(header, K::kFieldSampleRate, K::kWidthSampleRate, "SAMPLE RATE", false);
    // Below 1 Hz is the kiq format's mark of a missing rate (its writers put
    // whole hertz there), whatever slower recordings other formats hold.
    if (f.sampleRate && (*f.sampleRate < 1.0 || !CKHeaderBounds::IsSampleRate(*f.sampleRate)))
        f.sampleRate.reset();
    f.span = WithinHz(ReadDouble(header, K::kFieldSpan, K::kWidthSpan, "SPAN", true), 1.0);
    // The span text is a whole number of its unit, which the writer may put
    // up to 1 Hz above the rate (a rate of 999,999.6 Hz has "Span = 1000
    // KHz"): that is the rate. A span any wider is no span of the recording.
    if (f.sampleRate && f.span && *f.span > *f.sampleRate && *f.span <= *f.sampleRate + 1.0)
        f.span = *f.sampleRate;
    if (f.sampleRate && f.span && !CKHeaderBounds::IsSpan(*f.span, *f.sampleRate))
        f.span.reset();
    std::optional<double> cf = ReadDouble(header, K::kFieldCenterFreq, K::kWidthCenterFreq, "CENTER FREQ", true);
    if (!cf)
        cf = ReadDouble(header, K::kFieldCenterFreq, K::kWidthCenterFreq, "CENTER FREQUENCY", true);
    if (cf && CKHeaderBounds::IsCentreFrequency(*cf))
        f.centerFreq = cf;
    f.rbw = WithinHz(ReadDouble(header, K::kFieldRBW, K::kWidthRBW, "RBW", true), 0.0);
    std::optional<float> scf = ReadFloat(header, K::kFieldScaleFactor, K::kWidthScaleFactor, "SCF");
    if (scf && CKHeaderBounds::IsScale(static_cast<double>(*scf) * 65536.0, 32768.0))
        f.scaleFactor = scf;
    f.markerSize = ReadCount(header, K::kFieldMarkerSize, K::kWidthMarkerSize, "MARKER SIZE").value_or(0);
    f.markerCount = ReadCount(header, K::kFieldMarkerCount, K::kWidthMarkerCount, "MARKER CNT").value_or(0);
    return f;
}

bool MarkersUsable(const HeaderFields& f)
{
    return f.markerCount >= 1 && f.markerCount <= CKKIQFile::kMaxMarkers &&
           f.markerSize == CKKIQFile::kMarkerRecordSize;
}

int64_t PointsInFile(CKFileStream& file, int headerLength)
{
    int64_t size = 0;
    if (!file.Size(size))
        throw new CKError("Error reading from kiq file.");
    return size > headerLength ? (size - headerLength) / 2 : 0;
}

} // namespace kiqheader
