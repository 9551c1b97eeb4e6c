#pragma once
// Times, frequencies, sample rates and powers as display text with an
// engineering unit chosen by magnitude, sharing the captions of CKUnits.
// Numbers always use '.' as the decimal point. Nothing here raises errors.
//
// Each helper returns a string, which holds any value (huge, infinite or not a
// number) whole. The buffer forms write at most bufferSize - 1 characters and
// a terminating zero, cutting a longer text; a null buffer or a size below 1
// does nothing.

#include <cstddef>
#include <string>

namespace plat {
class Window;
}

// Time units by |seconds|: psec below 1e-9, nsec below 1e-6, usec below 1e-3,
// msec below 1, else sec; the value carries the time's sign. 0 gives "0.0 sec";
// else 4 decimals for psec and 3 for the other units.
std::string FormatTime(double seconds);
void FormatTime(double seconds, char* buffer, std::size_t bufferSize);

// As FormatTime, with as many decimals as show the resolution in the chosen
// unit. A resolution of 0, or one that is not a number, gives FormatTime's
// decimals; at most 17 decimals are shown.
std::string FormatTimeWithResolution(double seconds, double resolution);
void FormatTimeWithResolution(double seconds, double resolution, char* buffer,
                              std::size_t bufferSize);

// Hz below 1e3, kHz below 1e6, MHz below 1e9, else GHz, with the decimals
// that GetDecimalsNeeded gives for the value shown.
std::string FormatFrequency(double hertz);
void FormatFrequency(double hertz, char* buffer, std::size_t bufferSize);

// The smallest number of decimals, 0 to 4, that shows the value exactly to
// within a relative 1e-6. Infinite values and values that are not a number
// need 0.
int GetDecimalsNeeded(double value);

// "%.2f dBm".
std::string FormatPower(float dBm);
void FormatPower(float dBm, char* buffer, std::size_t bufferSize);

// The number and unit of the time and sample-rate fields of the file
// information dialogs. Time: as FormatTime ("0.0" and "sec" for 0). Sample
// rate: "%.4f" and sps below 1e3, else "%.3f" of the rate in ksps, Msps or
// Gsps.
void GetTimeText(double seconds, std::string& number, std::string& unit);
void GetSampleRateText(double samplesPerSecond, std::string& number, std::string& unit);

// The same texts written into a dialog's fields: the time's number into
// control 1243 and its unit into 1246, the sample rate's number into 1242 and
// its unit into 1245. A null dialog does nothing. On the dialog's owner thread.
constexpr int kSampleRateNumberId = 1242;
constexpr int kTimeNumberId = 1243;
constexpr int kSampleRateUnitId = 1245;
constexpr int kTimeUnitId = 1246;
void SetTimeText(double seconds, plat::Window* dialog);
void SetSampleRateText(double samplesPerSecond, plat::Window* dialog);

// Puts "," between groups of three characters from the right: "1234567"
// becomes "1,234,567". Every character counts as a digit, so it is meant for
// plain counts. Texts shorter than 4 are left alone, and so is a text whose
// result would not fit the buffer (n + (n - 1) / 3 + 1 characters with the end).
void InsertThousandsSeparators(char* text, std::size_t bufferSize);
void InsertThousandsSeparators(std::string& text);

// The percentage a progress bar shows after step of steps: (step / steps)^1.7
// times 100, rounded. It moves slowly at first and faster towards the end.
// 0 steps, and steps at or below 0, give 0; steps beyond the end give 100.
int CalcPercentComplete(int step, int steps);
