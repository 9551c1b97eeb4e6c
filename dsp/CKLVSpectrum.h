#pragma once
// The spectrum of the current playback block: a window of the length the
// requested RBW needs, taken from the start of the block, transformed by the
// chirp-Z transform onto exactly numFreqs points from startFreq to stopFreq.
//
// Output value k is (1/N) sum_n w[n] x[n] exp(-j 2 pi (startFreq - centerFreq
// + k df) n / sampleRate), with the window w of mean 1, so a complex tone of
// amplitude A on an output frequency has magnitude A.
//
// Window and transform are expensive to prepare and the settings rarely move
// between blocks, so both are kept and rebuilt only when a frequency, the RBW
// or the sample rate moved by more than the tolerance, or the window length
// changed. The tolerance is 1 Hz, or a millionth of the sample rate when that
// is less (recordings slower than 1 MS/s): the stored rate for frequencies
// and the RBW, the block's own for its rate.
//
// Use per playback start: SetStartStop, SetRBW, Setup; then per block
// SetInput and Execute, reading `output`. One owner thread.
//
// Errors are heap CKErrors, code 0 with the texts below (code 1 for a failed
// allocation), each method naming itself on the call stack.

#include "dsp/CKCZT.h"
#include "dsp/CKDSPWindow.h"
#include "signal/CKCArray.h"
#include "signal/CKCArrayFD.h"

class CKLVSpectrum {
public:
    bool rebuildTransform = true;
    bool rebuildWindow = true;
    int numFreqs = 0;          // output points, >= 2
    double sampleRate = 0.0;   // Hz, the rate the transform was set up for
    double startFreq = 0.0;    // Hz, absolute, first output point
    double stopFreq = 0.0;     // Hz, absolute, last output point
    double centerFreq = 0.0;   // Hz that baseband 0 Hz stands for
    double span = 0.0;         // Hz, kept with the frequencies only
    double rbw = 0.0;          // Hz, requested
    int shape = WindowShape::Gaussian346;
    CKCArrayTD* input = nullptr;        // owned copy of the last block
    CKCSpectrumArray* output = nullptr; // owned, the last result
    CKDSPWindow* window = nullptr;      // owned
    CKCZT* czt = nullptr;               // owned

    CKLVSpectrum() = default;
    ~CKLVSpectrum();
    CKLVSpectrum(const CKLVSpectrum&) = delete;
    CKLVSpectrum& operator=(const CKLVSpectrum&) = delete;

    // "Invalid number of frequencies." for n <= 1. When the four frequencies
    // are each within the tolerance of the stored ones and n is unchanged
    // nothing is stored; otherwise all five are stored and the transform is
    // rebuilt.
    void SetStartStop(int n, double startFreq, double stopFreq, double centerFreq, double span);
    // "Invalid resolution bandwidth." for an RBW not above 0. Always stored;
    // a change of more than the tolerance rebuilds window and transform.
    void SetRBW(double rbw);
    // Copies the whole block. "Null pointer to input data.", "Invalid number
    // of input points.", "Invalid input sample rate.". A rate more than the
    // tolerance from the stored one is stored and rebuilds the transform;
    // otherwise the stored rate stays in use.
    void SetInput(const CKCArrayTD* block);
    // Creates what does not exist yet of window, transform and output.
    void Setup();
    // The spectrum of the first N samples of the input into `output`, N the
    // window length of the RBW. "Resolution bandwidth too large. Please
    // decrease the RBW." for N < 3, "Resolution bandwidth too small. Please
    // increase the RBW." for N above the block length; see the .cpp for the
    // other checks. `output` keeps the previous result on such failures.
    void Execute();
    // SetInput and Execute in one, reading `block` where it lies: no copy of
    // it is made, and `input` keeps what it held. The same errors.
    void Execute(const CKCArrayTD* block);
    // The window length Execute would use.
    int CalcNumSamples(double rbw, double sampleRate) const;

private:
    // SetInput's checks of `block`, and the rate it brings.
    void TakeRate(const CKCArrayTD* block);
    // Execute on `in`.
    void Compute(const CKCArrayTD& in);
};
