#include "recording/CKKIQFile.h"

#include "framework/CKError.h"
#include "recording/CKErrorTrace.h"
#include "framework/CKNumberText.h"
#include "recording/InputFileType.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

const float CKKIQFile::kDefaultScaleFactor = static_cast<float>(1.0 / (32767.0 * 65536.0));

namespace {

struct SpanRateRow {
    double span;
    double sampleRate;
};

// The ratio of rate to span varies (2000 Hz gives about 1.53, 5000 Hz about 2.44), so rates are
// looked up, not calculated. Rows stay in ascending span because the reverse lookup depends on
// which 50 MHz row comes last. The array size must match the rows: a larger one would add zero
// rows that match a span of 0.
constexpr std::array<SpanRateRow, 21> kSpanRateTable = {{
    {100.0, 190.73486328125},
    {200.0, 381.4697265625},
    {500.0, 762.939453125},
    {1000.0, 1525.87890625},
    {2000.0, 3051.7578125},
    {5000.0, 12207.03125},
    {10000.0, 24414.0625},
    {20000.0, 48828.125},
    {50000.0, 97656.25},
    {100000.0, 195312.5},
    {200000.0, 390625.0},
    {500000.0, 781250.0},
    {1000000.0, 1562500.0},
    {2000000.0, 3125000.0},
    {5000000.0, 6250000.0},
    {10000000.0, 12500000.0},
    {20000000.0, 25000000.0},
    {36000000.0, 50000000.0},
    {40000000.0, 50000000.0},
    {60000000.0, 75000000.0},
    {110000000.0, 150000000.0},
}};

// ----- writing -----------------------------------------------------------

[[noreturn]] void FieldDoesNotFit()
{
    throw new CKError("Value does not fit its field in the kiq file header.");
}

void CheckHeader(const uint8_t* header)
{
    if (!header)
        throw new CKError("Null pointer to header string.");
}

// The text must leave at least one blank at the end of its field.
void PutText(uint8_t* header, int offset, int width, const std::string& text)
{
    // A field of 16 bytes takes at most 15 characters; "File Format = 1" is exactly that long.
    if (text.size() >= static_cast<std::size_t>(width))
        FieldDoesNotFit();
    // Copies neither a terminator nor padding, so bytes behind a shorter text keep their old
    // content.
    std::memcpy(header + offset, text.data(), text.size());
}

// Value in a unit chosen by its size, rounded to a whole number of that unit
// half away from zero: the span and RBW texts.
std::string WholeUnitsText(const char* prefix, double x, bool neverAbove)
{
    if (!std::isfinite(x) || x < 0.0)
        FieldDoesNotFit();
    double divisor = 1.0;
    const char* unit = "Hz";
    if (x >= 1e9) {
        divisor = 1e9;
        unit = "GHz";
    } else if (x >= 1e6) {
        divisor = 1e6;
        unit = "MHz";
    } else if (x >= 1e3) {
        divisor = 1e3;
        unit = "KHz";
    }
    // The unit is fixed before rounding, so 999999 Hz becomes "1000 KHz", not "1 MHz". An RBW of
    // 1500 Hz gives trunc(1.5 + 0.5) = 2, "2 KHz"; a span of 1500 Hz also reaches 2, but 2000 is
    // above 1501, so it is lowered to "1 KHz".
    double n = std::trunc(x / divisor + 0.5);
    // A span is never written above itself by more than 1 Hz.
    if (neverAbove && n * divisor > x + 1.0)
        n -= 1.0;
    // Must precede the cast below, since converting a double beyond the int range is undefined.
    if (n > static_cast<double>(std::numeric_limits<int>::max()))
        FieldDoesNotFit();
    return std::string(prefix) + std::to_string(static_cast<int>(n)) + " " + unit;
}

std::string ScientificText(double value, int decimals)
{
    // Unlike printf, to_chars ignores the locale, so the decimal point is a dot on every system.
    // The default scale factor comes out as "4.656755e-10".
    char buffer[64];
    std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, decimals);
    return std::string(buffer, r.ptr);
}

// The shortest fixed text that reads back as the same double.
std::string ShortestFixedText(double value)
{
    // Fixed notation can be long: about 309 digits for the largest doubles and over 320 characters
    // for the tiniest, which 400 bytes still hold.
    char buffer[400];
    std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (r.ec != std::errc())
        return std::string();
    return std::string(buffer, r.ptr);
}

// ----- pair names --------------------------------------------------------

void CreatePairName(std::string& destination, const char* source, char keep, char other,
                    const char* suffix)
{
    if (!source)
        throw new CKError("Null pointer to input file name string.");
    std::string_view name(source);
    if (name.empty())
        throw new CKError("Invalid length for input file name string.");
    // The extension is the name's ending, in one of the two cases the pairs
    // are written in: a ".kiq" further in ("cap.kiq_I.kiq") is part of the
    // name and never chooses another pair.
    const std::size_t start = name.size() - CKRecordingName::LastComponent(name).size();
    constexpr std::string_view kLower = ".kiq", kUpper = ".KIQ";
    if (!name.ends_with(kLower) && !name.ends_with(kUpper))
        throw new CKError(".kiq extension not found in file name string.");
    const std::size_t ext = name.size() - kLower.size();
    if (ext < start)
        throw new CKError(".kiq extension not found in file name string.");
    // Also guards the index ext - 1 below: for a bare ".kiq" ext is 0 and the subtraction would
    // wrap around.
    if (ext == start)
        throw new CKError("No name before the .kiq extension in file name string.");
    std::string result(name);
    char before = result[ext - 1];
    const char keepLower = static_cast<char>(keep - 'A' + 'a');
    const char otherLower = static_cast<char>(other - 'A' + 'a');
    if (before == keep || before == keepLower) {
        // already the wanted channel
    } else if (before == other) {
        result[ext - 1] = keep;
    } else if (before == otherLower) {
        result[ext - 1] = keepLower;
    } else {
        // The suffix brings its own lower-case extension, so "CAP.KIQ" becomes "CAP_I.kiq".
        result.resize(ext);
        result += suffix;
    }
    // Assigned last, so an error leaves the destination unchanged and source may point into the
    // destination string itself.
    destination = std::move(result);
}

} // namespace

bool CKKIQFile::IsKIQFile(const char* fileName)
{
    return CKRecordingName::IsKIQName(fileName);
}

void CKKIQFile::CreateIFileName(std::string& destination, const char* source)
{
    CKTraced("CKKIQFile::CreateIFileName", [&] { CreatePairName(destination, source, 'I', 'Q', "_I.kiq"); });
}

void CKKIQFile::CreateQFileName(std::string& destination, const char* source)
{
    CKTraced("CKKIQFile::CreateQFileName", [&] { CreatePairName(destination, source, 'Q', 'I', "_Q.kiq"); });
}

bool CKKIQFile::SpanToSampleRate(double& sampleRate, double span)
{
    for (const SpanRateRow& row : kSpanRateTable) {
        // Table spans lie at least 100 Hz apart, so the 1 Hz tolerance cannot match two rows:
        // 5000.4 finds the 5000 Hz row, while 3000 finds none and is returned as its own rate.
        if (std::fabs(span - row.span) <= 1.0) {
            sampleRate = row.sampleRate;
            return true;
        }
    }
    sampleRate = span;
    return false;
}

bool CKKIQFile::SampleRateToSpan(double& span, double sampleRate)
{
    // The 50 MHz rate stands for 40 MHz: the later of the two rows.
    for (auto it = kSpanRateTable.rbegin(); it != kSpanRateTable.rend(); ++it) {
        // The tolerance lets a rate rounded to whole hertz find its row: 12207 matches 12207.03125
        // and gives 5000 Hz.
        if (std::fabs(sampleRate - it->sampleRate) <= 1.0) {
            span = it->span;
            return true;
        }
    }
    span = sampleRate;
    return false;
}

void CKKIQFile::WriteKavroText(uint8_t* header)
{
    CKTraced("CKKIQFile::WriteKavroText", [&] {
        CheckHeader(header);
        PutText(header, kFieldKavro, kWidthKavro, "Kavro TNR v2.1");
    });
}

void CKKIQFile::WriteFileFormat(uint8_t* header, bool isIFile)
{
    CKTraced("CKKIQFile::WriteFileFormat", [&] {
        CheckHeader(header);
        PutText(header, kFieldFileFormat, kWidthFileFormat, isIFile ? "File Format = 1" : "File Format = 2");
    });
}

void CKKIQFile::WriteMarkerSize(uint8_t* header)
{
    CKTraced("CKKIQFile::WriteMarkerSize", [&] {
        CheckHeader(header);
        // The 26 is written out here and has to change together with kMarkerRecordSize.
        PutText(header, kFieldMarkerSize, kWidthMarkerSize, "Marker Size = 26");
    });
}

void CKKIQFile::WriteMarkerCount(uint8_t* header)
{
    CKTraced("CKKIQFile::WriteMarkerCount", [&] {
        CheckHeader(header);
        // At 17 characters this fills the 18-byte field up to its one required blank, so the count
        // has no room for a fifth digit.
        PutText(header, kFieldMarkerCount, kWidthMarkerCount, "Marker Cnt = 0000");
    });
}

void CKKIQFile::WriteProtect(uint8_t* header)
{
    CKTraced("CKKIQFile::WriteProtect", [&] {
        CheckHeader(header);
        PutText(header, kFieldProtect, kWidthProtect, "Protect = 0");
    });
}

void CKKIQFile::WriteSpan(uint8_t* header, double span)
{
    CKTraced("CKKIQFile::WriteSpan", [&] {
        CheckHeader(header);
        PutText(header, kFieldSpan, kWidthSpan, WholeUnitsText("Span = ", span, true));
    });
}

void CKKIQFile::WriteRBW(uint8_t* header, double rbw)
{
    CKTraced("CKKIQFile::WriteRBW", [&] {
        CheckHeader(header);
        PutText(header, kFieldRBW, kWidthRBW, WholeUnitsText("RBW = ", rbw, false));
    });
}

void CKKIQFile::WriteCenterFreq(uint8_t* header, double centerFreq)
{
    CKTraced("CKKIQFile::WriteCenterFreq", [&] {
        CheckHeader(header);
        if (!std::isfinite(centerFreq))
            FieldDoesNotFit();
        std::string number;
        const char* unit = "Hz";
        // From 1 kHz up the decimals resolve 1 Hz in every unit: 1234567.8 Hz becomes "1.234568
        // MHz". Negative values of any size take this first branch and are written in Hz.
        if (centerFreq < 1e3) {
            number = CKNumberText::FormatFixed(centerFreq, 6);
        } else if (centerFreq < 1e6) {
            number = CKNumberText::FormatFixed(centerFreq / 1e3, 3);
            unit = "KHz";
        } else if (centerFreq < 1e9) {
            number = CKNumberText::FormatFixed(centerFreq / 1e6, 6);
            unit = "MHz";
        } else {
            number = CKNumberText::FormatFixed(centerFreq / 1e9, 9);
            unit = "GHz";
        }
        // Prefix and unit leave 13 characters for a GHz number, just enough for 999.999999999;
        // from 1000 GHz on PutText refuses the text.
        PutText(header, kFieldCenterFreq, kWidthCenterFreq, "Center Freq = " + number + " " + unit);
    });
}

void CKKIQFile::WriteScaleFactor(uint8_t* header, float scaleFactor)
{
    CKTraced("CKKIQFile::WriteScaleFactor", [&] {
        CheckHeader(header);
        if (!std::isfinite(scaleFactor))
            FieldDoesNotFit();
        PutText(header, kFieldScaleFactor, kWidthScaleFactor,
                "SCF = " + ScientificText(static_cast<double>(scaleFactor), 6));
    });
}

void CKKIQFile::WriteSampleRate(uint8_t* header, double sampleRate)
{
    CKTraced("CKKIQFile::WriteSampleRate", [&] {
        CheckHeader(header);
        if (!std::isfinite(sampleRate) || sampleRate <= 0.0)
            FieldDoesNotFit();
        const std::string prefix = "Sample Rate = ";
        // 32 bytes less one blank and the 14-character prefix leave 17 characters for the number.
        const std::size_t room = static_cast<std::size_t>(kWidthSampleRate) - 1 - prefix.size();
        std::string number;
        if (sampleRate == std::floor(sampleRate)) {
            number = CKNumberText::FormatFixed(sampleRate, 0);
        } else {
            // 12207.03125 fits as it is. For 100 / 3 the shortest text, 33.333333333333336, has 18
            // characters, so the loop drops decimals until 14 are left and the text has 17. A
            // number still too long after that is refused by PutText.
            number = ShortestFixedText(sampleRate);
            // Too many digits for the field: as many decimals as it holds.
            for (int decimals = 16; number.size() > room && decimals >= 1; --decimals)
                number = CKNumberText::FormatFixed(sampleRate, decimals);
        }
        PutText(header, kFieldSampleRate, kWidthSampleRate, prefix + number);
    });
}

void CKKIQFile::ComposeHeader(uint8_t* header, bool isIFile, double sampleRate, double centerFreq,
                              double rbw, float scaleFactor)
{
    CKTraced("CKKIQFile::ComposeHeader", [&] {
        CheckHeader(header);
        std::memset(header, 0, kHeaderSize);
        // Low byte first: 16384 is 0x4000, stored as 0x00 0x40.
        header[0] = static_cast<uint8_t>(kHeaderSize & 0xFF);
        header[1] = static_cast<uint8_t>((kHeaderSize >> 8) & 0xFF);
        WriteKavroText(header);
        WriteFileFormat(header, isIFile);
        WriteMarkerSize(header);
        WriteMarkerCount(header);
        WriteProtect(header);
        double span = 0.0;
        // The result can be ignored because span is set either way: 50 MHz gives 40 MHz, and a
        // rate outside the table, such as 8000 Hz, is written as a span of 8 KHz.
        SampleRateToSpan(span, sampleRate);
        WriteSpan(header, span);
        WriteCenterFreq(header, centerFreq);
        WriteRBW(header, rbw);
        WriteScaleFactor(header, scaleFactor);
        WriteSampleRate(header, sampleRate);
        // Runs after all writers so that it pads whatever they left. Starting behind the two
        // length bytes matters: blanking the zero low byte would turn the length 0x4000 into
        // 0x4020, or 16416.
        for (int i = kTextAreaStart; i < kTextAreaEnd; ++i) {
            if (header[i] == 0)
                header[i] = ' ';
        }
    });
}
