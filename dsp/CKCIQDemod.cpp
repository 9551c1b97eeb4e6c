#include "dsp/CKCIQDemod.h"

#include "framework/CKError.h"
#include "framework/CKUnitFormat.h"
#include "signal/CKSignalAlloc.h"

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

struct Phasor {
    double re;
    double im;
};

inline Phasor Mul(const Phasor& a, const Phasor& b)
{
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

// out[i] = gain x[i] exp(j w i) for i = first..last-1, with `first` a multiple
// of the seed interval and last - first at most that interval.
void ShiftBlock(const CKComplex* x, CKComplex* out, int first, int last, double w, double gain,
                const Phasor (&steps)[kLanes], const Phasor& laneStep)
{
    const double angle = w * first;
    const Phasor seed{gain * std::cos(angle), gain * std::sin(angle)};
    Phasor p[kLanes];
    for (int r = 0; r < kLanes; ++r)
        p[r] = Mul(seed, steps[r]);
    int i = first;
    for (; i + kLanes <= last; i += kLanes) {
        for (int r = 0; r < kLanes; ++r) {
            const CKComplex s = x[i + r];
            out[i + r] = CKComplex(static_cast<float>(s.re * p[r].re - s.im * p[r].im),
                                   static_cast<float>(s.re * p[r].im + s.im * p[r].re));
            p[r] = Mul(p[r], laneStep);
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
    if (!samples)
        throw new CKError("Null pointer to input data.");
    if (n <= 0)
        throw new CKError("Invalid number of input points.");
    if (!(rate > 0.0))
        throw new CKError("Invalid input sample rate.");

    // A new buffer, so that samples may be the result held so far.
    CKComplex* work = AllocBuffer<CKComplex>(static_cast<std::size_t>(n));

    aborted = false;
    if (progress) {
        progress->SetProgressRange(100);
        progress->SetProgress(0);
    }

    const double w = -kTwoPi * freq / rate;
    Phasor steps[kLanes];
    for (int r = 0; r < kLanes; ++r)
        steps[r] = {std::cos(w * r), std::sin(w * r)};
    const Phasor laneStep{std::cos(w * kLanes), std::sin(w * kLanes)};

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
    FreeBuffer(data);
    data = work;
    numPoints = done;
    sampleRate = rate;
    if (progress)
        progress->ResetProgress();
}
