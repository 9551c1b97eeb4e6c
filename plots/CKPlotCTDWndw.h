#pragma once
// A block of complex samples (a CKCArrayTD) against time, or I against Q: the
// time overview of the recording and the current time domain of the
// playback. Five views: log magnitude, phase, unwrapped phase (against time),
// Q against I, and I and Q against time.
//
// The overview (made with isOverview) is a navigator: it stays in the
// time-selection tool, a drag on it plays the selected span, and a right
// click in the kept selection opens the time dialog that sets the overview's
// own span. It accumulates: every read of a time-overview run is taken into
// its envelope (CKTimeEnvelope) as it comes, whether or not a drawing
// follows, and each drawing shows all of them, in the current view and at
// the window's current size, until the plot is cleared. The plot manager may
// thus draw it as seldom as it likes. The current time domain zooms by
// replaying the recording from the zoomed start; in the log-magnitude view
// each later block then shows the same share of its samples.
//
// The current time domain draws long blocks in chunks of kChunkPoints
// samples, each later chunk continuing the drawing of the ones before. With
// autoscaling on, the limits are those of the whole block, so every chunk
// lands on one scale.
//
// Both save their data as text or as a kiq file pair. Everything runs in
// the plot manager's thread; errors of the drawing and of the menu commands
// are reported here.

#include "plots/CKPlotComplexWndw.h"
#include "plots/CKTimeEnvelope.h"
#include "signal/CKCArray.h"
#include "signal/CKSignalBuffer.h"

#include <memory>
#include <vector>

class CKPlotCTDWndw : public CKPlotComplexWndw {
public:
    static constexpr int kChunkPoints = 4194304;

    explicit CKPlotCTDWndw(bool isOverview);

    bool useIQLabels = false;                // I and Q instead of real and imaginary
    std::unique_ptr<CKCArrayTD> data;        // the window's copy of the last block
    double xZoomRatio = 1.0;                 // share of each block the log-magnitude view draws
    bool newOverviewData = false;            // the overview got data since the playback last redid it

    bool IsOverview() const { return keepSelection; }

    // Keeps a copy of the block (the buffer of the last copy is reused): "Null
    // pointer to input data.", "Invalid number of input points.". The x axis
    // becomes absolute or relative time. The overview also takes the block
    // into its envelope, laid over its time axis when the first block comes.
    // No drawing.
    void SetData(const CKCArrayTD* block);
    // The time of the stored block at the top right, "Time Origin = <the
    // block's date and time> File Time Offset= <its start time>", from now
    // on: worked out when the plot next draws, so that blocks that come
    // faster than drawings cost no text each.
    void ShowBlockTimeNotation();
    // Draws the stored block (the overview: every block it was given since
    // it was last cleared); errors are reported and the drawing stops.
    void DrawPlot() override;
    // The overview also forgets every block it was given.
    void ClearPlot() override;
    // Names items 36115 and 36116 after useIQLabels.
    void UpdateIQLabelMenu();
    // The whole stored block as a kiq pair: the I file and the Q file named
    // after `fileName` (CKKIQFile::CreateIFileName / CreateQFileName). Nothing
    // without data. "Null pointer to file name.", "The selected file name is
    // not a valid name for an kiq file.", and the writer's errors.
    void SaveDataToKIQFile(const char* fileName);
    // The chunk sizes of the last DrawPlot.
    const std::vector<int>& ChunkSizes() const { return chunkSizes_; }

    // Engine and base operations.
    void SetToolMode(int mode) override;
    void AutoscaleY() override;
    void SetAbsoluteTimeAxis(bool absolute) override;

    // The default name and filter of Save Data.
    static constexpr const char* kSaveFilter =
        "KIQ Files (*.kiq)|*.kiq|Text Files (*.txt)|*.txt|All Files (*.*)|*.*||";

protected:
    bool OnCreate() override;
    void OnMenuCommand(int id) override;
    void SaveData() override;
    void ApplyYLimits(double min, double max) override;
    bool ApplyZoomRectangle(int x, int y) override;
    void ShowTimeInputDialog() override;

private:
    // The overview without data: the frame, grid and axes of the current
    // view over the limits as they stand.
    void DrawEmptyOverview();
    // The overview's envelope in the current view, in one fresh drawing.
    void DrawOverview();
    void OnViewCommand(PlotViewType view);
    void OnIQLabels();
    // Axis types, colours, data-set count and legend of the current view.
    void PrepareView();
    // The data of the samples first..first+count-1 of the block in the
    // current view, in the work buffers: times (or real parts) as x, and
    // one or two y arrays.
    void ComputeChunk(int first, int count);
    // With autoscaling on, the limits of the first `shown` samples.
    void FitLimitsToBlock(int shown, int chunk);
    void DrawChunk(int first, int count, DrawMode mode);
    // The x axis a time view shows.
    AxisType TimeAxis() const { return absoluteTime ? AxisTime : AxisRelativeTime; }

    // The notation of ShowBlockTimeNotation for the stored block.
    void FormatBlockTimeNotation();

    bool blockTimeNotation_ = false; // the notation follows the stored block
    bool notationDue_ = false;       // a block came since it was last made
    std::vector<int> chunkSizes_;
    // Drawing arrays of one chunk (of the overview's traces), kept from
    // block to block.
    cksignal::ReusedBuffer<double> times_, times2_;
    cksignal::ReusedBuffer<float> x_, y1_, y2_;
    // The overview's reads, and where its traces' lines begin anew.
    CKTimeEnvelope envelope_;
    std::vector<int> lineStarts_;
    // The last unwrapped phase of the chunk before, for the next chunk.
    float lastUnwrapped_ = 0.0f;
};
