#pragma once
// What the time-domain and the spectrum windows share: five views of complex
// data picked from the context menu, magnitudes in dB or dBm, y limits that
// the playback session keeps for the next run, and the requests those
// windows send the playback session. Both run in the plot manager's thread.
//
// Everything that reaches the playback session goes without waiting: the
// records as no-wait sets (CKUIThread::SetParamNoWait), then at most one
// queue message. The playback session may be waiting for the plot manager at
// that moment (a block on its way), so the window never waits for it.
// Without a playback thread nothing is sent.

#include "plots/CKPlot2DWndw.h"

#include <cstdint>

// The view of a complex plot; the menu items run in this order.
enum PlotViewType : int32_t {
    PlotViewLogMag = 0,         // log magnitude against time or frequency
    PlotViewPhase = 1,          // phase in degrees
    PlotViewUnwrappedPhase = 2, // unwrapped phase in degrees
    PlotViewImagVsReal = 3,     // imaginary (Q) against real (I)
    PlotViewRealImag = 4,       // real and imaginary (I and Q) against time or frequency
};
inline constexpr int kNumPlotViews = 5;

class CKPlotComplexWndw : public CKPlot2DWndw {
public:
    bool showDb = false;            // 20 log10 of the magnitude (dB) instead of the power in dBm
    bool timeLimitsEditable = true; // what xLimitsEditable becomes outside view 3; the manager sets it
    int32_t numArrays = 0;          // 1 once data have been set
    PlotViewType viewType = PlotViewLogMag;

    // Draws the stored data in the current view.
    virtual void DrawPlot() = 0;
    // For the plot manager's settings: stores the view and ticks its item
    // only, with the x limits editable as the view commands leave them; no
    // redraw. A value outside the five views changes nothing.
    void SetPlotType(int view);

    // Limits the view can show: in view 0 both are cut to hundredths (toward
    // zero), the maximum gets 0.001 added, and they are kept within -200 and
    // 60; in view 1 within -180 and 180; other views are left alone.
    static void ClampYLimits(PlotViewType view, double& min, double& max);
    // Whether a mode is one of the five views.
    static bool IsPlotView(int view) { return view >= 0 && view < kNumPlotViews; }

protected:
    // `firstViewId`: the menu id of view 0; the other views follow it.
    explicit CKPlotComplexWndw(int firstViewId);

    // A redraw draws the current view of the data held.
    void DrawData() override { DrawPlot(); }

    // A separator and the five view items (texts in view order), the current
    // one ticked.
    void AddViewItems(const char* const (&texts)[kNumPlotViews]);
    // The view of a menu id, or -1.
    int ViewOfCommand(int id) const;
    // Ticks the view's item, clears the others; x limits editable in view 3
    // only as the manager allows elsewhere.
    void TickView(PlotViewType view);
    // Y autoscaling off and the limits fitted to what was seen: view 0 rounds
    // outward by 5 dB to whole numbers (toward zero), the others take the
    // extremes. False, and nothing changes, before any data were seen.
    bool FitYLimitsToData();
    // The colour of the first data set in the current scheme.
    PlotColor FirstColor() const { return screenScheme ? PlotYellow : PlotBlue; }
    // `count` data sets with lines and without bars, the first in FirstColor
    // and the second green; labels cleared and the legend off; equal scales
    // on both axes in view 3 only.
    void PrepareDatasets(int count);

    // The playback session's requests.
    static bool HasPlayback();
    static void SendToPlayback(int id, float value);
    static void SendToPlayback(int id, int index, double value);
    static void SendToPlayback(int id, int index, bool value);
    // MsgSessionPause with 0 and 0: a paused playback goes on.
    static void ResumePlayback();

    // A time-selection drag begins: a running playback is asked to stop at
    // its next step (MsgSessionStop).
    void OnTimeSelectionStart() override;
    // "Playback Control...": the main window's Playback Control command.
    void OnPlaybackControl() override;

private:
    int firstViewId_;
};
