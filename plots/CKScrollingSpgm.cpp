/*
 * Turns spectra into coloured rows of a raster, for play in either direction. SetBitmapSize must
 * come first: it sizes the raster and the power buffer, and a spectrum of another width is
 * refused. Adding a spectrum checks it, takes or computes its power, scrolls when currentRow has
 * left the raster, writes the row and moves currentRow on. A refused spectrum leaves the raster
 * and currentRow as they were.
 */
#include "plots/CKScrollingSpgm.h"

#include "plots/CKErrorTrail.h"

#include "framework/CKError.h"
#include "signal/CKArrayMath.h"
#include "signal/CKCArrayFD.h"
#include "signal/CKSignalAlloc.h"

#include <cstddef>

namespace {

// dBm of a bin that holds nothing.
constexpr float kNoValueDbm = -200.0f;

using CKErrorTrail::Traced;

} // namespace

CKScrollingSpgm::CKScrollingSpgm()
{
    colorMap.CreateColorArray();
}

CKScrollingSpgm::~CKScrollingSpgm()
{
    cksignal::FreeBuffer(levels);
}

void CKScrollingSpgm::SetBitmapSize(int newPoints, int newRows)
{
    Traced("CKScrollingSpgm::SetBitmapSize", [&] {
        if (newPoints <= 0 || newRows < kMinRows || newRows > kMaxRows)
            throw new CKError("Invalid size for the bitmap.");
        raster.SetSize(newPoints, newRows);
        // The pointer is cleared before allocating, so a failed allocation leaves nothing for the
        // destructor to free twice.
        if (newPoints != points || !levels) {
            cksignal::FreeBuffer(levels);
            levels = nullptr;
            levels = cksignal::AllocBuffer<float>(static_cast<std::size_t>(newPoints));
        }
        points = newPoints;
        rows = newRows;
    });
}

const float* CKScrollingSpgm::ComputeLevels(const CKCSpectrumArray* spectrum, const float* dbm)
{
    if (!spectrum)
        throw new CKError("Null pointer to spectrum.");
    if (!spectrum->data)
        throw new CKError("Null pointer to spectrum data.");
    if (spectrum->numPoints <= 0)
        throw new CKError("Invalid number of spectrum points.");
    if (spectrum->numPoints != points || !levels)
        throw new CKError("The number of spectrum points does not match the width.");
    if (dbm)
        return dbm;
    CKArrayMath::LogMagdBm(spectrum->data, points, levels, kNoValueDbm);
    return levels;
}

void CKScrollingSpgm::WriteRow(const float* rowLevels, float upper, float lower)
{
    raster.SetRow(currentRow, rowLevels, points, upper, lower, &colorMap);
}

void CKScrollingSpgm::AddASpectrumForward(const CKCSpectrumArray* spectrum, float upper, float lower,
                                          const float* dbm)
{
    Traced("CKScrollingSpgm::AddASpectrumForward", [&] {
        const float* rowLevels = ComputeLevels(spectrum, dbm);
        if (currentRow < 0)
            currentRow = 0;
        // With 4 rows, currentRow rests at 4 once the top row is written, and the next spectrum
        // scrolls and takes row 3 again.
        if (currentRow >= rows) {
            raster.ScrollDown();
            currentRow = rows - 1;
        }
        WriteRow(rowLevels, upper, lower);
        ++currentRow;
    });
}

void CKScrollingSpgm::AddASpectrumReverse(const CKCSpectrumArray* spectrum, float upper, float lower,
                                          const float* dbm)
{
    Traced("CKScrollingSpgm::AddASpectrumReverse", [&] {
        const float* rowLevels = ComputeLevels(spectrum, dbm);
        // After a full forward run currentRow equals rows; it is brought back to the top row
        // before writing.
        if (currentRow >= rows)
            currentRow = rows - 1;
        if (currentRow < 0) {
            raster.ScrollUp();
            currentRow = 0;
        }
        WriteRow(rowLevels, upper, lower);
        --currentRow;
    });
}
