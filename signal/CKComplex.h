#pragma once
// The one in-memory sample of the system: an I/Q pair of 32-bit floats. Its
// layout is that of the vector library's complex element, so buffers of
// samples pass to the vector primitives as they are.

#include <cstddef>
#include <type_traits>

struct CKComplex {
    float re;
    float im;

    // A fresh buffer of samples holds zeros.
    CKComplex() : re(0.0f), im(0.0f) {}
    CKComplex(float real, float imag) : re(real), im(imag) {}

    // Phase angle in radians. With re exactly 0 (either sign): +pi/2 for
    // im > 0, -pi/2 for im < 0, else 0 (also when im is not a number).
    float Arg() const;

    // Results are computed in double and stored as floats.
    CKComplex operator+=(const CKComplex& b);
    friend CKComplex operator+(const CKComplex& a, const CKComplex& b);
    friend CKComplex operator*(const CKComplex& a, const CKComplex& b);
    // A divisor whose squared magnitude, rounded to a float, is not above 0
    // gives 0 + 0j.
    friend CKComplex operator/(const CKComplex& a, const CKComplex& d);
};

static_assert(sizeof(CKComplex) == 8, "a sample is two packed floats");
static_assert(std::is_standard_layout_v<CKComplex> && std::is_trivially_copyable_v<CKComplex>,
              "samples are copied as raw memory");
static_assert(offsetof(CKComplex, re) == 0 && offsetof(CKComplex, im) == 4,
              "I before Q, as the vector library's complex element");
