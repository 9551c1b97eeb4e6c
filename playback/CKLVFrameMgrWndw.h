#pragma once
// What the plot manager and the spectrogram manager share: the frame window
// that holds their plots ("2D Plots", "3D Plots"), with its arrangement and
// its requested visibility and position. The plot windows join the managers
// later; until then no plot exists. Each manager answers the arrangement and
// plot-exists requests through this base, takes the playback session's data
// and display settings with no plot to give them to, and raises "Unknown
// parameter type.", under its own class name, for every other request.

#include "framework/CKGeometry.h"

class CKGetSetData;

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

    int GetArrangement() const { return arrangement; }
    bool IsFrameShown() const { return frameShown; }
    const CKRect& GetFrameRect() const { return frameRect; }

protected:
    // `className` names the manager in error trails; `framePlot` is the
    // PlotType of its frame (Plot2DFrame, Plot3DFrame); its plots are the
    // PlotTypes firstPlot to lastPlot.
    CKLVFrameMgrWndw(const char* className, int framePlot, int firstPlot, int lastPlot);
    ~CKLVFrameMgrWndw() = default;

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
    int arrangement = 0;
    bool frameShown = false;
    CKRect frameRect;
};
