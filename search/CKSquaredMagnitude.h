#pragma once
// out[i] = (re^2 + im^2) * scale for n samples, in single precision: the
// power of each sample without the square root and square that a magnitude
// followed by its square would cost. A plain loop that the compiler turns
// into vector code; src and out must not overlap.

#include "signal/CKComplex.h"

inline void CKSquaredMagnitude(const CKComplex* __restrict src, int n, float scale, float* __restrict out)
{
    for (int i = 0; i < n; ++i)
        out[i] = (src[i].re * src[i].re + src[i].im * src[i].im) * scale;
}
