#pragma once
// The plot manager: owner of the 2-D plot windows and of their "2D Plots"
// frame, served in the plot manager thread. The plot windows join it later;
// until then no plot exists. It answers the main window's plot-exists and
// arrangement requests, keeps the frame's requested visibility and
// position, serves save, recall and preset with no keys of its own, and
// raises "Unknown parameter type." for every other request.

#include "framework/CKGeometry.h"

class CKGetSetData;

enum PlotMgrParam : int {
    PlotMgrParamNewData = 1,
    PlotMgrParamArrangement = 3,
    PlotMgrParamPlotExists = 4,
};

class CKLVPlotMgrWndw {
public:
    CKLVPlotMgrWndw() = default;
    CKLVPlotMgrWndw(const CKLVPlotMgrWndw&) = delete;
    CKLVPlotMgrWndw& operator=(const CKLVPlotMgrWndw&) = delete;

    // Plot manager thread.
    void SetParam(CKGetSetData* record);
    void GetParam(CKGetSetData* record);
    // MsgPlotShowPlot: the frame (Plot2DFrame) or every plot (PlotAll).
    void ShowPlot(int plot, bool show);
    // MsgSetWindowPosition: the frame's rectangle in screen coordinates.
    void SetWindowPosition(const CKRect& rect);
    void SaveSettings();
    void RecallSettings();
    void Preset();

    int GetArrangement() const { return arrangement; }
    bool IsFrameShown() const { return frameShown; }
    const CKRect& GetFrameRect() const { return frameRect; }

private:
    int arrangement = 0;
    bool frameShown = false;
    CKRect frameRect;
};
