#pragma once
// The 32-bit raster of the scrolling and view spectrograms: one column per
// spectrum point (frequency rising to the right), one row per spectrum, rows
// bottom-up (row 0 is the picture's bottom line). Rows are written from dBm
// values through a colour map, or copied ready-made, and the whole picture
// scrolls by whole rows.
//
// Writing a row allocates nothing: the work array is sized with the raster.
// Errors are heap CKErrors: code 0 with the texts below, code 1 for memory,
// code 2 when a vector primitive fails; each names its method on the call
// stack. One thread uses a raster.

#include "plots/CKColorMap.h"
#include "plots/CKWinBitmap.h"

#include "platform/Painter.h"

#include <cstdint>

class CKBitmap {
public:
    int32_t points = 0;          // columns
    int32_t rows = 0;
    // The raster's description: 32 bits per pixel, bottom-up, 96 pixels per
    // metre, width and height following the size.
    CKBitmapInfoHeader info;
    // points x rows words: a ring of rows, row 0 at `firstRow`, each next
    // row after it (row rows - 1 - firstRow is the buffer's last), so that a
    // scroll turns the ring and copies one row instead of moving them all.
    plat::Rgb* pixels = nullptr;
    int32_t firstRow = 0;
    float* work = nullptr;       // points floats for the value conversion

    CKBitmap();
    ~CKBitmap();
    CKBitmap(const CKBitmap&) = delete;
    CKBitmap& operator=(const CKBitmap&) = delete;

    // A new size clears the picture to black; the current size keeps it.
    // "Invalid number of points.", "Invalid number of rows.". A failed
    // allocation leaves the raster without pixels (the row operations then
    // report null pointers, drawing draws nothing) and its old sizes; a later
    // SetSize, of any size, makes it whole again.
    void SetSize(int newPoints, int newRows);
    // All pixels black; nothing for a raster without pixels.
    void ResetContent();
    // The first colour of a row. "Invalid row index.", "Null pointer to
    // internal data.".
    plat::Rgb* GetRowPointer(int row);
    // Copies count ready colours (count == points) into a row. "Invalid row
    // index.", "Null pointer to row data.", "Invalid number of points.".
    void SetRow(int row, const plat::Rgb* colors, int count);
    // Converts count values (dBm, count == points) into a row: a value at or
    // below lower shows the map's entry 0, at or above upper entry 255, in
    // between entry round(255 (v - lower) / (upper - lower)). With upper not
    // above lower (or not a number), and for a NaN value, entry 0. "Invalid
    // row index.", "Null pointer to row data.", "Invalid number of points.",
    // "Null pointer to color map." (also for a map without its table), "Null
    // pointer to internal working array.".
    void SetRow(int row, const float* values, int count, float upper, float lower,
                const CKColorMap* colorMap);
    // Every row moves one place towards row 0 (the image moves down): the old
    // row 0 is lost, the last row keeps its content. ScrollUp is the reverse.
    // "Invalid row index." for fewer than 2 rows, "Null pointer to data.".
    void ScrollDown();
    void ScrollUp();
    // Stretches the whole raster over the rectangle at (x, y); nothing for a
    // raster without pixels.
    void DrawToDC(plat::Painter& dc, int width, int height, int x, int y) const;

private:
    // The first colour of a row (pixels and the index already checked).
    plat::Rgb* RowAt(int row) const;
};
