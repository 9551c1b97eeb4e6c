#pragma once
// What the plot manager and the spectrogram manager share: the frame window
// that holds their plots ("2D Plots", "3D Plots"; the manager makes it with
// CreateFrame), with its arrangement, visibility and position. Each manager
// answers the arrangement and plot-exists requests through this base and
// raises "Unknown parameter type.", under its own class name, for every other
// request. A manager whose plot windows have not joined it yet takes the
// playback session's data and display settings with no plot to give them to.

#include "framework/CKGeometry.h"

#include <functional>
#include <memory>

class CKGetSetData;
class CKLVPlotFrame;

// The ids both frame managers give the same meaning; their own enums
// (PlotMgrParam, SpgmMgrParam) take them from here.
enum FrameMgrParam : int {
    FrameMgrParamArrangement = 3,
    FrameMgrParamPlotExists = 4,
};

class CKLVFrameMgrWndw {
public:
    CKLVFrameMgrWndw(const CKLVFrameMgrWndw&) = delete;
    CKLVFrameMgrWndw& operator=(const CKLVFrameMgrWndw&) = delete;

    // The manager's thread.
    void SetParam(CKGetSetData* record);
    void GetParam(CKGetSetData* record);
    // MsgPlotShowPlot: the frame (the manager's frame PlotType) or every plot
    // (PlotAll).
    void ShowPlot(int plot, bool show);
    // MsgSetWindowPosition: the frame's rectangle in screen coordinates.
    void SetWindowPosition(const CKRect& rect);
    // The plot messages; with no plot window they only check the PlotType
    // ("Unknown plot type." for one the manager does not own).
    void CreatePlot(int plot);
    void DestroyPlot(int plot);
    void DrawPlot(int) {}
    void ResetPlot(int plot);
    void RearrangePlots() {}
    // MsgResetForNewFile: no plot holds data yet.
    void ResetForNewFile(bool) {}
    // The plot windows' keys come with them.
    void SaveSettings() {}
    void RecallSettings() {}
    void Preset() {}

    // Arrangement 1 (stacked), 2 (cascade) or 3 (side by side); another
    // raises "Unknown plot arrangement." and changes nothing. The plots are
    // not laid out again here.
    void SetPlotArrangement(int n);
    int GetArrangement() const { return arrangement; }
    // The frame window's state once it exists, else the state asked for.
    bool IsFrameShown() const;
    CKRect GetFrameRect() const;
    // Null until the manager has made its frame.
    CKLVPlotFrame* GetFrame() const { return frame.get(); }

protected:
    // `className` names the manager in error trails; `framePlot` is the
    // PlotType of its frame (Plot2DFrame, Plot3DFrame); its plots are the
    // PlotTypes firstPlot to lastPlot.
    CKLVFrameMgrWndw(const char* className, int framePlot, int firstPlot, int lastPlot);
    ~CKLVFrameMgrWndw();

    // Makes the frame window, hidden, at `rect` (screen pixels) on the
    // calling (the manager's) thread. Its menu's arrangements are set here
    // and then `rearrange` lays the plots out. False when it cannot be made.
    bool CreateFrame(const char* title, const CKRect& rect, std::function<void()> rearrange);

    // The frame's own requests: true when `record` was one of them. A null
    // record raises "Null pointer to input data.".
    bool SetFrameParam(CKGetSetData* record, const char* method);
    bool GetFrameParam(CKGetSetData* record, const char* method);
    // Raises "Unknown parameter type." with "<class>::<method>".
    [[noreturn]] void RaiseUnknown(const char* method) const;
    // New data for a plot: "Null pointer to input data." without an array,
    // "Unknown plot type." for another manager's plot; with no plot window
    // to take it, the data is dropped.
    void SetNewData(const CKGetSetData& record);
    // "Unknown plot type." (with "<class>::<method>") unless the manager owns `plot`.
    void CheckPlot(int plot, const char* method) const;

private:
    const char* className;
    int framePlot;
    int firstPlot;
    int lastPlot;
    int arrangement = 1;
    bool frameShown = false;
    CKRect frameRect;
    std::unique_ptr<CKLVPlotFrame> frame;
};
