#pragma once
// Text of the result files: numbers written as printf's "%le" and "%.2f" and
// read back whole, with '.' as the decimal point whatever the process locale;
// lines read through CKTextLineReader (the first 1023 characters of each line
// count).

#include "framework/CKNumberText.h"
#include "recording/CKFileStream.h"
#include "recording/CKTextLineReader.h"

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

namespace cksearch {

// Lines of a result text file are short; a small buffer keeps a read of a
// small file from touching much fresh memory.
constexpr std::size_t kTextReadBuffer = 1 << 16;

// "%le": six decimals and an exponent of at least two digits.
inline void AppendExp(std::string& out, double value)
{
    char buf[64];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 6);
    out.append(buf, r.ptr);
}

// "%.2f" (a float is widened first, as printf does).
inline void AppendFixed2(std::string& out, double value)
{
    char buf[400];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
    out.append(buf, r.ptr);
}

inline bool Contains(std::string_view line, std::string_view tag)
{
    return line.find(tag) != std::string_view::npos;
}

// The numbers at the start of one line, taken one after the other (blanks
// between them skipped, text after the last one ignored). Each is read whole:
// the writers put a tab or the line's end after a number, so one followed by
// anything else ("-40,50", "0x10", "1.2.3", "50.00GSM") is no number, and its
// line no record, rather than its leading digits a wrong value.
class CKLineNumbers {
public:
    // scratch holds a terminated copy of the line; reuse it across lines.
    CKLineNumbers(std::string_view line, std::string& scratch)
    {
        scratch.assign(line);
        p_ = scratch.c_str();
    }
    bool Next(double& value) { return CKNumberText::ScanWholeDouble(p_, value); }
    bool Next(float& value) { return CKNumberText::ScanWholeFloat(p_, value); }

    template <typename... T>
    bool All(T&... values)
    {
        return (Next(values) && ...);
    }

private:
    const char* p_ = nullptr;
};

} // namespace cksearch
