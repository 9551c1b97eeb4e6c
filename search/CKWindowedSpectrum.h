#pragma once
// The windowed, zero-padded FFT that the carrier search and the noise floor
// run over and over on one block: `length` samples times a window scaled by
// 1/length (so a tone of amplitude a reads a at its peak bin), zero-padded to
// `fftSize` points and transformed forward. Window, work array and FFT plan
// are kept while length, shape and size stay the same, so a stream of blocks
// allocates nothing after the first.
//
// Errors are heap CKErrors (code 1 for memory, the FFT's and the window's own
// texts otherwise), with the method's name on the call stack.

#include "dsp/CKFFT.h"
#include "signal/CKComplex.h"

class CKWindowedSpectrum {
public:
    CKWindowedSpectrum() = default;
    ~CKWindowedSpectrum();
    CKWindowedSpectrum(const CKWindowedSpectrum&) = delete;
    CKWindowedSpectrum& operator=(const CKWindowedSpectrum&) = delete;

    // Window of `length` points of `shape`, FFT of `fftSize` points (a power
    // of two, at least length). Rebuilds only what changed.
    void Setup(int length, int shape, int fftSize);

    // The spectrum of x[0 .. length): fftSize bins in the FFT's natural order,
    // left in Bins() until the next Transform.
    void Transform(const CKComplex* x);
    CKComplex* Bins() const { return work_; }

    // out[p] = |X|^2 with the bins in ascending frequency: position p holds
    // the frequency (p - (n/2 - 1)) fs/n, as CKFFT::PutInAscendingOrder
    // orders them, without moving the bins themselves.
    static void PowerAscending(const CKComplex* bins, int n, float* out);
    // The same for 20 log10(|X| + floor) + 10 dBm (CKArrayMath::LogMagdBm).
    static void LogMagdBmAscending(const CKComplex* bins, int n, float* out, float floorDbm);

    // Gives back the arrays and the plan (they are made again on demand).
    void Release();

    int length = 0;
    int fftSize = 0;
    int shape = 0;

private:
    float* window_ = nullptr;   // length values, window times 1/length
    CKComplex* work_ = nullptr; // fftSize samples
    CKFFT fft_;
};
