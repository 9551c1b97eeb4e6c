#pragma once
// Numbers picked out of the text headers of recordings (tiq, Agilent bin),
// where a value is found by a key somewhere in a line and read from the first
// digit after it, as the instruments' own readers do: text between the key and
// the digit (quotes, '>', blanks, units, a sign, a leading point) is passed
// over. Numbers are read with '.' whatever the process locale, and a value out
// of its type's range or not finite does not read.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace CKHeaderText {

// Where the number after `from` begins: the first decimal digit (or, when
// minusStarts, a '-' that comes first). npos when the line has none.
std::size_t NumberStart(std::string_view line, std::size_t from, bool minusStarts = false);

// The number that begins at NumberStart(line, from, minusStarts); false when
// there is none or it does not read.
bool IntegerAfter(std::string_view line, std::size_t from, int64_t& value);
bool DoubleAfter(std::string_view line, std::size_t from, double& value, bool minusStarts = false);
bool FloatAfter(std::string_view line, std::size_t from, float& value);

// As IntegerAfter and DoubleAfter, but a '-' (or '+') right before the first
// digit, or before a point right before it, is the number's sign, and such a
// point its decimal point: "-12.5" reads as -12.5 and "-.5" as -0.5.
bool SignedIntegerAfter(std::string_view line, std::size_t from, int64_t& value);
bool SignedDoubleAfter(std::string_view line, std::size_t from, double& value);
bool SignedFloatAfter(std::string_view line, std::size_t from, float& value);

// Whether `text` is a whole number and nothing else but blanks around it
// ("12", " -3 "), which then goes to `value`: a count or a divisor written as
// "2.5", "1e308" or "nan" is none, where reading its first digits would take
// it for 2, 1 or nothing.
bool WholeNumber(std::string_view text, int64_t& value);

// The same for a decimal number ("-0", "1.5e3", "nan"), where "0x10" or
// "2 Hz" is none: read by their first digits they would pass for 0 and 2.
bool DecimalNumber(std::string_view text, double& value);

} // namespace CKHeaderText
