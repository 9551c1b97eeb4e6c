#include "search/CKWaveformSearch.h"

#include "dsp/CKCDecimate.h"
#include "dsp/CKCIQDemod.h"
#include "dsp/CKCorrelate.h"
#include "framework/CKError.h"
#include "search/CKStandardSearch.h"
#include "signal/CKCArray.h"
#include "signal/CKSignalAlloc.h"
#include "signal/CKSignalBuffer.h"

#include <cmath>

using cksignal::NewObject;
using cksignal::WorkBuffer;

namespace {
// A running energy below this share of the largest since the last exact sum
// is summed again exactly.
constexpr double kRecomputeFraction = 1e-6;
constexpr int kMinExactInterval = 100;

double ExactEnergy(const CKComplex* x, int n)
{
    double e = 0.0;
    for (int k = 0; k < n; ++k)
        e += static_cast<double>(x[k].re) * x[k].re + static_cast<double>(x[k].im) * x[k].im;
    return e;
}

inline double Power(const CKComplex& z)
{
    return static_cast<double>(z.re) * z.re + static_cast<double>(z.im) * z.im;
}

void CopyBlock(const CKCArrayTD* from, CKCArrayTD*& to)
{
    if (!from)
        throw new CKError("Null pointer to input data.");
    if (from->numPoints <= 0 || !from->data)
        throw new CKError("Invalid number of input points.");
    if (!(from->sampleRate > 0.0))
        throw new CKError("Invalid input sample rate.");
    if (!to)
        to = NewObject<CKCArrayTD>();
    to->Set(from);
}
} // namespace

CKWaveformSearch::~CKWaveformSearch()
{
    delete original_;
    delete waveform;
    delete input;
    delete iqDemod;
    delete decimator;
    delete correlator;
    delete results;
}

void CKWaveformSearch::SetWaveform(const CKCArrayTD* reference)
{
    try {
        // The bank's transforms are of the samples being replaced.
        bank_.Clear();
        bankData_ = nullptr;
        bankPoints_ = 0;
        CopyBlock(reference, waveform);
        try {
            CopyBlock(reference, original_);
        } catch (CKError*) {
            // Without its own copy, the next Search takes one from `waveform`.
            delete original_;
            original_ = nullptr;
            throw;
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKWaveformSearch::SetWaveform");
        throw;
    }
}

void CKWaveformSearch::SetInput(const CKCArrayTD* block)
{
    try {
        CopyBlock(block, input);
    } catch (CKError* e) {
        e->AddFunctionName("CKWaveformSearch::SetInput");
        throw;
    }
}

void CKWaveformSearch::RigorousFactors(const CKComplex* x, int length, int lags, double energyW, float* factors)
{
    const int interval = length > kMinExactInterval ? length : kMinExactInterval;
    double e = 0.0;
    double largest = 0.0;
    for (int i = 0; i < lags; ++i) {
        if (i % interval == 0) {
            e = ExactEnergy(x + i, length);
            largest = e;
        } else {
            e += Power(x[i + length - 1]) - Power(x[i - 1]);
            if (e < kRecomputeFraction * largest) {
                e = ExactEnergy(x + i, length);
                largest = e;
            }
        }
        if (e > largest)
            largest = e;
        const double product = e * energyW;
        factors[i] = product > 0.0 && std::isfinite(product) ? static_cast<float>(1.0 / std::sqrt(product))
                                                               : 0.0f;
    }
}

bool CKWaveformSearch::Stop(int stage)
{
    if (!progress)
        return false;
    progress->SetProgress(stage);
    aborted = progress->IsAborted();
    return aborted;
}

void CKWaveformSearch::Search()
{
    seam_.BeginBlock();
    const double nextStart = CKBlockSeam<CKWaveformSearchResultList>::NextStart(input, overlapAfter);
    try {
        aborted = false;
        // Whatever happens next, the results of an earlier block do not stay.
        if (results)
            results->Clear();
        if (progress) {
            progress->SetProgressRange(4);
            progress->SetProgress(0);
        }
        Run();
    } catch (...) {
        ReportCaught(std::current_exception(), "CKWaveformSearch::Search");
    }
    seam_.SettleResults(results, overlapBefore > 0, nextStart, "CKWaveformSearch::Search");
    if (input)
        input->DeleteData();
    if (progress)
        progress->ResetProgress();
}

void CKWaveformSearch::PutOutHeldResults()
{
    seam_.PutOutHeldResults(results, "CKWaveformSearch::PutOutHeldResults");
}

void CKWaveformSearch::Run()
{
    if (!input || !input->data)
        throw new CKError("Null pointer to input data.");
    if (input->numPoints < 1)
        throw new CKError("Invalid number of input points");
    if (!(input->sampleRate > 0.0))
        throw new CKError("Invalid input sample rate.");
    if (!waveform || !waveform->data)
        throw new CKError("Null pointer to waveform data.");
    if (waveform->numPoints < 1)
        throw new CKError("Invalid number of waveform points");
    if (!(waveform->sampleRate > 0.0))
        throw new CKError("Invalid waveform sample rate.");

    if (!results)
        results = NewObject<CKWaveformSearchResultList>();
    else
        results->Clear();
    if (!iqDemod)
        iqDemod = NewObject<CKCIQDemod>();
    if (!decimator)
        decimator = NewObject<CKCDecimate>();
    if (!correlator)
        correlator = NewObject<CKCorrelate>();

    const double t0 = input->startTime;
    const CKComplex* block = input->data;
    int n = input->numPoints;
    double rate = input->sampleRate;
    if (std::fabs(shiftFreq) > 1.0) {
        iqDemod->Demodulate(block, n, rate, shiftFreq);
        block = iqDemod->data;
        n = iqDemod->numPoints;
    }
    if (Stop(1))
        return;
    // The factor comes from the waveform's own rate, never from the rate it
    // was resampled to for an earlier block: every block of a search is
    // decimated alike and the waveform is resampled once.
    if (!original_)
        CopyBlock(waveform, original_);
    const int d = CKStandardSearch::DecimationFactor(rate, original_->sampleRate);
    if (d != 1) {
        decimator->SetDecimationRate(d);
        decimator->Decimate(block, n, rate);
        block = decimator->data;
        n = decimator->numPoints;
        rate = decimator->sampleRate;
    }
    if (std::fabs(rate - waveform->sampleRate) > 1.0) {
        // Kept in its new form: later blocks of this rate use it as it is.
        // Continued smoothly past its end and, brought down, limited to the
        // band the block's rate holds.
        int count = 0;
        CKComplex* resampled =
            CKStandardSearch::ResampleSegment(original_->data, original_->numPoints, original_->sampleRate, rate, &count);
        bank_.Clear();
        bankData_ = nullptr;
        bankPoints_ = 0;
        try {
            waveform->Set(count, resampled, rate, 0.0);
        } catch (CKError*) {
            cksignal::FreeBuffer(resampled);
            throw;
        }
        cksignal::FreeBuffer(resampled);
    }
    if (Stop(2))
        return;

    const int nw = waveform->numPoints;
    // A waveform longer than the block has no lag at which it lies inside.
    if (nw > n)
        return;
    if (bank_.Count() == 0 || bankData_ != waveform->data || bankPoints_ != nw) {
        bank_.Clear();
        bankData_ = nullptr;
        bank_.SetReferences(1, &waveform->data, nw);
        bankData_ = waveform->data;
        bankPoints_ = nw;
    }
    bank_.Compute(block, n, &correlator);
    const int lags = correlator->numLags;
    const double energyW = ExactEnergy(waveform->data, nw);
    if (Stop(3))
        return;
    // What the correlation was divided by, for the strength of a match on a
    // scale every block shares (rigorous: none, each lag's own energy is).
    float divisor = 1.0f;
    if (rigorousNormalization) {
        WorkBuffer<float> factors(lags);
        RigorousFactors(block, nw, lags, energyW, factors.get());
        correlator->ApplyNormalization(factors.get(), lags);
    } else {
        const double product = ExactEnergy(block + correlator->peakIndex, nw) * energyW;
        if (!(product > 0.0) || !std::isfinite(product))
            return;
        divisor = static_cast<float>(std::sqrt(product));
        correlator->ApplyNormalization(divisor);
    }
    if (Stop(4))
        return;
    const CKComplex p = correlator->GetPeakValue();
    if (100.0 * std::hypot(p.re, p.im) < confidenceLimit)
        return;
    // Copies back to back are two matches wherever their peaks fall between
    // the block's samples, as they are across a seam.
    correlator->FindLocalMaxs(confidenceLimit / 100.0f, CKCorrelate::kLagRounding);
    const CKIntCpxList* maxima = correlator->maxima;
    for (int i = 0; i < maxima->count; ++i) {
        int lag = 0;
        CKComplex c;
        maxima->GetIntCpx(i, &lag, &c);
        WaveformSearchResult r;
        const double confidence = 100.0 * std::hypot(c.re, c.im);
        r.confidence = static_cast<float>(confidence > 100.0 ? 100.0 : confidence);
        r.shiftFrequency = shiftFreq;
        r.correlationTime = lag / rate + t0;
        results->AddItem(&r);
        // Two copies of the waveform back to back lie its own length apart,
        // which the resampled count rounds.
        seam_.Note(0, r.correlationTime, original_->numPoints / original_->sampleRate, 1.0 / rate,
                   static_cast<float>(std::hypot(c.re, c.im) * divisor));
    }
}
