#pragma once
// The counting raster of the persistence spectrum: columns are spectrum
// points, rows are power levels (row 0, the lowest level, is the picture's
// bottom line). Every spectrum is drawn as a polyline into the line-art layer;
// each pixel on it gains the line value in the hit counts, counts fade by the
// persistence type's decay, and the rounded square root of a count picks the
// pixel's colour. The latest trace can be overlaid in yellow.
//
// Layers, points x rows each, row 0 first:
//   image       colour words 0x00RRGGBB (what is drawn)
//   hitCounts   0..kMaxCount after every trace (a decay step may leave them
//               below 0 until the next trace raises them back; deferred
//               traces count once the picture is made, see AddTrace)
//   intensity   round(sqrt(count)), 0..255
//   lineArt     the latest trace: the line value on its pixels, 0 elsewhere
//
// A trace lights one run of rows in each column (the two Bresenham
// segments meeting there overlap on its own row), so it is drawn run by run,
// and a trace like the one before changes only the ends of the runs.
// A trace allocates nothing once the raster has seen a few (the work buffers
// are sized with the raster and kept). Only what a trace changes is
// recomputed: its own pixels and those of the trace before (whose overlay
// goes), unless counts changed everywhere (a decay step, a reset, a new
// size, rows set from outside, another colour table or overlay); then the
// whole picture is recomputed in vector-library passes over pieces small
// enough to stay in the cache between passes. Either way the layers hold what
// the full computation gives.
//
// Errors are heap CKErrors: code 0 with the texts below, code 1 for memory,
// code 2 when a vector primitive fails; each names its method on the call
// stack. One thread uses a raster.

#include "plots/CKColorMap.h"
#include "plots/CKWinBitmap.h"

#include "platform/Painter.h"

#include <cstddef>
#include <cstdint>

enum PersistenceType : int32_t {
    PersistenceInfinite = 0, // "Infinite"
    PersistenceSlow = 1,     // "Slow Decay": 4 off every 16 spectra
    PersistenceMedium = 2,   // "Medium Decay": 8 off every 8 spectra
    PersistenceFast = 3,     // "Fast Decay": 16 off every 2 spectra
};

class CKPersBitmap {
public:
    static constexpr int32_t kMaxCount = 65025; // 255 squared
    static constexpr int32_t kLineValue = 32;
    static constexpr plat::Rgb kOverlayColor = plat::MakeRgb(255, 255, 0);
    static constexpr int kInitialPoints = 101;
    static constexpr int kInitialRows = 201;

    bool overlay = true;  // draw the latest trace over the picture
    int32_t points = 0;   // columns
    int32_t rows = 0;     // levels
    int32_t decayCounter = 0;
    int32_t decayPeriod = 8;
    int32_t lineValue = kLineValue;
    int32_t decrement = 8;
    int32_t persistenceType = PersistenceMedium;
    CKBitmapInfoHeader info;          // 32 bits per pixel, bottom-up
    plat::Rgb* image = nullptr;
    int32_t* hitCounts = nullptr;
    int16_t* intensity = nullptr;
    int32_t* lineArt = nullptr;

    // A raster of kInitialPoints x kInitialRows, all layers 0.
    CKPersBitmap();
    ~CKPersBitmap();
    CKPersBitmap(const CKPersBitmap&) = delete;
    CKPersBitmap& operator=(const CKPersBitmap&) = delete;

    // A new size replaces the four layers, all 0, and restarts the decay; the
    // current size keeps them. "Invalid number of points.", "Invalid number
    // of rows.". A failed allocation leaves a raster without layers (the
    // operations then report null pointers) until a later SetSize succeeds.
    void SetSize(int newPoints, int newRows);
    // Type, decay period and decrement by the table of PersistenceType, and
    // the line value 32; a type outside 0..3 changes nothing.
    void SetPersistenceType(int type);

    // The image's rows, as for CKBitmap: "Invalid row index.", "Null pointer
    // to row data.", "Invalid number of points.", "Null pointer to internal
    // data.".
    void SetRow(int row, const plat::Rgb* colors, int count);
    plat::Rgb* GetRowPointer(int row);

    // Adds one trace of count values (dBm, count == points) between lower
    // (row 0) and upper (the top row), then renders the image and takes a
    // decay step when one is due. A value's row is round-half-even of
    // (v - lower) (rows - 1) / (upper - lower) + 0.5, kept in the raster; a
    // NaN value, or limits that span nothing, give row 0. "Null pointer to
    // row data.", "Invalid number of points.", "Null pointer to color map."
    // (also for a map without its table).
    void NewData(const float* values, int count, float upper, float lower,
                 const CKColorMap* colorMap);
    // The same trace with the picture left for later: the line art takes
    // it at once, the counts when the picture is made, a decay step is
    // taken or NewData comes (until then each column's run is two entries
    // of a difference layer, whatever its length), and a decay step that
    // falls due waits for the next trace, so that the counts stay those the
    // picture is to show. Refresh then makes the counts, the intensities
    // and the image exactly what NewData would have left after this trace.
    // A display that draws far less often than traces come pays the
    // picture once per drawing instead of once per trace. Same checks and
    // texts as NewData (the map is only checked).
    void AddTrace(const float* values, int count, float upper, float lower,
                  const CKColorMap* colorMap);
    // Brings intensities and image up to date after AddTrace, with this
    // map; nothing when no trace came since the picture was last made (or
    // cleared, or set row by row). "Null pointer to color map.".
    void Refresh(const CKColorMap* colorMap);
    // Whether traces wait for Refresh.
    bool PictureDue() const { return pictureDue_; }
    // The image from intensity and line art: yellow on the trace while the
    // overlay is on, else the map's entry of the intensity (after Refresh
    // when traces wait for it).
    void RenderToBitmap(const CKColorMap* colorMap);

    void ResetImage();       // image black
    void ResetPersistence(); // hit counts, intensities and decay counter 0
    void ResetLineArt();     // no latest trace

    // Stretches the image over the rectangle at (x, y).
    void DrawToDC(plat::Painter& dc, int width, int height, int x, int y) const;

    // The row of a level, as NewData computes it.
    static int LevelRow(float value, float factor, float lower, int rows);
    // The factor LevelRow takes: (rows - 1) / (upper - lower) in double
    // precision, held in single precision; 0 when the limits span nothing.
    static float LevelFactor(float upper, float lower, int rows);

private:
    void FreeLayers();
    // The latest trace's runs into the line art, in place of the trace
    // before. With a table, the pixels of both are brought up to date as
    // well (the picture follows the counts everywhere else); with `count`,
    // only the new pixels' counts take the trace (all counts are within
    // their limits, no decay step waits).
    void DrawTrace(const plat::Rgb* table, bool count = false);
    void Accumulate(const CKColorMap* colorMap, bool decay);
    // The rows of a trace, after the checks both ways of adding a trace
    // make.
    void PrepareTrace(const float* values, int count, float upper, float lower,
                      const CKColorMap* colorMap);
    // A decay step AddTrace left for the next trace, done now.
    void ApplyPendingDecay();
    void RenderAll(const plat::Rgb* table);

    // The previous trace's runs become the old ones.
    void SwapTraces();

    int32_t* traceRows_ = nullptr; // points rows of the trace
    // The rows lo..hi each column of the latest trace lights (valid while
    // traceDrawn_), and those of the trace before (oldDrawn_), whose line
    // art the next trace clears.
    int32_t* traceLo_ = nullptr;
    int32_t* traceHi_ = nullptr;
    int32_t* oldLo_ = nullptr;
    int32_t* oldHi_ = nullptr;
    bool traceDrawn_ = false;
    bool oldDrawn_ = false;
    int32_t artValue_ = 0; // the line value the latest trace's line art holds

    // Traces AddTrace has drawn whose counts wait (batch_ of them, each
    // adding batchValue_), as a difference layer of points x (rows + 1):
    // a run lo..hi of column c is +1 at (lo, c) and -1 at (hi + 1, c), so
    // the running sum up a column is the number of waiting traces that
    // passed each pixel. All 0 while none waits. The counts take them when
    // the picture is made, a decay step is taken, or NewData comes.
    static constexpr int kMaxBatch = 2048;
    int32_t* pendingHits_ = nullptr;
    int32_t* hitsSum_ = nullptr; // points running sums while settling
    int batch_ = 0;
    int32_t batchValue_ = 0;
    int32_t batchLow_ = 0;  // rows of the layer with entries: batchLow_..batchHigh_
    int32_t batchHigh_ = 0;
    // The waiting traces' hits into the counts.
    void SettleHits();
    void DropHits();
    void AddRunsToHits();
    // The waiting traces, then this trace's line art and a decay step's
    // decrement d, and the limits, over every count.
    void WholePass(int32_t d);
    // The picture and intensities follow the counts everywhere but on the
    // latest trace's pixels, for this table and overlay.
    bool consistent_ = false;
    // AddTrace's state: the decrement of a decay step that is due but not
    // yet taken; counts that may lie below 0 (a decay step was taken since
    // the last clamp); traces the picture does not show yet.
    int32_t pendingDecrement_ = 0;
    bool clampDue_ = false;
    bool pictureDue_ = false;
    bool lastOverlay_ = true;
    plat::Rgb lastTable_[CKColorMap::kNumColors] = {};
};
