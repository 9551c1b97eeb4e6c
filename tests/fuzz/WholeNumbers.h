#pragma once
// What the targets of the readers of numbers in text check an accepted value
// against: the words of its line, each of which must be one number read
// whole (CKNumberText's parsers of a whole text), never the leading digits of
// a longer word such as "2,5;1", "0x10", "1.2.3" or "5abc".

#include "framework/CKNumberText.h"

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <type_traits>
#include <string_view>
#include <vector>

namespace lvfuzz {

// The first `most` words of the text: runs of characters that are neither
// blanks nor one of `separators`.
inline std::vector<std::string_view> Words(std::string_view text, std::string_view separators, std::size_t most)
{
    auto apart = [&](char c) { return CKNumberText::IsBlank(c) || separators.find(c) != std::string_view::npos; };
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (words.size() < most) {
        while (at < text.size() && apart(text[at]))
            ++at;
        if (at == text.size())
            break;
        const std::size_t start = at;
        while (at < text.size() && !apart(text[at]))
            ++at;
        words.push_back(text.substr(start, at - start));
    }
    return words;
}

// The text up to its first zero byte, as a reader of C text sees it.
inline std::string_view UpToZero(std::string_view text)
{
    return text.substr(0, std::min(text.find('\0'), text.size()));
}

// Whether the word is a decimal number (sign, digits with at most one point,
// an exponent) too small in magnitude for a double: strtod says so with
// ERANGE and a result that is not infinite.
inline bool UnderflowingDecimal(std::string_view word)
{
    std::size_t i = 0;
    if (i < word.size() && (word[i] == '+' || word[i] == '-'))
        ++i;
    std::size_t digits = 0;
    bool point = false;
    for (; i < word.size(); ++i) {
        if (word[i] >= '0' && word[i] <= '9')
            ++digits;
        else if (word[i] == '.' && !point)
            point = true;
        else
            break;
    }
    if (digits == 0)
        return false;
    if (i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
        ++i;
        if (i < word.size() && (word[i] == '+' || word[i] == '-'))
            ++i;
        const std::size_t from = i;
        while (i < word.size() && word[i] >= '0' && word[i] <= '9')
            ++i;
        if (i == from)
            return false;
    }
    if (i != word.size())
        return false;
    const std::string copy(word);
    errno = 0;
    const double v = std::strtod(copy.c_str(), nullptr);
    return errno == ERANGE && std::isfinite(v);
}

// The value a text recording's reader may take from a word: the word read
// whole as a T; a value beyond a float's range is read as a double and
// rounded when it fits, one too small for a double is a signed zero; never
// one that is not finite.
template <typename T>
bool RecordingValue(std::string_view word, T& value)
{
    T v{};
    double wide = 0.0;
    bool parsed = false;
    if constexpr (std::is_same_v<T, float>)
        parsed = CKNumberText::ParseFloat(word, v);
    if (!parsed) {
        if (CKNumberText::ParseDouble(word, wide)) {
            if (!(std::fabs(wide) <= static_cast<double>(std::numeric_limits<T>::max())))
                return false;
            v = static_cast<T>(wide);
        } else if (UnderflowingDecimal(word)) {
            v = word[0] == '-' ? -T(0) : T(0);
        } else {
            return false;
        }
    }
    if (!std::isfinite(v))
        return false;
    value = v;
    return true;
}

// One line of a text recording in a layout (1 "Value", 2 "Time Value", 3 "I
// Q", 4 "Time I Q") as its words give it: its first one, two or three words,
// apart at blanks and commas, must each be a value read whole; whatever
// follows them is no part of them.
inline bool RecordingLine(std::string_view line, int layout, double& time, float& first, float& second)
{
    const bool timed = layout == 2 || layout == 4;
    const bool complex = layout == 3 || layout == 4;
    const std::size_t need = 1 + (timed ? 1 : 0) + (complex ? 1 : 0);
    const std::vector<std::string_view> words = Words(line, ",", need);
    if (words.size() < need)
        return false;
    std::size_t k = 0;
    time = 0.0;
    first = 0.0f;
    second = 0.0f;
    if (timed && !RecordingValue(words[k++], time))
        return false;
    if (!RecordingValue(words[k++], first))
        return false;
    return !complex || RecordingValue(words[k], second);
}

// Whether two values read from text are the same (NaN the same as NaN).
template <typename T>
bool SameValue(T a, T b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace lvfuzz
