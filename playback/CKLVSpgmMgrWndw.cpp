#include "playback/CKLVSpgmMgrWndw.h"

#include "framework/CKError.h"
#include "framework/CKGetSetData.h"
#include "plots/CKPlotType.h"

void CKLVSpgmMgrWndw::SetParam(CKGetSetData* record)
{
    if (!record)
        throw new CKError("Null pointer to input data.", "CKLVSpgmMgrWndw::SetParam");
    if (record->paramType == SpgmMgrParamArrangement && record->dataType == GetSetDataType::Int) {
        arrangement = record->intValue;
        return;
    }
    throw new CKError("Unknown parameter type.", "CKLVSpgmMgrWndw::SetParam");
}

void CKLVSpgmMgrWndw::GetParam(CKGetSetData* record)
{
    if (!record)
        throw new CKError("Null pointer to input data.", "CKLVSpgmMgrWndw::GetParam");
    if (record->paramType == SpgmMgrParamPlotExists) {
        // No 3-D plot window exists yet, whichever plot is asked for.
        record->dataType = GetSetDataType::Bool;
        record->boolValue = false;
        return;
    }
    throw new CKError("Unknown parameter type.", "CKLVSpgmMgrWndw::GetParam");
}

void CKLVSpgmMgrWndw::ShowPlot(int plot, bool show)
{
    if (plot == Plot3DFrame || (plot == PlotAll && show))
        frameShown = show;
}

void CKLVSpgmMgrWndw::SetWindowPosition(const CKRect& rect)
{
    frameRect = rect;
}

// The spectrogram windows' keys come with them.
void CKLVSpgmMgrWndw::SaveSettings() {}
void CKLVSpgmMgrWndw::RecallSettings() {}
void CKLVSpgmMgrWndw::Preset() {}
