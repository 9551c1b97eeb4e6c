/*
 * Holds the values of one spectrogram cell and formats them for the pop-up: SetValues stores them
 * and asks for a repaint, and Lines builds its texts afresh from the stored fields.
 */
#include "plots/CKSpgmValueWndw.h"

#include "plots/CKAxisScale.h"

#include "framework/CKNumberText.h"

#include <cmath>

CKSpgmValueWndw::CKSpgmValueWndw() : CKValuePopupWndw(kInitialRect, "CKSpgmValueWndw::OnPaint") {}

void CKSpgmValueWndw::SetValues(double newTime, double newFreq, CKComplex newValue, int kind)
{
    time = newTime;
    freq = newFreq;
    value = newValue;
    magnitudeKind = kind;
    Repaint();
}

std::vector<std::string> CKSpgmValueWndw::Lines() const
{
    const double re = value.re, im = value.im;
    const double magnitude = std::sqrt(re * re + im * im);
    // The logarithm of zero is minus infinity, hence the fixed floor. A value of 3 + 4i has
    // magnitude 5 and shows as 13.979 dB or 23.979 dBm.
    double db = magnitude > 0.0 ? 20.0 * std::log10(magnitude) : -200.0;
    std::string magnitudeLine;
    if (magnitudeKind == kMagnitudeDbm)
        magnitudeLine = "Magnitude = " + CKNumberText::FormatFixed(db + 10.0, 3) + " dBm";
    else
        magnitudeLine = "Magnitude = " + CKNumberText::FormatFixed(db, 3) + " dB";
    // atan2 keeps the quadrant, so the phase runs from -180 to 180 degrees.
    return {
        AxisValueText(AxisRelativeTime, time, 4),
        AxisValueText(AxisRelativeFreq, freq, 4),
        magnitudeLine,
        "Phase = " + CKNumberText::FormatFixed(std::atan2(im, re) * 57.2957795131, 3) + " degrees",
        "(Real, Imag) = (" + CKNumberText::FormatFixed(re, 6) + ", " + CKNumberText::FormatFixed(im, 6) + ")",
    };
}
