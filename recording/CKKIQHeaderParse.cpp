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
#include <type_traits>
#include <utility>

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

private:
    std::size_t SkipBlanks(std::size_t p) const
    {
        while (p < text_.size() && text_[p] == ' ')
            ++p;
        return p;
    }
    std::string_view text_;
};

// A number in a field, read whole: the field holds the number and blanks, and
// in a frequency field (withUnit) a unit word after it, with or without a
// blank between ("2 MHZ", "2MHZ"). Anything else after the digits (a decimal
// comma, "0X10", a second point, another word) makes the field unreadable,
// that is absent, also where its leading digits would be right: "900,000000
// MHZ" or "2,663630E-10" is no number.
template <typename T>
std::optional<T> ReadNumber(const HeaderBytes& header, int offset, int width, std::string_view key, bool withUnit)
{
    std::optional<std::string_view> value = Field(header, offset, width).ValueText(key);
    if (!value)
        return std::nullopt;
    std::string text(*value); // bounded by the field, terminated for the scanner
    const char* p = text.c_str();
    T number{};
    bool scanned = false;
    if constexpr (std::is_same_v<T, float>)
        scanned = CKNumberText::ScanFloat(p, number);
    else
        scanned = CKNumberText::ScanDouble(p, number);
    if (!scanned)
        return std::nullopt;
    std::string_view rest(p);
    auto skipBlanks = [&] {
        while (!rest.empty() && CKNumberText::IsBlank(rest.front()))
            rest.remove_prefix(1);
    };
    skipBlanks();
    if (withUnit) {
        // The text area is upper-cased: "kHz" reads as "KHZ".
        constexpr std::pair<std::string_view, double> kUnits[] = {
            {"GHZ", 1e9}, {"MHZ", 1e6}, {"KHZ", 1e3}, {"HZ", 1.0}};
        for (const auto& [word, factor] : kUnits) {
            if (rest.starts_with(word)) {
                number = static_cast<T>(number * factor);
                rest.remove_prefix(word.size());
                break;
            }
        }
        skipBlanks();
    }
    if (!rest.empty() || !std::isfinite(number))
        return std::nullopt;
    return number;
}

std::optional<double> ReadDouble(const HeaderBytes& header, int offset, int width, std::string_view key,
                                 bool withUnit)
{
    return ReadNumber<double>(header, offset, width, key, withUnit);
}

std::optional<float> ReadFloat(const HeaderBytes& header, int offset, int width, std::string_view key)
{
    return ReadNumber<float>(header, offset, width, key, false);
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
