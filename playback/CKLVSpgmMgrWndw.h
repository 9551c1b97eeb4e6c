#pragma once
// The spectrogram manager: owner of the scrolling spectrogram and persistence
// spectrum windows and of their "3D Plots" frame, served in the spectrogram
// manager thread. The windows join it later; until then no plot exists. It
// answers the main window's plot-exists and arrangement requests, keeps the
// frame's requested visibility and position, serves save, recall and preset
// with no keys of its own, and raises "Unknown parameter type." for every
// other request.

#include "framework/CKGeometry.h"

class CKGetSetData;

enum SpgmMgrParam : int {
    SpgmMgrParamArrangement = 3,
    SpgmMgrParamPlotExists = 4,
    SpgmMgrParamMarkerTime = 26,
};

class CKLVSpgmMgrWndw {
public:
    CKLVSpgmMgrWndw() = default;
    CKLVSpgmMgrWndw(const CKLVSpgmMgrWndw&) = delete;
    CKLVSpgmMgrWndw& operator=(const CKLVSpgmMgrWndw&) = delete;

    // Spectrogram manager thread.
    void SetParam(CKGetSetData* record);
    void GetParam(CKGetSetData* record);
    // MsgPlotShowPlot: the frame (Plot3DFrame) or every plot (PlotAll).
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
