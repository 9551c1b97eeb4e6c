/*
 * Chooses titles, display units and decimals for plot axes, and looks up plot colours. A type
 * selects a row of a constant table; the row's rule and the magnitudes of the limits, the span or
 * a single value then select a unit, from which the factor and the title are composed. Nothing is
 * kept between calls. CKErrors are heap objects that the public methods label with their name and
 * pass on.
 */
#include "plots/CKAxisScale.h"

#include "framework/CKError.h"

#include <cmath>

namespace {

enum class UnitRule { None, Time, Frequency };

struct AxisDescription {
    const char* name;      // the title before the unit, or the whole title
    UnitRule rule;
    bool bySpan;           // the span decides instead of both limits
};

// Indexed by the AxisType value, so the rows must stand in the order of the enum. A bracket inside
// a name, as in "Pulse Width (log(sec))", is fixed text and brings no scaling.
const AxisDescription kAxes[] = {
    {"Time", UnitRule::Time, false},
    {"Relative Time", UnitRule::Time, true},
    {"Frequency", UnitRule::Frequency, false},
    {"Relative Freq", UnitRule::Frequency, true},
    {"I", UnitRule::None, false},
    {"Q", UnitRule::None, false},
    {"Real", UnitRule::None, false},
    {"Imaginary", UnitRule::None, false},
    {"Amplitude", UnitRule::None, false},
    {"Magnitude", UnitRule::None, false},
    {"Magnitude (dB)", UnitRule::None, false},
    {"Magnitude (dBm)", UnitRule::None, false},
    {"Magnitude (dBm)", UnitRule::None, false},
    {"Phase (deg)", UnitRule::None, false},
    {"Probability (%)", UnitRule::None, false},
    {"Pulse Width", UnitRule::Time, false},
    {"Pulse Width (log(sec))", UnitRule::None, false},
    {"Avg Power (dBm)", UnitRule::None, false},
    {"Peak Power (dBm)", UnitRule::None, false},
};
// Catches a missing or surplus row, but not two rows in the wrong order.
static_assert(sizeof(kAxes) / sizeof(kAxes[0]) == kLastAxisType + 1);

struct Unit {
    double bound;  // every tested magnitude below it picks this unit
    double factor;
    const char* text;
};

// Bounds must ascend, since the first match wins. 0.0005 s lies below 1e-3 and reads 500 usec;
// exactly 0.001 s does not and reads 1 msec.
const Unit kTimeUnits[] = {
    {1e-9, 1e-12, "psec"}, {1e-6, 1e-9, "nsec"}, {1e-3, 1e-6, "usec"}, {1.0, 1e-3, "msec"},
};
// Used when no bound fits, so its own bound is not tested.
const Unit kSeconds = {0.0, 1.0, "sec"};
const Unit kFrequencyUnits[] = {{1e3, 1.0, "Hz"}, {1e6, 1e3, "kHz"}, {1e9, 1e6, "MHz"}};
const Unit kGigahertz = {0.0, 1e9, "GHz"};

// The first unit whose bound both magnitudes lie below (a NaN is below none).
template <std::size_t N>
const Unit& PickUnit(const Unit (&units)[N], const Unit& last, double a, double b)
{
    // The larger magnitude decides: limits of 0 and 2.5e6 Hz fail the 1e6 bound and take MHz, so
    // the axis runs from 0 to 2.5.
    for (const Unit& u : units)
        if (a < u.bound && b < u.bound)
            return u;
    return last;
}

const AxisDescription& Describe(AxisType type)
{
    // Negative types are refused as well: they would index before the table.
    if (type < 0 || type > kLastAxisType)
        throw new CKError("Invalid axis type.");
    return kAxes[type];
}

// Title and factor from the magnitudes that decide the unit.
void Compose(const AxisDescription& axis, double a, double b, double& unitFactor,
             std::string& title)
{
    if (axis.rule == UnitRule::None) {
        unitFactor = 1.0;
        title = axis.name;
        return;
    }
    const Unit& u = axis.rule == UnitRule::Time ? PickUnit(kTimeUnits, kSeconds, a, b)
                                                : PickUnit(kFrequencyUnits, kGigahertz, a, b);
    unitFactor = u.factor;
    title = std::string(axis.name) + " (" + u.text + ")";
}

} // namespace

void CKAxisScale::MakeAxisLabel(AxisType type, double min, double max, double& unitFactor,
                                std::string& title)
{
    // The other form names the method on the call stack.
    MakeAxisLabel(type, false, min, max, unitFactor, title);
}

void CKAxisScale::MakeAxisLabel(AxisType type, bool byLimits, double min, double max,
                                double& unitFactor, std::string& title)
{
    try {
        const AxisDescription& axis = Describe(type);
        // byLimits matters for relative frequency alone; relative time goes by its span
        // regardless. For 999.5e6 to 1000.5e6 Hz the span of 1e6 gives MHz, while the limits give
        // GHz.
        bool bySpan = axis.bySpan && !(byLimits && type == AxisRelativeFreq);
        if (bySpan) {
            double span = std::fabs(max - min);
            Compose(axis, span, span, unitFactor, title);
        } else {
            Compose(axis, std::fabs(min), std::fabs(max), unitFactor, title);
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKAxisScale::MakeAxisLabel");
        throw;
    }
}

void CKAxisScale::MakeLabel(AxisType type, double value, double& unitFactor, std::string& title)
{
    try {
        double m = std::fabs(value);
        // The row's bySpan flag is not consulted, as one value has no span.
        Compose(Describe(type), m, m, unitFactor, title);
    } catch (CKError* e) {
        e->AddFunctionName("CKAxisScale::MakeLabel");
        throw;
    }
}

std::string CKAxisScale::StripUnitsFromText(const std::string& text)
{
    // The text has always been copied into a 64-character buffer; keep its limit.
    if (text.size() >= 64) {
        CKError* e = new CKError("Error copying string.");
        e->AddFunctionName("CKAxisScale::StripUnitsFromText");
        throw e;
    }
    // Without a "(" find returns npos, and substr then takes the whole text.
    return text.substr(0, text.find('('));
}

std::string GetUnitsText(const std::string& text)
{
    std::size_t open = text.find('(');
    if (open == std::string::npos)
        return std::string();
    std::size_t close = text.find(')', open + 1);
    // The length stops before the ")". A "(" at the very end gives length 0 and an empty result,
    // as substr accepts a start equal to the size.
    std::size_t len = (close == std::string::npos ? text.size() : close) - (open + 1);
    return text.substr(open + 1, len < 31 ? len : 31);
}

int CalcNumDecimals(double first, double last, int count)
{
    if (count < 1)
        return 1;
    int result = 0;
    for (int i = 0; i < count; ++i) {
        // A single value is taken as it is; the formula would divide 0 by 0, and the NaN would be
        // skipped below.
        double v = count == 1 ? first : first + i * (last - first) / (count - 1);
        double a = std::fabs(v);
        // A value that is not finite has no exponent (and would not fit an int).
        if (!(a > 1e-5) || !std::isfinite(a))
            continue;
        // The power of ten of the value, cut towards zero. The 1e-5 pushes away from zero, so that
        // a logarithm of 2.9999999 for 1000 still gives 3.
        int e = static_cast<int>(a >= 1.0 ? std::log10(a) + 1e-5 : std::log10(a) - 1e-5);
        int j = -e;
        double m = a / std::pow(10.0, e);
        // Moves one decimal place at a time until the scaled value is whole or j reaches 4. For
        // 0.25, m goes 0.25, 2.5, 25 and j ends at 2; for 12.5 it goes 1.25, 12.5, 125 and j ends
        // at 1. The test for a zero `whole` prevents a division by zero.
        while (j < 4) {
            double whole = std::trunc(m + 1e-5);
            if (whole != 0.0 && std::fabs(m / whole - 1.0) < 1e-6)
                break;
            --e;
            ++j;
            m = a / std::pow(10.0, e);
        }
        // The neediest value sets the decimals for the whole axis: 0, 0.25, 0.5, 0.75, 1 need 2.
        // Large round values leave j negative and change nothing.
        if (j > result)
            result = j;
    }
    return result;
}

plat::Rgb GetRGBColor(PlotColor index)
{
    // In the order of PlotColor, whose value is the index.
    static const plat::Rgb kColours[] = {
        plat::MakeRgb(0, 0, 0),     plat::MakeRgb(255, 255, 255), plat::MakeRgb(128, 128, 128),
        plat::MakeRgb(255, 0, 0),   plat::MakeRgb(0, 180, 0),     plat::MakeRgb(0, 0, 255),
        plat::MakeRgb(255, 255, 0),
    };
    if (index < PlotBlack || index > PlotYellow)
        throw new CKError("Invalid color.", "GetRGBColor");
    return kColours[index];
}
