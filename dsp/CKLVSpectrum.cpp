/*
 * Turns a block of complex samples into a spectrum, using a window and a chirp-Z transform that
 * are kept between calls. The setters and TakeRate only store settings and raise rebuild flags;
 * the building waits for Compute, in which both Execute overloads end. Compute sizes the window
 * from the stored rate and RBW, rebuilds what is flagged and then fills `output`. TakeRate and
 * Compute throw without a method name, which their callers add before rethrowing.
 */
#include "dsp/CKLVSpectrum.h"

#include "framework/CKError.h"
#include "signal/CKArrayMath.h"
#include "signal/CKSignalAlloc.h"
#include "signal/CKSignalBuffer.h"

#include <algorithm>
#include <cmath>

using cksignal::NewObject;
using cksignal::WorkBuffer;

namespace {
const char kBadFreqCount[] = "Invalid number of frequencies.";
const char kBadRBW[] = "Invalid resolution bandwidth.";

// Settings that move by no more than 1 Hz keep what was built for them; in a
// recording slower than 1 MS/s, no more than a millionth of its rate. A fixed
// hertz was no tolerance at all for a recording of a few hertz or less: a
// first block at 1 Hz left the transform without a rate ("Invalid sample rate
// for the input data.") and one at 0.5 Hz after one at 1.3 Hz kept 1.3 Hz.
constexpr double kTolerance = 1.0;
constexpr double kRelativeTolerance = 1e-6;

// At 250 kS/s this gives 0.25 Hz, at 2 MS/s the cap of 1 Hz. A rate of 0, as before the first
// block, gives 0, so any difference then counts as a move.
double Tolerance(double rate)
{
    return std::min(kTolerance, kRelativeTolerance * std::fabs(rate));
}

bool Moved(double now, double before, double rate)
{
    // Written as a negated <= so that a NaN on either side counts as moved instead of passing for
    // unchanged.
    return !(std::fabs(now - before) <= Tolerance(rate));
}
} // namespace

CKLVSpectrum::~CKLVSpectrum()
{
    delete input;
    delete output;
    delete window;
    delete czt;
}

void CKLVSpectrum::SetStartStop(int n, double start, double stop, double center, double newSpan)
{
    if (n <= 1)
        throw new CKError(kBadFreqCount, "CKLVSpectrum::SetStartStop");
    if (n == numFreqs && !Moved(start, startFreq, sampleRate) && !Moved(stop, stopFreq, sampleRate) &&
        !Moved(center, centerFreq, sampleRate) && !Moved(newSpan, span, sampleRate))
        return;
    // Nothing is stored for a move within the tolerance, so small steps add up against the old
    // values: at 2 MS/s, steps of 0.4 Hz are taken on the third, at 1.2 Hz.
    numFreqs = n;
    startFreq = start;
    stopFreq = stop;
    centerFreq = center;
    span = newSpan;
    rebuildTransform = true;
}

void CKLVSpectrum::SetRBW(double newRBW)
{
    if (!(newRBW > 0.0))
        throw new CKError(kBadRBW, "CKLVSpectrum::SetRBW");
    // The comparison needs the old RBW, so it comes before the assignment.
    if (Moved(newRBW, rbw, sampleRate)) {
        rebuildTransform = true;
        rebuildWindow = true;
    }
    rbw = newRBW;
}

void CKLVSpectrum::TakeRate(const CKCArrayTD* block)
{
    if (!block)
        throw new CKError("Null pointer to input data.");
    if (block->numPoints < 1)
        throw new CKError("Invalid number of input points.");
    if (!(block->sampleRate > 0.0))
        throw new CKError("Invalid input sample rate.");
    // The stored rate starts at 0, so the first block's rate is taken. The window is not flagged
    // here; Compute compares its length instead.
    if (Moved(block->sampleRate, sampleRate, block->sampleRate)) {
        sampleRate = block->sampleRate;
        rebuildTransform = true;
    }
}

void CKLVSpectrum::SetInput(const CKCArrayTD* block)
{
    try {
        TakeRate(block);
        if (!input)
            input = NewObject<CKCArrayTD>();
        input->Set(block);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVSpectrum::SetInput");
        throw;
    }
}

void CKLVSpectrum::Execute(const CKCArrayTD* block)
{
    try {
        TakeRate(block);
        Compute(*block);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVSpectrum::Execute");
        throw;
    }
}

void CKLVSpectrum::Setup()
{
    try {
        if (!window)
            window = NewObject<CKDSPWindow>();
        if (!czt)
            czt = NewObject<CKCZT>();
        if (!output)
            output = NewObject<CKCSpectrumArray>();
    } catch (CKError* e) {
        e->AddFunctionName("CKLVSpectrum::Setup");
        throw;
    }
}

int CKLVSpectrum::CalcNumSamples(double newRBW, double rate) const
{
    try {
        return CKDSPWindow::CalcNumSamples(rate, newRBW, shape);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVSpectrum::CalcNumSamples");
        throw;
    }
}

void CKLVSpectrum::Execute()
{
    try {
        if (!input)
            throw new CKError("Null pointer to input data.");
        Compute(*input);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVSpectrum::Execute");
        throw;
    }
}

void CKLVSpectrum::Compute(const CKCArrayTD& in)
{
    if (in.numPoints < 1 || !in.data)
        throw new CKError("Invalid number of points in the input data.");
    if (!(in.sampleRate > 0.0))
        throw new CKError("Invalid sample rate for the input data.");
    if (numFreqs < 2)
        throw new CKError(kBadFreqCount);
    const double fs0 = startFreq - centerFreq;
    const double fs1 = stopFreq - centerFreq;
    if (!(fs1 > fs0))
        throw new CKError("Stop frequency less than or equal to start frequency.");
    if (!(rbw > 0.0))
        throw new CKError(kBadRBW);
    // The rate of SetInput; 0 only when the fields were written directly.
    if (!(sampleRate > 0.0))
        throw new CKError("Invalid sample rate for the input data.");

    const int n = CKDSPWindow::CalcNumSamples(sampleRate, rbw, shape);
    if (n < 3)
        throw new CKError("Resolution bandwidth too large. Please decrease the RBW.");
    if (n > in.numPoints)
        throw new CKError("Resolution bandwidth too small. Please increase the RBW.");

    // An owner that skipped Setup gets the objects made here.
    if (!window || !czt || !output)
        Setup();

    // Catches a new length that raised no window flag: after a rate change, or after an RBW step
    // within the tolerance, which SetRBW stores unflagged. The transform is set up for n samples,
    // so it follows.
    if (n != window->numPoints) {
        rebuildWindow = true;
        rebuildTransform = true;
    }
    if (rebuildWindow) {
        window->SetShape(shape);
        window->SetNumPoints(n);
        window->Make();
        // Cleared only once Make has returned, so a throw on the way leaves the rebuild due on the
        // next call.
        rebuildWindow = false;
    }

    // The first and last points both lie on the limits: 5 points over 200 Hz are 50 Hz apart.
    const double df = (fs1 - fs0) / (numFreqs - 1);
    const double dt = 1.0 / sampleRate;
    if (rebuildTransform) {
        czt->SetTimeParameters(n, 0.0, dt);
        czt->SetFreqParameters(numFreqs, fs0, df);
        czt->Initialize(CZTDirection::TimeToFreq);
        rebuildTransform = false;
    }

    // Windowing works on a copy, because `in` may be the caller's own block.
    WorkBuffer<CKComplex> block(n);
    CKArrayMath::CopyArray(in.data, n, block.get());
    window->Apply(block.get(), n);
    czt->Compute(block.get());

    // The transform ran on offsets from centerFreq; the result is labelled from the absolute
    // startFreq.
    output->Set(numFreqs, czt->output, startFreq, df);
    output->SetTimeOrigin(in.GetTimeOrigin());
    output->blockStartTime = in.startTime;
    // The integer division gives whole samples: n = 5 at 1000 Hz yields 2 samples, 0.002 s.
    output->blockHalfDuration = (n / 2) / sampleRate;
    output->blockCenterTime = output->blockStartTime + output->blockHalfDuration;
}
