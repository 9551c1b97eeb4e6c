#pragma once
// The checks every block-processing entry point of this folder makes on the
// samples it is handed, in this order: "Null pointer to input data.",
// "Invalid number of input points." (n <= 0), "Invalid input sample rate."
// (a rate that is not above 0, NaN included). Each raises a heap CKError,
// code 0, with no name on the call stack: the caller adds its own.

#include "framework/CKError.h"
#include "signal/CKComplex.h"

inline void CheckInputBlock(const CKComplex* samples, int n, double sampleRate)
{
    if (!samples)
        throw new CKError("Null pointer to input data.");
    if (n <= 0)
        throw new CKError("Invalid number of input points.");
    if (!(sampleRate > 0.0))
        throw new CKError("Invalid input sample rate.");
}
