#pragma once
// Owning arrays of complex samples. CKCArrayTD adds the time axis and the time
// and frequency origins that make a run of samples a block of a recording: the
// block that the data manager fills and that playback, plots and searches pass
// around (a thread that is handed one copies it).
//
// Every array owns its buffer exclusively and is copied only through Set or a
// MakeCopy method; member-wise copying is disabled. CKCArray has a virtual
// destructor, so deleting any derived array through a CKCArray pointer is sound.
// Errors are heap CKErrors: code 0 with the texts named below, code 1 for a
// failed allocation, code 2 from the array math; each method names itself on
// the call stack. Every MakeCopy... result is a new object that the caller owns;
// a failing MakeCopy... frees what it made and never changes the source.

#include "signal/CKComplex.h"
#include "signal/CKDateTime.h"

class CKFArray;
class CKFArrayTD;
class CKDArray;
class CKFArrayPwrHist;

class CKCArray {
public:
    int numPoints = 0;         // 0 when empty
    CKComplex* data = nullptr; // numPoints samples, null when empty

    CKCArray() = default;
    virtual ~CKCArray();
    CKCArray(const CKCArray&) = delete;
    CKCArray& operator=(const CKCArray&) = delete;

    // A copy of n samples: "Null pointer to data.", "Invalid number of input
    // points.". The buffer is kept when it has room and at least half of it
    // stays in use (a chunk read again and again into one array costs a copy,
    // not fresh memory). src may lie in this array's own buffer. Any error
    // leaves the array empty.
    void Set(int n, const CKComplex* src);
    // n samples joined from real and imaginary parts (both required).
    void Set(int n, const float* re, const float* im);
    // n zero samples at the end: "Invalid number of points.", "Attempt to
    // append zeros to non-existent data."; on error the samples stay.
    void AppendZeroData(int n);
    // Frees the buffer, whatever its size; numPoints becomes 0 (other fields
    // stay).
    void DeleteData();

    CKFArray* MakeCopyOfReal() const;
    CKFArray* MakeCopyOfImag() const;
    // 20 log10(|z| + 1e-10): floor -200.
    CKFArray* MakeCopyOfMagdB20() const;
    // Power in dBm, floor -200.
    CKFArray* MakeCopyOfMagdBm() const;
    CKFArray* MakeCopyOfPhaseDeg() const;
    CKFArray* MakeCopyOfUnwrappedPhaseDeg() const;

    // Percentage of all samples per power bin of binWidth dB, bins centred on
    // startBin .. stopBin dBm; samples outside fall into the end bins.
    CKFArrayPwrHist* MakePowerHistogram(float startBin, float stopBin, float binWidth) const;
};

// Sample i lies at startTime + i / sampleRate seconds after timeOrigin.
class CKCArrayTD : public CKCArray {
public:
    double sampleRate = 0.0; // Hz, > 0 when valid
    double startTime = 0.0;  // seconds after timeOrigin
    double freqOrigin = 0.0; // Hz that baseband 0 Hz stands for
    CKDateTime timeOrigin;   // the recording's first sample; all zero when not set

    CKCArrayTD() = default;
    // Set with the same arguments; the error passes on.
    CKCArrayTD(int n, const CKComplex* src, double sampleRate, double startTime);

    // Samples, rate and start time; freqOrigin and timeOrigin keep their values.
    // "Null pointer to data.", "Invalid number of input points." and "Invalid
    // sample rate." leave the array as it was; a failed copy leaves it empty.
    void Set(int n, const CKComplex* src, double sampleRate, double startTime);
    // The same from separate parts (its count text is "Invalid number of points.").
    void Set(int n, const float* re, const float* im, double sampleRate, double startTime);
    // A deep copy of samples, sampleRate, startTime, timeOrigin and freqOrigin.
    // src may be this array.
    void Set(const CKCArrayTD* src);

    void SetTimeOrigin(CKDateTime origin) { timeOrigin = origin; }
    void SetTimeOrigin(const CKDateTime* origin)
    {
        if (origin)
            timeOrigin = *origin;
    }
    CKDateTime GetTimeOrigin() const { return timeOrigin; }

    CKCArrayTD* MakeCopy() const;
    // count samples from startIndex (count 0: numPoints) with their start time.
    // A range outside the array raises "Invalid range of samples to copy.".
    CKCArrayTD* MakeCopy(int startIndex, int count) const;
    // The parts as float arrays with the same axis and origins.
    CKFArrayTD* MakeCopyOfReal() const;
    CKFArrayTD* MakeCopyOfImag() const;
    // The time of every sample, seconds after timeOrigin.
    CKDArray* MakeCopyOfTime() const;
};
