#pragma once
// The plot manager: owner of the 2-D plot windows and of their "2D Plots"
// frame, served in the plot manager thread. Until the plot windows join it,
// it is the frame alone (CKLVFrameMgrWndw): arrangement, plot-exists,
// visibility and position, settings with no keys of its own.

#include "framework/CKBoundParamIds.h"
#include "playback/CKLVFrameMgrWndw.h"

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
    CKLVPlotMgrWndw();

    // The plot manager's thread.
    void SetParam(CKGetSetData* record);
    // Plot types outside the five plots reset nothing.
    void ResetPlot(int) {}
};
