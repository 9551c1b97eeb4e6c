#include "playback/CKLVSpgmMgrWndw.h"

#include "framework/CKGetSetData.h"
#include "plots/CKPlotType.h"

CKLVSpgmMgrWndw::CKLVSpgmMgrWndw()
    : CKLVFrameMgrWndw("CKLVSpgmMgrWndw", Plot3DFrame, PlotScrollingSpectrogram, PlotPersistenceSpectrum)
{
}

void CKLVSpgmMgrWndw::SetParam(CKGetSetData* record)
{
    if (SetFrameParam(record, "SetParam"))
        return;
    switch (record->paramType) {
    case SpgmMgrParamNewDataForward:
    case SpgmMgrParamNewDataReverse:
        SetNewData(*record);
        return;
    // Picture sizes, scales, file-name parts and display modes, with no
    // window to take them yet.
    case SpgmMgrParamHorizNumPoints:
    case SpgmMgrParamVertNumPoints:
    case SpgmMgrParamPersSpecScaleMin:
    case SpgmMgrParamPersSpecScaleMax:
    case SpgmMgrParamSpgmScaleMin:
    case SpgmMgrParamSpgmScaleMax:
    case SpgmMgrParamRootFileName:
    case SpgmMgrParamToolMode:
    case SpgmMgrParamAutoscale:
    case SpgmMgrParamAbsoluteFreq:
    case SpgmMgrParamCenterRelativeFreq:
    case SpgmMgrParamAbsoluteTime:
    case SpgmMgrParamPersistence:
    case SpgmMgrParamSaveFilesDirectory:
        return;
    default:
        RaiseUnknown("SetParam");
    }
}

void CKLVSpgmMgrWndw::SaveToFile(int plot)
{
    CheckPlot(plot, "SaveToFile");
}
