#pragma once
// Numbers of the text headers of recordings (tiq, Agilent bin, WARP), read
// whole: a value's text is the number, with blanks around it, and nothing
// else. Read from its first digit, as these headers once were, a value
// written with a decimal comma ("2,663630e-10") or in hexadecimal ("0x10")
// passed for its leading digits (2, 0) without a word. Numbers are read with
// '.' whatever the process locale, and a value out of its type's range or
// not finite does not read.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace CKHeaderText {

// How a value reads.
enum class Whole {
    NoNumber, // no digit after `from`: a word, "nan", nothing
    Read,     // the number, and nothing after it but what may end it
    NotWhole, // a value that is no number read whole
};

// The value whose text begins at `from` (after a key, an element's content,
// an attribute's), read whole: blanks, the number (a sign and, for a decimal
// number, a leading point before its digits are its own: "-.5"), then only
// blanks up to the end of `line` or up to one of the characters of `ends`
// (the quote that closes an attribute). Anything else before or after its
// digits ("2,5", "0x10", "1.2.3", "5abc", "1e", "x5"), a number out of its
// type's range, or a point before an integer's digits makes it NotWhole.
// `cut`: the line may go on beyond `line` (a line reader cut it off), so its
// end ends no number.
Whole SignedIntegerWhole(std::string_view line, std::size_t from, int64_t& value, std::string_view ends = {},
                         bool cut = false);
Whole SignedDoubleWhole(std::string_view line, std::size_t from, double& value, std::string_view ends = {},
                        bool cut = false);
Whole SignedFloatWhole(std::string_view line, std::size_t from, float& value, std::string_view ends = {},
                       bool cut = false);

// Whether `text` is a whole number and nothing else but blanks around it
// ("12", " -3 "), which then goes to `value`: a count or a divisor written as
// "2.5", "1e308" or "nan" is none, where reading its first digits would take
// it for 2, 1 or nothing.
bool WholeNumber(std::string_view text, int64_t& value);

// The same for a decimal number ("-0", "1.5e3", "nan"), where "0x10" or
// "2 Hz" is none: read by their first digits they would pass for 0 and 2.
bool DecimalNumber(std::string_view text, double& value);

} // namespace CKHeaderText
