#pragma once
// Band-limited (Fourier) resampling of a block, optionally delayed: the
// one-sided spectrum of the block by a chirp-Z transform, then the inverse sum
// evaluated on the output time grid by a second one.
//
// For a real block x[0..N-1] at fs = inputRate, fo = outputRate, d = timeDelay:
//   M = N/2 + 1 frequencies f_k = k fs / N (0 .. fs/2 for even N)
//   X[k] = (1/N) sum_n x[n] exp(-j 2 pi f_k n / fs)
//   Y[k] = 2 X[k], except Y[0] = X[0] and, for even N, Y[N/2] = X[N/2]
//   P = (int)(N / fs * fo + 0.5) for d = 0, else (int)((N / fs - d) * fo + 0.5)
//   y[m] = Re sum_k Y[k] exp(+j 2 pi f_k (m / fo - d)),   m = 0..P-1
// These are the real inverse DFT's terms, so at equal rates and no delay the
// block comes back (any N), and every output is the block's periodic Fourier
// series delayed by d and sampled at fo: the first d seconds come from the
// block's end. Complex blocks are resampled part by part.
//
// With `limitBand` set and an output rate below the input rate, the terms at
// or above half the output rate are left out: the output then holds what a
// receiver at the output rate would record of the block, instead of those
// frequencies folded into its band.
//
// Errors are heap CKErrors, code 0 with the texts below (code 1 for a failed
// allocation), each method naming itself on the call stack.

#include "dsp/CKCZT.h"
#include "signal/CKComplex.h"

class CKResampleCZT {
public:
    int numInputPoints = 0;           // N
    int numOutputPoints = 0;          // P of the last result
    double inputRate = 0.0;           // Hz
    double outputRate = 0.0;          // Hz
    double timeDelay = 0.0;           // seconds, >= 0
    bool limitBand = false;           // leave out what the output rate cannot hold
    float* realOutput = nullptr;      // owned, numOutputPoints: the real form's result
    CKComplex* complexOutput = nullptr; // owned, numOutputPoints: the complex form's result

    // Creates the transform ("Error allocating memory.", code 1).
    CKResampleCZT();
    ~CKResampleCZT();
    CKResampleCZT(const CKResampleCZT&) = delete;
    CKResampleCZT& operator=(const CKResampleCZT&) = delete;

    // "Invalid input sample rate." (rate <= 0, nothing stored), "Invalid
    // number of input points." (n <= 0, the rate already stored).
    void SetInputParameters(double inputRate, int n);
    // "Invalid output sample rate." (rate <= 0, nothing stored), "Invalid
    // time delay." (delay < 0, the rate already stored).
    void SetOutputParameters(double outputRate, double delay);

    // Resamples N real samples into realOutput, or N complex samples into
    // complexOutput. "Null pointer to input data."; the parameters are checked
    // again ("Invalid input sample rate.", "Invalid number of input points.",
    // "Invalid output sample rate.", "Invalid time delay."); "Time delay too
    // long for the input block." when no output sample remains; "Too many
    // output points." beyond 2^31 - 1. A failure releases the output being
    // built.
    void ComputeInline(const float* x);
    void ComputeInline(const CKComplex* x);

private:
    // P for the current parameters, after the checks.
    int OutputCount() const;
    // The real form into a buffer of P floats.
    void Resample(const float* x, int P, float* y);

    CKCZT* czt_ = nullptr; // owned: its FFT plan serves every call
};
