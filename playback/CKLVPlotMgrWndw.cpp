#include "playback/CKLVPlotMgrWndw.h"

#include "framework/CKGetSetData.h"
#include "plots/CKPlotType.h"

CKLVPlotMgrWndw::CKLVPlotMgrWndw()
    : CKLVFrameMgrWndw("CKLVPlotMgrWndw", Plot2DFrame, PlotTimeOverview, PlotFDPowerHistogram)
{
}

void CKLVPlotMgrWndw::SetParam(CKGetSetData* record)
{
    if (SetFrameParam(record, "SetParam"))
        return;
    switch (record->paramType) {
    case PlotMgrParamNewData:
        SetNewData(*record);
        return;
    // Display settings with no plot window to take them yet.
    case PlotMgrParamTDYMin:
    case PlotMgrParamTDYMax:
    case PlotMgrParamFDYMin:
    case PlotMgrParamFDYMax:
    case PlotMgrParamToolMode:
    case PlotMgrParamAutoscale:
    case PlotMgrParamAbsoluteFreq:
    case PlotMgrParamCenterRelativeFreq:
    case PlotMgrParamAbsoluteTime:
    case PlotMgrParamInputXMin:
    case PlotMgrParamInputXMax:
        return;
    default:
        RaiseUnknown("SetParam");
    }
}
