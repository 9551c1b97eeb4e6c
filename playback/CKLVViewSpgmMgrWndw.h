#pragma once
// The view-spectrogram manager: the view spectrogram window itself, served in
// the view-spectrogram manager's thread (it has no frame; its one window is
// the plot). It takes the stretch of the recording to show (start time,
// range, padding), the markers and the display settings by set requests,
// reads the samples from the data manager, has the window compute and draw
// the picture, offers "Settings..." on the context menu, and saves and
// recalls its "ViewSpgmManager:" keys.
//
// Senders set everything else first and the start time last: only the start
// time starts work. Its request completes at once; the read and the
// computation follow on this thread, behind the wait cursor, and their errors
// are reported here. So do the errors of new settings and of the dialog;
// errors of a reset for a new recording are dropped.
//
// The recall that the main window makes by itself at start-up applies only
// the window's visibility, rectangle and colour scale (its message says so);
// every recall the user asks for, the preset and every Accept of the dialog
// apply all the values.

#include "playback/CKLVViewSpgmSettingsDlg.h"
#include "plots/CKViewSpgmWndw.h"

#include "framework/CKGeometry.h"

#include <atomic>
#include <cstdint>
#include <functional>

class CKGetSetData;
namespace plat {
class FrameWindow;
}

// Parameter ids of the view-spectrogram manager's get/set requests. Only the
// start time starts work.
enum ViewSpgmParam : int {
    ViewSpgmParamAutoRBW = 1,     // bool
    ViewSpgmParamTimeStart = 2,   // double s from the start of the recording: read and compute
    ViewSpgmParamTimeRange = 3,   // double s (set only)
    ViewSpgmParamPaddingTime = 4, // double s, kept as a magnitude
    ViewSpgmParamRBW = 5,         // double Hz, used while the automatic RBW is off
    ViewSpgmParamPowerMin = 6,    // float dBm
    ViewSpgmParamPowerMax = 7,    // float dBm
    ViewSpgmParamMarkerOn = 8,    // bool, index 1 or 2
    ViewSpgmParamMarkerTime = 9,  // double s from the start of the recording, index 1 or 2
};

class CKLVViewSpgmMgrWndw : public CKViewSpgmWndw {
public:
    // The window's first place (screen pixels) and picture size.
    static constexpr plat::Rect kInitialRect{100, 100, 900, 800};
    static constexpr int kInitialPoints = 501;
    // The most samples one read takes: the data manager's chunk.
    static constexpr int64_t kMaxReadPoints = 33554432;

    bool centerOnFirstShow = true;
    double paddingTime = 0.0;       // seconds before the start time the picture begins
    double viewStartTime = 0.0;     // seconds from the start of the recording

    CKLVViewSpgmMgrWndw() = default;

    // Creates the hidden window at kInitialRect over `mainFrame` (may be null)
    // with a picture of 501 by 501 points. False when it could not be made.
    bool CreateWindow(plat::FrameWindow* mainFrame);
    // Destroys the window (on its thread, before the thread ends).
    void DestroyWindows();

    // View-spectrogram manager thread.
    void SetParam(CKGetSetData* record);
    void GetParam(CKGetSetData* record);
    // MsgPlotShowPlot: a hidden window is shown and brought to the top, or
    // the window is hidden. The plot id is not read.
    void ShowPlot(int plot, bool show);
    // MsgSetWindowPosition: moved and sized, no layout.
    void SetWindowPosition(const CKRect& rect);
    // MsgPlotDrawPlot: computes and draws the samples held.
    void DrawPlot();
    // MsgResetForNewFile.
    void ResetForNewFile(bool keepSettings);
    void SaveSettings();
    // `atStartup`: the window's keys only.
    void RecallSettings(bool atStartup = false);
    void Preset() { RecallSettings(false); }

    // Reads the stretch from the data manager into the window; false (and
    // nothing read) when the input cannot be read. A read that would exceed
    // memory or the chunk shrinks the range (once, with a message) and
    // tries again. Errors are passed on.
    bool GetNewData();
    // The half window and the samples a stretch needs: N = the window length
    // for the RBW (made odd), half = (N - 1) / 2 + 1, total = points +
    // (points - 1) x step + 2 half with step = CalcTimeStepIncrement(points,
    // range + 2 padding, fs). A window of at most one sample gives 0 and 0.
    static void CalcInputDataPoints(int windowShape, int timePoints, double sampleRate, double rbwHz,
                                    double range, double padding, int& half, int64_t& total);

    // The values the settings dialog shows, and applying them: the values
    // are stored, the picture resized, then the stretch read and drawn
    // again. Errors are reported.
    CKViewSpgmSettings CurrentSettings() const;
    void HandleNewSettings(const CKViewSpgmSettings& s);
    // "Settings...".
    void OnPopupMenuSettings();

    // Any thread.
    bool IsWindowShown() const { return shown_.load(); }
    // The stretch last asked for (this thread, or while it waits).
    double GetTimeStart() const { return viewStartTime; }
    double GetTimeRange() const { return timeRange; }
    double GetPaddingTime() const { return paddingTime; }
    bool IsMarkerOn(int marker) const { return marker == 1 ? marker1On : marker == 2 && marker2On; }
    double GetMarkerTime(int marker) const { return marker == 1 ? marker1Time : marker == 2 ? marker2Time : 0.0; }
    // The settings dialog while it runs (else null), for whoever drives it.
    std::atomic<CKLVViewSpgmSettingsDlg*> openDialog{nullptr};

protected:
    bool OnCreate() override;
    void OnMenuCommand(int id) override;
    void OnShowWindow(bool show) override;
    // Over the main window's plot area the window keeps within it.
    plat::Rect AdjustPlacement(const plat::Rect& proposed) override;
    // Runs the dialog modally over the window; tests answer it here.
    virtual int RunSettingsDialog(CKLVViewSpgmSettingsDlg& dlg);

private:
    // Shows the wait cursor, then runs `work` as this thread's next event,
    // so the cursor is on the screen while it runs; the cursor goes when it
    // ends. An error of `work` gets `method` appended and is reported.
    void RunBusy(const char* method, std::function<void()> work);
    // Reads, computes and draws; the samples are freed however it ends.
    void ReadComputeDraw();
    void ComputeAndDraw();

    plat::FrameWindow* mainFrame_ = nullptr;
    std::atomic<bool> shown_{false}; // the window's visibility, for other threads
};
