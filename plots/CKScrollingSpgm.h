#pragma once
// The model of the scrolling spectrogram: a raster with one column per
// spectrum point and one row per spectrum, the colour map that turns power
// into colour, and the row the next spectrum goes to.
//
// Forward play fills the raster from the bottom row up; once the top row is
// written every new spectrum scrolls the raster down by one row and takes the
// top row, so the newest row is always at the top. Reverse play writes at the
// current row and moves down; below row 0 every new spectrum scrolls the
// raster up and takes row 0. In both directions time grows from bottom to
// top.
//
// Writing a row allocates nothing: the power levels go through a work array
// sized with the raster. Errors are heap CKErrors with the texts below, each
// naming its method on the call stack. One thread uses a model.

#include "plots/CKBitmap.h"
#include "plots/CKColorMap.h"

#include <cstdint>

class CKCSpectrumArray;

class CKScrollingSpgm {
public:
    // The fewest rows a spectrogram can have: it must be able to scroll. The
    // most: far beyond any screen's height, so that no setting makes the
    // raster take gigabytes.
    static constexpr int kMinRows = 2;
    static constexpr int kMaxRows = 32768;

    int32_t points = 0;     // columns, one per spectrum point
    int32_t rows = 0;       // one per spectrum
    int32_t currentRow = 0; // the row the next spectrum goes to
    CKBitmap raster;
    CKColorMap colorMap;    // rainbow, its table made by the constructor

    CKScrollingSpgm();
    virtual ~CKScrollingSpgm();
    CKScrollingSpgm(const CKScrollingSpgm&) = delete;
    CKScrollingSpgm& operator=(const CKScrollingSpgm&) = delete;

    // Stores the size and gives the raster that size, black (the current
    // size keeps the picture). "Invalid size for the bitmap." for points
    // below 1 or rows outside kMinRows..kMaxRows: a one-row picture could
    // never scroll, and every spectrum after the first would fail.
    void SetBitmapSize(int newPoints, int newRows);

    // One spectrum into the current row, its power (dBm, no value below -200)
    // coloured between lower and upper (the scale's minimum and maximum).
    // "Null pointer to spectrum.", "Null pointer to spectrum data.", "Invalid
    // number of spectrum points.", "The number of spectrum points does not
    // match the width.". `dbm`, when given, is that power already worked out
    // (numPoints values, CKArrayMath::LogMagdBm with floor -200), as playback
    // hands it to every display that draws levels: the row is then the same
    // without computing it again.
    void AddASpectrumForward(const CKCSpectrumArray* spectrum, float upper, float lower,
                             const float* dbm = nullptr);
    void AddASpectrumReverse(const CKCSpectrumArray* spectrum, float upper, float lower,
                             const float* dbm = nullptr);

private:
    // Checks the spectrum; its power, `dbm` when given, else worked out into
    // `levels`.
    const float* ComputeLevels(const CKCSpectrumArray* spectrum, const float* dbm);
    void WriteRow(const float* rowLevels, float upper, float lower);

    float* levels = nullptr; // points values
};
