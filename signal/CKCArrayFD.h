#pragma once
// Frequency-domain arrays: values on an evenly spaced frequency axis, bin i at
// startFreq + i * freqStep, with stopFreq = startFreq + (numPoints - 1) * freqStep.
// CKCSpectrumArray adds the timing of the block of samples a spectrum was
// computed from; the spectrum producer refills one per block and hands it to
// the display threads, which keep a MakeCopy.
//
// Errors as for the other arrays (code 0 with the texts below, code 1 for an
// allocation, each method naming itself). Set's argument errors leave the array
// unchanged; a failed copy leaves it empty.

#include "signal/CKCArray.h"
#include "signal/CKFArray.h"

class CKCArrayFD : public CKCArray {
public:
    double startFreq = 0.0;     // Hz, bin 0
    double stopFreq = 0.0;      // Hz, last bin
    double freqStep = 0.0;      // Hz, bin spacing
    double freqOrigin = 0.0;    // Hz, of the block the spectrum came from
    double referenceFreq = 0.0; // Hz chosen for display; 0 when automatic

    CKCArrayFD() = default;

    // Samples and axis; freqOrigin and referenceFreq keep their values.
    // "Null pointer to data.", "Invalid number of input points.".
    void Set(int n, const CKComplex* src, double startFreq, double freqStep);
    // Samples, axis, freqOrigin and referenceFreq.
    CKCArrayFD* MakeCopy() const;
    // The bin frequencies.
    CKDArray* MakeCopyOfFreq() const;

    // Power histogram of the bins outside (excludeBand) or inside the band
    // freqLow..freqHigh: "Invalid start or stop freqeuency for creating a power
    // histogram with frequency exclusions." unless freqLow < freqHigh. A band
    // that does not reach the spectrum holds no bin.
    CKFArrayPwrHist* MakePowerHistogramExclude(float startBin, float stopBin, float binWidth,
                                               bool excludeBand, double freqLow,
                                               double freqHigh) const;
};

class CKCSpectrumArray : public CKCArrayFD {
public:
    double blockStartTime = 0.0;    // startTime of the time-domain block
    double blockCenterTime = 0.0;   // the time the spectrum stands for
    double blockHalfDuration = 0.0; // half the window length, seconds
    CKDateTime timeOrigin;          // of the time-domain block

    CKCSpectrumArray() = default;

    void SetTimeOrigin(CKDateTime origin) { timeOrigin = origin; }
    CKDateTime GetTimeOrigin() const { return timeOrigin; }

    // Power in dBm of the bin nearest to freq (ends clamped): -190 for a bin
    // that is exactly 0 + 0j, and -200 (no value) for an empty spectrum.
    float GetMagdBmAtFreq(double freq) const;

    // Everything: samples, axis, both frequencies, the block times and the
    // time origin.
    CKCSpectrumArray* MakeCopy() const;
};

class CKFArrayFD : public CKFArray {
public:
    double startFreq = 0.0;
    double stopFreq = 0.0;
    double freqStep = 0.0;

    CKFArrayFD() = default;
    // Set with the same arguments; the error passes on.
    CKFArrayFD(int n, const float* src, double startFreq, double freqStep);

    void Set(int n, const float* src, double startFreq, double freqStep);
    CKFArrayFD* MakeCopy() const;
    CKDArray* MakeCopyOfFreq() const;
};
