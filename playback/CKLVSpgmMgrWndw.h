#pragma once
// The spectrogram manager: owner of the scrolling spectrogram and persistence
// spectrum windows and of their "3D Plots" frame, served in the spectrogram
// manager thread. Until the windows join it, it is the frame alone
// (CKLVFrameMgrWndw): arrangement, plot-exists, visibility and position,
// settings with no keys of its own.

#include "playback/CKLVFrameMgrWndw.h"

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

class CKLVSpgmMgrWndw : public CKLVFrameMgrWndw {
public:
    CKLVSpgmMgrWndw();

    // The spectrogram manager's thread.
    void SetParam(CKGetSetData* record);
    // MsgPlotSaveToFile: no window holds data to save yet.
    void SaveToFile(int plot);
};
