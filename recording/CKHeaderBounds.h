#pragma once
// The bounds within which a value read from a recording's header can be true
// of a recording the program plays. Every reader checks its sample rate, its
// span and its scale here; a value outside them is treated as its format
// treats a missing or corrupt value (the kiq reader's default with its
// warning, the other readers' refusal naming the parameter), and a value that
// does not read as a number at all (such as "nan"), or not whole ("2,5",
// "0x10": what follows its digits is no part of it), counts as invalid, not
// as missing.
//
// The sample rate. What breaks is not a slow rate but a long recording: every
// time on a recording's axis is added to the time of day of its origin and
// normalised (CKTime::Normalize), which takes offsets up to 1e12 s and raised
// "Invalid second number in the time." beyond (an Agilent XDelta of 1E+300
// made the view spectrogram's paint fail so, a text recording of 1,001 lines
// 1e9 s apart its play). A recording may therefore last up to a tenth of it,
// kMaxDurationSeconds: the rest is room for the origin's time of day and for
// the views that reach past the recording's end. Within that bound the other
// time arithmetic holds at any rate: a sample index and its time convert into
// each other through doubles that resolve a sample as long as the count stays
// below 2^52, far more than any file holds, and a sample's length (the inverse
// of the rate) is at most the longest recording. Above 1e12 Hz a sample lasts
// less than the picosecond that the program's time entries and readouts
// resolve, and the kiq format's own header reader took no rate beyond it
// either.
//
// The span: a recording holds no band wider than its sample rate, so a header
// span above the rate (a tiq "AcquisitionBandwidth", which is the analyser's
// acquisition bandwidth, 40 or 110 MHz, and not what the file holds) is not
// the recording's span: each reader then takes the span it takes when the
// header gives none.
//
// The span is also no narrower than kNarrowestSpanHz, or than the rate when
// that is slower: the narrowest band the kiq format's own header reader
// takes. Much narrower spans open and then fail in play: the spectrum's first
// and last frequency, a half-span either side of the centre, become one
// number ("Stop frequency less than or equal to start frequency.").
//
// The scale: finite, not negative (a channel of zeros is written with a scale
// of 0), and such that the largest stored integer times it stays within
// kMaxAmplitude. Samples are 32-bit floats, and what playback and the
// searches make of them is too: the squared magnitude of a sample or of a
// spectrum bin (a window of mean 1 keeps a bin within the largest sample),
// the sums that averages, smoothing and histograms make of such powers, and
// the growth of the values inside a transform before it is scaled down (a
// chirp-z transform's inner FFTs). A kiq SCF of 1e26 put a full-scale sample
// at 2e35: its transform overflowed into NaN, and the spectrum's logarithm
// failed ("Error in vector math library routine."). At 1e14 a power is 1e28
// and leaves a factor of 3e10 (2^34) of the float range to those sums and
// that growth; recordings whose every sample lies near 1e14 play and search
// in every format; and 1e14 (+290 dBm) is far beyond any signal an
// instrument records. A header that writes a scale with a sign means it: read without
// it, "-1" would pass for a scale of 1 and turn every sample over.
//
// The centre frequency: finite and within kMaxSampleRateHz of 0 either way
// (a centre may be negative: a recording mixed down past 0 Hz). Beyond that
// every frequency on a plot's axis would be beyond what the readouts and the
// frequency entries take.

#include <cstdint>
#include <string>
#include <string_view>

namespace CKHeaderBounds {

constexpr double kMaxDurationSeconds = 1e11;
constexpr double kMaxSampleRateHz = 1e12;
// One sample must fit into the longest recording.
constexpr double kMinSampleRateHz = 1.0 / kMaxDurationSeconds;
constexpr double kNarrowestSpanHz = 1.0;
constexpr double kMaxAmplitude = 1e14;

// Why a sample rate cannot be true of a recording of `points` samples: empty
// when it can, else kRateWhy (not a finite rate above 0 up to
// kMaxSampleRateHz) or kDurationWhy (points / rate, with at least one point,
// beyond kMaxDurationSeconds).
std::string_view RateFault(double hz, int64_t points);

// RateFault(hz, points) is empty; one point: the rate alone.
bool IsSampleRate(double hz, int64_t points = 1);

// Raises a CKError with InvalidText(parameter, file, RateFault(hz, points))
// when the fault is not empty.
void CheckRate(double hz, int64_t points, std::string_view parameter, std::string_view file);

// A finite span no wider than the sample rate and no narrower than
// NarrowestSpan(sampleRate).
bool IsSpan(double span, double sampleRate);

// kNarrowestSpanHz, or the rate when that is less.
double NarrowestSpan(double sampleRate);

// A finite centre frequency within kMaxSampleRateHz of 0.
bool IsCentreFrequency(double hz);

// factor is what one step of the stored integers is worth; largestStored is
// the magnitude of the largest stored integer (32768 for int16, 2^31 for
// int32, 128 for the WARP byte). Finite, not negative, and
// factor * largestStored within kMaxAmplitude.
bool IsScale(double factor, double largestStored);

// Whether every sample of a recording whose largest magnitude is `largest`
// (a text recording's values) stays within kMaxAmplitude.
bool IsAmplitude(double largest);

// 'The parameter "<parameter>" in the <file> is invalid: <why>'.
std::string InvalidText(std::string_view parameter, std::string_view file, std::string_view why);

// The reasons InvalidText gives for a rate, for a recording too long, for a
// scale, for a span and for a centre frequency, and for a number that does
// not read.
constexpr std::string_view kRateWhy = "it gives no sample rate above 0 Hz and up to 1e+12 Hz.";
constexpr std::string_view kDurationWhy = "at this sample rate the recording would last longer than 1e+11 s.";
constexpr std::string_view kScaleWhy =
    "it is no scale factor (a finite number, not negative, that keeps every sample within 1e+14).";
constexpr std::string_view kSpanWhy =
    "it gives a span narrower than 1 Hz (or than the sample rate, when that is slower).";
constexpr std::string_view kCentreWhy = "it gives no centre frequency from -1e+12 Hz to 1e+12 Hz.";
// For a value without bounds of its own (a band's edge, a bandwidth) whose
// text does not read whole as a number: values with bounds take their own
// reason, since such a text gives them a NaN.
constexpr std::string_view kNumberWhy =
    "it does not read whole as a number (a decimal comma, \"0x\" or letters after its digits).";

} // namespace CKHeaderBounds
