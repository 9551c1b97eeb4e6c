#pragma once
// The model of the persistence spectrum: the scale the rows span, the
// frequencies the columns span, the extremes of the levels seen, the colour
// map and the counting raster, and a copy of the latest spectrum (for the
// trace marker). The window derives from it and adds repainting to the three
// virtual operations.
//
// Errors are heap CKErrors with the texts below, each naming its method on
// the call stack. One thread uses a model.

#include "plots/CKColorMap.h"
#include "plots/CKPersBitmap.h"

#include "platform/Geometry.h"

#include <memory>

class CKCSpectrumArray;

class CKPersSpec {
public:
    // The scale cannot leave -kScaleLimit..kScaleLimit dBm.
    static constexpr float kScaleLimit = 900.0f;
    // Changes of the scale smaller than this (dB) are ignored.
    static constexpr float kScaleTolerance = 0.01f;
    // The extremes before any spectrum: every level lies between them.
    static constexpr double kNoLowest = 999.0;
    static constexpr double kNoHighest = -999.0;

    float scaleMin = -90.0f; // dBm of the bottom row
    float scaleMax = 10.0f;  // dBm of the top row
    double startFreq = -1e6; // Hz of the first column
    double stopFreq = 1e6;   // Hz of the last column
    double lowestSeen = kNoLowest;   // dBm, since the last ResetLevelsSeen
    double highestSeen = kNoHighest;
    CKColorMap colorMap;     // rainbow, its table made by the constructor
    CKPersBitmap raster;
    std::unique_ptr<CKCSpectrumArray> latestSpectrum; // null before the first
    plat::Rect pictureRect;  // where the window draws the raster

    CKPersSpec();
    virtual ~CKPersSpec();
    CKPersSpec(const CKPersSpec&) = delete;
    CKPersSpec& operator=(const CKPersSpec&) = delete;

    // A level below -900 dBm becomes -900 (above 900, 900); a level within
    // 0.01 dB of the current one changes nothing; otherwise it is taken and
    // Reset follows (the counts of the old scale mean nothing on the new).
    virtual void SetMinDbm(float level);
    virtual void SetMaxDbm(float level);
    // Clears the image and the hit counts.
    virtual void Reset();

    // One spectrum as a trace: its levels (dBm, no value below -200) counted
    // into the raster between the scale's minimum and maximum, the extremes
    // updated, the spectrum kept as the latest. "Null pointer to spectrum.",
    // "Null pointer to spectrum data.", "Invalid number of spectrum points.",
    // "The number of spectrum points does not match the bitmap width.".
    // The picture is made when it is wanted (RefreshPicture, RasterPicture), not
    // for every spectrum: it is then what it would be had each spectrum made it.
    // `dbm`, when given, is the spectrum's levels already worked out
    // (numPoints values, CKArrayMath::LogMagdBm with floor -200), as playback
    // hands them to every display that draws levels: the trace is then the
    // same without computing them again.
    void AddASpectrum(const CKCSpectrumArray* spectrum, const float* dbm = nullptr);

    // Brings the raster's picture up to date with the spectra added; every
    // reader of the picture calls it first. Errors of the raster pass on.
    void RefreshPicture() { raster.Refresh(&colorMap); }
    // The picture, up to date: raster.points x raster.rows colour words,
    // bottom row first.
    const plat::Rgb* RasterPicture()
    {
        RefreshPicture();
        return raster.image;
    }

    // Forgets the extremes seen, so that autoscaling follows only what comes
    // next (a new recording, a reset plot).
    void ResetLevelsSeen();

private:
    float* levels_ = nullptr; // the latest spectrum's levels, raster.points long
};
