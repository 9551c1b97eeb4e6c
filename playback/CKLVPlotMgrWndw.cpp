#include "playback/CKLVPlotMgrWndw.h"

#include "framework/CKError.h"
#include "framework/CKGetSetData.h"
#include "plots/CKPlotType.h"

void CKLVPlotMgrWndw::SetParam(CKGetSetData* record)
{
    if (!record)
        throw new CKError("Null pointer to input data.", "CKLVPlotMgrWndw::SetParam");
    if (record->paramType == PlotMgrParamArrangement && record->dataType == GetSetDataType::Int) {
        arrangement = record->intValue;
        return;
    }
    throw new CKError("Unknown parameter type.", "CKLVPlotMgrWndw::SetParam");
}

void CKLVPlotMgrWndw::GetParam(CKGetSetData* record)
{
    if (!record)
        throw new CKError("Null pointer to input data.", "CKLVPlotMgrWndw::GetParam");
    if (record->paramType == PlotMgrParamPlotExists) {
        // No 2-D plot window exists yet, whichever plot is asked for.
        record->dataType = GetSetDataType::Bool;
        record->boolValue = false;
        return;
    }
    throw new CKError("Unknown parameter type.", "CKLVPlotMgrWndw::GetParam");
}

void CKLVPlotMgrWndw::ShowPlot(int plot, bool show)
{
    if (plot == Plot2DFrame || (plot == PlotAll && show))
        frameShown = show;
}

void CKLVPlotMgrWndw::SetWindowPosition(const CKRect& rect)
{
    frameRect = rect;
}

// The plot windows' keys come with them.
void CKLVPlotMgrWndw::SaveSettings() {}
void CKLVPlotMgrWndw::RecallSettings() {}
void CKLVPlotMgrWndw::Preset() {}
