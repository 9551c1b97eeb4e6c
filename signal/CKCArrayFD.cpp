/*
 * Stores spectra and float curves together with an evenly spaced frequency axis, copies them and
 * looks up the power at a frequency. Each Set checks its arguments, lets the base class copy the
 * values and then derives stopFreq from the new count, so the axis always follows a successful
 * copy. The MakeCopy methods go through Set and then add the fields that Set leaves alone. Both
 * frequency lists come from one shared helper.
 */
#include "signal/CKCArrayFD.h"

#include "signal/CKArrayMath.h"
#include "signal/CKNumeric.h"
#include "signal/CKSignalBuffer.h"

#include <cmath>

using cksignal::Building;
using cksignal::NewObject;
using cksignal::WorkBuffer;

namespace {
const char kNullData[] = "Null pointer to data.";
const char kBadCount[] = "Invalid number of input points.";

// Both MakeCopyOfFreq methods pass their own name, so the error's call stack shows the public
// method and not this helper.
CKDArray* MakeFrequencies(int n, double startFreq, double freqStep, const char* name)
{
    try {
        Building<CKDArray> result(NewObject<CKDArray>());
        WorkBuffer<double> work(n);
        CKArrayMath::Ramp(work.get(), n, startFreq, freqStep);
        result->Set(n, work.get());
        return result.Release();
    } catch (CKError* e) {
        e->AddFunctionName(name);
        throw;
    }
}
} // namespace

// ------------------------------------------------------------------ CKCArrayFD

void CKCArrayFD::Set(int n, const CKComplex* src, double start, double step)
{
    try {
        if (!src)
            throw new CKError(kNullData);
        if (n <= 0)
            throw new CKError(kBadCount);
        CKCArray::Set(n, src);
        startFreq = start;
        freqStep = step;
        // This needs the count that the base has just stored: 5 points from 100 Hz in steps of 25
        // Hz end at 4 * 25 + 100 = 200 Hz.
        stopFreq = (numPoints - 1) * freqStep + startFreq;
    } catch (CKError* e) {
        e->AddFunctionName("CKCArrayFD::Set");
        throw;
    }
}

CKCArrayFD* CKCArrayFD::MakeCopy() const
{
    try {
        Building<CKCArrayFD> copy(NewObject<CKCArrayFD>());
        // Set works out stopFreq again, so it is not among the fields copied below.
        copy->Set(numPoints, data, startFreq, freqStep);
        copy->freqOrigin = freqOrigin;
        copy->referenceFreq = referenceFreq;
        return copy.Release();
    } catch (CKError* e) {
        e->AddFunctionName("CKCArrayFD::MakeCopy");
        throw;
    }
}

CKDArray* CKCArrayFD::MakeCopyOfFreq() const
{
    return MakeFrequencies(numPoints, startFreq, freqStep, "CKCArrayFD::MakeCopyOfFreq");
}

// ------------------------------------------------------------------ CKCSpectrumArray

float CKCSpectrumArray::GetMagdBmAtFreq(double freq) const
{
    if (numPoints <= 0 || !data)
        return -200.0f;
    // Rounded and clamped without any undefined conversion (a zero step or a
    // frequency that is not finite lands on an end bin or bin 0).
    int b = RoundToInt((freq - startFreq) / freqStep);
    // With startFreq 100 and freqStep 25, 130 Hz gives 1.2 and so bin 1, while 20 Hz gives a
    // negative bin and is moved to bin 0.
    if (b < 0)
        b = 0;
    if (b >= numPoints)
        b = numPoints - 1;
    const CKComplex z = data[b];
    // The logarithm of zero is minus infinity, so an exact zero gets its own value, distinct from
    // the -200 of an empty spectrum.
    if (z.re == 0.0f && z.im == 0.0f)
        return -190.0f;
    const float magnitude = std::sqrt(z.re * z.re + z.im * z.im);
    // Magnitude 1 reads as 10 dBm and magnitude 0.1 as -10 dBm.
    return 20.0f * std::log10(magnitude) + 10.0f;
}

// MakeCopy is not virtual: called through a CKCArrayFD pointer, the base version runs and the
// block times are lost. A field added to the class must be added here too.
CKCSpectrumArray* CKCSpectrumArray::MakeCopy() const
{
    try {
        Building<CKCSpectrumArray> copy(NewObject<CKCSpectrumArray>());
        copy->Set(numPoints, data, startFreq, freqStep);
        copy->freqOrigin = freqOrigin;
        copy->referenceFreq = referenceFreq;
        copy->blockStartTime = blockStartTime;
        copy->blockCenterTime = blockCenterTime;
        copy->blockHalfDuration = blockHalfDuration;
        copy->timeOrigin = timeOrigin;
        return copy.Release();
    } catch (CKError* e) {
        e->AddFunctionName("CKCSpectrumArray::MakeCopy");
        throw;
    }
}

// ------------------------------------------------------------------ CKFArrayFD

CKFArrayFD::CKFArrayFD(int n, const float* src, double start, double step)
{
    Set(n, src, start, step);
}

void CKFArrayFD::Set(int n, const float* src, double start, double step)
{
    try {
        if (!src)
            throw new CKError(kNullData);
        if (n <= 0)
            throw new CKError(kBadCount);
        CKFArray::Set(n, src);
        startFreq = start;
        freqStep = step;
        stopFreq = (numPoints - 1) * freqStep + startFreq;
    } catch (CKError* e) {
        e->AddFunctionName("CKFArrayFD::Set");
        throw;
    }
}

CKFArrayFD* CKFArrayFD::MakeCopy() const
{
    try {
        Building<CKFArrayFD> copy(NewObject<CKFArrayFD>());
        copy->Set(numPoints, data, startFreq, freqStep);
        return copy.Release();
    } catch (CKError* e) {
        e->AddFunctionName("CKFArrayFD::MakeCopy");
        throw;
    }
}

CKDArray* CKFArrayFD::MakeCopyOfFreq() const
{
    return MakeFrequencies(numPoints, startFreq, freqStep, "CKFArrayFD::MakeCopyOfFreq");
}
