#pragma once
// Header numbers as the fuzz targets' checks read them: the text of a field,
// element or line is found here from the format's layout, and a number is
// that text when, blanks around it trimmed, it is one number read by
// std::from_chars to its end, apart from the readers' own scanners. A value a
// reader accepted from a header must be such a whole read of its text (or the
// format's default where the text does not read): a reader that took the
// leading digits of "2,5" or "0x10" fails these checks.

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace lvfuzz {

inline bool Blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

inline std::string_view Trim(std::string_view text)
{
    while (!text.empty() && Blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && Blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// `text`, blanks around it trimmed, as one number of type T (a '+' allowed
// before it); none when anything else is there.
template <typename T>
std::optional<T> Whole(std::string_view text)
{
    text = Trim(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+'))
            return std::nullopt;
    }
    if (text.empty())
        return std::nullopt;
    T value{};
    const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A hexadecimal number, an optional "0x" before its digits.
inline std::optional<uint64_t> WholeHex(std::string_view text)
{
    text = Trim(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    if (text.empty())
        return std::nullopt;
    uint64_t value = 0;
    const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

// In a key's line of a text header, the value's text: from the number's
// first digit, with a point and then a sign right before it (its own), to
// the end of the line. Empty when no digit follows the key.
inline std::string_view ValueFromDigits(std::string_view rest)
{
    std::size_t at = 0;
    while (at < rest.size() && !(rest[at] >= '0' && rest[at] <= '9'))
        ++at;
    if (at == rest.size())
        return {};
    if (at > 0 && rest[at - 1] == '.')
        --at;
    if (at > 0 && (rest[at - 1] == '-' || rest[at - 1] == '+'))
        --at;
    return rest.substr(at);
}

// The lines of a text, split at '\n'.
inline std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The text area of a kiq header (bytes 2 to 209) as the format defines it:
// top bits cleared, zero bytes and bytes beyond the header's length blank,
// letters upper-cased.
class KiqText {
public:
    KiqText(const uint8_t* data, std::size_t size) : text_(210, ' ')
    {
        const int length = size >= 2 ? static_cast<int16_t>(data[0] | data[1] << 8) : 0;
        for (std::size_t i = 2; i < text_.size(); ++i) {
            char c = i < size && static_cast<int>(i) < length ? static_cast<char>(data[i] & 0x7F) : 0;
            if (c == 0)
                c = ' ';
            else if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            text_[i] = c;
        }
    }

    // The value of a field that begins with `key`: after the key, blanks,
    // one character (the '=') and blanks. None when the field has no key or
    // nothing after it.
    std::optional<std::string_view> Value(int offset, int width, std::string_view key) const
    {
        const std::string_view field = std::string_view(text_).substr(static_cast<std::size_t>(offset),
                                                                      static_cast<std::size_t>(width));
        if (field.substr(0, key.size()) != key)
            return std::nullopt;
        std::size_t p = key.size();
        while (p < field.size() && field[p] == ' ')
            ++p;
        if (p >= field.size())
            return std::nullopt;
        ++p;
        while (p < field.size() && field[p] == ' ')
            ++p;
        return field.substr(p);
    }

    // A field's number; in a frequency field the unit word after it, with or
    // without a blank, gives hertz.
    std::optional<double> Number(int offset, int width, std::string_view key, bool withUnit) const
    {
        std::optional<std::string_view> value = Value(offset, width, key);
        if (!value)
            return std::nullopt;
        std::string_view text = Trim(*value);
        double factor = 1.0;
        if (withUnit) {
            const std::pair<std::string_view, double> units[] = {{"GHZ", 1e9}, {"MHZ", 1e6}, {"KHZ", 1e3},
                                                                  {"HZ", 1.0}};
            for (const auto& [word, f] : units) {
                if (text.ends_with(word)) {
                    text.remove_suffix(word.size());
                    factor = f;
                    break;
                }
            }
        }
        std::optional<double> number = Whole<double>(text);
        if (!number || !std::isfinite(*number * factor))
            return std::nullopt;
        return *number * factor;
    }

    std::optional<float> Float(int offset, int width, std::string_view key) const
    {
        std::optional<std::string_view> value = Value(offset, width, key);
        if (!value)
            return std::nullopt;
        std::optional<float> number = Whole<float>(*value);
        if (!number || !std::isfinite(*number))
            return std::nullopt;
        return number;
    }

private:
    std::string text_;
};

// The text of an XML element that begins at `at` (its '<'): after its first
// '>' up to the next '<' or line end. None without a '>' on its line.
inline std::optional<std::string_view> ElementText(std::string_view text, std::size_t at)
{
    const std::size_t close = text.find_first_of(">\n", at);
    if (close == std::string_view::npos || text[close] != '>')
        return std::nullopt;
    const std::size_t end = text.find_first_of("<\n", close + 1);
    return text.substr(close + 1, end == std::string_view::npos ? std::string_view::npos : end - close - 1);
}

} // namespace lvfuzz
