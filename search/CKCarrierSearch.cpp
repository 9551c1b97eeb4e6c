#include "search/CKCarrierSearch.h"

#include "dsp/CKFFT.h"
#include "framework/CKError.h"
#include "recording/CKErrorTrace.h"
#include "search/CKSquaredMagnitude.h"
#include "signal/CKArrayMath.h"
#include "signal/CKNumeric.h"
#include "signal/CKSignalAlloc.h"
#include "signal/CKSignalBuffer.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using cksignal::AllocBuffer;
using cksignal::Building;
using cksignal::FreeBuffer;
using cksignal::NewObject;

namespace cksearch {
thread_local bool gCarrierSearchEveryBin = false;
thread_local bool gCarrierSearchSumEachSpectrum = false;
}

namespace {
// The first k in [from, last] with sum[k] >= t (above: true) or with
// !(sum[k] >= t) (above: false), else last + 1: FindRuns' two scans, four
// sums to a comparison.
template <bool above>
int FirstWhere(const float* sum, int from, int last, float t)
{
    int k = from;
#if defined(__SSE2__)
    const __m128 tv = _mm_set1_ps(t);
    for (; k + 3 <= last; k += 4) {
        const __m128 v = _mm_loadu_ps(sum + k);
        const int mask = _mm_movemask_ps(above ? _mm_cmpge_ps(v, tv) : _mm_cmpnge_ps(v, tv));
        if (mask != 0)
            return k + std::countr_zero(static_cast<unsigned>(mask));
    }
#endif
    for (; k <= last; ++k)
        if ((sum[k] >= t) == above)
            return k;
    return last + 1;
}

// out[k] = (the sum of the seven slots' values at from + k) * scale, for n
// values, in one pass over the seven (a plain loop the compiler vectorises):
// the ranges are short, and a call per slot would cost more than the sums. A
// scale of 1 leaves the sums as they are.
void SevenMean(float* const* slots, int from, int n, float scale, float* out)
{
    const float* __restrict s0 = slots[0] + from;
    const float* __restrict s1 = slots[1] + from;
    const float* __restrict s2 = slots[2] + from;
    const float* __restrict s3 = slots[3] + from;
    const float* __restrict s4 = slots[4] + from;
    const float* __restrict s5 = slots[5] + from;
    const float* __restrict s6 = slots[6] + from;
    float* __restrict mean = out;
    for (int k = 0; k < n; ++k)
        mean[k] = (s0[k] + s1[k] + s2[k] + s3[k] + s4[k] + s5[k] + s6[k]) * scale;
}

const char kNoInput[] = "NULL pointer to input data.";
const char kBadRate[] = "Invalid input sample rate.";
const char kBadRBW[] = "The resolution bandwidth is <= 0.\nPlease set it to a positive value.";
const char kRBWTooLarge[] = "Resolution bandwidth too large.";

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

} // namespace

CKCarrierSearch::~CKCarrierSearch()
{
    FreeRing();
    FreeWork();
    FreeShared();
    delete runningCarriers;
    delete results;
}

void CKCarrierSearch::FreeRing()
{
    // Spectra waiting for the running sum live in the ring.
    FlushShared();
    for (int s = 0; s < kRingSlots; ++s) {
        FreeBuffer(ring_[s]);
        FreeBuffer(chunkMax_[s]);
        ring_[s] = nullptr;
        chunkMax_[s] = nullptr;
    }
    FreeBuffer(chunkBound_);
    chunkBound_ = nullptr;
    ringPoints_ = 0;
    chunks_ = 0;
}

void CKCarrierSearch::FreeShared()
{
    FreeBuffer(shared_);
    shared_ = nullptr;
    sharedPoints_ = 0;
    sharedSpectra_ = 0;
    sharedZero_ = true;
    pendingCount_ = 0;
}

void CKCarrierSearch::EnsureShared(int n)
{
    if (shared_ && sharedPoints_ == n)
        return;
    // Carriers of another spectrum size cannot go on with this one.
    if (runningCarriers)
        runningCarriers->Clear();
    FreeShared();
    shared_ = AllocBuffer<double>(static_cast<std::size_t>(n));
    std::memset(shared_, 0, sizeof(double) * static_cast<std::size_t>(n));
    sharedPoints_ = n;
    sharedSpectra_ = 0;
    sharedZero_ = true;
}

// The spectrum joins the running sum while carriers run that hold it; with
// none running the sum starts again from zero, and every kRebase spectra the
// carriers' starting points move down with it so that the sums stay short. A
// middle spectrum of the ring waits there to be added with the next ones.
void CKCarrierSearch::AddToShared(const float* middle, int n)
{
    const int running = runningCarriers->GetCount();
    if (running == 0) {
        // A carrier's end brought the sum up to date; what waits now belongs
        // to no carrier.
        pendingCount_ = 0;
        if (!sharedZero_)
            std::memset(shared_, 0, sizeof(double) * static_cast<std::size_t>(n));
        sharedZero_ = true;
        sharedSpectra_ = 0;
        return;
    }
    // Only the ring's middle slot stays put for the next pushes; a spectrum
    // handed in from elsewhere is added at once.
    const bool inRing = middle == ring_[kMiddleSlot] && n == ringPoints_;
    if (!inRing)
        FlushShared();
    pending_[pendingCount_++] = middle;
    if (!inRing || pendingCount_ == kPending || cksearch::gCarrierSearchSumEachSpectrum)
        FlushShared();
    sharedZero_ = false;
    if (++sharedSpectra_ < kRebase)
        return;
    FlushShared();
    for (int r = 0; r < running; ++r)
        runningCarriers->GetItem(r)->RebaseShared(shared_);
    std::memset(shared_, 0, sizeof(double) * static_cast<std::size_t>(n));
    sharedZero_ = true;
    sharedSpectra_ = 0;
}

// Adds the waiting spectra to the running sum, oldest first, each addition
// rounded to double as on its own: one pass over the sum for all of them.
void CKCarrierSearch::FlushShared()
{
    const int count = pendingCount_;
    pendingCount_ = 0;
    if (count == 0 || !shared_)
        return;
    const int n = sharedPoints_;
    double* __restrict sum = shared_;
    const float* __restrict a = pending_[0];
    const float* __restrict b = pending_[count > 1 ? 1 : 0];
    const float* __restrict c = pending_[count > 2 ? 2 : 0];
    const float* __restrict d = pending_[count > 3 ? 3 : 0];
    switch (count) {
    case 1:
        for (int k = 0; k < n; ++k)
            sum[k] = sum[k] + a[k];
        break;
    case 2:
        for (int k = 0; k < n; ++k)
            sum[k] = (sum[k] + a[k]) + b[k];
        break;
    case 3:
        for (int k = 0; k < n; ++k)
            sum[k] = ((sum[k] + a[k]) + b[k]) + c[k];
        break;
    default:
        for (int k = 0; k < n; ++k)
            sum[k] = (((sum[k] + a[k]) + b[k]) + c[k]) + d[k];
        break;
    }
}

void CKCarrierSearch::FreeWork()
{
    for (float** a : {&average_, &smoothed_, &boxA_, &boxB_}) {
        FreeBuffer(*a);
        *a = nullptr;
    }
    workPoints_ = 0;
    boxPoints_ = 0;
}

void CKCarrierSearch::FreeWorkBuffers()
{
    if (ring_[0]) {
        FreeRing();
        if (runningCarriers)
            runningCarriers->Clear();
    }
    FreeShared();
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
    if (!runningCarriers)
        runningCarriers = NewObject<CKCarrierSearchIntermediateResultList>();
}

void CKCarrierSearch::EnsureRing(int m)
{
    if (ring_[0] && ringPoints_ == m)
        return;
    FreeRing();
    pushed_ = 0;
    const int chunks = (m + kChunk - 1) / kChunk;
    for (int s = 0; s < kRingSlots; ++s) {
        ring_[s] = AllocBuffer<float>(static_cast<std::size_t>(m));
        CKArrayMath::ZeroFill(ring_[s], m);
        chunkMax_[s] = AllocBuffer<float>(static_cast<std::size_t>(chunks));
        CKArrayMath::ZeroFill(chunkMax_[s], chunks);
    }
    chunkBound_ = AllocBuffer<float>(static_cast<std::size_t>(chunks));
    ringPoints_ = m;
    chunks_ = chunks;
}

void CKCarrierSearch::EnsureWork(int n)
{
    // The smoothing reaches half its width beyond both ends of a range.
    const int box = n + std::max(smoothingWidth, 1);
    if (workPoints_ >= n && boxPoints_ >= box)
        return;
    FreeWork();
    average_ = AllocBuffer<float>(static_cast<std::size_t>(n));
    smoothed_ = AllocBuffer<float>(static_cast<std::size_t>(n));
    workPoints_ = n;
    boxA_ = AllocBuffer<float>(static_cast<std::size_t>(box));
    boxB_ = AllocBuffer<float>(static_cast<std::size_t>(box));
    boxPoints_ = box;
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
    CKTraced("CKCarrierSearch::Search", [&] { Execute(); });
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

void CKCarrierSearch::Execute()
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
    spectrumRuns.clear();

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

    for (int i = 0; i < numPositions; ++i) {
        spectrum_.Transform(input + static_cast<std::size_t>(i) * static_cast<std::size_t>(hop));
        PushSpectrum(m);
        if (pushed_ < kMiddleSlot) {
            ++pushed_;
            continue;
        }
        pushed_ = std::min(pushed_ + 1, kRingSlots);
        // The time of the middle slot's spectrum, three positions back.
        SearchAveragedSpectrum(m, firstSpectrumTime + (i - kMiddleSlot) * spectrumTimeStep);
        UpdateResultsFromSpectrum(ring_[kMiddleSlot], m, firstBinFrequency, binWidth);
    }
    DropSingleSpectrumResults();
}

// The newest power spectrum goes into the oldest slot's array, which becomes
// slot 6, with the largest value of each of its chunks. Chunk by chunk, so
// that each chunk's maximum is taken while its powers are still at hand.
void CKCarrierSearch::PushSpectrum(int m)
{
    float* spectrum = ring_[0];
    float* maxima = chunkMax_[0];
    std::memmove(ring_, ring_ + 1, sizeof(ring_[0]) * (kRingSlots - 1));
    std::memmove(chunkMax_, chunkMax_ + 1, sizeof(chunkMax_[0]) * (kRingSlots - 1));
    ring_[kRingSlots - 1] = spectrum;
    chunkMax_[kRingSlots - 1] = maxima;
    // Ascending order (CKWindowedSpectrum::PowerAscending): positions below
    // h - 1 hold the bins h + 1 .. m - 1, the others the bins 0 .. h.
    const CKComplex* bins = spectrum_.Bins();
    const int h = m / 2;
    static_assert(kChunk == 32, "CKChunkPowers32 covers 32 bins");
    for (int c = 0; c < chunks_; ++c) {
        const int from = c * kChunk;
        const int len = std::min(kChunk, m - from);
        const int negative = std::clamp(h - 1 - from, 0, len);
        float* out = spectrum + from;
        if (negative == kChunk) {
            maxima[c] = CKChunkPowers32(bins + h + 1 + from, out);
        } else if (negative == 0 && len == kChunk) {
            maxima[c] = CKChunkPowers32(bins + from - (h - 1), out);
        } else {
            // The chunk where the negative frequencies end, or a spectrum
            // shorter than a chunk.
            if (negative > 0)
                CKSquaredMagnitude(bins + h + 1 + from, negative, 1.0f, out);
            if (len > negative)
                CKSquaredMagnitude(bins + from + negative - (h - 1), len - negative, 1.0f, out + negative);
            maxima[c] = CKLargestPower(out, len);
        }
    }
}

// The runs of the averaged spectrum of the seven slots. A bin can only be
// above the threshold where the mean of its neighbourhood is, and that mean
// is at most the largest average around it, which is at most the sum of the
// seven slots' chunk maxima over seven: only the neighbourhoods of chunks
// whose bound reaches (nearly) the threshold are averaged and smoothed. The
// 1 % margin covers the rounding of the sums.
void CKCarrierSearch::SearchAveragedSpectrum(int m, double time)
{
    spectrumRuns.clear();
    const int lo = lowerSearchBin;
    const int hi = upperSearchBin;
    if (lo > hi)
        return;
    const int d = smoothingWidth / 2;
    const double a = amplitudeThreshold;
    const double bound = 0.99 * a * a * kRingSlots;
    const float seventh = static_cast<float>(1.0 / kRingSlots);
    int r0 = -1;
    int r1 = -1;
    auto flush = [&] {
        if (r0 < 0)
            return;
        // The averages of the bins r0 - d .. r1 + d go straight into the
        // smoothing's first level, zeros beyond both ends of the spectrum
        // (as BoxSum would copy them there).
        const int first = r0 - d;
        const int a0 = std::max(first, 0);
        const int a1 = std::min(r1 + d, m - 1);
        const int span = a1 - a0 + 1;
        const int zerosBefore = a0 - first;
        const int zerosAfter = (r1 + d) - a1;
        float* level = boxA_;
        if (zerosBefore > 0)
            std::memset(level, 0, sizeof(float) * static_cast<std::size_t>(zerosBefore));
        // Slots not filled since the ring was made are zero and still count
        // among the seven.
        SevenMean(ring_, a0, span, seventh, level + zerosBefore);
        if (zerosAfter > 0)
            std::memset(level + zerosBefore + span, 0, sizeof(float) * static_cast<std::size_t>(zerosAfter));
        SmoothLevel(r1 - r0 + 1, smoothed_ + r0);
        ScanRuns(r0, r1, firstBinFrequency, binWidth, time);
    };
    const int firstChunk = std::max(lo - d, 0) / kChunk;
    const int lastChunk = std::min(hi + d, m - 1) / kChunk;
    SevenMean(chunkMax_, firstChunk, lastChunk - firstChunk + 1, 1.0f, chunkBound_ + firstChunk);
    for (int c = firstChunk; c <= lastChunk; ++c) {
        if (!(chunkBound_[c] > bound) && !cksearch::gCarrierSearchEveryBin)
            continue;
        const int from = std::max(c * kChunk - d, lo);
        const int to = std::min(std::min((c + 1) * kChunk, m) - 1 + d, hi);
        if (from > to)
            continue;
        // Ranges that touch are one: a run may cross from one to the next.
        if (r0 >= 0 && from <= r1 + 1) {
            r1 = std::max(r1, to);
            continue;
        }
        flush();
        r0 = from;
        r1 = to;
    }
    flush();
}

void CKCarrierSearch::SearchSpectrumForCarriers(const float* middle, const float* magnitude, int n, double f0,
                                                double df, double time)
{
    CKTraced("CKCarrierSearch::SearchSpectrumForCarriers", [&] {
        if (!middle || !magnitude)
            throw new CKError("Null pointer to input spectrum.");
        if (n < 1)
            throw new CKError("Invalid number of points in input spectrum.");
        EnsureWork(n);
        spectrumRuns.clear();
        const int lo = std::max(lowerSearchBin, 0);
        const int hi = std::min(upperSearchBin, n - 1);
        if (lo > hi)
            return;
        // The averaged power q^2 of the bins the moving mean reaches.
        const int d = std::max(smoothingWidth, 1) / 2;
        for (int j = std::max(lo - d, 0); j <= std::min(hi + d, n - 1); ++j)
            average_[j] = magnitude[j] * magnitude[j];
        FindRuns(average_, n, lo, hi, f0, df, time);
    });
}

namespace {
// dst[k] = a[k] + b[k]: short ranges, so a plain loop (vectorised by the
// compiler) rather than a call per pass. `dst` may be `a` itself (a running
// sum), so neither is declared unaliased; only `b` never overlaps `dst`.
void AddInto(const float* a, const float* __restrict b, int n, float* dst)
{
    for (int k = 0; k < n; ++k)
        dst[k] = a[k] + b[k];
}
} // namespace

// Sums of w neighbours, for every bin of [r0, r1]: out[k] = sum of power[k -
// d .. k + d], zeros beyond both ends of the spectrum. All values are powers
// (not negative), so sums in single precision are good to about log2(w) ulps
// of the sum itself. The sums of 2^j neighbours are built by doubling and
// those that make up w are added: a few passes whatever the width.
void CKCarrierSearch::BoxSum(const float* power, int n, int r0, int r1, float* out)
{
    const int w = std::max(smoothingWidth, 1);
    const int d = w / 2;
    const int len = r1 - r0 + 1;
    const int levelLen = len + w - 1;
    float* level = boxA_;
    // The bins r0 - d .. r1 + d, zeros beyond both ends of the spectrum.
    const int first = r0 - d;
    const int zerosBefore = std::max(-first, 0);
    const int from = std::max(first, 0);
    const int to = std::min(first + levelLen - 1, n - 1);
    if (zerosBefore > 0)
        std::memset(level, 0, sizeof(float) * static_cast<std::size_t>(zerosBefore));
    std::memcpy(level + zerosBefore, power + from, sizeof(float) * static_cast<std::size_t>(to - from + 1));
    const int zerosAfter = levelLen - zerosBefore - (to - from + 1);
    if (zerosAfter > 0)
        std::memset(level + levelLen - zerosAfter, 0, sizeof(float) * static_cast<std::size_t>(zerosAfter));
    SmoothLevel(len, out + r0);
}

// The sums of w neighbours from the len + w - 1 values in the first level
// (boxA_): sum[k] for k = 0 .. len - 1 adds the values k .. k + w - 1.
void CKCarrierSearch::SmoothLevel(int len, float* sum)
{
    const int w = std::max(smoothingWidth, 1);
    int levelLen = len + w - 1;
    float* level = boxA_;
    float* next = boxB_;
    bool started = false;
    int offset = 0;
    for (int step = 1; step <= w; step <<= 1) {
        if (w & step) {
            if (!started)
                std::memcpy(sum, level + offset, sizeof(float) * static_cast<std::size_t>(len));
            else
                AddInto(sum, level + offset, len, sum);
            started = true;
            offset += step;
        }
        if ((step << 1) > w)
            break;
        // Sums of 2 step neighbours from the sums of step neighbours.
        const int nextLen = levelLen - step;
        AddInto(level, level + step, nextLen, next);
        std::swap(level, next);
        levelLen = nextLen;
    }
}

// The smallest sum of w bins whose mean is above the threshold amplitude:
// sqrt(sum * (float)(1 / w)) > A, the square root rounded to single
// precision, holds exactly for the sums at or above it. Found once for each
// width and threshold; +inf when no sum gets there.
float CKCarrierSearch::SumThreshold()
{
    const int w = std::max(smoothingWidth, 1);
    if (w == sumThresholdWidth_ && amplitudeThreshold == sumThresholdAmplitude_)
        return sumThreshold_;
    const float inverse = static_cast<float>(1.0 / w);
    const float a = amplitudeThreshold;
    const auto above = [&](float sum) { return std::sqrt(sum * inverse) > a; };
    float u = std::numeric_limits<float>::infinity();
    if (above(std::numeric_limits<float>::max())) {
        u = static_cast<float>(std::min(static_cast<double>(a) * a * w, 3.0e38));
        while (u > 0.0f && above(u))
            u = std::nextafter(u, 0.0f);
        while (!above(u))
            u = std::nextafter(u, std::numeric_limits<float>::infinity());
    }
    sumThresholdWidth_ = w;
    sumThresholdAmplitude_ = a;
    sumThreshold_ = u;
    return u;
}

void CKCarrierSearch::FindRuns(const float* power, int n, int r0, int r1, double f0, double df, double time)
{
    BoxSum(power, n, r0, r1, smoothed_);
    ScanRuns(r0, r1, f0, df, time);
}

// The runs of the sums in smoothed_ over the bins r0 .. r1.
void CKCarrierSearch::ScanRuns(int r0, int r1, double f0, double df, double time)
{
    const float* sum = smoothed_;
    const float threshold = SumThreshold();
    // A run still above at the end of the range closes on the bin after it,
    // which lies below the threshold, or at the band's last bin.
    const int close = r1 < upperSearchBin ? r1 + 1 : r1;
    int k = r0;
    while (k <= r1) {
        k = FirstWhere<true>(sum, k, r1, threshold);
        if (k > r1)
            break;
        const double low = f0 + k * df;
        k = FirstWhere<false>(sum, k, r1, threshold);
        const double high = f0 + std::min(k, close) * df;
        spectrumRuns.push_back(Run{low, high, time});
    }
}

void CKCarrierSearch::UpdateResultsFromSpectrum(const float* middle, int n, double f0, double df)
{
    CKTraced("CKCarrierSearch::UpdateResultsFromSpectrum", [&] {
        if (!middle)
            throw new CKError("Null pointer to input spectrum.");
        if (n < 1)
            throw new CKError("Invalid number of points in input spectrum.");
        if (!runningCarriers)
            throw new CKError("Null pointer to intermediate result list.");
        if (!results)
            throw new CKError("Null pointer to result list.");
        EnsureShared(n);
        runningCarriers->DeactivateAll();

        // Every run that overlaps a running carrier joins it; the carrier's
        // means move with each run it takes, so the scan starts over. A
        // second run in one spectrum counts that spectrum twice.
        const int existing = runningCarriers->GetCount();
        for (int r = 0; r < existing && !spectrumRuns.empty(); ++r) {
            CKCarrierSearchIntermediateResult* running = runningCarriers->GetItem(r);
            bool merged = true;
            while (merged) {
                merged = false;
                const double lr = running->MeanLowerEdge();
                const double hr = running->MeanUpperEdge();
                const double cr = running->MeanCentre();
                for (std::size_t s = 0; s < spectrumRuns.size(); ++s) {
                    const Run run = spectrumRuns[s];
                    const double cs = (run.low + run.high) / 2.0;
                    if ((run.low <= cr && cr <= run.high) || (lr <= cs && cs <= hr)) {
                        running->AddSharedRun(n, run.low, run.high, run.time, running->active ? middle : nullptr);
                        running->active = true;
                        spectrumRuns.erase(spectrumRuns.begin() + static_cast<std::ptrdiff_t>(s));
                        merged = true;
                        break;
                    }
                }
            }
        }

        // A carrier that this spectrum missed has ended: the running sum does
        // not hold this spectrum yet.
        for (int r = 0; r < runningCarriers->GetCount();) {
            CKCarrierSearchIntermediateResult* running = runningCarriers->GetItem(r);
            if (running->active) {
                ++r;
                continue;
            }
            Finish(running);
            runningCarriers->RemoveItem(r);
        }

        // The runs that joined none start carriers of their own, from the
        // running sum as it stands before this spectrum.
        if (!spectrumRuns.empty())
            FlushShared();
        for (const Run& run : spectrumRuns) {
            Building<CKCarrierSearchIntermediateResult> fresh(NewObject<CKCarrierSearchIntermediateResult>());
            fresh->StartShared(n, run.low, run.high, run.time, shared_, f0, df);
            fresh->active = true;
            runningCarriers->AdoptItem(fresh.Release());
        }
        spectrumRuns.clear();
        AddToShared(middle, n);
    });
}

void CKCarrierSearch::Finish(CKCarrierSearchIntermediateResult* carrier)
{
    FlushShared();
    carrier->ResolveShared(sharedPoints_, shared_);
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
