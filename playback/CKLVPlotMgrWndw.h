#pragma once
// The plot manager: the "2D Plots" frame (made through CKLVFrameMgrWndw) and
// the 2-D playback plots in it, all served in the plot manager thread: the
// time overview (PlotTimeOverview) and the current time domain
// (PlotCurrentTimeDomain), both CKPlotCTDWndw, the current spectrum
// (PlotCurrentSpectrum, CKPlotCFDWndw) and the two power histograms
// (PlotTDPowerHistogram, CKPlotTDPwrHistWndw, over the time-domain block, and
// PlotFDPowerHistogram, CKPlotFDPwrHistWndw, over the spectrum), which start
// inactive.
//
// New data comes in waiting set requests from the playback session. The
// manager copies it into the plot's window, marks the plot for drawing and
// completes the request, so the sender waits for the copy only. The drawing
// follows from a MsgPlotDrawPlot that the manager posts to its own queue
// (without waiting for room there) at most once per plot at a time, and that
// steps back behind a request waiting in the queue; a plot draws at most
// every kMinDrawInterval, and what is left undrawn is drawn once the queue
// has been quiet for a moment (the thread's idle step). When blocks come
// faster than they can be drawn, each plot draws its latest data. What a
// plot accumulates per block (the spectrum's max hold, the histograms'
// average and max hold, the time overview's envelope of every read of a
// time-overview run) takes in every block all the same; only the rendering
// is coalesced.
//
// Whether any plot is active is published for the main window, which reads
// it without asking this thread (it may sit in a plot's modal dialog).
//
// The manager is made by its thread when the thread starts, with its frame
// and plots; DestroyWindows lets them go on that thread when it ends.

#include "framework/CKBoundParamIds.h"
#include "framework/CKGeometry.h"
#include "platform/Geometry.h"
#include "playback/CKLVFrameMgrWndw.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CKCArrayTD;
class CKPlot2DWndw;
class CKPlotCFDWndw;
class CKPlotCTDWndw;
class CKPlotFDPwrHistWndw;
class CKPlotTDPwrHistWndw;
namespace plat {
class Window;
}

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

class CKLVPlotMgrWndw final : public CKLVFrameMgrWndw {
public:
    // Where the frame first stands, screen pixels.
    static constexpr CKRect kFrameRect{10, 100, 510, 750};
    // Where each plot is made before the first layout, in the frame's pixels.
    static constexpr CKRect kPlotRect{10, 10, 400, 400};
    static constexpr const char* kKeyPrefix = "PlotManager:";

    // The frame with its plots, shown, the overview, current time domain and
    // current spectrum active. Raises "Error creating the plot windows." when
    // the frame or a plot cannot be made.
    CKLVPlotMgrWndw();
    ~CKLVPlotMgrWndw();

    // ---- the manager's thread ----
    // The plots and the frame go (before the thread ends).
    void DestroyWindows();

    void SetParam(CKGetSetData* record);
    void GetParam(CKGetSetData* record);

    // The plot messages. Types outside 2 to 6 raise "Unknown plot type."
    // (create, destroy) or do nothing (show, draw, reset).
    void ShowPlot(int plot, bool show);
    void CreatePlot(int plot);
    void DestroyPlot(int plot);
    // MsgPlotDrawPlot: an active plot with data it has not drawn yet draws
    // it, unless it drew less than kMinDrawInterval ago or a request waits
    // in the queue (then it steps back, a few times at most, so a plot is
    // never starved); what is left undrawn is drawn by DrawDue.
    void DrawPlot(int plot);
    // The thread's queue is quiet: every active plot with undrawn data whose
    // last drawing is kMinDrawInterval old draws. Returns in how many
    // milliseconds the next undrawn plot falls due (at least 1), or -1 when
    // none waits.
    int DrawDue();
    // The shortest time between two drawings of one plot: a picture at most
    // 50 times a second, however fast the blocks come.
    static constexpr double kMinDrawInterval = 0.02;
    // The spectrum's max hold starts again (when on); a histogram's max hold
    // and average start again.
    void ResetPlot(int plot);
    // The frame goes to `rect`, then the plots are laid out again.
    void SetWindowPosition(const CKRect& rect);
    // Lays the active plots out over the frame's child area in the order
    // overview, current time domain, (time-domain histogram), current
    // spectrum, (spectrum histogram): stacked (see TileStacked), side by
    // side with (width / n) each, or cascaded (the first to 50n pixels short
    // of the right and bottom edges, each next one 50 pixels right and
    // down); what the division leaves stays uncovered. Nothing moves without
    // an active plot. The layout is made again whenever the frame's child
    // area changes size (the platform reports sizes after a move).
    void RearrangePlots();
    // Stacked: (height / n) each, full width, while that is at least
    // kMinPlotHeight, the height below which a plot's axis titles no longer
    // fit; else in the fewest columns (each at least kMinPlotWidth wide)
    // that give every plot that height, filled top to bottom and then left
    // to right. When no such columns fit, (height / n) each all the same:
    // every plot stays inside the area.
    static std::vector<plat::Rect> TileStacked(const plat::Rect& area, int n);
    static constexpr int kMinPlotHeight = 200;
    static constexpr int kMinPlotWidth = 200;
    // Whether plot `plot` (2 to 6) is active; PlotAny: whether any is. Other
    // types raise "Unknown plot type.".
    bool GetPlotExist(int plot) const;
    // New data (PlotMgrParamNewData): index = PlotType, a time array for 2,
    // 3 and 5 and a spectrum for 4 and 6. "Null pointer to input data.",
    // "Unknown plot type.", "The data do not suit the plot." (a spectrum for
    // a time plot or the reverse). An inactive plot drops the data.
    void SetNewData(const CKGetSetData& record);
    // MsgResetForNewFile: every plot is cleared, active or not.
    void ResetForNewFile(bool keepSettings);

    // The "PlotManager:" keys, in their order; recall leaves missing keys'
    // properties as they are, except that a plot without its "plot active"
    // key becomes inactive and hidden. Plot rectangles are in the frame's
    // child-area pixels.
    void SaveSettings();
    void RecallSettings();
    // RecallSettings (of the factory file), then every plot cleared.
    void Preset();

    // The windows.
    CKPlotCTDWndw* GetInputPlot() const { return input_.get(); }
    CKPlotCTDWndw* GetCurrTDPlot() const { return currTD_.get(); }
    CKPlotCFDWndw* GetCurrFDPlot() const { return currFD_.get(); }
    CKPlotTDPwrHistWndw* GetTDHistPlot() const { return tdHist_.get(); }
    CKPlotFDPwrHistWndw* GetFDHistPlot() const { return fdHist_.get(); }
    CKPlot2DWndw* GetPlot(int plot) const;

    // Any thread: whether any 2-D plot is active, as the manager last
    // published it; false while no manager exists.
    static bool AnyPlotActive();
    // What a manager (or a stand-in for one) publishes.
    static void PublishAnyPlotActive(bool any);

    // Set by the thread: posts MsgPlotDrawPlot for a plot to the manager's
    // own queue without waiting, and tells whether a request waits there.
    std::function<void(int plot)> postDraw;
    std::function<bool()> requestWaiting;
    // Runs after each drawing of a plot with its duration (benchmarks).
    std::function<void(int plot, double seconds)> onDrawn;

private:
    // What the manager keeps of each plot between data and drawing.
    struct Slot {
        bool dirty = false;      // new data not drawn yet
        bool drawPosted = false; // a drawing request of its own is queued
        int deferrals = 0;       // times the queued drawing stepped back
        double lastDraw = -1e9;  // steady-clock seconds of the last drawing
    };
    static constexpr int kFirstPlot = 2; // PlotTimeOverview
    static constexpr int kLastPlot = 6;  // PlotFDPowerHistogram
    static constexpr int kMaxDeferrals = 8;

    static bool IsPlot(int plot) { return plot >= kFirstPlot && plot <= kLastPlot; }
    [[noreturn]] void Raise(const char* message, const char* method) const;
    void RequireRecord(const CKGetSetData* record, const char* method) const;
    void RequestDraw(int plot);
    void DrawNow(int plot);
    bool DrawnRecently(int plot) const;
    void ClearAll();
    bool IsActive(int plot) const;
    void SetActive(int plot, bool active);
    std::vector<plat::Window*> ActivePlotsInOrder() const;
    void PublishActive() const;
    static void WithdrawActive();
    bool AnyPlotActiveHere() const override;
    void SetTDYLimit(bool isMin, float value);
    void SetFDYLimit(bool isMin, float value);
    void SaveComplexPlot(int plot) const;
    void SaveHistogram(int plot) const;
    void RecallComplexPlot(int plot);
    void RecallHistogram(int plot);
    // The keys every plot window has: where it is, and its colours and axes
    // (the time overview has no automatic x axis).
    static void SavePlacement(const CKPlot2DWndw& w, int plot);
    static void SaveScales(const CKPlot2DWndw& w, int plot, bool hasXAuto);
    void RecallPlacement(CKPlot2DWndw& w, int plot);
    static void RecallScales(CKPlot2DWndw& w, int plot, bool hasXAuto);
    static std::string Key(int plot, const char* item);

    std::unique_ptr<CKPlotCTDWndw> input_;
    std::unique_ptr<CKPlotCTDWndw> currTD_;
    std::unique_ptr<CKPlotCFDWndw> currFD_;
    std::unique_ptr<CKPlotTDPwrHistWndw> tdHist_;
    std::unique_ptr<CKPlotFDPwrHistWndw> fdHist_;
    Slot slots_[kLastPlot + 1];
};
