#include "recording/CKHeaderText.h"

#include <charconv>
#include <cmath>
#include <type_traits>

namespace {

template <typename T>
bool ParseAt(std::string_view line, std::size_t start, T& value)
{
    if (start == std::string_view::npos || start >= line.size())
        return false;
    const char* first = line.data() + start;
    const char* last = line.data() + line.size();
    T parsed{};
    std::from_chars_result r;
    if constexpr (std::is_integral_v<T>)
        r = std::from_chars(first, last, parsed, 10);
    else
        r = std::from_chars(first, last, parsed, std::chars_format::general);
    if (r.ec != std::errc())
        return false;
    if constexpr (!std::is_integral_v<T>) {
        if (!std::isfinite(parsed))
            return false;
    }
    value = parsed;
    return true;
}

// The first digit after `from`, with a point and then a sign right before it.
// A '+' is stepped over (from_chars takes none); negative is set for '-'.
template <typename T>
bool SignedAt(std::string_view line, std::size_t from, T& value)
{
    std::size_t start = CKHeaderText::NumberStart(line, from);
    if (start == std::string_view::npos)
        return false;
    if constexpr (!std::is_integral_v<T>) {
        if (start > from && line[start - 1] == '.')
            --start;
    }
    bool negative = false;
    if (start > from && (line[start - 1] == '-' || line[start - 1] == '+'))
        negative = line[start - 1] == '-';
    T magnitude{};
    if (!ParseAt(line, start, magnitude))
        return false;
    value = negative ? -magnitude : magnitude;
    return true;
}

// `text` is one number of type T and nothing else but blanks around it.
template <typename T>
bool OnlyNumber(std::string_view text, T& value)
{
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
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

} // namespace

namespace CKHeaderText {

std::size_t NumberStart(std::string_view line, std::size_t from, bool minusStarts)
{
    for (std::size_t i = from; i < line.size(); ++i) {
        const char c = line[i];
        if ((c >= '0' && c <= '9') || (minusStarts && c == '-'))
            return i;
    }
    return std::string_view::npos;
}

bool IntegerAfter(std::string_view line, std::size_t from, int64_t& value)
{
    return ParseAt(line, NumberStart(line, from), value);
}

bool DoubleAfter(std::string_view line, std::size_t from, double& value, bool minusStarts)
{
    return ParseAt(line, NumberStart(line, from, minusStarts), value);
}

bool FloatAfter(std::string_view line, std::size_t from, float& value)
{
    return ParseAt(line, NumberStart(line, from), value);
}

bool SignedIntegerAfter(std::string_view line, std::size_t from, int64_t& value)
{
    return SignedAt(line, from, value);
}

bool SignedDoubleAfter(std::string_view line, std::size_t from, double& value)
{
    return SignedAt(line, from, value);
}

bool SignedFloatAfter(std::string_view line, std::size_t from, float& value)
{
    return SignedAt(line, from, value);
}

bool WholeNumber(std::string_view text, int64_t& value)
{
    return OnlyNumber(text, value);
}

bool DecimalNumber(std::string_view text, double& value)
{
    return OnlyNumber(text, value);
}

} // namespace CKHeaderText
