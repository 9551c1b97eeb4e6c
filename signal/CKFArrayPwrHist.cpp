#include "signal/CKFArrayPwrHist.h"

#include "signal/CKArrayMath.h"
#include "signal/CKCArrayFD.h"
#include "signal/CKNumeric.h"
#include "signal/CKSignalBuffer.h"

#include <cmath>

using cksignal::Building;
using cksignal::NewObject;
using cksignal::WorkBuffer;

namespace {

const char kNullData[] = "Null pointer to data.";
const char kBadWidth[] = "Invalid bin width for creating a power histogram.";

bool ValidWidth(float binWidth)
{
    return binWidth > 0.0f; // NaN is no width either
}

// Bins from startBin to stopBin, both included.
int BinCount(float startBin, float stopBin, float binWidth)
{
    const float r = static_cast<float>((static_cast<double>(stopBin) - startBin) / binWidth);
    // Rounded half away from zero, in double: no conversion of a value that
    // does not fit (or of NaN, which fails the test below) to an integer.
    const double rounded = r > 0.0f ? std::trunc(r + 0.5) : std::trunc(r - 0.5);
    const double count = rounded + 1.0;
    if (!(count > 1.0))
        throw new CKError(
            "Start bin (dBm), stop bin (dBm) and bin width (dBm) yield one bin or less.");
    // More bins than a count can hold cannot be allocated either.
    if (count > 0x7FFFFFFF)
        throw new CKError(ErrorCode::AllocatingMemory);
    return static_cast<int>(count);
}

// Counts points into bins and turns the counts into percentages.
class Binner {
public:
    Binner(float startBin, float binWidth, int count)
        : lower_(static_cast<float>(startBin - binWidth / 2.0)), width_(binWidth), count_(count),
          counters_(count)
    {
        CKArrayMath::ZeroFill(counters_.get(), count);
    }

    // Powers below the first bin count in it and powers above the last in the
    // last. The bin is decided in double before any conversion to int, so
    // infinite powers land in the last bin and NaN (no value) in the first.
    void Add(float power)
    {
        const double q = (static_cast<double>(power) - lower_) / width_;
        int bin;
        if (std::isnan(q) || q < 0.0)
            bin = 0;
        else if (q >= count_)
            bin = count_ - 1;
        else
            bin = static_cast<int>(q);
        ++counters_.get()[bin];
        ++counted_;
    }

    // Percent of the counted points per bin; all 0 when none was counted.
    void Percentages(float* out) const
    {
        const int* c = counters_.get();
        for (int i = 0; i < count_; ++i)
            out[i] = counted_ == 0 ? 0.0f
                                   : static_cast<float>(static_cast<double>(static_cast<float>(c[i])) /
                                                        static_cast<float>(counted_) * 100.0);
    }

private:
    float lower_;
    float width_;
    int count_;
    WorkBuffer<int> counters_;
    int counted_ = 0;
};

// Builds the histogram of the points for which counts(j) is true.
template <typename Counts>
CKFArrayPwrHist* BuildHistogram(const CKCArray& a, float startBin, float stopBin, float binWidth,
                                Counts&& counts)
{
    if (!ValidWidth(binWidth))
        throw new CKError(kBadWidth);
    const int bins = BinCount(startBin, stopBin, binWidth);
    Building<CKFArrayPwrHist> result(NewObject<CKFArrayPwrHist>());
    WorkBuffer<float> power(a.numPoints);
    // The floor keeps every power at or above -200 dBm.
    CKArrayMath::LogMagdBm(a.data, a.numPoints, power.get(), -200.0f);
    Binner binner(startBin, binWidth, bins);
    WorkBuffer<float> values(bins);
    const float* p = power.get();
    for (int j = 0; j < a.numPoints; ++j)
        if (counts(j))
            binner.Add(p[j]);
    binner.Percentages(values.get());
    result->Set(bins, values.get(), startBin, binWidth);
    return result.Release();
}

// Index of a band edge, rounded half away from zero, in double.
double EdgeIndex(double freq, double startFreq, double freqStep)
{
    const double x = (freq - startFreq) / freqStep;
    return x > 0.0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5);
}

} // namespace

// ------------------------------------------------------------------ builders

CKFArrayPwrHist* CKCArray::MakePowerHistogram(float startBin, float stopBin, float binWidth) const
{
    try {
        return BuildHistogram(*this, startBin, stopBin, binWidth, [](int) { return true; });
    } catch (CKError* e) {
        e->AddFunctionName("CKCArray::MakePowerHistogram");
        throw;
    }
}

CKFArrayPwrHist* CKCArrayFD::MakePowerHistogramExclude(float startBin, float stopBin,
                                                       float binWidth, bool excludeBand,
                                                       double freqLow, double freqHigh) const
{
    try {
        if (!ValidWidth(binWidth))
            throw new CKError(kBadWidth);
        if (freqLow >= freqHigh)
            throw new CKError("Invalid start or stop freqeuency for creating a power histogram "
                              "with frequency exclusions.");
        // The band as bin indexes lo..hi. A band that lies wholly below or
        // above the spectrum, or that cannot be placed on the axis at all (a
        // zero step, values that are not numbers), holds no bin; otherwise its
        // edges are clamped to the spectrum.
        int lo = 0, hi = -1;
        if (freqStep == 0.0) {
            if (freqLow <= startFreq && startFreq <= freqHigh)
                hi = numPoints - 1;
        } else {
            const double loD = EdgeIndex(freqLow, startFreq, freqStep);
            const double hiD = EdgeIndex(freqHigh, startFreq, freqStep);
            const double last = numPoints - 1;
            if (!std::isnan(loD) && !std::isnan(hiD) && hiD >= 0.0 && loD <= last) {
                lo = loD < 0.0 ? 0 : static_cast<int>(loD);
                hi = hiD > last ? numPoints - 1 : static_cast<int>(hiD);
            }
        }
        return BuildHistogram(*this, startBin, stopBin, binWidth, [&](int j) {
            const bool inBand = lo <= j && j <= hi;
            return excludeBand ? !inBand : inBand;
        });
    } catch (CKError* e) {
        e->AddFunctionName("CKCArrayFD::MakePowerHistogramExclude");
        throw;
    }
}

// ------------------------------------------------------------------ CKFArrayPwrHist

CKFArrayPwrHist::CKFArrayPwrHist(int n, const float* bins, float start, float width)
{
    Set(n, bins, start, width);
}

void CKFArrayPwrHist::Set(int n, const float* bins, float start, float width)
{
    try {
        if (!bins)
            throw new CKError(kNullData);
        if (n <= 0)
            throw new CKError("Invalid number of bins.");
        CKFArray::Set(n, bins);
        startBin = start;
        binWidth = width;
    } catch (CKError* e) {
        e->AddFunctionName("CKFArrayPwrHist::Set");
        throw;
    }
}

void CKFArrayPwrHist::Set(const CKFArray* bins, float start, float width)
{
    try {
        if (!bins)
            throw new CKError(kNullData);
        CKFArray::Set(bins->numPoints, bins->data);
        startBin = start;
        binWidth = width;
    } catch (CKError* e) {
        e->AddFunctionName("CKFArrayPwrHist::Set");
        throw;
    }
}

CKFArray* CKFArrayPwrHist::MakeCopyOfBinProbabilities() const
{
    try {
        Building<CKFArray> copy(NewObject<CKFArray>());
        copy->Set(numPoints, data);
        return copy.Release();
    } catch (CKError* e) {
        e->AddFunctionName("CKFArrayPwrHist::MakeCopyOfBinProbabilities");
        throw;
    }
}

CKFArray* CKFArrayPwrHist::MakeCopyOfPowerBins() const
{
    try {
        Building<CKFArray> copy(NewObject<CKFArray>());
        WorkBuffer<float> work(numPoints);
        CKArrayMath::Ramp(work.get(), numPoints, startBin, binWidth);
        copy->Set(numPoints, work.get());
        return copy.Release();
    } catch (CKError* e) {
        e->AddFunctionName("CKFArrayPwrHist::MakeCopyOfPowerBins");
        throw;
    }
}

namespace {
// Empties the bins the test picks and rescales the rest to 100 percent. The
// test gets the bin's power in double.
template <typename Removes>
void Exclude(CKFArrayPwrHist& h, Removes&& removes)
{
    float removed = 0.0f;
    for (int i = 0; i < h.numPoints; ++i) {
        if (removes(static_cast<double>(h.startBin) + i * static_cast<double>(h.binWidth))) {
            removed += h.data[i];
            h.data[i] = 0.0f;
        }
    }
    if (removed < 0.001f)
        return;
    if (removed > 99.9f)
        CKArrayMath::ZeroFill(h.data, h.numPoints);
    else
        CKArrayMath::ArrayScalarMult(h.data, static_cast<float>(100.0 / (100.0 - removed)),
                                     h.numPoints);
}
} // namespace

void CKFArrayPwrHist::ExcludeLessThan(float level)
{
    try {
        // The 0.001 dB margin removes a bin whose power equals the level.
        Exclude(*this, [&](double power) { return level >= static_cast<float>(power - 0.001); });
    } catch (CKError* e) {
        e->AddFunctionName("CKFArrayPwrHist::ExcludeLessThan");
        throw;
    }
}

void CKFArrayPwrHist::ExcludeGreaterThan(float level)
{
    try {
        Exclude(*this, [&](double power) { return static_cast<float>(power + 0.001) >= level; });
    } catch (CKError* e) {
        e->AddFunctionName("CKFArrayPwrHist::ExcludeGreaterThan");
        throw;
    }
}
