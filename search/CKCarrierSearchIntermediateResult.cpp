/*
 * Follows one carrier from its first run to its end and turns what it gathered into band edges and
 * a power. The mean spectrum comes about in one of two ways: AddData updates it directly, or
 * StartShared, AddSharedRun and ResolveShared derive it from a running sum that the caller keeps.
 * RefineFrequencies needs that mean spectrum, so in the second way ResolveShared has to come
 * first; ComputePower then sums between the edge bins that RefineFrequencies left. The list at the
 * end owns its carriers by raw pointer and deletes them on removal, on Clear and in its
 * destructor.
 */
#include "search/CKCarrierSearchIntermediateResult.h"

#include "framework/CKError.h"
#include "recording/CKErrorTrace.h"
#include "signal/CKArrayMath.h"
#include "signal/CKNumeric.h"
#include "signal/CKSignalAlloc.h"
#include "signal/CKSignalBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

using cksignal::AllocBuffer;
using cksignal::Building;
using cksignal::FreeBuffer;
using cksignal::NewObject;

namespace {
const char kNullSpectrum[] = "Null pointer to input spectrum.";
const char kBadPoints[] = "Invalid number of points in input spectrum.";

// The position between bins j and j+1 where the values a = s[j], b = s[j+1]
// pass the level c, as a fraction of a bin; a flat pair stands at j.
double Crossing(float a, float b, float c)
{
    // Works for rising and falling pairs alike: a = 2, b = 6, c = 3 gives 0.25, and a = 6, b = 2,
    // c = 3 gives 0.75. The test for a flat pair avoids 0 / 0.
    return a != b ? (static_cast<double>(c) - a) / (static_cast<double>(b) - a) : 0.0;
}
} // namespace

CKCarrierSearchIntermediateResult::~CKCarrierSearchIntermediateResult()
{
    FreeBuffer(spectrum);
    FreeShared();
}

void CKCarrierSearchIntermediateResult::FreeShared()
{
    FreeBuffer(sumBefore_);
    FreeBuffer(again_);
    sumBefore_ = nullptr;
    again_ = nullptr;
}

// The new buffer is allocated before the old one goes, so a failed allocation leaves the item as
// it was. Old values are not carried over; callers fill the buffer afterwards.
void CKCarrierSearchIntermediateResult::EnsureSpectrum(int n)
{
    if (spectrum && spectrumCapacity_ >= n)
        return;
    float* fresh = AllocBuffer<float>(static_cast<std::size_t>(n));
    FreeBuffer(spectrum);
    spectrum = fresh;
    spectrumCapacity_ = n;
}

void CKCarrierSearchIntermediateResult::AddData(int n, double low, double high, double time,
                                                const float* powerSpectrum, double f0, double df)
{
    CKTraced("CKCarrierSearchIntermediateResult::AddData", [&] {
        if (!powerSpectrum)
            throw new CKError(kNullSpectrum);
        if (n <= 0)
            throw new CKError(kBadPoints);
        // The first spectrum fixes the point count and the frequency axis; on later calls f0 and
        // df are ignored and n must match.
        if (numContributions == 0) {
            EnsureSpectrum(n);
            CKArrayMath::CopyArray(powerSpectrum, n, spectrum);
            numPoints = n;
            firstBinFrequency = f0;
            binWidth = df;
            firstTime = time;
        } else {
            if (n != numPoints || !spectrum)
                throw new CKError(kBadPoints);
            // With three spectra of mean 2 in a bin and a fourth of 6, c is 4 and the bin becomes
            // 2 * 0.75 + 6 * 0.25 = 3.
            const int c = numContributions + 1;
            // running = running (c-1)/c + new / c: the mean of every spectrum
            // added, in one pass (a plain loop the compiler vectorises).
            const float keep = static_cast<float>(c - 1) / static_cast<float>(c);
            const float share = static_cast<float>(1.0 / c);
            float* __restrict mean = spectrum;
            const float* __restrict add = powerSpectrum;
            for (int k = 0; k < n; ++k)
                mean[k] = mean[k] * keep + add[k] * share;
        }
        // The counters move after the spectrum has been taken in, so a call that throws leaves the
        // mean edges unchanged.
        numContributions += 1;
        sumLowerEdges += low;
        sumUpperEdges += high;
        lastTime = time;
    });
}

// Takes a private copy of the sum, because the caller's array goes on growing while this carrier
// runs. No mean spectrum is made here. Counters and edges are assigned, not added to, so the item
// starts afresh.
void CKCarrierSearchIntermediateResult::StartShared(int n, double low, double high, double time,
                                                    const double* sumBefore, double f0, double df)
{
    CKTraced("CKCarrierSearchIntermediateResult::StartShared", [&] {
        if (!sumBefore)
            throw new CKError(kNullSpectrum);
        if (n <= 0)
            throw new CKError(kBadPoints);
        FreeShared();
        sumBefore_ = AllocBuffer<double>(static_cast<std::size_t>(n));
        std::memcpy(sumBefore_, sumBefore, sizeof(double) * static_cast<std::size_t>(n));
        numPoints = n;
        firstBinFrequency = f0;
        binWidth = df;
        firstTime = time;
        lastTime = time;
        numContributions = 1;
        sumLowerEdges = low;
        sumUpperEdges = high;
    });
}

void CKCarrierSearchIntermediateResult::AddSharedRun(int n, double low, double high, double time,
                                                     const float* again)
{
    CKTraced("CKCarrierSearchIntermediateResult::AddSharedRun", [&] {
        if (!sumBefore_)
            throw new CKError(kNullSpectrum);
        if (n != numPoints)
            throw new CKError(kBadPoints);
        // numContributions counts runs, not spectra, so a second run in one spectrum must bring
        // that spectrum in again. For a bin of 4 and two runs, the running sum grows by 4; with
        // the 4 added here the mean is 8 / 2 = 4, without it 2.
        if (again) {
            if (!again_) {
                again_ = AllocBuffer<double>(static_cast<std::size_t>(numPoints));
                std::memset(again_, 0, sizeof(double) * static_cast<std::size_t>(numPoints));
            }
            double* __restrict sum = again_;
            for (int k = 0; k < numPoints; ++k)
                sum[k] += again[k];
        }
        numContributions += 1;
        sumLowerEdges += low;
        sumUpperEdges += high;
        lastTime = time;
    });
}

// The mean is the growth of the sum since StartShared, plus the repeats, over the number of runs.
// A bin with 10 before the carrier and 22 now, after three runs, gives 12 / 3 = 4. sumNow must
// include the last spectrum the carrier was seen in and none after it, since the difference cannot
// tell them apart.
void CKCarrierSearchIntermediateResult::ResolveShared(int n, const double* sumNow)
{
    CKTraced("CKCarrierSearchIntermediateResult::ResolveShared", [&] {
        if (!sumBefore_ || !sumNow)
            throw new CKError(kNullSpectrum);
        if (n != numPoints)
            throw new CKError(kBadPoints);
        EnsureSpectrum(n);
        const double share = 1.0 / numContributions;
        for (int k = 0; k < n; ++k) {
            const double total = sumNow[k] - sumBefore_[k] + (again_ ? again_[k] : 0.0);
            // The difference of two sums can leave a trace below zero.
            spectrum[k] = total > 0.0 ? static_cast<float>(total * share) : 0.0f;
        }
        // With the arrays gone, a second ResolveShared or a further AddSharedRun throws until
        // StartShared runs again.
        FreeShared();
    });
}

// Keeps the difference intact across a restart of the sum. With 10 before the carrier and 25 at
// the restart, the stored value becomes -15; once the new sum has reached 5, 5 - (-15) = 20, which
// is the 15 from before plus the 5 since. An item without shared bookkeeping is left alone.
void CKCarrierSearchIntermediateResult::RebaseShared(const double* sum)
{
    if (!sumBefore_ || !sum)
        return;
    double* __restrict before = sumBefore_;
    for (int k = 0; k < numPoints; ++k)
        before[k] -= sum[k];
}

CKCarrierSearchIntermediateResult* CKCarrierSearchIntermediateResult::MakeCopy() const
{
    return CKTraced("CKCarrierSearchIntermediateResult::MakeCopy", [&] {
        Building<CKCarrierSearchIntermediateResult> copy(NewObject<CKCarrierSearchIntermediateResult>());
        // The copy's capacity is numPoints, even where the source buffer is larger.
        if (spectrum && numPoints > 0) {
            copy->spectrum = AllocBuffer<float>(static_cast<std::size_t>(numPoints));
            copy->spectrumCapacity_ = numPoints;
            CKArrayMath::CopyArray(spectrum, numPoints, copy->spectrum);
        }
        // Each pair holds a source array and the address of the copy's pointer. A null source
        // stays null in the copy, which keeps meaning that there is no shared sum or no repeated
        // spectrum.
        for (auto [from, to] : {std::pair{sumBefore_, &copy->sumBefore_}, std::pair{again_, &copy->again_}}) {
            if (from && numPoints > 0) {
                *to = AllocBuffer<double>(static_cast<std::size_t>(numPoints));
                std::memcpy(*to, from, sizeof(double) * static_cast<std::size_t>(numPoints));
            }
        }
        copy->active = active;
        copy->numContributions = numContributions;
        copy->numPoints = numPoints;
        copy->lowerEdgeBin = lowerEdgeBin;
        copy->upperEdgeBin = upperEdgeBin;
        copy->power = power;
        copy->sumLowerEdges = sumLowerEdges;
        copy->sumUpperEdges = sumUpperEdges;
        copy->firstTime = firstTime;
        copy->lastTime = lastTime;
        copy->firstBinFrequency = firstBinFrequency;
        copy->binWidth = binWidth;
        return copy.Release();
    });
}

void CKCarrierSearchIntermediateResult::CheckSpectrum() const
{
    if (!spectrum)
        throw new CKError(kNullSpectrum);
    if (numPoints < 1)
        throw new CKError(kBadPoints);
}

void CKCarrierSearchIntermediateResult::RefineFrequencies()
{
    CKTraced("CKCarrierSearchIntermediateResult::RefineFrequencies", [&] {
        CheckSpectrum();
        const int n = numPoints;
        const float* s = spectrum;
        const double f0 = firstBinFrequency;
        const double df = binWidth;
        // The search for the peak reaches a bin beyond the mean edges on each
        // side (truncated below, rounded above).
        const int a = std::clamp(static_cast<int>(std::trunc((MeanLowerEdge() - f0) / df)) - 1, 0, n - 1);
        // With f0 = 0, df = 100 and mean edges of 1050 and 1300 Hz, a is 10 - 1 = 9 and b is 13 +
        // 1 = 14. The clamps keep both within the spectrum.
        const int b = std::clamp(RoundToInt((MeanUpperEdge() - f0) / df) + 1, 0, n - 1);
        int k = 0;
        // The length is at least one bin even if b falls below a. FindMax counts from s + a, hence
        // the shift of k below.
        const float peak = CKArrayMath::FindMax(s + a, std::max(b - a, 0) + 1, &k);
        k += a;
        const float c = static_cast<float>(0.5 * peak);

        double low = f0 + a * df;
        int j = a;
        // Walks down from the peak to the nearest rising pair that spans half the peak; it may
        // pass a and go on to bin 0. Starting at n - 2 at most keeps s[t + 1] in range. For bins
        // 1, 3, 8, 2 the level is 4, met between bins 1 and 2 at 1 + 1/5 = 1.2 bins. Without a
        // crossing the edge stays at bin a.
        for (int t = std::min(k, n - 2); t >= 0; --t) {
            if (s[t] <= c && c <= s[t + 1]) {
                low = f0 + t * df + Crossing(s[t], s[t + 1], c) * df;
                j = t;
                break;
            }
        }
        double high = f0 + b * df;
        int i = b;
        // The mirror image upwards: in the same example the level is met at 2 + 4/6 = 2.67 bins,
        // and the upper edge bin is 2. Without a crossing the edge stays at bin b.
        for (int t = k; t <= n - 2; ++t) {
            if (s[t] >= c && c >= s[t + 1]) {
                high = f0 + t * df + Crossing(s[t], s[t + 1], c) * df;
                i = t;
                break;
            }
        }
        sumLowerEdges = low;
        sumUpperEdges = high;
        // A count of one makes MeanLowerEdge, MeanUpperEdge and MeanCentre return the refined
        // values unchanged.
        numContributions = 1;
        lowerEdgeBin = j;
        upperEdgeBin = i;
    });
}

void CKCarrierSearchIntermediateResult::ComputePower(double rbw)
{
    CKTraced("CKCarrierSearchIntermediateResult::ComputePower", [&] {
        CheckSpectrum();
        const int n = numPoints;
        // Both edge bins count towards the sum, and hi is held at or above lo so that at least one
        // bin is summed.
        const int lo = std::clamp(lowerEdgeBin, 0, n - 1);
        const int hi = std::max(std::clamp(upperEdgeBin, 0, n - 1), lo);
        const float sum = CKArrayMath::Sum(spectrum + lo, hi - lo + 1);
        // |X|^2 per bin over bins df apart, for a window whose noise bandwidth
        // is rbw / 0.94098; x stands for |x|^2 / 100 W.
        const float watts = static_cast<float>(sum * binWidth / rbw * 0.94098 / 100.0);
        // The 30 turns dBW into dBm. A sum of 400 with bins a quarter of rbw apart is 0.941 W, or
        // 29.7 dBm. The fixed -200 keeps log10 away from zero.
        power = watts <= 0.0f ? -200.0f : static_cast<float>(10.0f * std::log10(watts) + 30.0f);
    });
}

CKCarrierSearchIntermediateResultList::~CKCarrierSearchIntermediateResultList()
{
    Clear();
}

void CKCarrierSearchIntermediateResultList::CheckIndex(int index) const
{
    if (index < 0 || index >= GetCount())
        throw new CKError("Invalid item index.");
    if (items_.empty())
        throw new CKError("Empty list.");
}

void CKCarrierSearchIntermediateResultList::AddItem(const CKCarrierSearchIntermediateResult* item)
{
    CKTraced("CKCarrierSearchIntermediateResultList::AddItem", [&] {
        if (!item)
            throw new CKError("NULL pointer to item to add to list.");
        AdoptItem(item->MakeCopy());
    });
}

// Ownership passes at the call: if the append runs out of memory the item is deleted here, so the
// caller must not delete it after the error.
void CKCarrierSearchIntermediateResultList::AdoptItem(CKCarrierSearchIntermediateResult* item)
{
    CKTraced("CKCarrierSearchIntermediateResultList::AddItem", [&] {
        if (!item)
            throw new CKError("NULL pointer to item to add to list.");
        try {
            items_.push_back(item);
        } catch (const std::bad_alloc&) {
            delete item;
            throw new CKError(ErrorCode::AllocatingMemory);
        }
    });
}

// Later items move down by one index, and a pointer obtained from GetItem for this item is dead
// afterwards.
void CKCarrierSearchIntermediateResultList::RemoveItem(int index)
{
    CKTraced("CKCarrierSearchIntermediateResultList::RemoveItem", [&] {
        CheckIndex(index);
        delete items_[static_cast<std::size_t>(index)];
        items_.erase(items_.begin() + index);
    });
}

CKCarrierSearchIntermediateResult* CKCarrierSearchIntermediateResultList::GetItem(int index) const
{
    return CKTraced("CKCarrierSearchIntermediateResultList::GetItem", [&] {
        CheckIndex(index);
        return items_[static_cast<std::size_t>(index)];
    });
}

// Emptying the vector after the deletes lets the destructor call this again without deleting
// twice.
void CKCarrierSearchIntermediateResultList::Clear()
{
    for (CKCarrierSearchIntermediateResult* item : items_)
        delete item;
    items_.clear();
}

void CKCarrierSearchIntermediateResultList::DeactivateAll()
{
    for (CKCarrierSearchIntermediateResult* item : items_)
        item->active = false;
}
