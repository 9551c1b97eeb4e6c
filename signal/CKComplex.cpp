/*
 * Gives the phase angle and the arithmetic of complex samples. Sums, products and quotients are
 * worked out in double and rounded to float at the end.
 */
#include "signal/CKComplex.h"

#include <cmath>
#include <numbers>

float CKComplex::Arg() const
{
    // Negative zero also compares equal here; atan2 would give pi for im 0 with re -0.0, where
    // this branch gives 0.
    if (re == 0.0f) {
        if (im > 0.0f)
            return static_cast<float>(std::numbers::pi / 2.0);
        if (im < 0.0f)
            return static_cast<float>(-std::numbers::pi / 2.0);
        return 0.0f;
    }
    return static_cast<float>(std::atan2(static_cast<long double>(im), static_cast<long double>(re)));
}

CKComplex CKComplex::operator+=(const CKComplex& b)
{
    re = static_cast<float>(static_cast<double>(re) + b.re);
    im = static_cast<float>(static_cast<double>(im) + b.im);
    return *this;
}

CKComplex operator+(const CKComplex& a, const CKComplex& b)
{
    return CKComplex(static_cast<float>(static_cast<double>(a.re) + b.re),
                     static_cast<float>(static_cast<double>(a.im) + b.im));
}

CKComplex operator*(const CKComplex& a, const CKComplex& b)
{
    double ar = a.re, ai = a.im, br = b.re, bi = b.im;
    return CKComplex(static_cast<float>(ar * br - ai * bi), static_cast<float>(ai * br + ar * bi));
}

CKComplex operator/(const CKComplex& a, const CKComplex& d)
{
    double dr = d.re, di = d.im;
    float m = static_cast<float>(dr * dr + di * di);
    // Written as a negation so that not-a-number is caught too. A divisor of 1e-30 squares to
    // 1e-60, which is 0 as a float, and yields 0 + 0j.
    if (!(m > 0.0f))
        return CKComplex();
    double ar = a.re, ai = a.im;
    return CKComplex(static_cast<float>((ar * dr + ai * di) / m),
                     static_cast<float>((ai * dr - ar * di) / m));
}
