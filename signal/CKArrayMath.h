#pragma once
// Element-wise arithmetic, conversions and statistics over plain buffers, for
// the containers and the signal code. Every method checks its arguments, runs
// one vector primitive (or a short chain) at the level chosen at start-up, and
// turns any non-zero status of a primitive, warning or error, into a heap
// CKError with code 2. No state, no locks: any thread may call any method on
// buffers it owns.
//
// Contract of every method unless its comment says otherwise:
//  1. A null buffer raises "Null pointer to input data." (code 0); the methods
//     with a separate output array (Sqrt, Magnitude, MagSqr, LogMagdB20) say
//     "Null pointer to output data." for it. Pointers are tested first.
//  2. Then n <= 0 raises "Invalid number of input points." (code 0).
//  3. A failing primitive raises code 2, after it has done whatever it does.
//  4. The error names the method ("CKArrayMath::CopyArray") on its call stack.
// A destination is left as the primitive left it on error.
//
// Argument order: (source, n, destination) for array to array, (data, value, n)
// for in-place operations with a constant, (data, n, ...) otherwise. Integer
// results of conversions round to nearest with ties to even and saturate to the
// destination's range; integer additions saturate to 32 bits.

#include "signal/CKComplex.h"

#include <cstdint>

class CKArrayMath {
public:
    // srcDst[i] += src[i] (saturated for int32).
    static void ArrayAdd(const int32_t* src, int n, int32_t* srcDst);
    static void ArrayAdd(const float* src, int n, float* srcDst);
    // srcDst[i] -= src[i].
    static void ArrayDiff(const double* src, int n, double* srcDst);
    // srcDst[i] *= src[i] (complex product for samples).
    static void ArrayMult(const float* src, int n, float* srcDst);
    static void ArrayMult(const CKComplex* src, int n, CKComplex* srcDst);
    // data[i] = data[i] * (factors[i] + 0j), by the sample's own product.
    static void ArrayMult(CKComplex* data, int n, const float* factors);

    // data[i] += value (saturated for int32).
    static void ArrayScalarAdd(int32_t* data, int32_t value, int n);
    static void ArrayScalarAdd(float* data, float value, int n);
    static void ArrayScalarAdd(double* data, double value, int n);
    // data[i] *= value (both parts of a sample).
    static void ArrayScalarMult(float* data, float value, int n);
    static void ArrayScalarMult(double* data, double value, int n);
    static void ArrayScalarMult(CKComplex* data, float value, int n);

    // Copies and conversions; src and dst must not overlap.
    static void CopyArray(const float* src, int n, float* dst);
    static void CopyArray(const double* src, int n, double* dst);
    static void CopyArray(const CKComplex* src, int n, CKComplex* dst);
    static void CopyArray(const float* src, int n, double* dst);
    static void CopyArray(const float* src, int n, CKComplex* dst);   // src[i] + 0j
    static void CopyArray(const uint8_t* src, int n, float* dst);
    static void CopyArray(const int16_t* src, int n, float* dst);
    static void CopyArray(const float* src, int n, int16_t* dst);     // rounded, saturated
    static void CopyArray(const CKComplex* src, int n, float* dst);   // real parts
    // dst[i] = re[i] + j im[i]; all three pointers are required.
    static void CopyArray(const float* re, const float* im, int n, CKComplex* dst);
    // Both outputs: both parts; only re: real parts; only im: imaginary parts;
    // neither: "Null pointer to input data.".
    static void CopyArray(const CKComplex* src, int n, float* re, float* im);
    static void CopyArray(const float* src, int n, uint8_t* dst);     // rounded, saturated
    static void CopyArray(const float* src, int n, int32_t* dst);     // rounded, saturated
    static void CopyArray(const double* src, int n, int32_t* dst);    // rounded, saturated

    static void ValueFill(float* data, float value, int n);
    static void ValueFill(double* data, double value, int n);
    static void ZeroFill(int32_t* data, int n);
    static void ZeroFill(float* data, int n);
    static void ZeroFill(double* data, int n);
    static void ZeroFill(CKComplex* data, int n);
    // Zeroes samples startIndex..stopIndex inclusive. stopIndex < startIndex
    // raises "Stop index less than start index.", a negative startIndex
    // "Invalid start index." (there is no count test).
    static void ZeroFill(CKComplex* data, int startIndex, int stopIndex);

    static void Abs(double* data, int n);

    // Sum accumulated in extended precision.
    static float Sum(const float* src, int n);
    // Largest value; its first index is written when index is not null.
    static float FindMax(const float* src, int n, int* index = nullptr);
    static double FindMax(const double* src, int n);
    // Largest absolute value (uses a work buffer of n floats).
    static float FindMaxAbs(const float* src, int n);
    // out[i] = max(a[i], b[i]). out may be b (a running max hold); out must not
    // be a unless a is b.
    static void FindMaxPtByPt(const float* a, const float* b, int n, float* out);
    static float FindMin(const float* src, int n);
    static float FindMin(const float* src, int n, int* index);
    static double FindMin(const double* src, int n);
    static double FindMin(const double* src, int n, int* index);
    // Both extremes in one pass; only src is tested here (a null min or max
    // fails in the primitive, code 2).
    static void FindMinMax(const double* src, int n, double* min, double* max);

    // Square roots; a negative input makes the primitive warn: code 2, with
    // the other results written.
    static void Sqrt(const float* src, int n, float* dst);
    // sqrt(re^2 + im^2).
    static void Magnitude(const CKComplex* src, int n, float* dst);
    // The square of the float magnitude.
    static void MagSqr(const CKComplex* src, int n, float* dst);
    // 20 log10(|z| + 10^(floorDb / 20)): a zero sample gives floorDb, and no
    // result is lower.
    static void LogMagdB20(const CKComplex* src, int n, float* dst, float floorDb);
    // Power in dBm with P = |z|^2 * 0.01 W: 20 log10(|z| + 10^((floorDbm - 10) / 20)) + 10.
    static void LogMagdBm(const CKComplex* src, int n, float* dst, float floorDbm);
    // Phase in degrees, -180..+180.
    static void PhaseDeg(const CKComplex* src, int n, float* dst);
    // Phase in degrees made continuous: a step between neighbours' wrapped
    // phases beyond +-180 shifts the rest by -+360 (exactly +-180 changes
    // nothing).
    static void UnwrapPhaseDeg(const CKComplex* src, int n, float* dst);
    // UnwrapPhaseDeg's rule carried on over wrapped phases (degrees, as
    // PhaseDeg writes them) that follow the wrapped phase `prev` unwrapped
    // with `offset`: both are updated to the last of the n (0 or more), so
    // that pieces unwrapped one after another give what one call over all of
    // them gives. `wrapped` may be `dst`.
    static void ContinueUnwrapDeg(const float* wrapped, int n, float* dst, float& prev, double& offset);
    // Divides the samples by the largest absolute value of any real or
    // imaginary part. All-zero data stays zero.
    static void NormalizeToOne(CKComplex* data, int n);

    // Values above (LimitMax) or below (LimitMin) the limit become the limit.
    static void LimitMaxValue(int32_t* data, int n, int32_t limit);
    static void LimitMaxValue(float* data, int n, float limit);
    static void LimitMaxValue(double* data, int n, double limit);
    static void LimitMinValue(int32_t* data, int n, int32_t limit);
    static void LimitMinValue(float* data, int n, float limit);
    static void LimitMinValue(double* data, int n, double limit);

    // dst[i] = offset + i * slope.
    static void Ramp(float* dst, int n, float offset, float slope);
    static void Ramp(double* dst, int n, double offset, double slope);
};

// Test seam: while positive, every primitive status this thread's array math
// sees counts it down, and the one that brings it to 0 is replaced by
// gArrayMathForcedStatus (after the primitive has run). 0 means no change.
namespace cksignal {
extern thread_local int gArrayMathFailStatusAfter;
extern thread_local int gArrayMathForcedStatus;
} // namespace cksignal
