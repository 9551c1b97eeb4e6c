#include "search/CKCarrierSearch.h"

#include "dsp/CKFFT.h"
#include "framework/CKError.h"
#include "recording/CKErrorTrace.h"
#include "signal/CKArrayMath.h"
#include "signal/CKNumeric.h"
#include "signal/CKSignalAlloc.h"
#include "signal/CKSignalBuffer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

using cksignal::AllocBuffer;
using cksignal::Building;
using cksignal::FreeBuffer;
using cksignal::NewObject;

namespace {
const char kNoInput[] = "NULL pointer to input data.";
const char kBadRate[] = "Invalid input sample rate.";
const char kBadRBW[] = "The resolution bandwidth is <= 0.\nPlease set it to a positive value.";
const char kRBWTooLarge[] = "Resolution bandwidth too large.";

// Bins of the moving mean summed in one running sum before it is summed
// afresh: keeps the drift of adding and taking away far below the float
// values it is compared with.
constexpr int kLaneLength = 256;
constexpr int kLanes = 4;

// The hop for a window of g samples: half the window's time resolution,
// rounded half away from zero, at least 1.
int HopFor(double rate, int g, int shape)
{
    const double tw = CKDSPWindow::CalcResTW(rate, g, shape);
    return std::max(RoundToInt(tw * 0.5 * rate), 1);
}

int FftSizeFor(int g)
{
    const int64_t three = 3 * static_cast<int64_t>(g);
    return CKFFT::NextPowerOf2(three > CKFFT::kMaxPoints ? CKFFT::kMaxPoints + 1 : static_cast<int>(three));
}

// Sum of sq[j] for j in [from, to] within [0, n), in double.
double WindowSum(const float* sq, int n, int from, int to)
{
    double s = 0.0;
    for (int j = std::max(from, 0); j <= std::min(to, n - 1); ++j)
        s += sq[j];
    return s;
}
} // namespace

CKCarrierSearch::~CKCarrierSearch()
{
    FreeRing();
    FreeBuffer(average_);
    FreeBuffer(magnitude_);
    FreeBuffer(smoothed_);
    delete spectrumCarriers;
    delete runningCarriers;
    delete results;
}

void CKCarrierSearch::FreeRing()
{
    for (float*& slot : ring_) {
        FreeBuffer(slot);
        slot = nullptr;
    }
    ringPoints_ = 0;
}

void CKCarrierSearch::FreeWorkBuffers()
{
    if (ring_[0]) {
        FreeRing();
        if (runningCarriers)
            runningCarriers->Clear();
    }
    // Carriers can only be running while a ring exists; without one there is
    // nothing of an earlier search left to forget but these.
    pushed_ = 0;
    ringPoints_ = 0;
    haveNoiseFloor_ = false;
}

void CKCarrierSearch::EnsureLists()
{
    if (!results)
        results = NewObject<CKCarrierSearchResultList>();
    if (!spectrumCarriers)
        spectrumCarriers = NewObject<CKCarrierSearchIntermediateResultList>();
    if (!runningCarriers)
        runningCarriers = NewObject<CKCarrierSearchIntermediateResultList>();
}

void CKCarrierSearch::EnsureRing(int m)
{
    if (ring_[0] && ringPoints_ == m)
        return;
    FreeRing();
    pushed_ = 0;
    for (float*& slot : ring_) {
        slot = AllocBuffer<float>(static_cast<std::size_t>(m));
        CKArrayMath::ZeroFill(slot, m);
    }
    ringPoints_ = m;
}

void CKCarrierSearch::EnsureWork(int m)
{
    if (workPoints_ == m && average_ && magnitude_ && smoothed_)
        return;
    FreeBuffer(average_);
    FreeBuffer(magnitude_);
    FreeBuffer(smoothed_);
    average_ = magnitude_ = smoothed_ = nullptr;
    workPoints_ = 0;
    average_ = AllocBuffer<float>(static_cast<std::size_t>(m));
    magnitude_ = AllocBuffer<float>(static_cast<std::size_t>(m));
    smoothed_ = AllocBuffer<float>(static_cast<std::size_t>(m));
    workPoints_ = m;
}

void CKCarrierSearch::CalcInputNumPoints(double rate, double rbw, int* overlap, int* minimum, int* readLength) const
{
    CKTraced("CKCarrierSearch::CalcInputNumPoints", [&] {
        if (!(rate > 0.0))
            throw new CKError(kBadRate);
        if (!(rbw > 0.0))
            throw new CKError(kBadRBW);
        const int g = CKDSPWindow::CalcNumSamples(rate, rbw, windowShape);
        if (g < 2)
            throw new CKError(kRBWTooLarge);
        const int64_t h = HopFor(rate, g, windowShape);
        // Counts beyond the int range (windows of millions of samples) stay at
        // its largest value; no block can be that long anyway.
        const auto clampInt = [](int64_t v) { return static_cast<int>(std::min<int64_t>(v, INT_MAX)); };
        if (overlap)
            *overlap = clampInt(g + 3 * h);
        if (minimum)
            *minimum = g;
        if (readLength)
            *readLength = clampInt(2 * static_cast<int64_t>(g) + 10002 * h);
    });
}

void CKCarrierSearch::Search()
{
    CKTraced("CKCarrierSearch::Search", [&] { Run(); });
}

float CKCarrierSearch::BlockNoiseFloor(double fmin, double fmax)
{
    int length = 0;
    int spacing = 0;
    CKNoiseFloor::SegmentGeometry(numInputPoints, &length, &spacing);
    // The short last block of a recording has too few points for a floor of
    // its own; the floor of the block before it still holds.
    if (spacing <= 1 && haveNoiseFloor_)
        return noiseFloor;
    const double half = sampleRate / 2.0;
    floor_.bandGiven = true;
    floor_.numInputPoints = numInputPoints;
    floor_.noiseFloor = CKNoiseFloor::kDefaultFloor;
    floor_.sampleRate = sampleRate;
    // The band was clipped to +-fs/2 (a text recording's span is its rate);
    // the floor wants it strictly inside, and the bins are the same.
    floor_.minFrequency = fmin <= -half ? std::nextafter(-half, 0.0) : fmin;
    floor_.maxFrequency = fmax >= half ? std::nextafter(half, 0.0) : fmax;
    floor_.input = input;
    floor_.Compute();
    haveNoiseFloor_ = true;
    return floor_.noiseFloor;
}

void CKCarrierSearch::Run()
{
    if (!input)
        throw new CKError(kNoInput);
    if (numInputPoints < 1)
        throw new CKError("Invalid number of input points.");
    if (!(sampleRate > 0.0))
        throw new CKError(kBadRate);
    if (!(resolutionBW > 0.0))
        throw new CKError(kBadRBW);
    if (minFrequency >= maxFrequency)
        throw new CKError("The maximum search frequency is <= the minimum search frequency.");

    const double fs = sampleRate;
    const double fmin = std::max(minFrequency, -fs / 2.0);
    const double fmax = std::min(maxFrequency, fs / 2.0);

    EnsureLists();
    results->Clear();
    spectrumCarriers->Clear();

    if (!absoluteThreshold)
        noiseFloor = BlockNoiseFloor(fmin, fmax);

    const int n = numInputPoints;
    const int g = CKDSPWindow::CalcNumSamples(fs, resolutionBW, windowShape);
    if (g < 2)
        throw new CKError(kRBWTooLarge);
    if (g > n)
        throw new CKError("Resolution bandwidth too small for the number of input data points.");
    windowLength = g;
    resolutionBW = CKDSPWindow::CalcResBW(fs, g, windowShape);
    timeResolution = CKDSPWindow::CalcResTW(fs, g, windowShape);

    const int m = FftSizeFor(g);
    fftSize = m;
    hop = std::min(HopFor(fs, g, windowShape), g);
    numPositions = (n - g) / hop + 1;
    firstSpectrumTime = inputStartTime + (g / 2) / fs;
    spectrumTimeStep = hop / fs;
    binWidth = fs / m;
    firstBinFrequency = binWidth - fs / 2.0;
    lowerSearchBin = std::max(RoundToInt((fmin - firstBinFrequency) / binWidth), 0);
    upperSearchBin = std::min(RoundToInt((fmax - firstBinFrequency) / binWidth), m - 1);
    smoothingWidth = RoundToInt(0.01 * fs / binWidth);
    if (smoothingWidth % 2 == 0)
        smoothingWidth += 1;

    const float level = absoluteThreshold
                            ? thresholdLevel
                            : static_cast<float>(noiseFloor + 10.0 * std::log10(resolutionBW)) + noiseFloorMargin;
    amplitudeThreshold = static_cast<float>(std::pow(10.0, (level - 10.0) / 20.0));

    EnsureRing(m);
    spectrum_.Setup(g, windowShape, m);
    EnsureWork(m);

    // Only the bins that the smoothing of the search band reaches need the
    // average and its root.
    const int d = smoothingWidth / 2;
    const int from = std::max(lowerSearchBin - d, 0);
    const int to = std::min(upperSearchBin + d, m - 1);
    const bool anyBand = lowerSearchBin <= upperSearchBin;
    const float seventh = static_cast<float>(1.0 / kRingSlots);

    for (int i = 0; i < numPositions; ++i) {
        spectrum_.Transform(input + static_cast<std::size_t>(i) * static_cast<std::size_t>(hop));
        // The oldest slot's array takes the newest spectrum.
        float* recycled = ring_[0];
        std::memmove(ring_, ring_ + 1, sizeof(ring_[0]) * (kRingSlots - 1));
        ring_[kRingSlots - 1] = recycled;
        CKWindowedSpectrum::PowerAscending(spectrum_.Bins(), m, recycled);
        if (pushed_ < kMiddleSlot) {
            ++pushed_;
            continue;
        }
        pushed_ = std::min(pushed_ + 1, kRingSlots);
        if (anyBand) {
            // Slots not filled since the ring was made are zero and still
            // count among the seven.
            const int span = to - from + 1;
            CKArrayMath::CopyArray(ring_[0] + from, span, average_ + from);
            for (int s = 1; s < kRingSlots; ++s)
                CKArrayMath::ArrayAdd(ring_[s] + from, span, average_ + from);
            CKArrayMath::ArrayScalarMult(average_ + from, seventh, span);
            CKArrayMath::Sqrt(average_ + from, span, magnitude_ + from);
        }
        const double t = firstSpectrumTime + (i - kMiddleSlot) * spectrumTimeStep;
        SearchSpectrumForCarriers(ring_[kMiddleSlot], magnitude_, m, firstBinFrequency, binWidth, t);
        UpdateResultsFromSpectrum(ring_[kMiddleSlot], m, firstBinFrequency, binWidth);
    }
    DropSingleSpectrumResults();
}

void CKCarrierSearch::SearchSpectrumForCarriers(const float* middle, const float* magnitude, int n, double f0,
                                                double df, double time)
{
    CKTraced("CKCarrierSearch::SearchSpectrumForCarriers", [&] {
        if (!spectrumCarriers)
            throw new CKError("Null pointer to spectrum result list.");
        if (!middle || !magnitude)
            throw new CKError("Null pointer to input spectrum.");
        if (n < 1)
            throw new CKError("Invalid number of points in input spectrum.");
        if (workPoints_ < n)
            EnsureWork(n);
        spectrumCarriers->Clear();
        const int lo = std::max(lowerSearchBin, 0);
        const int hi = std::min(upperSearchBin, n - 1);
        if (lo > hi)
            return;
        const int w = std::max(smoothingWidth, 1);
        const int d = w / 2;
        // The averaged power q^2 of the bins the moving mean reaches; zeros
        // lie beyond both ends of the spectrum.
        const int from = std::max(lo - d, 0);
        const int to = std::min(hi + d, n - 1);
        float* sq = average_;
        for (int j = from; j <= to; ++j)
            sq[j] = magnitude[j] * magnitude[j];

        // Centred moving mean: running sums in double, four lanes at a time
        // so that the additions do not wait on each other, each lane summed
        // afresh every kLaneLength bins.
        const float inverse = static_cast<float>(1.0 / w);
        float* mean = smoothed_;
        for (int base = lo; base <= hi; base += kLanes * kLaneLength) {
            const int laneLength = std::min(kLaneLength, (hi - base + kLanes) / kLanes);
            double s[kLanes];
            int start[kLanes];
            int stop[kLanes];
            for (int l = 0; l < kLanes; ++l) {
                start[l] = base + l * laneLength;
                stop[l] = std::min(start[l] + laneLength - 1, hi);
                s[l] = WindowSum(sq, n, start[l] - d, start[l] + d);
            }
            for (int step = 0; step < laneLength; ++step) {
                for (int l = 0; l < kLanes; ++l) {
                    const int k = start[l] + step;
                    if (k > stop[l])
                        continue;
                    if (step > 0) {
                        const int in = k + d;
                        const int out = k - d - 1;
                        s[l] += (in < n ? static_cast<double>(sq[in]) : 0.0) -
                                (out >= 0 ? static_cast<double>(sq[out]) : 0.0);
                    }
                    // Taking away can leave a trace below zero.
                    mean[k] = static_cast<float>(s[l] > 0.0 ? s[l] : 0.0) * inverse;
                }
            }
        }
        CKArrayMath::Sqrt(mean + lo, hi - lo + 1, mean + lo);

        const double threshold = amplitudeThreshold;
        int k = lo;
        while (k <= hi) {
            while (k <= hi && !(mean[k] > threshold))
                ++k;
            if (k > hi)
                break;
            const double low = f0 + k * df;
            while (k <= hi && mean[k] > threshold)
                ++k;
            // Closed at the first bin at or below the threshold, or at the
            // band's last bin.
            const double high = f0 + std::min(k, hi) * df;
            Building<CKCarrierSearchIntermediateResult> run(NewObject<CKCarrierSearchIntermediateResult>());
            run->SetRun(low, high, time);
            spectrumCarriers->AdoptItem(run.Release());
        }
    });
}

void CKCarrierSearch::UpdateResultsFromSpectrum(const float* middle, int n, double f0, double df)
{
    CKTraced("CKCarrierSearch::UpdateResultsFromSpectrum", [&] {
        if (!spectrumCarriers)
            throw new CKError("Null pointer to spectrum result list.");
        if (!runningCarriers)
            throw new CKError("Null pointer to intermediate result list.");
        if (!results)
            throw new CKError("Null pointer to result list.");
        runningCarriers->DeactivateAll();

        // Every run that overlaps a running carrier joins it; the carrier's
        // means move with each run it takes, so the scan starts over.
        const int existing = runningCarriers->GetCount();
        for (int r = 0; r < existing && spectrumCarriers->GetCount() > 0; ++r) {
            CKCarrierSearchIntermediateResult* running = runningCarriers->GetItem(r);
            bool merged = true;
            while (merged) {
                merged = false;
                const double lr = running->MeanLowerEdge();
                const double hr = running->MeanUpperEdge();
                const double cr = running->MeanCentre();
                for (int s = 0; s < spectrumCarriers->GetCount(); ++s) {
                    const CKCarrierSearchIntermediateResult* run = spectrumCarriers->GetItem(s);
                    const double ls = run->MeanLowerEdge();
                    const double hs = run->MeanUpperEdge();
                    const double cs = run->MeanCentre();
                    if ((ls <= cr && cr <= hs) || (lr <= cs && cs <= hr)) {
                        running->AddData(n, ls, hs, run->firstTime, middle, f0, df);
                        running->active = true;
                        spectrumCarriers->RemoveItem(s);
                        merged = true;
                        break;
                    }
                }
            }
        }

        while (spectrumCarriers->GetCount() > 0) {
            const CKCarrierSearchIntermediateResult* run = spectrumCarriers->GetItem(0);
            Building<CKCarrierSearchIntermediateResult> fresh(NewObject<CKCarrierSearchIntermediateResult>());
            fresh->AddData(n, run->MeanLowerEdge(), run->MeanUpperEdge(), run->firstTime, middle, f0, df);
            fresh->active = true;
            runningCarriers->AdoptItem(fresh.Release());
            spectrumCarriers->RemoveItem(0);
        }

        // A carrier that this spectrum missed has ended.
        for (int r = 0; r < runningCarriers->GetCount();) {
            CKCarrierSearchIntermediateResult* running = runningCarriers->GetItem(r);
            if (running->active) {
                ++r;
                continue;
            }
            Finish(running);
            runningCarriers->RemoveItem(r);
        }
    });
}

void CKCarrierSearch::Finish(CKCarrierSearchIntermediateResult* carrier)
{
    carrier->RefineFrequencies();
    carrier->ComputePower(resolutionBW);
    CarrierSearchResult r;
    r.flag = 0;
    r.active = 1;
    r.power = carrier->power;
    r.frequency = (carrier->sumLowerEdges + carrier->sumUpperEdges) / 2.0;
    r.bandwidth = carrier->sumUpperEdges - carrier->sumLowerEdges;
    r.startTime = carrier->firstTime;
    r.duration = carrier->lastTime - carrier->firstTime;
    results->AddItem(r);
}

void CKCarrierSearch::DropSingleSpectrumResults()
{
    for (int i = 0; i < results->GetCount(); ++i)
        if (results->GetItem(i)->duration <= 0.0)
            results->RemoveItem(i);
    results->RemoveInactiveItems();
    results->SortByStartTime();
}

void CKCarrierSearch::ProcessFinalResults()
{
    CKTraced("CKCarrierSearch::ProcessFinalResults", [&] {
        if (!results)
            results = NewObject<CKCarrierSearchResultList>();
        results->Clear();
        while (runningCarriers && runningCarriers->GetCount() > 0) {
            Finish(runningCarriers->GetItem(0));
            runningCarriers->RemoveItem(0);
        }
        DropSingleSpectrumResults();
    });
}
