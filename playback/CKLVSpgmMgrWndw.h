#pragma once
// The spectrogram manager: owner of the "3D Plots" frame and of the displays
// that accumulate spectra over time, served in the spectrogram manager
// thread. The playback session hands it every spectrum (tagged with the
// playback direction) and the picture sizes, colour ranges, axis modes and
// file-name parts the user sets; the manager passes them to its windows,
// lays the windows out over the frame and keeps its settings under
// "SpgmManager:".
//
// The displays: the scrolling spectrogram (PlotScrollingSpectrogram) and the
// persistence spectrum (PlotPersistenceSpectrum).
//
// After every layout the manager asks the playback session, without waiting,
// to refresh its point counts; the session answers with the sizes that fit
// the new window sizes.

#include "playback/CKLVFrameMgrWndw.h"

#include "platform/Geometry.h"

#include <memory>
#include <string>
#include <vector>

class CKLVPersSpecWndw;
class CKLVScrollingSpgmWndw;

// Parameter ids of the spectrogram manager's get/set requests.
enum SpgmMgrParam : int {
    SpgmMgrParamNewDataForward = 1,
    SpgmMgrParamNewDataReverse = 2,
    SpgmMgrParamArrangement = FrameMgrParamArrangement,
    SpgmMgrParamPlotExists = FrameMgrParamPlotExists,
    SpgmMgrParamHorizNumPoints = 5,
    SpgmMgrParamVertNumPoints = 6,
    SpgmMgrParamSuggestedHorizNumPoints = 7,
    SpgmMgrParamSuggestedVertNumPoints = 8,
    SpgmMgrParamPersSpecScaleMin = 11,
    SpgmMgrParamPersSpecScaleMax = 12,
    SpgmMgrParamSpgmScaleMin = 13,
    SpgmMgrParamSpgmScaleMax = 14,
    SpgmMgrParamRootFileName = 15,
    SpgmMgrParamToolMode = 16,
    SpgmMgrParamAutoscale = 17,
    SpgmMgrParamAbsoluteFreq = 18,
    SpgmMgrParamCenterRelativeFreq = 19,
    SpgmMgrParamAbsoluteTime = 20,
    SpgmMgrParamPersistence = 21,
    SpgmMgrParamSaveFilesDirectory = 25,
    SpgmMgrParamMarkerTime = 26,
};

class CKLVSpgmMgrWndw final : public CKLVFrameMgrWndw {
public:
    // Where the frame first stands (screen pixels) and where its windows are
    // made (child-area pixels).
    static constexpr CKRect kFrameRect{520, 100, 1250, 750};
    static constexpr plat::Rect kPlotRect{10, 10, 400, 400};

    // On the manager's thread: the frame and its windows, laid out and shown.
    // "Error creating the spectrogram windows." when one cannot be made.
    CKLVSpgmMgrWndw();
    ~CKLVSpgmMgrWndw();

    // The manager's thread.
    void SetParam(CKGetSetData* record);
    void GetParam(CKGetSetData* record);

    // The plot messages (param1 the PlotType).
    void ShowPlot(int plot, bool show);
    void CreatePlot(int plot);
    void DestroyPlot(int plot);
    // The window shows its new rows at its next paint.
    void DrawPlot(int plot);
    void ResetPlot(int plot);
    // MsgPlotResetPlot's param2 for a reset that waits for the plot's next
    // spectrum and comes before it: the end of a pass of continuous play,
    // whose spectra stay in sight until the next pass begins (a short
    // recording's pass and its reset would otherwise reach the window
    // together, and it would only ever paint the reset).
    static constexpr intptr_t kResetWithNextSpectrum = 1;
    void ResetPlotWithNextSpectrum(int plot);
    // Periodic saving of the data files: the files come with their format.
    void SaveToFile(int plot);
    // Lays the active windows out by the arrangement, each share in
    // proportion to the room the window's fixed layout takes with its
    // picture at its start-up size (GetLayoutShareSize), then asks the
    // playback session to refresh its point counts. The same frame is
    // split the same way whatever sizes the pictures have.
    void RearrangePlots();
    // Moves and sizes the frame, then lays the windows out.
    void SetWindowPosition(const CKRect& rect);
    // A new recording: unless the user's settings are kept the markers go
    // off; the windows forget their data.
    void ResetForNewFile(bool keepSettings);

    // "SpgmManager:" keys.
    void SaveSettings();
    void RecallSettings();
    // RecallSettings from the file the sender chose (the factory file).
    void Preset();

    bool GetPlotExist(int plot) const;
    // Columns (rows) of picture that fit the window at its present size.
    int GetSuggestedHorizNumPoints(int plot) const;
    int GetSuggestedVertNumPoints(int plot) const;
    void SetHorizontalNumPoints(int newPoints, int plot);
    // Fewer than two rows are refused (the picture keeps its size).
    void SetVerticalNumPoints(int plot, int newRows);

    // Where windows of these minimum sizes stand in area `r` by the
    // arrangement: stacked (1) or side by side (3), each share of the length
    // less one pixel in proportion to its minimum height (width), one pixel
    // apart; cascaded (2) 50 pixels apart. "Unknown plot arrangement.".
    // Stacked, a window whose share is lower than `needed` (its read-outs'
    // height, when given for every window) is raised to it, as far as the
    // others can give up what they have above their own.
    static std::vector<plat::Rect> LayOut(const plat::Rect& r, int arrangement,
                                          const std::vector<plat::Rect>& minimum,
                                          const std::vector<int>& needed = {});

    // Null once the windows are gone.
    CKLVScrollingSpgmWndw* GetScrollingSpgm() const { return spgm_.get(); }
    CKLVPersSpecWndw* GetPersistenceSpectrum() const { return pers_.get(); }
    // On the manager's thread before it ends: the windows go with it.
    void DestroyWindows();

private:
    // The new-data request: the spectrum in the record goes to the window.
    void SetNewData(const CKGetSetData& record, bool forward);
    // LayOut's raising of shares below their need.
    static void RaiseToNeeded(std::vector<int>& sizes, const std::vector<int>& needed);
    // Asks the playback session for new point counts; never waits.
    void SendRefreshPointCounts();
    // Which of its plots are active, for the playback session's deliveries.
    void PublishActive() const;
    bool AnyPlotActiveHere() const override;
    // Every change of a window's active flag, by any path (Active Plots,
    // recall, preset): the window shown or hidden with it, and the new set
    // published at once, since playback feeds only what it last read.
    void SetPlotActive(int plot, bool active);
    [[noreturn]] void Raise(const char* message, const char* method) const;
    // The "SpgmManager:PersSpec" keys.
    void RecallPersistenceSettings(CKLVPersSpecWndw& window);

    std::unique_ptr<CKLVScrollingSpgmWndw> spgm_;
    std::unique_ptr<CKLVPersSpecWndw> pers_;
    // A reset held for the next spectrum (ResetPlotWithNextSpectrum).
    bool spgmResetDue_ = false;
    // RearrangePlots is moving the windows (it asks for the point counts
    // once they stand).
    bool layingOut_ = false;
    bool persResetDue_ = false;
};
