#pragma once
// FIR filters with real taps: CKCFIR for complex samples, CKFIR for real ones.
// The output has the input's length (or every d-th of it) and is aligned to
// the centre of the taps, so the filter adds no delay; the block is treated as
// circular at its ends. With h the T taps, half = T / 2 and x[0..n-1]:
//
//   same length:     y[o] = sum_k h[k] x[(o - half + k) mod n],     o = 0..n-1
//   decimating by d: y[i] = sum_k h[k] x[(d i - half + k) mod n],   i = 0..n/d - 1
//
// The taps are applied in their stored order (tap half meets the output's own
// sample); for symmetric taps this is the ordinary zero-delay convolution.
// Output i of a decimation stands for input sample d i.
//
// The first and last half outputs are direct sums whose index wraps around
// the block. All the others, where the taps lie wholly inside the block, come
// from the vector library: the complex filter hands them to its
// cross-correlation in one call (the filter is the correlation of the block
// with the taps), which sums directly in register blocks or goes through
// transforms by size; a decimating filter splits the taps into d phases,
// each a correlation over every d-th sample, so that only the kept outputs
// are computed. The real filter takes one element-wise product and one sum of
// T contiguous samples per output.
//
// A block must hold at least T samples (T outputs when decimating); shorter
// blocks raise an error rather than wrap more than once.
//
// Errors are heap CKErrors, code 0 with the texts below (code 1 for a failed
// allocation), each method naming itself on the call stack. A failed call
// leaves the taps, and the data of an in-place call, as they were.

#include "signal/CKComplex.h"

class CKCFIR {
public:
    int numTaps = 0;
    int numOutputPoints = 0;      // of the last Apply
    float* taps = nullptr;        // owned, numTaps
    CKComplex* output = nullptr;  // owned, numOutputPoints: the last Apply's result

    CKCFIR() = default;
    ~CKCFIR();
    CKCFIR(const CKCFIR&) = delete;
    CKCFIR& operator=(const CKCFIR&) = delete;

    // Copies n taps. "Null pointer to filter coefficients."; n <= 0 fails in
    // the copy ("Invalid number of input points.").
    void SetTaps(const float* taps, int n);

    // Same-length filtering; the result replaces data.
    void ApplyInPlace(CKComplex* data, int n);
    // Same-length filtering of data into out, another array of n samples:
    // the values ApplyInPlace leaves, without its work buffer (a caller that
    // filters block after block keeps its own), and at the vector library's
    // SIMD levels with the taps' sums taken as real (half the work of the
    // complex sums, the same values but for the sign of an exact zero).
    // "Null pointer to output data." and "The output array is the input
    // array." after the checks of every Apply.
    void ApplyTo(const CKComplex* data, int n, CKComplex* out);

    // Decimating filtering into `output` (n / d samples). data may be this
    // filter's own output. A failure releases `output`.
    void Apply(const CKComplex* data, int n, int d);
    // Decimating filtering of data into out, an array of the caller's with
    // room for n / d samples that does not overlap the n of data: the values
    // the call above leaves in `output`, without its allocation (a caller
    // that decimates block after block keeps its own arrays). "Null pointer
    // to output data." and "The output array is the input array." (the two
    // overlap) after the checks of every Apply. A failure leaves out's
    // contents undefined and data as it was.
    void Apply(const CKComplex* data, int n, int d, CKComplex* out);

private:
    // The checks every Apply makes, in order: "Invalid number of input
    // points." (n <= 0), "Null pointer to input data.", "Invalid number of
    // filter coefficients.", "Null pointer to filter coefficients.",
    // "Invalid decimation factor." (d < 1), "Too few input points for the
    // filter length." (fewer than T outputs).
    void CheckApply(const CKComplex* data, int n, int d) const;
    // Outputs 0..numOut-1 of the decimating definition (d = 1: same length).
    void ApplyFIRFilterWithDecimation(const CKComplex* x, int n, int d, CKComplex* y);
    void DoLeadingFiltering(const CKComplex* x, int n, int d, CKComplex* y) const;
    void DoMiddleFiltering(const CKComplex* x, int n, int d, CKComplex* y);
    void DoTrailingFiltering(const CKComplex* x, int n, int d, CKComplex* y) const;
    // Room for count samples in work_, grown only when a call needs more.
    CKComplex* WorkRoom(int count);

    bool realTaps_ = false; // ApplyTo's same-length sums of real taps
    // The middle's taps of a phase, gathered samples and partial sums: kept
    // from call to call, so that a filter applied block after block
    // allocates nothing once it has seen its largest block.
    CKComplex* work_ = nullptr;
};

class CKFIR {
public:
    int numTaps = 0;
    float* taps = nullptr; // owned, numTaps

    CKFIR() = default;
    ~CKFIR();
    CKFIR(const CKFIR&) = delete;
    CKFIR& operator=(const CKFIR&) = delete;

    // As CKCFIR::SetTaps.
    void SetTaps(const float* taps, int n);
    // Same-length filtering of real samples, with the checks of CKCFIR.
    void ApplyInPlace(float* data, int n);

private:
    void DoLeadingFiltering(const float* x, int n, float* y) const;
    void DoMiddleFiltering(const float* x, int n, float* y) const;
    void DoTrailingFiltering(const float* x, int n, float* y) const;
};

// The Gaussian pulse of the GSM modulator: 31 taps, h[k + 15] = g(k) / sum g,
// g(k) = exp(-k^2 / (2 sigma^2)), sigma = 8 sqrt(ln 2) / (2 pi 0.3): the
// bandwidth-time product 0.3 at 8 samples per symbol, with a sum of 1.
inline constexpr int kGsmPulseTaps = 31;
const float* GsmPulseTaps();
