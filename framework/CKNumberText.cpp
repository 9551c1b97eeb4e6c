/*
 * Writes and reads numbers with std::to_chars and std::from_chars, which ignore the locale.
 * Reading is built in three layers: Scan takes the leading number, ScanWhole also checks the
 * character after it, and ParseWhole lets nothing but blanks stand around it. Each layer works on
 * its own pointer and value and stores them only at the end, so a failure leaves the caller's
 * variables as they were.
 */
#include "framework/CKNumberText.h"

#include <charconv>
#include <cstring>
#include <system_error>
#include <type_traits>

namespace {

// Room for the longest fixed text: 309 integer digits, sign, point and 100 decimals.
constexpr int kMaxDecimals = 100;
// The longest text takes 309 + 1 + 1 + 100 = 411 characters, so this leaves room to spare.
constexpr std::size_t kTextRoom = 512;

template <typename T>
std::string ToChars(T value, std::chars_format format, int precision)
{
    char buf[kTextRoom];
    std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value, format, precision);
    if (r.ec != std::errc())
        return std::string();
    // to_chars writes no terminating zero, so the length comes from r.ptr.
    return std::string(buf, r.ptr);
}

int ClampPrecision(int precision)
{
    if (precision < 0)
        return 6;
    return precision > kMaxDecimals ? kMaxDecimals : precision;
}

// Finds the start of the number after blanks and an optional '+' (which
// std::from_chars does not take). Returns null when a '+' is followed by
// another sign.
const char* SkipToNumber(const char* p)
{
    while (*p && CKNumberText::IsBlank(*p))
        ++p;
    if (*p == '+') {
        ++p;
        // from_chars takes a '-' itself, so without this test "+-5" would be read as -5.
        if (*p == '+' || *p == '-')
            return nullptr;
    }
    return p;
}

template <typename T>
bool Scan(const char*& text, T& value, std::chars_format format)
{
    if (!text)
        return false;
    const char* p = SkipToNumber(text);
    if (!p)
        return false;
    T parsed{};
    std::from_chars_result r;
    // The integer form of from_chars takes a base in place of a format. With base 10, "0x10" is
    // read as 0 and the scan stops at the 'x'.
    if constexpr (std::is_integral_v<T>)
        r = std::from_chars(p, p + std::strlen(p), parsed, 10);
    else
        r = std::from_chars(p, p + std::strlen(p), parsed, format);
    // A number out of range fails just as a missing one does, although from_chars has then found
    // its digits.
    if (r.ec != std::errc())
        return false;
    value = parsed;
    text = r.ptr;
    return true;
}

template <typename T>
bool ScanWhole(const char*& text, T& value, std::string_view ends)
{
    const char* p = text;
    T parsed{};
    if (!Scan(p, parsed, std::chars_format::general))
        return false;
    // The character after the number is tested but not consumed. "2,5" stops at the ',' and is
    // refused unless `ends` holds one; "12<" with `ends` "<" gives 12 and leaves text at the '<'.
    if (*p != '\0' && !CKNumberText::IsBlank(*p) && ends.find(*p) == std::string_view::npos)
        return false;
    value = parsed;
    text = p;
    return true;
}

template <typename T>
bool ParseWhole(std::string_view text, T& value)
{
    // Scanned from a terminated copy: a view need not end in a zero, and one
    // that holds a zero would end there.
    if (text.find('\0') != std::string_view::npos)
        return false;
    const std::string copy(text);
    const char* p = copy.c_str();
    T parsed{};
    if (!ScanWhole(p, parsed, {}))
        return false;
    // " 12 " stops after the 2, and this loop passes the last blank, so it is accepted; "12 Hz"
    // stops at the 'H' and is refused below.
    while (CKNumberText::IsBlank(*p))
        ++p;
    if (*p != '\0')
        return false;
    value = parsed;
    return true;
}

} // namespace

std::string CKNumberText::FormatFixed(double value, int decimals)
{
    return ToChars(value, std::chars_format::fixed, ClampPrecision(decimals));
}

// `digits` counts significant digits, not decimals: 1234.5 with 3 gives 1.23e+03. The exponent
// keeps its two digits here, unlike in FormatScientific.
std::string CKNumberText::FormatGeneral(double value, int digits)
{
    return ToChars(value, std::chars_format::general, ClampPrecision(digits));
}

std::string CKNumberText::FormatGeneral(float value, int digits)
{
    return ToChars(value, std::chars_format::general, ClampPrecision(digits));
}

void CKNumberText::AppendScientific(std::string& out, double value, int decimals, bool upperCase)
{
    char buf[kTextRoom];
    std::to_chars_result r =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, ClampPrecision(decimals));
    if (r.ec != std::errc())
        return;
    char* end = r.ptr;
    // "inf" and "nan" hold no 'e', so e is null for them and they skip the widening.
    char* e = static_cast<char*>(std::memchr(buf, 'e', static_cast<std::size_t>(end - buf)));
    if (e && end - (e + 2) < 3) {
        // "e+dd": widen the exponent to three digits.
        const std::ptrdiff_t digits = end - (e + 2);
        // For 1.5e+07 the digits "07" move one place right and a '0' fills the gap, giving
        // 1.5e+007; an exponent such as e-308 has three digits already and never gets here. The
        // two ranges overlap, so memcpy would not do.
        std::memmove(e + 2 + (3 - digits), e + 2, static_cast<std::size_t>(digits));
        std::memset(e + 2, '0', static_cast<std::size_t>(3 - digits));
        end = e + 5;
    }
    // Done last, because the search above looks for a small 'e'. It raises the letters of "inf"
    // and "nan" too.
    if (upperCase) {
        for (char* p = buf; p < end; ++p) {
            if (*p >= 'a' && *p <= 'z')
                *p = static_cast<char>(*p - 'a' + 'A');
        }
    }
    out.append(buf, end);
}

std::string CKNumberText::FormatScientific(double value, int decimals, bool upperCase)
{
    std::string text;
    AppendScientific(text, value, decimals, upperCase);
    return text;
}

bool CKNumberText::ScanInt(const char*& text, int& value)
{
    return Scan(text, value, std::chars_format::general);
}

// The general format takes plain and exponent forms, and also the words "inf" and "nan", so
// success does not mean that the value is finite.
bool CKNumberText::ScanDouble(const char*& text, double& value)
{
    return Scan(text, value, std::chars_format::general);
}

bool CKNumberText::ScanFloat(const char*& text, float& value)
{
    return Scan(text, value, std::chars_format::general);
}

bool CKNumberText::ScanWholeInt(const char*& text, int& value, std::string_view ends)
{
    return ScanWhole(text, value, ends);
}

bool CKNumberText::ScanWholeDouble(const char*& text, double& value, std::string_view ends)
{
    return ScanWhole(text, value, ends);
}

bool CKNumberText::ScanWholeFloat(const char*& text, float& value, std::string_view ends)
{
    return ScanWhole(text, value, ends);
}

bool CKNumberText::ParseInt(std::string_view text, int& value)
{
    return ParseWhole(text, value);
}

bool CKNumberText::ParseDouble(std::string_view text, double& value)
{
    return ParseWhole(text, value);
}

bool CKNumberText::ParseFloat(std::string_view text, float& value)
{
    return ParseWhole(text, value);
}
