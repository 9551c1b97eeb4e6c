#include "search/CKWindowedSpectrum.h"

#include "dsp/CKDSPWindow.h"
#include "framework/CKError.h"
#include "recording/CKErrorTrace.h"
#include "search/CKSquaredMagnitude.h"
#include "signal/CKArrayMath.h"
#include "signal/CKSignalAlloc.h"

#include <cstring>

using cksignal::AllocBuffer;
using cksignal::FreeBuffer;

CKWindowedSpectrum::~CKWindowedSpectrum()
{
    Release();
}

void CKWindowedSpectrum::Release()
{
    FreeBuffer(window_);
    FreeBuffer(work_);
    window_ = nullptr;
    work_ = nullptr;
    length = 0;
    fftSize = 0;
    shape = 0;
}

void CKWindowedSpectrum::Setup(int newLength, int newShape, int newFftSize)
{
    CKTraced("CKWindowedSpectrum::Setup", [&] {
        if (newLength < 1 || newFftSize < newLength)
            throw new CKError("Invalid number of points in window.");
        if (newLength != length || newShape != shape || !window_) {
            FreeBuffer(window_);
            window_ = nullptr;
            length = 0;
            CKDSPWindow w;
            w.SetShape(newShape);
            w.SetNumPoints(newLength);
            w.Make();
            float* fresh = AllocBuffer<float>(static_cast<std::size_t>(newLength));
            CKArrayMath::CopyArray(w.values, newLength, fresh);
            // The spectrum's 1/length scale rides on the window: one multiply
            // per sample instead of one per bin.
            CKArrayMath::ArrayScalarMult(fresh, static_cast<float>(1.0 / newLength), newLength);
            window_ = fresh;
            length = newLength;
            shape = newShape;
        }
        if (newFftSize != fftSize || !work_) {
            FreeBuffer(work_);
            work_ = nullptr;
            fftSize = 0;
            work_ = AllocBuffer<CKComplex>(static_cast<std::size_t>(newFftSize));
            fftSize = newFftSize;
        }
    });
}

void CKWindowedSpectrum::Transform(const CKComplex* x)
{
    CKTraced("CKWindowedSpectrum::Transform", [&] {
        if (!x)
            throw new CKError("NULL pointer to input data.");
        if (!work_ || !window_)
            throw new CKError("Null pointer to work array.");
        // Copy and window in one pass (a plain loop the compiler vectorises).
        const float* __restrict w = window_;
        CKComplex* __restrict out = work_;
        for (int k = 0; k < length; ++k) {
            out[k].re = x[k].re * w[k];
            out[k].im = x[k].im * w[k];
        }
        // The padding is never read, so it is not written either; a window
        // of at most a quarter of the transform (the carrier search pads to
        // 3 windows and more) spares the butterflies of the zeros, and every
        // power and magnitude is the same to the bit.
        fft_.ForwardPaddedInPlace(work_, fftSize, length);
    });
}

void CKWindowedSpectrum::PowerAscending(const CKComplex* bins, int n, float* out)
{
    const int h = n / 2;
    // Bins h+1 .. n-1 (the negative frequencies) first, then 0 .. h.
    if (h > 1)
        CKSquaredMagnitude(bins + h + 1, h - 1, 1.0f, out);
    CKSquaredMagnitude(bins, h + 1, 1.0f, out + (h - 1));
}

void CKWindowedSpectrum::LogMagdBmAscending(const CKComplex* bins, int n, float* out, float floorDbm)
{
    const int h = n / 2;
    if (h > 1)
        CKArrayMath::LogMagdBm(bins + h + 1, h - 1, out, floorDbm);
    CKArrayMath::LogMagdBm(bins, h + 1, out + (h - 1), floorDbm);
}
