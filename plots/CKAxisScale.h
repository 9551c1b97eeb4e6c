#pragma once
// Axis titles in engineering units, tick-label decimals and the colours of the
// 2-D plots. Stateless: the chart engine, the value pop-ups, the Axes Limits
// dialog and the spectrogram scales all use the same rules.
//
// Errors are heap CKErrors (code 0 with the texts below, code 1 for memory);
// each function names itself on the call stack.

#include "platform/Geometry.h"

#include <cstdint>
#include <string>

// What an axis shows. The unit part of a scaled title is chosen from the
// values on screen (see CKAxisScale).
enum AxisType : int32_t {
    AxisTime = 0,          // by both limits
    AxisRelativeTime = 1,  // by the span
    AxisFrequency = 2,     // by both limits
    AxisRelativeFreq = 3,  // by the span (or both limits, see MakeAxisLabel)
    AxisI = 4,
    AxisQ = 5,
    AxisReal = 6,
    AxisImaginary = 7,
    AxisAmplitude = 8,
    AxisMagnitude = 9,
    AxisMagnitudeDb = 10,
    AxisMagnitudeDbm = 11,
    AxisPowerDbm = 12,     // same title as 11; the chart engine rounds it differently
    AxisPhaseDeg = 13,
    AxisProbability = 14,
    AxisPulseWidth = 15,   // time units, by both limits
    AxisPulseWidthLog = 16,
    AxisAvgPowerDbm = 17,
    AxisPeakPowerDbm = 18,
};
inline constexpr int32_t kLastAxisType = AxisPeakPowerDbm;

// Colour indices of the 2-D plots; GetRGBColor gives the colour.
enum PlotColor : int32_t {
    PlotBlack = 0,
    PlotWhite = 1,
    PlotGrey = 2,
    PlotRed = 3,
    PlotGreen = 4,
    PlotBlue = 5,
    PlotYellow = 6,
};

class CKAxisScale {
public:
    // Title and unit factor (the value of one displayed unit in base units;
    // tick values are divided by it) for an axis from min to max. Time and
    // pulse-width axes pick their unit by both limits, relative time by the
    // span; frequency by both limits, relative frequency by the span unless
    // byLimits is set. "Invalid axis type." for a type outside 0..18.
    static void MakeAxisLabel(AxisType type, double min, double max, double& unitFactor,
                              std::string& title);
    static void MakeAxisLabel(AxisType type, bool byLimits, double min, double max,
                              double& unitFactor, std::string& title);
    // The same titles for one value: every scaled type picks its unit by the
    // magnitude of the value alone (value read-outs).
    static void MakeLabel(AxisType type, double value, double& unitFactor, std::string& title);
    // The text before its first "(" ("Magnitude (dBm)" gives "Magnitude ",
    // trailing blank kept); the whole text when it has none. Texts of 64
    // characters or more raise "Error copying string.".
    static std::string StripUnitsFromText(const std::string& text);
};

// The characters between the first "(" and the next ")" (at most 31; up to
// the end of the text when no ")" follows): "msec" from "Time (msec)". Empty
// when the text has no "(".
std::string GetUnitsText(const std::string& text);

// Decimals (0 to 4) needed to print count equally spaced values from first to
// last so that each shows whole. Values of magnitude 1e-5 or less, and values
// that are not finite, need none. A count below 1 gives 1.
int CalcNumDecimals(double first, double last, int count);

// 0x00RRGGBB of a plot colour; "Invalid color." (call stack "GetRGBColor") for
// an index outside 0..6.
plat::Rgb GetRGBColor(PlotColor index);
