#pragma once
// What the plot manager and the spectrogram manager share: the frame window
// that holds their plots ("2D Plots", "3D Plots"), served in the manager's
// thread. The frame
// - has the menu "Plots" with Tile Vertical, Tile Horizontal and Cascade,
//   each setting the arrangement and laying the plots out again;
// - keeps within the main window's plot area while it overlaps it: every
//   move or resize is clamped vertically into that area first;
// - only hides when its close box is used;
// - publishes whether any of its plots is active, which the main window
//   reads without asking the manager's thread (that thread may be in a modal
//   dialog of a plot, and the GUI thread must not wait for it);
// - answers the arrangement and plot-exists requests and saves and recalls
//   its own "Frame visible" and "Frame rect" keys.
// The plots themselves (which are active, how they are laid out) belong to
// the manager that derives from it. Errors carry "<manager class>::<method>".

#include "framework/CKGeometry.h"
#include "platform/FrameWindow.h"

#include <string>
#include <vector>

class CKGetSetData;
class CKThreadQueue;

// The ids both frame managers give the same meaning; their own enums
// (PlotMgrParam, SpgmMgrParam) take them from here.
enum FrameMgrParam : int {
    FrameMgrParamArrangement = 3,
    FrameMgrParamPlotExists = 4,
};

class CKLVFrameMgrWndw : public plat::FrameWindow {
public:
    // Stacked, cascaded, side by side.
    static constexpr int kTileVertical = 1;
    static constexpr int kCascade = 2;
    static constexpr int kTileHorizontal = 3;
    // The step of a cascade, pixels.
    static constexpr int kCascadeStep = 50;

    CKLVFrameMgrWndw(const CKLVFrameMgrWndw&) = delete;
    CKLVFrameMgrWndw& operator=(const CKLVFrameMgrWndw&) = delete;

    // ---- the manager's thread ----
    // The frame's own requests (arrangement, plot exists); "Unknown parameter
    // type." for any other. A null record raises "Null pointer to input data.".
    void SetParam(CKGetSetData* record);
    void GetParam(CKGetSetData* record);
    // MsgPlotShowPlot: the frame, or with PlotAll the frame with every active
    // plot; any other plot is the manager's.
    virtual void ShowPlot(int plot, bool show);
    // MsgSetWindowPosition: the frame goes there (clamped as every move is),
    // then the plots are laid out again.
    void SetWindowPosition(const CKRect& rect);
    // 1 to 3, else "Unknown plot arrangement." and nothing changes. The plots
    // are not laid out again.
    void SetPlotArrangement(int arrangement);
    // Lays the active plots out over the frame's child area: stacked with
    // (height / n) each, side by side with (width / n) each, or cascaded (the
    // first to 50n pixels short of the right and bottom edges, each next one
    // 50 pixels right and down); what the division leaves stays uncovered.
    // Nothing moves without an active plot. An arrangement outside 1 to 3
    // raises "Unknown plot arrangement.".
    virtual void RearrangePlots();
    // Whether plot `plot` is active; PlotAny: whether any is. Other types
    // raise "Unknown plot type.".
    virtual bool GetPlotExist(int plot) const;

    int GetArrangement() const { return arrangement_; }
    bool IsFrameShown() const { return IsWindowVisible(); }
    CKRect GetFrameRect() const;

    // Any thread: whether any plot of the manager whose frame is `framePlot`
    // (Plot2DFrame, Plot3DFrame) is active, as that manager last published
    // it; false before it did.
    static bool AnyPlotActive(int framePlot);
    // What a manager (or a stand-in for one) publishes.
    static void PublishAnyPlotActive(int framePlot, bool any);

protected:
    // `className` names the manager in error trails; `framePlot` is the
    // PlotType of its frame.
    CKLVFrameMgrWndw(const char* className, int framePlot);
    ~CKLVFrameMgrWndw() override;

    // Makes the frame, hidden, at `rect` (screen pixels) with the program's
    // icon and the "Plots" menu. False when it cannot be made.
    bool CreateFrame(const std::string& title, const plat::Rect& rect);
    // The active plots, in the order of the layouts.
    virtual std::vector<plat::Window*> ActivePlots() const = 0;
    // Publishes whether any plot is active now; call after every change.
    void PublishActive();
    // "Frame visible" and "Frame rect" under `prefix` ("PlotManager:").
    // Recall: a missing "Frame visible" leaves visibility and place alone.
    void SaveFrameSettings(const std::string& prefix) const;
    void RecallFrameSettings(const std::string& prefix);
    // Whether a rectangle read from a settings file can be a window's: its
    // corners within +-100000 pixels and its sides positive.
    static bool IsUsableRect(const CKRect& rect);

    // "<class>::<method>".
    std::string Trail(const char* method) const;
    [[noreturn]] void Raise(const char* message, const char* method) const;

    void OnMenuCommand(int id) override;
    plat::Rect AdjustPlacement(const plat::Rect& proposed) override;
    void OnClose() override;

    const char* const className;
    const int framePlot;

private:
    int arrangement_ = kTileVertical;
};
