#include "dsp/CKCIQDemod.h"

#include "dsp/CKInputBlock.h"
#include "dsp/CKPhasor.h"
#include "framework/CKError.h"
#include "framework/CKUnitFormat.h"
#include "signal/CKSignalAlloc.h"
#include "signal/CKSignalBuffer.h"

#include <cmath>
#include <cstddef>

using cksignal::AllocBuffer;
using cksignal::FreeBuffer;

namespace {
constexpr double kTwoPi = 6.283185307179586;
// The phasor is seeded from the exact angle this often.
constexpr int kSeedInterval = 50;
// Interleaved recurrences per block.
constexpr int kLanes = 4;

// out[i] = gain x[i] exp(j w i) for i = first..last-1, with `first` a multiple
// of the seed interval and last - first at most that interval.
void ShiftBlock(const CKComplex* x, CKComplex* out, int first, int last, double w, double gain,
                const CKPhasor (&steps)[kLanes], const CKPhasor& laneStep)
{
    const CKPhasor unit = CKPhasor::FromAngle(w * first);
    const CKPhasor seed{gain * unit.re, gain * unit.im};
    CKPhasor p[kLanes];
    for (int r = 0; r < kLanes; ++r)
        p[r] = seed * steps[r];
    int i = first;
    for (; i + kLanes <= last; i += kLanes) {
        for (int r = 0; r < kLanes; ++r) {
            const CKComplex s = x[i + r];
            out[i + r] = CKComplex(static_cast<float>(s.re * p[r].re - s.im * p[r].im),
                                   static_cast<float>(s.re * p[r].im + s.im * p[r].re));
            p[r] = p[r] * laneStep;
        }
    }
    for (int r = 0; i < last; ++i, ++r) {
        const CKComplex s = x[i];
        out[i] = CKComplex(static_cast<float>(s.re * p[r].re - s.im * p[r].im),
                           static_cast<float>(s.re * p[r].im + s.im * p[r].re));
    }
}
} // namespace

CKCIQDemod::~CKCIQDemod()
{
    FreeBuffer(data);
}

void CKCIQDemod::Demodulate(const CKComplex* samples, int n, double rate, double freq)
{
    try {
        Shift(samples, n, rate, freq, 1.0);
    } catch (CKError* e) {
        e->AddFunctionName("CKCIQDemod::Demodulate");
        throw;
    }
}

void CKCIQDemod::IQDemod(const CKComplex* samples, int n, double rate, double freq)
{
    try {
        Shift(samples, n, rate, freq, 0.5);
    } catch (CKError* e) {
        e->AddFunctionName("CKCIQDemod::IQDemod");
        throw;
    }
}

void CKCIQDemod::Shift(const CKComplex* samples, int n, double rate, double freq, double gain)
{
    CheckInputBlock(samples, n, rate);

    // Into the buffer held when it fits, unless the samples lie in it (they
    // may be the result held so far): then into a new one.
    const std::size_t count = static_cast<std::size_t>(n);
    CKComplex* work = nullptr;
    if (!cksignal::PointsInto(samples, data, cksignal::BufferCapacity(data)) && cksignal::Keeps(data, count)) {
        cksignal::MarkInUse(data, count);
        work = data;
    } else {
        work = AllocBuffer<CKComplex>(count);
    }

    aborted = false;
    if (progress) {
        progress->SetProgressRange(100);
        progress->SetProgress(0);
    }

    const double w = -kTwoPi * freq / rate;
    CKPhasor steps[kLanes];
    for (int r = 0; r < kLanes; ++r)
        steps[r] = CKPhasor::FromAngle(w * r);
    const CKPhasor laneStep = CKPhasor::FromAngle(w * kLanes);

    int done = 0;
    int shown = 0;
    while (done < n) {
        const int last = n - done > kSeedInterval ? done + kSeedInterval : n;
        ShiftBlock(samples, work, done, last, w, gain, steps, laneStep);
        done = last;
        if (progress) {
            const int percent = CalcPercentComplete(done, n);
            if (percent != shown) {
                shown = percent;
                progress->SetProgress(percent);
            }
            if (done < n && progress->IsAborted()) {
                aborted = true;
                break;
            }
        }
    }

    // What was shifted so far becomes the result, also after an abort.
    if (work != data) {
        FreeBuffer(data);
        data = work;
    }
    cksignal::MarkInUse(data, static_cast<std::size_t>(done));
    numPoints = done;
    sampleRate = rate;
    if (progress)
        progress->ResetProgress();
}
