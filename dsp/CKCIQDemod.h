#pragma once
// Frequency shift of complex baseband samples: sample i is multiplied by
// exp(-j 2 pi f i / fs), which moves a signal at offset f from the centre
// frequency down to 0 Hz.
//
// The complex exponential comes from a phasor recurrence that is seeded from
// an exact cosine and sine at every 50th sample, so the phase error cannot
// build up over long blocks; in between, four interleaved recurrences (each
// stepping four samples) keep the per-sample cost at one complex product for
// the output and one for the phasor without a long chain of dependent
// products.
//
// Use: Demodulate (gain 1) or IQDemod (gain 0.5) per block and read numPoints,
// sampleRate and data, which stay until the next call.
//
// Progress goes to `progress` (range 100, the percentage after each 50
// samples, reset at the end). An abort requested through it stops after the
// current 50 samples; the object then holds the samples shifted so far (a
// prefix of the block, numPoints of them, at the block's rate) and `aborted`
// is set.
//
// Errors are heap CKErrors, code 0 with the texts below (code 1 for a failed
// allocation), each method naming itself on the call stack; a failed call
// leaves the previous result.

#include "dsp/CKProgressSink.h"
#include "signal/CKComplex.h"

class CKCIQDemod {
public:
    bool aborted = false;               // result: the last call stopped early
    int numPoints = 0;                  // result: samples held
    double sampleRate = 0.0;            // result: their rate, Hz
    CKComplex* data = nullptr;          // owned, numPoints: the shifted samples
    CKProgressSink* progress = nullptr; // owner, not owned; may be null

    CKCIQDemod() = default;
    ~CKCIQDemod();
    CKCIQDemod(const CKCIQDemod&) = delete;
    CKCIQDemod& operator=(const CKCIQDemod&) = delete;

    // data[i] = samples[i] exp(-j 2 pi freq i / sampleRate). "Null pointer to
    // input data.", "Invalid number of input points." (n <= 0), "Invalid
    // input sample rate." (rate <= 0). samples may be this object's own data.
    void Demodulate(const CKComplex* samples, int n, double sampleRate, double freq);

    // The same shift with a gain of 0.5, with the same checks.
    void IQDemod(const CKComplex* samples, int n, double sampleRate, double freq);

private:
    void Shift(const CKComplex* samples, int n, double rate, double freq, double gain);
};
