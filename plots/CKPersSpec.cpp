/*
 * Feeds spectra into the counting raster and keeps the scale that maps levels to rows. Each
 * accepted spectrum is copied, turned into dBm levels unless the caller supplies them, folded into
 * the running extremes and passed on as a trace. A scale change clears the accumulated picture
 * through the virtual Reset, so an override in a derived class runs too.
 */
#include "plots/CKPersSpec.h"

#include "framework/CKError.h"
#include "signal/CKArrayMath.h"
#include "signal/CKCArrayFD.h"
#include "signal/CKSignalAlloc.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// dBm of a bin that holds nothing.
constexpr float kNoValueDbm = -200.0f;

// Copies a spectrum into `dst`, reusing its sample buffer when it has room.
void CopySpectrum(const CKCSpectrumArray& src, std::unique_ptr<CKCSpectrumArray>& dst)
{
    if (!dst) {
        dst.reset(src.MakeCopy());
        return;
    }
    // Set reuses the existing object; the fields below are not among its arguments and are carried
    // over one by one.
    dst->Set(src.numPoints, src.data, src.startFreq, src.freqStep);
    dst->freqOrigin = src.freqOrigin;
    dst->referenceFreq = src.referenceFreq;
    dst->blockStartTime = src.blockStartTime;
    dst->blockCenterTime = src.blockCenterTime;
    dst->blockHalfDuration = src.blockHalfDuration;
    dst->timeOrigin = src.timeOrigin;
}

} // namespace

CKPersSpec::CKPersSpec()
{
    // AddTrace rejects a map without its table, so this must precede the first spectrum.
    colorMap.CreateColorArray();
}

CKPersSpec::~CKPersSpec()
{
    cksignal::FreeBuffer(levels_);
}

void CKPersSpec::SetMinDbm(float level)
{
    // With the level as first argument std::max returns a NaN unchanged, so the test below catches
    // it; swapped, NaN would become -900.
    level = std::max(level, -kScaleLimit);
    if (std::isnan(level) || std::fabs(level - scaleMin) < kScaleTolerance)
        return;
    scaleMin = level;
    Reset();
}

void CKPersSpec::SetMaxDbm(float level)
{
    level = std::min(level, kScaleLimit);
    if (std::isnan(level) || std::fabs(level - scaleMax) < kScaleTolerance)
        return;
    scaleMax = level;
    Reset();
}

void CKPersSpec::Reset()
{
    raster.ResetImage();
    raster.ResetPersistence();
}

void CKPersSpec::ResetLevelsSeen()
{
    lowestSeen = kNoLowest;
    highestSeen = kNoHighest;
}

void CKPersSpec::AddASpectrum(const CKCSpectrumArray* spectrum, const float* dbm)
{
    try {
        if (!spectrum)
            throw new CKError("Null pointer to spectrum.");
        if (!spectrum->data)
            throw new CKError("Null pointer to spectrum data.");
        if (spectrum->numPoints < 1)
            throw new CKError("Invalid number of spectrum points.");
        const int n = spectrum->numPoints;
        // Checked before anything is stored, so a rejected spectrum leaves the latest copy and the
        // extremes as they were.
        if (n != raster.points)
            throw new CKError("The number of spectrum points does not match the bitmap width.");
        CopySpectrum(*spectrum, latestSpectrum);
        const float* levels = dbm;
        if (!levels) {
            if (!levels_ || cksignal::BufferCapacity(levels_) < static_cast<std::size_t>(n)) {
                cksignal::FreeBuffer(levels_);
                // Nulled first so that a throwing allocation cannot leave the destructor a freed
                // pointer.
                levels_ = nullptr;
                levels_ = cksignal::AllocBuffer<float>(static_cast<std::size_t>(n));
            }
            CKArrayMath::LogMagdBm(latestSpectrum->data, n, levels_, kNoValueDbm);
            levels = levels_;
        }
        const auto [lo, hi] = std::minmax_element(levels, levels + n);
        lowestSeen = std::min(lowestSeen, static_cast<double>(*lo));
        highestSeen = std::max(highestSeen, static_cast<double>(*hi));
        raster.AddTrace(levels, n, scaleMax, scaleMin, &colorMap);
    } catch (CKError* e) {
        e->AddFunctionName("CKPersSpec::AddASpectrum");
        throw;
    }
}
