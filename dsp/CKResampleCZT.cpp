/*
 * Resamples a block by taking its one-sided spectrum and summing that spectrum again at the output
 * times. The setters store the parameters, then ComputeInline has OutputCount check them and size
 * the result, and Resample does the work. Complex input goes through Resample twice, once for each
 * part. The passes share czt_, with its grids and its output array, so one object can run only one
 * computation at a time. A new result replaces the old one only once it is complete.
 */
#include "dsp/CKResampleCZT.h"

#include "framework/CKError.h"
#include "signal/CKArrayMath.h"
#include "signal/CKSignalAlloc.h"
#include "signal/CKSignalBuffer.h"

#include <cmath>
#include <cstddef>

using cksignal::AllocBuffer;
using cksignal::FreeBuffer;
using cksignal::NewObject;
using cksignal::WorkBuffer;

namespace {
const char kBadInputRate[] = "Invalid input sample rate.";
const char kBadCount[] = "Invalid number of input points.";
const char kBadOutputRate[] = "Invalid output sample rate.";
const char kBadDelay[] = "Invalid time delay.";
} // namespace

CKResampleCZT::CKResampleCZT()
{
    try {
        czt_ = NewObject<CKCZT>();
    } catch (CKError* e) {
        e->AddFunctionName("CKResampleCZT::CKResampleCZT");
        throw;
    }
}

CKResampleCZT::~CKResampleCZT()
{
    FreeBuffer(realOutput);
    FreeBuffer(complexOutput);
    delete czt_;
}

void CKResampleCZT::SetInputParameters(double rate, int n)
{
    try {
        // Written as a negated comparison so that a NaN is refused too; the other checks of this
        // form do the same.
        if (!(rate > 0.0))
            throw new CKError(kBadInputRate);
        inputRate = rate;
        if (n <= 0)
            throw new CKError(kBadCount);
        numInputPoints = n;
    } catch (CKError* e) {
        e->AddFunctionName("CKResampleCZT::SetInputParameters");
        throw;
    }
}

void CKResampleCZT::SetOutputParameters(double rate, double delay)
{
    try {
        if (!(rate > 0.0))
            throw new CKError(kBadOutputRate);
        outputRate = rate;
        if (!(delay >= 0.0))
            throw new CKError(kBadDelay);
        timeDelay = delay;
    } catch (CKError* e) {
        e->AddFunctionName("CKResampleCZT::SetOutputParameters");
        throw;
    }
}

int CKResampleCZT::OutputCount() const
{
    // The fields are public, so they are checked here again.
    if (!(inputRate > 0.0))
        throw new CKError(kBadInputRate);
    if (numInputPoints <= 0)
        throw new CKError(kBadCount);
    if (!(outputRate > 0.0))
        throw new CKError(kBadOutputRate);
    // SetOutputParameters lets an infinite delay through; it is refused here, before it enters the
    // arithmetic.
    if (!(timeDelay >= 0.0) || std::isinf(timeDelay))
        throw new CKError(kBadDelay);
    const double duration = numInputPoints / inputRate;
    // Adding 0.5 before the cast rounds to the nearest count: 1000 points at 48000 Hz going to
    // 44100 Hz give 918.75 + 0.5 = 919.25, so 919 outputs.
    const double count = (timeDelay == 0.0 ? duration : duration - timeDelay) * outputRate + 0.5;
    // Fails when less than half an output period remains after the delay, and also for a NaN.
    if (!(count >= 1.0))
        throw new CKError("Time delay too long for the input block.");
    // Keeps the cast below within the range of int; an infinite count stops here as well.
    if (!(count < 2147483648.0))
        throw new CKError("Too many output points.");
    return static_cast<int>(count);
}

void CKResampleCZT::Resample(const float* x, int P, float* y)
{
    const int N = numInputPoints;
    if (N == 1) {
        // The spectrum is DC alone.
        for (int m = 0; m < P; ++m)
            y[m] = x[0];
        return;
    }
    // N = 8 gives bins 0 to 4 and N = 7 gives bins 0 to 3. In the doubling below both double bins
    // 1 to 3, while N = 2 doubles none.
    const int M = N / 2 + 1;
    const double df = inputRate / N;

    // The buffer holds the N samples first and the M spectrum terms afterwards, so it takes the
    // larger size.
    WorkBuffer<CKComplex> work(N > M ? N : M);
    CKComplex* w = work.get();
    CKArrayMath::CopyArray(x, N, w);

    czt_->SetTimeParameters(N, 0.0, 1.0 / inputRate);
    czt_->SetFreqParameters(M, 0.0, df);
    czt_->ComputeInline(w, CZTDirection::TimeToFreq);
    // The spectrum has to leave czt_->output, since the second transform delivers its result there
    // too.
    CKArrayMath::CopyArray(czt_->output, M, w);

    // Both halves of the spectrum fold onto the positive frequencies; DC and,
    // for an even N, the bin at fs/2 have no mirror image.
    const int lastDoubled = (N % 2 == 0) ? M - 2 : M - 1;
    if (lastDoubled >= 1)
        CKArrayMath::ArrayScalarMult(w + 1, 2.0f, lastDoubled);

    if (limitBand && outputRate < inputRate) {
        // Terms from half the output rate up would fold into its band (a
        // term exactly there cannot be told from its negative): a receiver
        // at that rate would not have recorded them.
        const double held = 0.5 * outputRate * (1.0 - 1e-9);
        // Bins 0 to kept - 1 survive. With df = 10 Hz and an output rate of 500 Hz, held is just
        // under 250, so kept is 25 and the bin at 250 Hz is cleared. The tiny reduction in held
        // stops a quotient rounded slightly above 25 from becoming 26.
        int kept = static_cast<int>(std::ceil(held / df));
        if (kept < 1)
            kept = 1;
        if (kept < M)
            CKArrayMath::ZeroFill(w + kept, M - kept);
    }

    // The transform needs two time points; a single output takes the first.
    const int points = P > 1 ? P : 2;
    // Only the time grid changes; the frequency grid set for the forward pass still describes w.
    // Starting at -timeDelay makes output m the series' value at m / outputRate - timeDelay.
    czt_->SetTimeParameters(points, -timeDelay, 1.0 / outputRate);
    czt_->ComputeInline(w, CZTDirection::FreqToTime);
    CKArrayMath::CopyArray(czt_->output, P, y);
    czt_->FreeArrays();
}

void CKResampleCZT::ComputeInline(const float* x)
{
    try {
        float* result = nullptr;
        try {
            if (!x)
                throw new CKError("Null pointer to input data.");
            const int P = OutputCount();
            result = AllocBuffer<float>(static_cast<std::size_t>(P));
            Resample(x, P, result);
            // The old outputs are freed only after Resample has read x, so x may be the realOutput
            // of an earlier call.
            FreeBuffer(realOutput);
            FreeBuffer(complexOutput);
            complexOutput = nullptr;
            realOutput = result;
            numOutputPoints = P;
        } catch (CKError*) {
            FreeBuffer(result);
            FreeBuffer(realOutput);
            // Cleared so that neither the destructor nor the next call frees the same buffer
            // again.
            realOutput = nullptr;
            czt_->FreeArrays();
            throw;
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKResampleCZT::ComputeInline");
        throw;
    }
}

void CKResampleCZT::ComputeInline(const CKComplex* x)
{
    try {
        CKComplex* result = nullptr;
        try {
            if (!x)
                throw new CKError("Null pointer to input data.");
            const int P = OutputCount();
            const int N = numInputPoints;
            WorkBuffer<float> re(N), im(N), outRe(P), outIm(P);
            CKArrayMath::CopyArray(x, N, re.get(), im.get());
            // The transform is linear, so the two parts can be resampled separately with the same
            // parameters and joined afterwards.
            Resample(re.get(), P, outRe.get());
            Resample(im.get(), P, outIm.get());
            result = AllocBuffer<CKComplex>(static_cast<std::size_t>(P));
            CKArrayMath::CopyArray(outRe.get(), outIm.get(), P, result);
            FreeBuffer(realOutput);
            FreeBuffer(complexOutput);
            realOutput = nullptr;
            complexOutput = result;
            numOutputPoints = P;
        } catch (CKError*) {
            // Here result is either null or a buffer not yet handed to complexOutput, as nothing
            // after the handover throws.
            FreeBuffer(result);
            FreeBuffer(complexOutput);
            complexOutput = nullptr;
            czt_->FreeArrays();
            throw;
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKResampleCZT::ComputeInline");
        throw;
    }
}
