#pragma once
// The small pop-up over a spectrogram picture that shows the cell under the
// mouse while the left button is down: its time, its frequency and its
// complex value as magnitude, phase and real and imaginary parts, five lines.
// A child of the spectrogram window on that window's owner thread (see
// CKValuePopupWndw).

#include "plots/CKValuePopupWndw.h"

#include "signal/CKComplex.h"

#include <string>
#include <vector>

class CKSpgmValueWndw : public CKValuePopupWndw {
public:
    // Where the pop-up first lies in its parent, and its size.
    static constexpr plat::Rect kInitialRect{100, 100, 300, 185};
    // The kind of magnitude shown in dBm (anything else shows dB).
    static constexpr int kMagnitudeDbm = 5;

    CKSpgmValueWndw();

    double time = 0.0;      // seconds
    double freq = 0.0;      // Hz
    CKComplex value;
    int magnitudeKind = kMagnitudeDbm;

    // The cell to show; the pop-up paints it at once.
    void SetValues(double newTime, double newFreq, CKComplex newValue, int kind);

    // The five lines as shown: time and frequency ("%s = %.4lf" of the axis
    // title and the value in its unit), "Magnitude = %.3f dBm" (20 log10|v| +
    // 10, a zero value counting as -200 before the 10) or "Magnitude = %.3f dB",
    // "Phase = %.3f degrees" and "(Real, Imag) = (%.6f, %.6f)".
    std::vector<std::string> Lines() const override;
};
