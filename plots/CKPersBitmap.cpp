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
inline int RoundHalfEven(float r)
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
    FreeBuffer(traceLo_);
    FreeBuffer(traceHi_);
    FreeBuffer(oldLo_);
    FreeBuffer(oldHi_);
    FreeBuffer(hitsSum_);
    FreeBuffer(pendingHits_);
    traceLo_ = traceHi_ = oldLo_ = oldHi_ = hitsSum_ = pendingHits_ = nullptr;
    batch_ = 0;
    traceDrawn_ = false;
    oldDrawn_ = false;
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
            Ensure(traceLo_, static_cast<std::size_t>(newPoints));
            Ensure(traceHi_, static_cast<std::size_t>(newPoints));
            Ensure(oldLo_, static_cast<std::size_t>(newPoints));
            Ensure(oldHi_, static_cast<std::size_t>(newPoints));
            Ensure(hitsSum_, static_cast<std::size_t>(newPoints));
            Ensure(pendingHits_, static_cast<std::size_t>(newPoints) * (static_cast<std::size_t>(newRows) + 1));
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
        Zero(pendingHits_, n + static_cast<std::size_t>(newPoints));
        batch_ = 0;
        decayCounter = 0;
        traceDrawn_ = false;
        oldDrawn_ = false;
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

namespace {

// LevelRow's body, inlined into the loop over a trace's points.
inline int RowOfLevel(float value, float factor, float lower, int rows)
{
    const float r = (value - lower) * factor + 0.5f;
    if (!(r > 0.0f)) // also a NaN level: the bottom row
        return 0;
    if (r >= static_cast<float>(rows - 1))
        return rows - 1;
    return RoundHalfEven(r);
}

} // namespace

int CKPersBitmap::LevelRow(float value, float factor, float lower, int rows)
{
    return RowOfLevel(value, factor, lower, rows);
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
    if (!image || !hitCounts || !intensity || !lineArt || !traceRows_ || !traceLo_ || !traceHi_ ||
        !oldLo_ || !oldHi_ || !hitsSum_ || !pendingHits_)
        throw new CKError(kNullData);
    const float factor = LevelFactor(upper, lower, rows);
    int32_t* __restrict out = traceRows_;
    const int n = points, top = rows;
    for (int i = 0; i < n; ++i)
        out[i] = RowOfLevel(values[i], factor, lower, top);
}

void CKPersBitmap::SwapTraces()
{
    std::swap(traceLo_, oldLo_);
    std::swap(traceHi_, oldHi_);
    oldDrawn_ = traceDrawn_;
    traceDrawn_ = false;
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
        // Deferred traces, and then the decay step they left, come before
        // this trace.
        SettleHits();
        ApplyPendingDecay();
        // Only the traces' pixels change while everything else still follows
        // the counts for the same colours.
        const bool sparse = consistent_ && !clampDue_ && !pictureDue_ && lastOverlay_ == overlay &&
                            std::memcmp(lastTable_, colorMap->colors, sizeof lastTable_) == 0;
        // In that case each pixel is brought up to date while the trace
        // passes it, touching its layers once.
        const plat::Rgb* table = sparse ? colorMap->colors : nullptr;
        SwapTraces();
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
        SwapTraces();
        const bool whole = pendingDecrement_ != 0 || clampDue_;
        // Every other count within its limits, the trace's runs wait with
        // those of the traces before it: each column's run is two entries of
        // the pending hits, whatever its length.
        const bool batch = !whole && lineValue >= 0 && lineValue <= kMaxCount &&
                           (batch_ == 0 || batchValue_ == lineValue);
        if (!whole && !batch)
            SettleHits();
        DrawTrace(nullptr, !whole && !batch);
        if (batch) {
            AddRunsToHits();
            batchValue_ = lineValue;
            if (++batch_ >= kMaxBatch)
                SettleHits();
        }
        if (whole) {
            // The traces that waited (all before the decay step), the decay
            // step of the trace before, this trace's counts and the limits,
            // over every pixel.
            WholePass(pendingDecrement_);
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

namespace {

enum : int { kArtOnly = 0, kCount = 1, kPicture = 2 };

// The rows a trace lights in each column. Each segment between neighbouring
// columns is drawn by Bresenham from (x, y0) to (x + 1, y1): when the rows
// change it steps along them, the first (dy - 1) / 2 + 1 pixels staying in
// column x and the rest, dy / 2 more besides y1, going to column x + 1; a
// flat segment lights y0 in both columns. Both segments touching a column
// contain its own row, so their pixels there form one run: from the row,
// dy / 2 of the segment before towards its row and (dy - 1) / 2 of the
// segment after towards its own. Every run lies between rows of the trace,
// which are inside the raster, so it needs no clipping, and each pixel is
// counted once however many segments pass it.
void ColumnRuns(const int32_t* rowsOf, int points, int32_t* lo, int32_t* hi)
{
    // Selects rather than branches: the rows of a noisy trace go up and
    // down at random.
    for (int c = 0; c < points; ++c) {
        const int32_t y = rowsOf[c];
        int32_t l = y, h = y;
        if (c > 0) {
            const int32_t y0 = rowsOf[c - 1];
            const int32_t a = std::abs(y - y0) / 2;
            const int32_t p = y0 < y ? y - a : y + a;
            l = std::min(l, p);
            h = std::max(h, p);
        }
        if (c + 1 < points) {
            const int32_t y1 = rowsOf[c + 1];
            // (dy - 1) / 2 truncates to 0 for a flat segment.
            const int32_t b = (std::abs(y1 - y) - 1) / 2;
            const int32_t q = y1 > y ? y + b : y - b;
            l = std::min(l, q);
            h = std::max(h, q);
        }
        lo[c] = l;
        hi[c] = h;
    }
}

} // namespace

namespace {

// The layers a trace passes, and what it does to them column by column:
// the previous trace's pixels lose their line art (and with a table their
// overlay), then the new run takes the line value, and with kCount its
// counts take it too (within their limits), with kPicture also the
// intensities and colours. The pixels of a column lie a stride apart.
struct TracePen {
    int32_t* art;
    int32_t* counts;
    int16_t* level;
    plat::Rgb* out;
    const plat::Rgb* table;
    std::size_t stride;
    int32_t value;
    bool overlay;

    // Rows from..to (none when to < from) of column c that only the
    // previous trace lit.
    void Clear(int c, int32_t from, int32_t to) const
    {
        std::size_t k = static_cast<std::size_t>(from) * stride + c;
        if (table) {
            for (int32_t y = from; y <= to; ++y, k += stride) {
                art[k] = 0;
                out[k] = table[level[k]];
            }
        } else {
            for (int32_t y = from; y <= to; ++y, k += stride)
                art[k] = 0;
        }
    }

    template <int kMode>
    void Draw(int c, int32_t from, int32_t to) const
    {
        std::size_t k = static_cast<std::size_t>(from) * stride + c;
        for (int32_t y = from; y <= to; ++y, k += stride) {
            art[k] = value;
            if constexpr (kMode != kArtOnly) {
                const int64_t n = std::min<int64_t>(int64_t{counts[k]} + value, CKPersBitmap::kMaxCount);
                counts[k] = static_cast<int32_t>(std::max<int64_t>(n, 0));
            }
            if constexpr (kMode == kPicture) {
                const int16_t v = RootIntensity(counts[k]);
                level[k] = v;
                out[k] = overlay ? CKPersBitmap::kOverlayColor : table[v];
            }
        }
    }

    // Line art only: rows from..to of column c set to v.
    void Fill(int c, int32_t from, int32_t to, int32_t v) const
    {
        std::size_t k = static_cast<std::size_t>(from) * stride + c;
        for (int32_t y = from; y <= to; ++y, k += stride)
            art[k] = v;
    }

    // oldLo/oldHi null: no previous trace to clear. `kept`: the previous
    // trace's line art holds this trace's value, so that where only the
    // line art changes, the rows both traces light stay as they are.
    template <int kMode>
    void Columns(const int32_t* lo, const int32_t* hi, const int32_t* oldLo, const int32_t* oldHi,
                 int points, bool kept) const
    {
        for (int c = 0; c < points; ++c) {
            const int32_t l = lo[c], h = hi[c];
            if (!oldLo) {
                Draw<kMode>(c, l, h);
                continue;
            }
            const int32_t ol = oldLo[c], oh = oldHi[c];
            if (kMode == kArtOnly && kept && ol <= h && l <= oh) {
                // Overlapping runs (spectra that change little light nearly
                // the same rows trace after trace): only the ends move, each
                // end one stretch that the new run gains or the old loses.
                Fill(c, std::min(l, ol), std::max(l, ol) - 1, l < ol ? value : 0);
                Fill(c, std::min(h, oh) + 1, std::max(h, oh), h > oh ? value : 0);
                continue;
            }
            Clear(c, ol, std::min(oh, l - 1));
            Clear(c, std::max(ol, h + 1), oh);
            Draw<kMode>(c, l, h);
        }
    }
};

} // namespace

void CKPersBitmap::DrawTrace(const plat::Rgb* table, bool count)
{
    ColumnRuns(traceRows_, points, traceLo_, traceHi_);
    const TracePen pen{lineArt, hitCounts, intensity, image, table, static_cast<std::size_t>(points),
                       lineValue, overlay};
    // The line art holds the previous trace only: its pixels are cleared
    // where the new one does not pass.
    const int32_t* oldLo = oldDrawn_ ? oldLo_ : nullptr;
    const int32_t* oldHi = oldDrawn_ ? oldHi_ : nullptr;
    const bool kept = oldDrawn_ && artValue_ == lineValue;
    if (table)
        pen.Columns<kPicture>(traceLo_, traceHi_, oldLo, oldHi, points, kept);
    else if (count)
        pen.Columns<kCount>(traceLo_, traceHi_, oldLo, oldHi, points, kept);
    else
        pen.Columns<kArtOnly>(traceLo_, traceHi_, oldLo, oldHi, points, kept);
    artValue_ = lineValue;
    traceDrawn_ = true;
    oldDrawn_ = false;
}

void CKPersBitmap::AddRunsToHits()
{
    // A run lo..hi of column c: +1 from row lo on, -1 from row hi + 1 on
    // (the layer has a row beyond the top for that).
    const std::size_t stride = static_cast<std::size_t>(points);
    int32_t low = batch_ > 0 ? batchLow_ : rows, high = batch_ > 0 ? batchHigh_ : 0;
    for (int c = 0; c < points; ++c) {
        ++pendingHits_[static_cast<std::size_t>(traceLo_[c]) * stride + c];
        --pendingHits_[static_cast<std::size_t>(traceHi_[c] + 1) * stride + c];
        low = std::min(low, traceLo_[c]);
        high = std::max(high, traceHi_[c] + 1);
    }
    batchLow_ = low;
    batchHigh_ = high;
}

void CKPersBitmap::DropHits()
{
    if (batch_ > 0)
        Zero(pendingHits_, static_cast<std::size_t>(points) * (rows + 1));
    batch_ = 0;
}

void CKPersBitmap::SettleHits()
{
    if (batch_ == 0)
        return;
    // Row by row upwards, each column's running sum is the number of
    // waiting traces that passed the pixel. The counts were within their
    // limits and every trace added the same value of 0..kMaxCount, so
    // clamping once at the end is clamping after every trace; at most
    // kMaxBatch traces keep the sums far inside int32.
    // Only the rows the waiting runs span hold entries (batchLow_ up to
    // batchHigh_, the row past the highest run's end): below them the sums
    // are 0, above them back at 0.
    const int32_t v = batchValue_;
    const std::size_t stride = static_cast<std::size_t>(points);
    Zero(hitsSum_, stride);
    int32_t* __restrict sum = hitsSum_;
    const int n = points;
    const int top = std::min(batchHigh_, rows - 1);
    for (int y = batchLow_; y <= top; ++y) {
        int32_t* __restrict counts = hitCounts + static_cast<std::size_t>(y) * stride;
        int32_t* __restrict hits = pendingHits_ + static_cast<std::size_t>(y) * stride;
        for (int c = 0; c < n; ++c) {
            sum[c] += hits[c];
            hits[c] = 0;
            counts[c] = std::min(counts[c] + sum[c] * v, kMaxCount);
        }
    }
    Zero(pendingHits_ + static_cast<std::size_t>(batchHigh_) * stride, stride);
    batch_ = 0;
}

void CKPersBitmap::WholePass(int32_t d)
{
    if (lineValue < 0 || lineValue > kMaxCount || d < 0 || d > kMaxCount) {
        // Values no persistence type gives: the vector library's saturating
        // steps one after the other.
        SettleHits();
        InPasses(static_cast<std::size_t>(points) * rows, [&](std::size_t o, int n) {
            int32_t* counts = hitCounts + o;
            Check(vlAddScaled_I32_InPlace(lineArt + o, counts, n, 0));
            if (d != 0)
                Check(vlAddConstScaled_I32_InPlace(-d, counts, n, 0));
            Check(vlClampBelow_I32_InPlace(counts, n, 0));
            Check(vlClampAbove_I32_InPlace(counts, n, kMaxCount));
        });
        return;
    }
    // The waiting traces first (as SettleHits), then as every trace is
    // counted: + line art (0 or the line value), - the decrement, and the
    // limits; one pass, row by row. A count is first held within +-2^29,
    // which changes no result (beyond it the sum would be clamped to the
    // same limit) and keeps the sums inside int32 as the saturating steps.
    constexpr int32_t kFar = 1 << 29;
    const bool waiting = batch_ > 0;
    const int32_t v = batchValue_;
    const std::size_t stride = static_cast<std::size_t>(points);
    int32_t* __restrict sum = hitsSum_;
    const int width = points;
    if (waiting)
        Zero(sum, stride);
    for (int y = 0; y < rows; ++y) {
        const std::size_t o = static_cast<std::size_t>(y) * stride;
        int32_t* __restrict counts = hitCounts + o;
        const int32_t* __restrict art = lineArt + o;
        if (waiting) {
            int32_t* __restrict hits = pendingHits_ + o;
            for (int c = 0; c < width; ++c) {
                sum[c] += hits[c];
                hits[c] = 0;
                const int32_t n = std::min(counts[c] + sum[c] * v, kMaxCount) + art[c] - d;
                counts[c] = std::clamp(n, 0, kMaxCount);
            }
        } else {
            for (int c = 0; c < width; ++c) {
                const int32_t n = std::clamp(counts[c], -kFar, kFar) + art[c] - d;
                counts[c] = std::clamp(n, 0, kMaxCount);
            }
        }
    }
    if (waiting)
        Zero(pendingHits_ + static_cast<std::size_t>(rows) * stride, stride);
    batch_ = 0;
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
    if (roots)
        SettleHits();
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
    DropHits();
    decayCounter = 0;
    pendingDecrement_ = 0;
    clampDue_ = false;
    consistent_ = false;
}

void CKPersBitmap::ResetLineArt()
{
    Zero(lineArt, static_cast<std::size_t>(points) * rows);
    traceDrawn_ = false;
    consistent_ = false;
}

void CKPersBitmap::DrawToDC(plat::Painter& dc, int width, int height, int x, int y) const
{
    if (points <= 0 || rows <= 0 || !image)
        return;
    dc.DrawPixels({x, y, x + width, y + height}, image, points, rows, info.biHeight > 0);
}
