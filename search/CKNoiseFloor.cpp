/*
 * Estimates the noise density of a block of complex samples by averaging the dB spectra of
 * overlapping or spaced segments and reading the level around the quietest bin. The input fields
 * are checked first, then the segment geometry fixes the transform size and with it the work
 * arrays. The segment spectra are summed in sum_, which is scaled to a mean before the minimum is
 * sought. noiseFloor is written last, so a call that throws leaves its earlier value.
 */
#include "search/CKNoiseFloor.h"

#include "dsp/CKDSPWindow.h"
#include "framework/CKError.h"
#include "recording/CKErrorTrace.h"
#include "signal/CKArrayMath.h"
#include "signal/CKNumeric.h"
#include "signal/CKSignalAlloc.h"

#include <algorithm>
#include <cstdint>

using cksignal::AllocBuffer;
using cksignal::FreeBuffer;

namespace {
constexpr int kMeanBins = 5;

bool AllZero(const CKComplex* x, int n)
{
    for (int i = 0; i < n; ++i)
        if (x[i].re != 0.0f || x[i].im != 0.0f)
            return false;
    return true;
}
} // namespace

CKNoiseFloor::~CKNoiseFloor()
{
    ReleaseWork();
}

void CKNoiseFloor::ReleaseWork()
{
    FreeBuffer(sum_);
    FreeBuffer(dbm_);
    sum_ = nullptr;
    dbm_ = nullptr;
    workSize_ = 0;
    spectrum_.Release();
}

void CKNoiseFloor::SegmentGeometry(int n, int* length, int* spacing)
{
    // 2N can pass the int range.
    const int64_t l = std::min<int64_t>(2 * static_cast<int64_t>(n) / (kSegments + 1), kMaxSegmentLength);
    *length = static_cast<int>(l);
    *spacing = static_cast<int>((static_cast<int64_t>(n) - l) / (kSegments - 1));
}

// The pointers and workSize_ are cleared before allocating, so if an allocation throws, the
// destructor frees nothing twice and the next call allocates again.
void CKNoiseFloor::EnsureWork(int n)
{
    if (n == workSize_ && sum_ && dbm_)
        return;
    FreeBuffer(sum_);
    FreeBuffer(dbm_);
    sum_ = nullptr;
    dbm_ = nullptr;
    workSize_ = 0;
    sum_ = AllocBuffer<float>(static_cast<std::size_t>(n));
    dbm_ = AllocBuffer<float>(static_cast<std::size_t>(n));
    workSize_ = n;
}

void CKNoiseFloor::Compute()
{
    CKTraced("CKNoiseFloor::Compute", [&] { Run(); });
}

void CKNoiseFloor::Run()
{
    if (!input)
        throw new CKError("NULL pointer to input data.");
    if (numInputPoints < 1)
        throw new CKError("Invalid number of input points.");
    // Written as a negated comparison so that NaN is refused too.
    if (!(sampleRate > 0.0))
        throw new CKError("Invalid input sample rate.");
    const double fs = sampleRate;
    if (bandGiven) {
        if (minFrequency >= maxFrequency)
            throw new CKError("The maximum search frequency is <= the minimum search frequency.");
        if (minFrequency <= -fs / 2.0)
            throw new CKError("The minimum search frequency is too small.");
        if (maxFrequency >= fs / 2.0)
            throw new CKError("The maximum search frequency is too large.");
    }
    int l = 0;
    int d = 0;
    SegmentGeometry(numInputPoints, &l, &d);
    segmentLength = l;
    segmentSpacing = d;
    if (d <= 1)
        throw new CKError("Too few points in the input data to compute the noise floor.");

    const double segmentRBW = CKDSPWindow::CalcResBW(fs, l, WindowShape::Gaussian346);
    const int n = CKFFT::NextPowerOf2(l);
    fftSize = n;
    const double binWidth = fs / n;
    // Ascending bins run from one bin above -fs/2 up to +fs/2: with fs 1000 and n 8 they are 125
    // Hz apart and start at -375 Hz.
    const double firstBin = binWidth - fs / 2.0;
    spectrum_.Setup(l, WindowShape::Gaussian346, n);
    EnsureWork(n);
    CKArrayMath::ZeroFill(sum_, n);

    int used = 0;
    for (int s = 0; s < kSegments; ++s) {
        // The spacing is rounded down, so the last segment ends at 127 d + l, which never passes
        // numInputPoints.
        const CKComplex* segment = input + static_cast<std::size_t>(s) * static_cast<std::size_t>(d);
        // A stretch of zeros (a gap in the recording) holds no noise to
        // measure; its -200 dBm bins would drag the mean down.
        if (AllZero(segment, l))
            continue;
        spectrum_.Transform(segment);
        // With a band the bins must stand in ascending frequency; without one
        // the quietest bin is wanted wherever it lies.
        if (bandGiven)
            CKWindowedSpectrum::LogMagdBmAscending(spectrum_.Bins(), n, dbm_, -200.0f);
        else
            CKArrayMath::LogMagdBm(spectrum_.Bins(), n, dbm_, -200.0f);
        CKArrayMath::ArrayAdd(dbm_, n, sum_);
        ++used;
    }
    segmentsUsed = used;
    // Leaving here also keeps the scaling below from dividing by zero.
    if (used == 0) {
        noiseFloor = kDefaultFloor;
        return;
    }
    CKArrayMath::ArrayScalarMult(sum_, static_cast<float>(1.0 / used), n);

    int lo = 0;
    int hi = n - 1;
    if (bandGiven) {
        // With fs 1000 and n 8, a band of -100 to 200 Hz gives 2.2 and 4.6, hence bins 2 to 5.
        lo = std::max(RoundToInt((minFrequency - firstBin) / binWidth), 0);
        hi = std::min(RoundToInt((maxFrequency - firstBin) / binWidth), n - 1);
        // Limits strictly inside the band always leave at least one bin.
        if (hi < lo)
            hi = lo;
    }
    int j = 0;
    CKArrayMath::FindMin(sum_ + lo, hi - lo + 1, &j);
    // FindMin counts from lo, so its index is moved back to the whole spectrum.
    j += lo;
    const int count = std::min(kMeanBins, n);
    // The window is held inside the spectrum, not the band: for n 8 and j 7 it covers bins 3 to 7.
    const int start = std::clamp(j - kMeanBins / 2, 0, n - count);
    float total = 0.0f;
    for (int k = 0; k < count; ++k)
        total += sum_[start + k];
    const float mean = total / static_cast<float>(count);
    noiseFloor = mean - LogdB10(static_cast<float>(segmentRBW));
}
