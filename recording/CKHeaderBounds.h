#pragma once
// The bounds within which a value read from a recording's header can be true
// of a recording the program plays. Every reader checks its sample rate and
// its scale here; a value outside them is treated as its format treats a
// missing or corrupt value (the kiq reader's default with its warning, the
// other readers' refusal naming the parameter), and a value that does not
// read as a number at all (such as "nan") counts as invalid, not as missing.
//
// The sample rate: the time arithmetic of dates and times (CKTime::Normalize)
// takes offsets up to 1e12 s, so a rate below 1 Hz would put the end of a
// recording of 1e12 points beyond it (an Agilent XDelta of 1E+300 made the
// view spectrogram's paint fail with "Invalid second number in the time.");
// above 1e12 Hz a sample lasts less than the picosecond that the program's
// time entries and readouts resolve, and the kiq format's own header reader
// took no rate beyond it either.
//
// The scale: finite, not negative (a channel of zeros is written with a scale
// of 0), and such that the largest stored integer times it is still a finite
// 32-bit float.

#include <string>
#include <string_view>

namespace CKHeaderBounds {

constexpr double kMinSampleRateHz = 1.0;
constexpr double kMaxSampleRateHz = 1e12;

// A finite rate from kMinSampleRateHz to kMaxSampleRateHz.
bool IsSampleRate(double hz);

// factor is what one step of the stored integers is worth; largestStored is
// the magnitude of the largest stored integer (32768 for int16, 2^31 for
// int32, 128 for the WARP byte).
bool IsScale(double factor, double largestStored);

// 'The parameter "<parameter>" in the <file> is invalid: <why>'.
std::string InvalidText(std::string_view parameter, std::string_view file, std::string_view why);

// The reasons InvalidText gives for a rate and for a scale.
constexpr std::string_view kRateWhy = "it gives no sample rate from 1 Hz to 1e+12 Hz.";
constexpr std::string_view kScaleWhy = "it is no scale factor (a finite number, not negative).";

} // namespace CKHeaderBounds
