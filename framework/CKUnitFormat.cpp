/*
 * Turns times, frequencies, power levels and sample rates into display text, for most of them in a
 * unit chosen by the size of the value. The std::string versions do the formatting, and their char
 * buffer overloads pass the result to CopyBounded, which cuts it to fit. Times go through
 * ChooseTimeUnit once zero has been dealt with, while frequencies take their decimals from
 * GetDecimalsNeeded. Other helpers fill dialog items, group digits in threes and compute a
 * progress percentage. No state is kept between calls.
 */
#include "framework/CKUnitFormat.h"

#include "framework/CKNumberText.h"
#include "framework/CKUnits.h"
#include "platform/Window.h"

#include <cmath>
#include <cstring>

namespace {

// Most decimals any helper prints; beyond it a double has no more digits to
// show.
constexpr int kMaxDecimals = 17;

void CopyBounded(const std::string& text, char* buffer, std::size_t bufferSize)
{
    // A size of zero must leave here, because bufferSize - 1 below would wrap to a huge unsigned
    // value.
    if (!buffer || bufferSize < 1)
        return;
    // One byte is kept for the terminator: ten characters going into 8 bytes are cut to 7.
    std::size_t n = text.size() < bufferSize - 1 ? text.size() : bufferSize - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

struct TimeUnit {
    UnitsType type;
    double size; // seconds per unit
};

// The sign is ignored, and a value on a limit takes the larger unit: 1e-3 gives MSec, not USec.
// Zero would land in PSec, so callers handle it first.
TimeUnit ChooseTimeUnit(double seconds)
{
    double a = std::fabs(seconds);
    if (a < 1e-9)
        return {UnitsType::PSec, 1e-12};
    if (a < 1e-6)
        return {UnitsType::NSec, 1e-9};
    if (a < 1e-3)
        return {UnitsType::USec, 1e-6};
    if (a < 1.0)
        return {UnitsType::MSec, 1e-3};
    return {UnitsType::Sec, 1.0};
}

std::string WithUnit(const std::string& number, UnitsType type)
{
    return number + " " + CKUnits::GetCaption(type);
}

// 10^e by repeated multiplication, inverted for negative e.
double PowerOfTen(int e)
{
    int n = e < 0 ? -e : e;
    double p = 1.0;
    for (int i = 0; i < n; ++i)
        p *= 10.0;
    return e < 0 ? 1.0 / p : p;
}

} // namespace

std::string FormatTime(double seconds)
{
    if (seconds == 0.0)
        return "0.0 sec";
    TimeUnit unit = ChooseTimeUnit(seconds);
    int decimals = unit.type == UnitsType::PSec ? 4 : 3;
    return WithUnit(CKNumberText::FormatFixed(seconds / unit.size, decimals), unit.type);
}

void FormatTime(double seconds, char* buffer, std::size_t bufferSize)
{
    if (buffer)
        CopyBounded(FormatTime(seconds), buffer, bufferSize);
}

std::string FormatTimeWithResolution(double seconds, double resolution)
{
    double r = std::fabs(resolution);
    // The negated test also sends a NaN resolution to FormatTime, which a plain r <= 0.0 would let
    // through.
    if (!(r > 0.0))
        return FormatTime(seconds);
    if (seconds == 0.0)
        return "0.0 sec";
    TimeUnit unit = ChooseTimeUnit(seconds);
    // One decimal per power of ten between unit and resolution: 0.0025 s at 1e-5 gives log10(1e-3
    // / 1e-5) = 2 decimals. The 0.01 keeps a logarithm that comes out just under 2 from being cut
    // to 1.
    double d = std::log10(unit.size / r) + 0.01;
    int decimals = 0;
    // Compared as a double before the cast, since a tiny resolution can make d too large for an
    // int, even infinite.
    if (d > kMaxDecimals)
        decimals = kMaxDecimals;
    else if (d > 0.0)
        decimals = static_cast<int>(d);
    return WithUnit(CKNumberText::FormatFixed(seconds / unit.size, decimals), unit.type);
}

void FormatTimeWithResolution(double seconds, double resolution, char* buffer,
                              std::size_t bufferSize)
{
    if (buffer)
        CopyBounded(FormatTimeWithResolution(seconds, resolution), buffer, bufferSize);
}

// Finds the fewest decimals, 0 to 4, that show the value to within a small tolerance, by scaling
// it up tenfold until it is nearly whole.
int GetDecimalsNeeded(double value)
{
    double x = std::fabs(value);
    if (!std::isfinite(x))
        return 0;
    // Also keeps zero away from log10.
    if (x <= 1e-5)
        return 4;
    double l = std::log10(x);
    // The cast cuts toward zero, so the nudge away from zero keeps exact powers of ten, such as
    // 0.001, on their own exponent.
    int e = static_cast<int>(x >= 1.0 ? l + 1e-5 : l - 1e-5);
    int d = -e;
    double m = x / PowerOfTen(e);
    // For 0.25, m runs through 0.25, 2.5 and 25, and the loop stops with d = 2. A third never
    // becomes whole and ends at 4.
    while (d < 4) {
        // The integer part in floating point: m reaches x * 1000, beyond int.
        double k = std::floor(m + 1e-5);
        // k is 0 while m is still below 1, and must not be divided by.
        if (k != 0.0 && std::fabs(m / k - 1.0) < 1e-6)
            break;
        --e;
        ++d;
        m = x / PowerOfTen(e);
    }
    return d < 0 ? 0 : d;
}

std::string FormatFrequency(double hertz)
{
    double a = std::fabs(hertz);
    UnitsType type = UnitsType::GHz;
    double shown = hertz / 1e9;
    if (a < 1e3) {
        type = UnitsType::Hz;
        shown = hertz;
    } else if (a < 1e6) {
        type = UnitsType::KHz;
        shown = hertz / 1e3;
    } else if (a < 1e9) {
        type = UnitsType::MHz;
        shown = hertz / 1e6;
    }
    // Decimals are counted on the scaled value: 2500000 Hz is shown as 2.5, with one decimal.
    return WithUnit(CKNumberText::FormatFixed(shown, GetDecimalsNeeded(shown)), type);
}

void FormatFrequency(double hertz, char* buffer, std::size_t bufferSize)
{
    if (buffer)
        CopyBounded(FormatFrequency(hertz), buffer, bufferSize);
}

std::string FormatPower(float dBm)
{
    return CKNumberText::FormatFixed(dBm, 2) + " dBm";
}

void FormatPower(float dBm, char* buffer, std::size_t bufferSize)
{
    if (buffer)
        CopyBounded(FormatPower(dBm), buffer, bufferSize);
}

void GetTimeText(double seconds, std::string& number, std::string& unit)
{
    if (seconds == 0.0) {
        number = "0.0";
        unit = CKUnits::GetCaption(UnitsType::Sec);
        return;
    }
    TimeUnit u = ChooseTimeUnit(seconds);
    // Unit and decimals match FormatTime; change both together, or the same time will read
    // differently in the two places.
    number = CKNumberText::FormatFixed(seconds / u.size, u.type == UnitsType::PSec ? 4 : 3);
    unit = CKUnits::GetCaption(u.type);
}

void GetSampleRateText(double samplesPerSecond, std::string& number, std::string& unit)
{
    double a = std::fabs(samplesPerSecond);
    if (a < 1e3) {
        number = CKNumberText::FormatFixed(samplesPerSecond, 4);
        unit = CKUnits::GetCaption(UnitsType::Sps);
    } else if (a < 1e6) {
        number = CKNumberText::FormatFixed(samplesPerSecond / 1e3, 3);
        unit = CKUnits::GetCaption(UnitsType::KSps);
    } else if (a < 1e9) {
        number = CKNumberText::FormatFixed(samplesPerSecond / 1e6, 3);
        unit = CKUnits::GetCaption(UnitsType::MSps);
    } else {
        number = CKNumberText::FormatFixed(samplesPerSecond / 1e9, 3);
        unit = CKUnits::GetCaption(UnitsType::GSps);
    }
}

void SetTimeText(double seconds, plat::Window* dialog)
{
    if (!dialog)
        return;
    std::string number, unit;
    GetTimeText(seconds, number, unit);
    dialog->SetItemText(kTimeNumberId, number);
    dialog->SetItemText(kTimeUnitId, unit);
}

void SetSampleRateText(double samplesPerSecond, plat::Window* dialog)
{
    if (!dialog)
        return;
    std::string number, unit;
    GetSampleRateText(samplesPerSecond, number, unit);
    dialog->SetItemText(kSampleRateNumberId, number);
    dialog->SetItemText(kSampleRateUnitId, unit);
}

// Counts from the right, so 1234567 becomes 1,234,567. Every character counts as a digit, a sign
// or decimal point too, so pass plain digits.
void InsertThousandsSeparators(std::string& text)
{
    std::size_t n = text.size();
    if (n < 4)
        return;
    std::string result;
    result.reserve(n + (n - 1) / 3);
    for (std::size_t i = 0; i < n; ++i) {
        // Characters left after this one; a group of three ends here.
        std::size_t after = n - 1 - i;
        result.push_back(text[i]);
        if (after > 0 && after % 3 == 0)
            result.push_back(',');
    }
    text = std::move(result);
}

void InsertThousandsSeparators(char* text, std::size_t bufferSize)
{
    if (!text || bufferSize < 1)
        return;
    // A text without its end inside the buffer is not touched.
    std::size_t n = strnlen(text, bufferSize);
    if (n == bufferSize || n < 4)
        return;
    // Seven digits need 7 + 2 + 1 = 10 bytes. A smaller buffer keeps its text unchanged, as
    // CopyBounded would otherwise cut off digits.
    if (bufferSize < n + (n - 1) / 3 + 1)
        return;
    std::string s(text, n);
    InsertThousandsSeparators(s);
    CopyBounded(s, text, bufferSize);
}

int CalcPercentComplete(int step, int steps)
{
    if (steps <= 0 || step <= 0)
        return 0;
    if (step >= steps)
        return 100;
    double fraction = static_cast<double>(step) / static_cast<double>(steps);
    // The exponent makes the figure lag behind the step count early on: 50 of 100 steps gives 31,
    // not 50. Adding 0.5 rounds to nearest, so 999 of 1000 already gives 100.
    return static_cast<int>(std::pow(fraction, 1.7) * 100.0 + 0.5);
}
