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
};

class CKLVPlotMgrWndw : public CKLVFrameMgrWndw {
public:
    CKLVPlotMgrWndw();
};
