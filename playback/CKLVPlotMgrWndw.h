#pragma once
// The plot manager: the "2D Plots" frame (CKLVFrameMgrWndw) and the 2-D
// playback plots in it, served in the plot manager thread: the time
// overview (PlotTimeOverview) and the current time domain
// (PlotCurrentTimeDomain), both CKPlotCTDWndw, and the current spectrum
// (PlotCurrentSpectrum, CKPlotCFDWndw). The two power histograms
// (PlotTDPowerHistogram, PlotFDPowerHistogram) keep their slots: their
// settings keys are written and read, but they have no window yet and are
// never active.
//
// New data comes in blocking set requests from the playback session. The
// manager copies it into the plot's window, marks the plot for drawing and
// completes the request, so the sender waits for the copy only. The drawing
// follows from a MsgPlotDrawPlot the manager posts to its own queue, and
// waits while a request waits there: when blocks come faster than they can
// be drawn, each plot draws its latest data once the requests are served,
// and what a plot accumulates per block (the spectrum's max hold) takes in
// every block all the same.

#include "framework/CKBoundParamIds.h"
#include "playback/CKLVFrameMgrWndw.h"

#include <functional>
#include <memory>
#include <string>

class CKCArrayTD;
class CKPlot2DWndw;
class CKPlotCFDWndw;
class CKPlotCTDWndw;

// Parameter ids of the plot manager's get/set requests. The new-data id is
// the one the framework's bound time-array set sends.
enum PlotMgrParam : int {
    PlotMgrParamNewData = CKBoundParamId::kPlotMgrNewData,
    PlotMgrParamArrangement = FrameMgrParamArrangement,
    PlotMgrParamPlotExists = FrameMgrParamPlotExists,
    PlotMgrParamTDYMin = 9,
    PlotMgrParamTDYMax = 10,
    PlotMgrParamFDYMin = 11,
    PlotMgrParamFDYMax = 12,
    PlotMgrParamToolMode = 16,
    PlotMgrParamAutoscale = 17,
    PlotMgrParamAbsoluteFreq = 18,
    PlotMgrParamCenterRelativeFreq = 19,
    PlotMgrParamAbsoluteTime = 20,
    PlotMgrParamInputXMin = 23,
    PlotMgrParamInputXMax = 24,
};

class CKLVPlotMgrWndw : public CKLVFrameMgrWndw {
public:
    static constexpr plat::Rect kFrameRect{10, 100, 510, 750};
    // Where each plot is made before the first layout, in the frame's pixels.
    static constexpr plat::Rect kPlotRect{10, 10, 400, 400};
    static constexpr const char* kKeyPrefix = "PlotManager:";
    static constexpr int kFirstPlot = 2; // PlotTimeOverview
    static constexpr int kLastPlot = 6;  // PlotFDPowerHistogram

    CKLVPlotMgrWndw();
    ~CKLVPlotMgrWndw() override;

    // ---- the manager's thread ----
    // The frame with its plots, shown, the overview, current time domain and
    // current spectrum active. `ownQueue` is the manager thread's queue: the
    // drawings are posted there. False when the frame or a plot cannot be
    // made (nothing is left made then).
    bool Create(CKThreadQueue& ownQueue);
    // Destroys the plots and the frame (after the thread's loop).
    void Destroy();

    void SetParam(CKGetSetData* record);
    void GetParam(CKGetSetData* record);

    // The plot messages. Types outside 2 to 6 raise "Unknown plot type."
    // (create, destroy) or do nothing (show, draw, reset).
    void ShowPlot(int plot, bool show) override;
    void CreatePlot(int plot);
    void DestroyPlot(int plot);
    // MsgPlotDrawPlot: an active plot draws. The manager's own drawing
    // requests wait while a request waits in the queue, and do nothing when
    // the plot has drawn its latest data already.
    void DrawPlot(int plot);
    // The spectrum's max hold starts again (when on).
    void ResetPlot(int plot);
    bool GetPlotExist(int plot) const override;
    // New data (PlotMgrParamNewData): index = PlotType, a time array for 2,
    // 3 and 5 and a spectrum for 4 and 6. "Null pointer to input data.",
    // "Unknown plot type.", "The data do not suit the plot." (a spectrum for
    // a time plot or the reverse). An inactive plot drops the data.
    void SetNewData(const CKGetSetData& record);
    // MsgResetForNewFile: every plot is cleared, active or not.
    void ResetForNewFile(bool keepSettings);

    // The "PlotManager:" keys, in their order; recall leaves missing keys'
    // properties as they are, except that a plot without its "plot active"
    // key becomes inactive and hidden.
    void SaveSettings();
    void RecallSettings();
    // RecallSettings (of the factory file), then every plot cleared.
    void Preset();

    // The windows (null for the histogram slots).
    CKPlotCTDWndw* GetInputPlot() const { return input_.get(); }
    CKPlotCTDWndw* GetCurrTDPlot() const { return currTD_.get(); }
    CKPlotCFDWndw* GetCurrFDPlot() const { return currFD_.get(); }
    CKPlot2DWndw* GetPlot(int plot) const;

    // Runs after each drawing of a plot with its duration (benchmarks).
    std::function<void(int plot, double seconds)> onDrawn;

protected:
    std::vector<plat::Window*> ActivePlots() const override;

private:
    // What the manager keeps of each of the five plots.
    struct Slot {
        bool dirty = false;      // new data not drawn yet
        bool drawPosted = false; // a drawing request of its own is queued
    };
    // The settings of a histogram slot, kept until its window exists.
    struct HistogramSettings {
        CKRect rect{10, 10, 400, 400};
        int pdfType = 0;
        bool maxHold = false;
        bool excludeLess = false;
        float lessLevel = 0.0f;
        bool excludeGreater = false;
        float greaterLevel = 0.0f;
        bool bandActive = false;
        bool bandExclude = false;
        double bandStart = 0.0;
        double bandStop = 0.0;
        bool screenScheme = true;
        bool autoscaleX = false;
        double xMin = -130.0, xMax = 20.0;
        bool autoscaleY = false;
        double yMin = 0.0, yMax = 100.0;
    };

    static bool IsPlot(int plot) { return plot >= kFirstPlot && plot <= kLastPlot; }
    void CheckPlot(int plot, const char* method) const;
    void RequestDraw(int plot);
    void DrawNow(int plot);
    bool MakePlots();
    void SetCurrTDNotation(const CKCArrayTD& block);
    void ClearAll();
    void SaveComplexPlot(int plot) const;
    void SaveHistogram(int plot) const;
    void RecallComplexPlot(int plot);
    void RecallHistogram(int plot);
    static std::string Key(int plot, const char* item);

    std::unique_ptr<CKPlotCTDWndw> input_;
    std::unique_ptr<CKPlotCTDWndw> currTD_;
    std::unique_ptr<CKPlotCFDWndw> currFD_;
    HistogramSettings histograms_[2];
    Slot slots_[kLastPlot + 1];
    CKThreadQueue* ownQueue_ = nullptr;
};
