#pragma once
// Unscaled complex FFTs of one power-of-two size, in or out of place, for the
// block convolutions (the overlap-save correlation, the spectrogram's chirp-Z
// rows). Those multiply every block by one spectrum computed once, so every
// scale factor folds into it and neither direction spends a pass on scaling;
// a forward transform reads a block straight from the caller's samples, with
// no copy into a buffer of its own. The plan and its work buffer stay until
// the size changes. One object per engine and thread.
//
// Errors are heap CKErrors, code 0 with the texts of CKFFT (code 1 for a
// failed allocation), each method naming itself on the call stack.

#include "signal/CKComplex.h"

struct vlFftPlan;

class CKBlockFFT {
public:
    CKBlockFFT() = default;
    ~CKBlockFFT();
    CKBlockFFT(const CKBlockFFT&) = delete;
    CKBlockFFT& operator=(const CKBlockFFT&) = delete;

    // Makes the transforms 2^order points long (1..CKFFT::kMaxOrder); nothing
    // happens when they already are. "Error initializing  FFT routine." when
    // no plan can be made (no plan is held then).
    void Prepare(int order);
    int Points() const { return plan_ ? 1 << order_ : 0; }

    // dst = FFT(src), sum x[n] exp(-2 pi i nk/N), and the inverse with
    // exp(+2 pi i nk/N), both unscaled. src and dst are the same array or
    // distinct arrays of Points() values. "Error while computing forward
    // FFT." / "Error while computing inverse FFT.", also before Prepare.
    void Forward(const CKComplex* src, CKComplex* dst) const;
    void Inverse(const CKComplex* src, CKComplex* dst) const;

private:
    void Release();

    vlFftPlan* plan_ = nullptr;
    CKComplex* work_ = nullptr; // the plan's work buffer, null when it needs none
    int order_ = 0;
};
