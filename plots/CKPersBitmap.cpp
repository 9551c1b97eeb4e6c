#include "plots/CKPersBitmap.h"

#include "plots/CKErrorTrail.h"

#include "framework/CKError.h"
#include "signal/CKSignalAlloc.h"
#include "vector/vlArith.h"
#include "vector/vlClamp.h"
#include "vector/vlMath.h"
#include "vector/vlMove.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

using cksignal::AllocBuffer;
using cksignal::BufferCapacity;
using cksignal::FreeBuffer;

namespace {

const char kBadRow[] = "Invalid row index.";
const char kBadPoints[] = "Invalid number of points.";
const char kNullRow[] = "Null pointer to row data.";
const char kNullData[] = "Null pointer to internal data.";

// Pixels per pass of the per-pixel work: the layers' pieces (4 + 4 + 2 + 4
// bytes a pixel) stay in the first-level cache from one pass to the next.
constexpr std::size_t kPass = 2048;

using CKErrorTrail::Traced;

void Check(vlStatus status)
{
    if (status < 0)
        throw new CKError(ErrorCode::MathLibrary);
}

// A buffer of at least n elements, the old one kept when it has room.
template <typename T>
void Ensure(T*& p, std::size_t n)
{
    if (p && BufferCapacity(p) >= n)
        return;
    FreeBuffer(p);
    p = nullptr;
    p = AllocBuffer<T>(n);
}

// Runs fn(offset, length) over 0..total in passes of at most kPass.
template <class Fn>
void InPasses(std::size_t total, Fn&& fn)
{
    for (std::size_t o = 0; o < total; o += kPass)
        fn(o, static_cast<int>(std::min(kPass, total - o)));
}

template <typename T>
void Zero(T* p, std::size_t n)
{
    if (p)
        std::memset(p, 0, n * sizeof(T));
}

// nearbyint of a positive float in the default rounding mode, without the
// library call every level of every trace would otherwise make: below 2^23
// adding 2^23 leaves no fraction bits, so the addition itself rounds half to
// even; from 2^23 on a float is whole already.
int RoundHalfEven(float r)
{
    constexpr float kWhole = 8388608.0f; // 2^23
    if (r >= kWhole)
        return static_cast<int>(r);
    const float shifted = r + kWhole;
    return static_cast<int>(shifted - kWhole);
}

// round(sqrt(count)) for a count in 0..kMaxCount. No whole number's root lies
// within 1/2100 of a half (the nearest is n^2 + n against (n + 1/2)^2 =
// n^2 + n + 1/4), far more than the single-precision root's error below 256,
// so truncating root + 1/2 rounds as the vector library's pass does.
inline int16_t RootIntensity(int32_t count)
{
    return static_cast<int16_t>(std::sqrt(static_cast<float>(count)) + 0.5f);
}

} // namespace

CKPersBitmap::CKPersBitmap()
{
    info.biBitCount = 32;
    info.biCompression = kBitmapRgb;
    info.biXPelsPerMeter = 96;
    info.biYPelsPerMeter = 96;
    SetSize(kInitialPoints, kInitialRows);
}

CKPersBitmap::~CKPersBitmap()
{
    FreeLayers();
}

void CKPersBitmap::FreeLayers()
{
    FreeBuffer(image);
    FreeBuffer(hitCounts);
    FreeBuffer(intensity);
    FreeBuffer(lineArt);
    FreeBuffer(traceRows_);
    image = nullptr;
    hitCounts = nullptr;
    intensity = nullptr;
    lineArt = nullptr;
    traceRows_ = nullptr;
    pictureDue_ = false;
}

void CKPersBitmap::SetSize(int newPoints, int newRows)
{
    Traced("CKPersBitmap::SetSize", [&] {
        if (newPoints == points && newRows == rows && image)
            return;
        if (newPoints <= 0)
            throw new CKError(kBadPoints);
        if (newRows <= 0)
            throw new CKError("Invalid number of rows.");
        const std::size_t n = static_cast<std::size_t>(newPoints) * static_cast<std::size_t>(newRows);
        try {
            Ensure(image, n);
            Ensure(hitCounts, n);
            Ensure(intensity, n);
            Ensure(lineArt, n);
            Ensure(traceRows_, static_cast<std::size_t>(newPoints));
        } catch (CKError*) {
            FreeLayers();
            throw;
        }
        points = newPoints;
        rows = newRows;
        info.biWidth = newPoints;
        info.biHeight = newRows;
        Zero(image, n);
        Zero(hitCounts, n);
        Zero(intensity, n);
        Zero(lineArt, n);
        decayCounter = 0;
        traceCount_ = 0;
        consistent_ = false;
        pendingDecrement_ = 0;
        clampDue_ = false;
        pictureDue_ = false;
    });
}

void CKPersBitmap::SetPersistenceType(int type)
{
    static constexpr int32_t kPeriod[4] = {0, 16, 8, 2};
    static constexpr int32_t kDecrement[4] = {0, 4, 8, 16};
    if (type < PersistenceInfinite || type > PersistenceFast)
        return;
    persistenceType = type;
    decayPeriod = kPeriod[type];
    decrement = kDecrement[type];
    lineValue = kLineValue;
}

void CKPersBitmap::SetRow(int row, const plat::Rgb* colors, int count)
{
    Traced("CKPersBitmap::SetRow", [&] {
        if (row < 0 || row >= rows)
            throw new CKError(kBadRow);
        if (!colors)
            throw new CKError(kNullRow);
        if (count != points)
            throw new CKError(kBadPoints);
        if (!image)
            throw new CKError(kNullData);
        std::memcpy(image + static_cast<std::size_t>(row) * points, colors,
                    static_cast<std::size_t>(count) * sizeof(plat::Rgb));
        consistent_ = false;
        // The rows set are the picture now, not the counts'.
        pictureDue_ = false;
    });
}

plat::Rgb* CKPersBitmap::GetRowPointer(int row)
{
    if (row < 0 || row >= rows)
        throw new CKError(kBadRow, "CKPersBitmap::GetRowPointer");
    if (!image)
        throw new CKError(kNullData, "CKPersBitmap::GetRowPointer");
    return image + static_cast<std::size_t>(row) * points;
}

float CKPersBitmap::LevelFactor(float upper, float lower, int rows)
{
    const double span = static_cast<double>(upper) - lower;
    if (!(span != 0.0) || !std::isfinite(span))
        return 0.0f;
    return static_cast<float>((rows - 1) / span);
}

int CKPersBitmap::LevelRow(float value, float factor, float lower, int rows)
{
    const float r = (value - lower) * factor + 0.5f;
    if (!(r > 0.0f)) // also a NaN level: the bottom row
        return 0;
    if (r >= static_cast<float>(rows - 1))
        return rows - 1;
    return RoundHalfEven(r);
}

void CKPersBitmap::PrepareTrace(const float* values, int count, float upper, float lower,
                                const CKColorMap* colorMap)
{
    if (!values)
        throw new CKError(kNullRow);
    if (count != points)
        throw new CKError(kBadPoints);
    if (!colorMap || !colorMap->colors)
        throw new CKError("Null pointer to color map.");
    if (!image || !hitCounts || !intensity || !lineArt || !traceRows_)
        throw new CKError(kNullData);
    const float factor = LevelFactor(upper, lower, rows);
    for (int i = 0; i < points; ++i)
        traceRows_[i] = LevelRow(values[i], factor, lower, rows);
}

void CKPersBitmap::ApplyPendingDecay()
{
    if (pendingDecrement_ == 0)
        return;
    const int32_t d = pendingDecrement_;
    InPasses(static_cast<std::size_t>(points) * rows, [&](std::size_t o, int n) {
        Check(vlAddConstScaled_I32_InPlace(-d, hitCounts + o, n, 0));
    });
    pendingDecrement_ = 0;
    clampDue_ = true;
    consistent_ = false;
}

void CKPersBitmap::NewData(const float* values, int count, float upper, float lower,
                           const CKColorMap* colorMap)
{
    Traced("CKPersBitmap::NewData", [&] {
        PrepareTrace(values, count, upper, lower, colorMap);
        // A decay step a deferred trace left comes before this trace.
        ApplyPendingDecay();
        // Only the traces' pixels change while everything else still follows
        // the counts for the same colours.
        const bool sparse = consistent_ && !clampDue_ && !pictureDue_ && lastOverlay_ == overlay &&
                            std::memcmp(lastTable_, colorMap->colors, sizeof lastTable_) == 0;
        // In that case each pixel is brought up to date while the trace
        // passes it, touching its layers once.
        const plat::Rgb* table = sparse ? colorMap->colors : nullptr;
        oldPixels_.swap(tracePixels_);
        std::swap(oldCount_, traceCount_);
        ClearTrace(table);
        DrawTrace(table);
        bool decay = false;
        if (persistenceType != PersistenceInfinite && decayPeriod > 0) {
            if (++decayCounter >= decayPeriod) {
                decayCounter = 0;
                decay = true;
            }
        }
        if (sparse) {
            if (decay)
                InPasses(static_cast<std::size_t>(points) * rows, [&](std::size_t o, int n) {
                    Check(vlAddConstScaled_I32_InPlace(-decrement, hitCounts + o, n, 0));
                });
        } else {
            Accumulate(colorMap, decay);
        }
        // After a decay step the counts differ everywhere from what the
        // picture shows (and may lie below 0): the next trace recomputes it all.
        consistent_ = !decay;
        clampDue_ = decay;
        pictureDue_ = false;
        lastOverlay_ = overlay;
        std::memcpy(lastTable_, colorMap->colors, sizeof lastTable_);
    });
}

void CKPersBitmap::AddTrace(const float* values, int count, float upper, float lower,
                            const CKColorMap* colorMap)
{
    // Its errors read as NewData's: it is that operation with the picture
    // left for later.
    Traced("CKPersBitmap::NewData", [&] {
        PrepareTrace(values, count, upper, lower, colorMap);
        oldPixels_.swap(tracePixels_);
        std::swap(oldCount_, traceCount_);
        ClearTrace(nullptr);
        // Every other count within its limits: the trace's own are counted
        // as it passes them, touching each pixel once.
        const bool whole = pendingDecrement_ != 0 || clampDue_;
        DrawTrace(nullptr, !whole);
        if (whole) {
            // The decay step of the trace before, this trace's counts and the
            // limits, over every pixel as the whole computation does them.
            const int32_t d = pendingDecrement_;
            InPasses(static_cast<std::size_t>(points) * rows, [&](std::size_t o, int n) {
                int32_t* counts = hitCounts + o;
                Check(vlAddScaled_I32_InPlace(lineArt + o, counts, n, 0));
                if (d != 0)
                    Check(vlAddConstScaled_I32_InPlace(-d, counts, n, 0));
                Check(vlClampBelow_I32_InPlace(counts, n, 0));
                Check(vlClampAbove_I32_InPlace(counts, n, kMaxCount));
            });
            pendingDecrement_ = 0;
            clampDue_ = false;
        }
        if (persistenceType != PersistenceInfinite && decayPeriod > 0 && ++decayCounter >= decayPeriod) {
            decayCounter = 0;
            pendingDecrement_ = decrement;
        }
        pictureDue_ = true;
        consistent_ = false;
    });
}

void CKPersBitmap::Refresh(const CKColorMap* colorMap)
{
    if (!pictureDue_)
        return;
    RenderToBitmap(colorMap);
}

void CKPersBitmap::ClearTrace(const plat::Rgb* table)
{
    // The line art holds the previous trace only: its pixels are cleared,
    // and with a table given they lose their overlay.
    const std::size_t* k = oldPixels_.data();
    const std::size_t n = oldCount_;
    if (table) {
        for (std::size_t j = 0; j < n; ++j) {
            lineArt[k[j]] = 0;
            image[k[j]] = table[intensity[k[j]]];
        }
    } else {
        for (std::size_t j = 0; j < n; ++j)
            lineArt[k[j]] = 0;
    }
}

namespace {

enum : int { kArtOnly = 0, kCount = 1, kPicture = 2 };

// The layers a trace passes, and what it adds to them.
struct TracePen {
    int32_t* art;
    int32_t* counts;
    int16_t* level;
    plat::Rgb* out;
    const plat::Rgb* table;
    std::size_t* list;
    std::size_t count;
    int32_t value;
    bool overlay;

    // What a pixel the trace passes takes besides its line art: its count
    // (kCount), and with it its intensity and colour (kPicture). Counted
    // once however often the trace passes it.
    template <int kMode>
    void Plot(std::size_t k)
    {
        if (art[k] == 0) {
            list[count++] = k;
            if constexpr (kMode != kArtOnly) {
                const int64_t c = std::min<int64_t>(int64_t{counts[k]} + value, CKPersBitmap::kMaxCount);
                counts[k] = static_cast<int32_t>(std::max<int64_t>(c, 0));
            }
            if constexpr (kMode == kPicture) {
                const int16_t v = RootIntensity(counts[k]);
                level[k] = v;
                out[k] = overlay ? CKPersBitmap::kOverlayColor : table[v];
            }
        }
        art[k] = value;
    }

    // n pixels from k on, step apart (a column's run of rows).
    template <int kMode>
    void Run(std::size_t k, std::ptrdiff_t step, int n)
    {
        for (int j = 0; j < n; ++j, k += step)
            Plot<kMode>(k);
    }

    // Bresenham from (x, y0) to (x + 1, y1), which steps along the rows
    // whenever they change: the first (dy - 1) / 2 + 1 pixels stay in
    // column x, the rest go to column x + 1.
    template <int kMode>
    void Segment(int x, int y0, int y1, std::size_t stride)
    {
        const std::size_t k0 = static_cast<std::size_t>(y0) * stride + x;
        if (y0 == y1) {
            Plot<kMode>(k0);
            Plot<kMode>(k0 + 1);
            return;
        }
        const int dy = std::abs(y1 - y0);
        const std::ptrdiff_t step =
            y1 > y0 ? static_cast<std::ptrdiff_t>(stride) : -static_cast<std::ptrdiff_t>(stride);
        const int first = (dy - 1) / 2 + 1;
        Run<kMode>(k0, step, first);
        Run<kMode>(k0 + 1 + static_cast<std::size_t>(step * first), step, dy + 1 - first);
    }

    template <int kMode>
    void Trace(const int32_t* rowsOf, int points, std::size_t stride)
    {
        if (points == 1) {
            Plot<kMode>(static_cast<std::size_t>(rowsOf[0]) * stride);
            return;
        }
        for (int i = 0; i + 1 < points; ++i)
            Segment<kMode>(i, rowsOf[i], rowsOf[i + 1], stride);
    }
};

} // namespace

void CKPersBitmap::DrawTrace(const plat::Rgb* table, bool count)
{
    // Room for every pixel the segments can reach (each at most its rows
    // changed plus both ends); the list only grows, so a trace allocates
    // nothing once the raster has seen a few.
    std::size_t bound = 1;
    for (int i = 0; i + 1 < points; ++i)
        bound += static_cast<std::size_t>(std::abs(traceRows_[i + 1] - traceRows_[i])) + 2;
    if (tracePixels_.size() < bound)
        tracePixels_.resize(bound);
    TracePen pen{lineArt, hitCounts,           intensity, image, table,
                 tracePixels_.data(), 0, lineValue, overlay};
    const std::size_t stride = static_cast<std::size_t>(points);
    if (table)
        pen.Trace<kPicture>(traceRows_, points, stride);
    else if (count)
        pen.Trace<kCount>(traceRows_, points, stride);
    else
        pen.Trace<kArtOnly>(traceRows_, points, stride);
    traceCount_ = pen.count;
}

namespace {

void RenderPiece(const int16_t* level, const int32_t* art, plat::Rgb* out, int n, bool overlay,
                 const plat::Rgb* table)
{
    for (int j = 0; j < n; ++j) {
        if (overlay && art[j] != 0) {
            out[j] = CKPersBitmap::kOverlayColor;
        } else {
            // The intensity is 0..255 after every trace; anything else the
            // layer may have been given stays inside the table.
            const int v = level[j];
            out[j] = table[v < 0 ? 0 : (v > 255 ? 255 : v)];
        }
    }
}

} // namespace

void CKPersBitmap::Accumulate(const CKColorMap* colorMap, bool decay)
{
    const plat::Rgb* table = colorMap->colors;
    InPasses(static_cast<std::size_t>(points) * rows, [&](std::size_t o, int n) {
        int32_t* counts = hitCounts + o;
        Check(vlAddScaled_I32_InPlace(lineArt + o, counts, n, 0));
        Check(vlClampBelow_I32_InPlace(counts, n, 0));
        Check(vlClampAbove_I32_InPlace(counts, n, kMaxCount));
        Check(vlSqrtScaled_I32_I16(counts, intensity + o, n, 0));
        RenderPiece(intensity + o, lineArt + o, image + o, n, overlay, table);
        if (decay)
            Check(vlAddConstScaled_I32_InPlace(-decrement, counts, n, 0));
    });
}

void CKPersBitmap::RenderAll(const plat::Rgb* table)
{
    // Waiting traces: the intensities follow the counts first (which hold no
    // decay step taken since the latest trace, so they are that trace's).
    const bool roots = pictureDue_;
    InPasses(static_cast<std::size_t>(points) * rows, [&](std::size_t o, int n) {
        if (roots)
            Check(vlSqrtScaled_I32_I16(hitCounts + o, intensity + o, n, 0));
        RenderPiece(intensity + o, lineArt + o, image + o, n, overlay, table);
    });
    if (roots) {
        pictureDue_ = false;
        consistent_ = !clampDue_;
    }
}

void CKPersBitmap::RenderToBitmap(const CKColorMap* colorMap)
{
    Traced("CKPersBitmap::RenderToBitmap", [&] {
        if (!colorMap || !colorMap->colors)
            throw new CKError("Null pointer to color map.");
        if (!image || !intensity || !lineArt || (pictureDue_ && !hitCounts))
            throw new CKError(kNullData);
        RenderAll(colorMap->colors);
        // The picture follows this table and overlay now; the counts may not
        // follow the intensities (a decay since), which the next trace checks.
        lastOverlay_ = overlay;
        std::memcpy(lastTable_, colorMap->colors, sizeof lastTable_);
    });
}

void CKPersBitmap::ResetImage()
{
    Zero(image, static_cast<std::size_t>(points) * rows);
    consistent_ = false;
    // The cleared picture stays until the next trace, as after NewData.
    pictureDue_ = false;
}

void CKPersBitmap::ResetPersistence()
{
    Zero(hitCounts, static_cast<std::size_t>(points) * rows);
    // The intensities go with the counts, so a later render (an overlay
    // switched) cannot bring back the picture a reset cleared.
    Zero(intensity, static_cast<std::size_t>(points) * rows);
    decayCounter = 0;
    pendingDecrement_ = 0;
    clampDue_ = false;
    consistent_ = false;
}

void CKPersBitmap::ResetLineArt()
{
    Zero(lineArt, static_cast<std::size_t>(points) * rows);
    traceCount_ = 0;
    consistent_ = false;
}

void CKPersBitmap::DrawToDC(plat::Painter& dc, int width, int height, int x, int y) const
{
    if (points <= 0 || rows <= 0 || !image)
        return;
    dc.DrawPixels({x, y, x + width, y + height}, image, points, rows, info.biHeight > 0);
}
