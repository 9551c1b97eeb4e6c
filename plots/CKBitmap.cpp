/*
 * Keeps a 32-bit picture whose rows form a ring, so that scrolling copies one row instead of the
 * whole raster. firstRow is the stored position of logical row 0; row access goes through RowAt,
 * which wraps the index, and DrawToDC paints a turned ring in two parts. SetSize must have
 * succeeded before rows can be written or scrolled. Values become colours by way of the `work`
 * buffer, which SetSize allocates together with the pixels.
 */
#include "plots/CKBitmap.h"

#include "framework/CKError.h"
#include "signal/CKArrayMath.h"
#include "signal/CKSignalAlloc.h"
#include "vector/vlMove.h"

#include <cmath>
#include <cstddef>

using cksignal::AllocBuffer;
using cksignal::FreeBuffer;

namespace {

const char kBadRow[] = "Invalid row index.";
const char kBadPoints[] = "Invalid number of points.";
const char kNullRow[] = "Null pointer to row data.";

// The primitives take byte counts as int; big rasters go in pieces.
constexpr std::size_t kPiece = std::size_t(1) << 30;

void CopyWords(const plat::Rgb* src, plat::Rgb* dst, std::size_t words)
{
    const auto* s = reinterpret_cast<const U8*>(src);
    auto* d = reinterpret_cast<U8*>(dst);
    // Zero words do nothing, and 3 GiB go in three passes. If a later piece fails, the earlier
    // ones have already been copied.
    for (std::size_t bytes = words * sizeof(plat::Rgb); bytes > 0;) {
        const std::size_t len = bytes < kPiece ? bytes : kPiece;
        if (vlCopy_U8(s, d, static_cast<int>(len)) != 0)
            throw new CKError(ErrorCode::MathLibrary);
        s += len;
        d += len;
        bytes -= len;
    }
}

void ZeroWords(plat::Rgb* dst, std::size_t words)
{
    auto* d = reinterpret_cast<U8*>(dst);
    for (std::size_t bytes = words * sizeof(plat::Rgb); bytes > 0;) {
        const std::size_t len = bytes < kPiece ? bytes : kPiece;
        if (vlZeroFill_U8(d, static_cast<int>(len)) != 0)
            throw new CKError(ErrorCode::MathLibrary);
        d += len;
        bytes -= len;
    }
}

} // namespace

CKBitmap::CKBitmap()
{
    info.biBitCount = 32;
    info.biCompression = kBitmapRgb;
    info.biXPelsPerMeter = 96;
    info.biYPelsPerMeter = 96;
}

// The bitmap owns both buffers.
CKBitmap::~CKBitmap()
{
    FreeBuffer(pixels);
    FreeBuffer(work);
}

void CKBitmap::SetSize(int newPoints, int newRows)
{
    try {
        // The same size keeps the picture, unless an earlier failure lost it.
        if (newPoints == points && newRows == rows && (pixels || points == 0 || rows == 0))
            return;
        // Sizes are checked before anything is freed, so a refused size leaves the old picture
        // intact.
        if (newPoints <= 0)
            throw new CKError(kBadPoints);
        if (newRows <= 0)
            throw new CKError("Invalid number of rows.");
        FreeBuffer(pixels);
        FreeBuffer(work);
        // Cleared before the allocation, which may throw; otherwise the destructor would free the
        // old buffers a second time.
        pixels = nullptr;
        work = nullptr;
        // Widened before multiplying: 50000 points by 50000 rows is 2.5e9, too much for an int.
        pixels = AllocBuffer<plat::Rgb>(static_cast<std::size_t>(newPoints) * newRows);
        try {
            work = AllocBuffer<float>(static_cast<std::size_t>(newPoints));
        } catch (CKError*) {
            // Both buffers exist or neither does. After this failure points and rows still hold
            // the old size with no pixels, which is why the test at the top lets the same size
            // through to allocate again.
            FreeBuffer(pixels);
            pixels = nullptr;
            throw;
        }
        points = newPoints;
        rows = newRows;
        firstRow = 0;
        info.biWidth = newPoints;
        info.biHeight = newRows;
        ResetContent();
    } catch (CKError* e) {
        e->AddFunctionName("CKBitmap::SetSize");
        throw;
    }
}

void CKBitmap::ResetContent()
{
    try {
        // An empty bitmap is no error here, unlike in SetRow and the scroll methods.
        if (points <= 0 || rows <= 0 || !pixels)
            return;
        ZeroWords(pixels, static_cast<std::size_t>(points) * rows);
        firstRow = 0;
    } catch (CKError* e) {
        e->AddFunctionName("CKBitmap::ResetContent");
        throw;
    }
}

// The pointer covers one row of `points` pixels; the next logical row may lie at the start of the
// buffer. A scroll makes the same memory a different row, and a SetSize that reallocates frees it.
plat::Rgb* CKBitmap::GetRowPointer(int row)
{
    if (row < 0 || row >= rows)
        throw new CKError(kBadRow, "CKBitmap::GetRowPointer");
    if (!pixels)
        throw new CKError("Null pointer to internal data.", "CKBitmap::GetRowPointer");
    return RowAt(row);
}

plat::Rgb* CKBitmap::RowAt(int row) const
{
    // With 5 rows and firstRow 3, row 1 is stored at 4 and row 2 at 5 - 5 = 0. Both terms are
    // below rows, so one subtraction is enough.
    const int physical = firstRow + row < rows ? firstRow + row : firstRow + row - rows;
    return pixels + static_cast<std::size_t>(physical) * points;
}

void CKBitmap::SetRow(int row, const plat::Rgb* colors, int count)
{
    try {
        if (row < 0 || row >= rows)
            throw new CKError(kBadRow);
        if (!colors)
            throw new CKError(kNullRow);
        if (count != points)
            throw new CKError(kBadPoints);
        if (!pixels)
            throw new CKError("Null pointer to internal data.");
        CopyWords(colors, RowAt(row),
                  static_cast<std::size_t>(count));
    } catch (CKError* e) {
        e->AddFunctionName("CKBitmap::SetRow");
        throw;
    }
}

// Spreads lower..upper over colours 0 to 255 of the map, which must hold at least 256 entries.
// Values outside the limits take the end colours.
void CKBitmap::SetRow(int row, const float* values, int count, float upper, float lower,
                      const CKColorMap* colorMap)
{
    try {
        if (row < 0 || row >= rows)
            throw new CKError(kBadRow);
        if (!values)
            throw new CKError(kNullRow);
        if (count != points)
            throw new CKError(kBadPoints);
        if (!colorMap || !colorMap->colors)
            throw new CKError("Null pointer to color map.");
        if (!work || !pixels)
            throw new CKError("Null pointer to internal working array.");
        plat::Rgb* out = RowAt(row);
        const plat::Rgb* table = colorMap->colors;
        // Written as a negation so that a NaN limit ends up here too.
        if (!(upper > lower)) {
            // No range to spread the values over: one colour, the lowest.
            for (int i = 0; i < count; ++i)
                out[i] = table[0];
            return;
        }
        // The steps run in `work`, leaving the caller's values unchanged. Clamping comes first,
        // then the shift to 0 and the scaling to 0..1: with limits -100 and 0, a value of -25
        // becomes 75, then 0.75.
        CKArrayMath::CopyArray(values, count, work);
        CKArrayMath::LimitMaxValue(work, count, upper);
        CKArrayMath::LimitMinValue(work, count, lower);
        CKArrayMath::ArrayScalarAdd(work, -lower, count);
        CKArrayMath::ArrayScalarMult(
            work, static_cast<float>(1.0 / (static_cast<double>(upper) - lower)), count);
        for (int i = 0; i < count; ++i) {
            float f = work[i];
            // The limits above treat a NaN differently at each level of the
            // vector library; here it always shows the lowest colour, and no
            // index leaves the table.
            if (!(f > 0.0f) || std::isnan(values[i]))
                f = 0.0f;
            else if (f > 1.0f)
                f = 1.0f;
            // Adding 0.5 rounds to the nearest index: 0.75 x 255 + 0.5 = 191.75 gives 191, and 1.0
            // gives 255.
            out[i] = table[static_cast<int>(static_cast<double>(f) * 255.0 + 0.5)];
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKBitmap::SetRow");
        throw;
    }
}

// Moves each row's content to the index below and drops row 0: A B C D becomes B C D D. The last
// row stays a duplicate until it is written anew.
void CKBitmap::ScrollDown()
{
    try {
        if (rows < 2)
            throw new CKError(kBadRow);
        if (!pixels)
            throw new CKError("Null pointer to data.");
        // The ring turns by one row; the new last row (the old row 0) then
        // takes the old last row's content.
        firstRow = firstRow + 1 < rows ? firstRow + 1 : 0;
        CopyWords(RowAt(rows - 2), RowAt(rows - 1), static_cast<std::size_t>(points));
    } catch (CKError* e) {
        e->AddFunctionName("CKBitmap::ScrollDown");
        throw;
    }
}

// The reverse of ScrollDown: A B C D becomes A A B C, and the old last row is lost.
void CKBitmap::ScrollUp()
{
    try {
        // The copy needs two distinct rows; with one, RowAt(1) would lie outside the raster.
        if (rows < 2)
            throw new CKError(kBadRow);
        if (!pixels)
            throw new CKError("Null pointer to data.");
        // The ring turns back by one row; the new row 0 (the old last row)
        // then takes the old row 0's content.
        firstRow = firstRow > 0 ? firstRow - 1 : rows - 1;
        CopyWords(RowAt(1), RowAt(0), static_cast<std::size_t>(points));
    } catch (CKError* e) {
        e->AddFunctionName("CKBitmap::ScrollUp");
        throw;
    }
}

void CKBitmap::DrawToDC(plat::Painter& dc, int width, int height, int x, int y) const
{
    if (points <= 0 || rows <= 0 || !pixels)
        return;
    // An unturned ring is one block in memory, so a single call paints it, with the direction
    // taken from the sign of biHeight.
    if (firstRow == 0) {
        dc.DrawPixels({x, y, x + width, y + height}, pixels, points, rows, info.biHeight > 0);
        return;
    }
    // Bottom-up: the rows from firstRow on are the picture's lower part, the
    // rows before it (the newest) its upper part.
    const int upper = static_cast<int>(static_cast<int64_t>(height) * firstRow / rows);
    const plat::Rgb* lowerRows = pixels + static_cast<std::size_t>(firstRow) * points;
    dc.DrawPixels({x, y + upper, x + width, y + height}, lowerRows, points, rows - firstRow, true);
    dc.DrawPixels({x, y, x + width, y + upper}, pixels, points, firstRow, true);
}
