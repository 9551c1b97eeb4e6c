#pragma once
// A unit-circle value held in double, for the phase recurrences of the
// chirp-Z transform and the frequency shift: the recurrence runs in double and
// only its results are rounded to samples.

#include <cmath>

struct CKPhasor {
    double re;
    double im;

    // exp(j angle).
    static CKPhasor FromAngle(double angle) { return {std::cos(angle), std::sin(angle)}; }

    friend CKPhasor operator*(const CKPhasor& x, const CKPhasor& y)
    {
        return {x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re};
    }
};
