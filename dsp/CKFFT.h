#pragma once
// In-place complex FFT of a power-of-two length over the vector library's
// plans. The object keeps the plan (and the work buffer the plan asks for) of
// its last transform size, so repeated transforms of one size set up nothing;
// a change of size builds a new plan. One object per engine and thread.
//
// Forward: X[k] = sum x[n] exp(-2 pi i nk/N), unscaled, in natural order
// (element k is frequency k fs/N up to N/2, (k - N) fs/N above). Inverse: with
// exp(+2 pi i nk/N), scaled by 1/N, so an inverse after a forward returns the
// input.
//
// Errors are heap CKErrors, code 0 with the texts below (code 1 for a failed
// allocation), each method naming itself on the call stack.

#include "signal/CKComplex.h"

struct vlFftPlan;

namespace FFTDirection {
inline constexpr int Forward = 1; // unscaled
inline constexpr int Inverse = 2; // scaled by 1/N
} // namespace FFTDirection

class CKFFT {
public:
    // The largest transform: the vector library's plans end at order 30.
    static constexpr int kMaxOrder = 30;
    static constexpr int kMaxPoints = 1 << kMaxOrder;

    int direction = FFTDirection::Forward; // of the last call
    int numPoints = 0;                     // of the last call
    int size = 0;                          // smallest power of two not below numPoints
    int order = 0;                         // log2(size)
    int cachedOrder = 0;                   // the order `plan` was made for
    CKComplex* work = nullptr;             // the plan's work buffer, kept with the plan
    vlFftPlan* plan = nullptr;             // null until the first transform

    CKFFT() = default;
    ~CKFFT();
    CKFFT(const CKFFT&) = delete;
    CKFFT& operator=(const CKFFT&) = delete;

    // Transforms n samples in place. "Invalid number of input points." for
    // n < 1, "Null input pointer.", "Invalid FFT direction." for a direction
    // other than 1 or 2, "Input array is not of correct size for an in-place
    // computation." unless n is a power of two (every n above 2^30 is
    // refused so); "Error initializing  FFT routine." when no plan can be made
    // (the next call tries again), "Error while computing forward FFT." /
    // "Error while computing inverse FFT." when the library fails.
    void ComputeInPlace(CKComplex* data, int n, int direction);
    // The forward transform of n points of which only the first `live` can
    // be non-zero (0 <= live <= n; a block zero-padded to n points): the
    // points from `live` on count as +0 and are never read, so the caller
    // need not clear them, and with live <= n/4 the library skips the
    // butterflies of zero inputs where it can. Equal to ComputeInPlace(data,
    // n, FFTDirection::Forward) of the padded block but for the sign of values
    // that are exactly zero, so magnitudes and powers are the same to the bit.
    // Errors as ComputeInPlace, and "Invalid number of input points." for a
    // live count outside 0 .. n.
    void ForwardPaddedInPlace(CKComplex* data, int n, int live);

    // Reorders an n-point FFT result so that frequencies ascend: bins 0..n/2
    // go to positions n/2-1..n-1, bins n/2+1..n-1 to positions 0..n/2-2, so
    // position p is frequency (p - (n/2 - 1)) fs/n. "Null input pointer.",
    // "Invalid number of input points." unless n is a power of two >= 2.
    static void PutInAscendingOrder(CKComplex* data, int n);

    // The smallest power of two not below n; 1 for n <= 1. Above 2^30, where
    // no transform exists (and the next power of two is beyond int), raises
    // "Number of points too large for an FFT.".
    static int NextPowerOf2(int n);

private:
    // The checks of a call, then the plan (and its work buffer) for n points.
    void Prepare(const CKComplex* data, int n, int direction);
    void ReleasePlan();
};
