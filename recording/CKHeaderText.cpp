/*
 * Parses numbers strictly, accepting a value only when nothing but permitted text surrounds it.
 * WholeAt reads from a place within a line and tells a missing number from a malformed one;
 * OnlyNumber takes a text that is the number alone. The public functions choose the type through
 * their value argument, which is written only on success.
 */
#include "recording/CKHeaderText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <type_traits>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Checks sign, point and first digit by hand before from_chars sees the text, then checks what
// follows the number.
template <typename T>
CKHeaderText::Whole WholeAt(std::string_view line, std::size_t from, T& value, std::string_view ends, bool cut)
{
    using CKHeaderText::Whole;
    std::size_t at = std::min(from, line.size());
    // Without a digit the value counts as absent, unless the line was cut, since digits may follow
    // beyond the cut.
    if (line.find_first_of("0123456789", at) == std::string_view::npos)
        return cut ? Whole::NotWhole : Whole::NoNumber;
    while (at < line.size() && IsBlank(line[at]))
        ++at;
    // from_chars takes no '+', and the magnitude's sign is put on after.
    bool negative = false;
    if (at < line.size() && (line[at] == '-' || line[at] == '+')) {
        negative = line[at] == '-';
        ++at;
    }
    const bool point = at < line.size() && line[at] == '.';
    // ".5" is no whole number of anything that counts.
    if (point && std::is_integral_v<T>)
        return Whole::NotWhole;
    const std::size_t digit = point ? at + 1 : at;
    // Stops what from_chars would accept by itself, such as the second sign in "+-5" or the word
    // "inf".
    if (digit >= line.size() || !IsDigit(line[digit]))
        return Whole::NotWhole;
    T magnitude{};
    std::from_chars_result r;
    if constexpr (std::is_integral_v<T>)
        r = std::from_chars(line.data() + at, line.data() + line.size(), magnitude, 10);
    else
        r = std::from_chars(line.data() + at, line.data() + line.size(), magnitude, std::chars_format::general);
    if (r.ec != std::errc())
        return Whole::NotWhole;
    if constexpr (!std::is_integral_v<T>) {
        if (!std::isfinite(magnitude))
            return Whole::NotWhole;
    }
    std::size_t after = static_cast<std::size_t>(r.ptr - line.data());
    while (after < line.size() && IsBlank(line[after]))
        ++after;
    // from_chars stops at the first character it cannot use, so "2,5" is caught here by its comma.
    // At the end of a cut line "12" may be the start of "123" and is refused.
    if (after == line.size() ? cut : ends.find(line[after]) == std::string_view::npos)
        return Whole::NotWhole;
    value = negative ? -magnitude : magnitude;
    return Whole::Read;
}

// `text` is one number of type T and nothing else but blanks around it.
template <typename T>
bool OnlyNumber(std::string_view text, T& value)
{
    // Unlike IsBlank, this leaves out vertical tab and form feed.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    // from_chars takes no '+'; one sign at most.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return false;
    }
    if (text.empty())
        return false;
    T parsed{};
    std::from_chars_result r;
    if constexpr (std::is_integral_v<T>)
        r = std::from_chars(text.data(), text.data() + text.size(), parsed, 10);
    else
        r = std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::general);
    // Demanding that the whole text is used refuses "2.5" as an integer and "0x10" as either type.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

} // namespace

namespace CKHeaderText {

Whole SignedIntegerWhole(std::string_view line, std::size_t from, int64_t& value, std::string_view ends, bool cut)
{
    return WholeAt(line, from, value, ends, cut);
}

Whole SignedDoubleWhole(std::string_view line, std::size_t from, double& value, std::string_view ends, bool cut)
{
    return WholeAt(line, from, value, ends, cut);
}

// The range is that of float: "1e39" is NotWhole here but reads as a double.
Whole SignedFloatWhole(std::string_view line, std::size_t from, float& value, std::string_view ends, bool cut)
{
    return WholeAt(line, from, value, ends, cut);
}

bool WholeNumber(std::string_view text, int64_t& value)
{
    return OnlyNumber(text, value);
}

// "nan" and "inf" are accepted, so a caller that needs a finite value has to test for it.
bool DecimalNumber(std::string_view text, double& value)
{
    return OnlyNumber(text, value);
}

} // namespace CKHeaderText
