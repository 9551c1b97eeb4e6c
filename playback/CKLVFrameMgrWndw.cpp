#include "playback/CKLVFrameMgrWndw.h"

#include "framework/CKError.h"
#include "framework/CKGetSetData.h"
#include "plots/CKPlotType.h"

#include <string>

CKLVFrameMgrWndw::CKLVFrameMgrWndw(const char* name, int frame) : className(name), framePlot(frame) {}

void CKLVFrameMgrWndw::SetParam(CKGetSetData* record)
{
    if (!SetFrameParam(record, "SetParam"))
        RaiseUnknown("SetParam");
}

void CKLVFrameMgrWndw::GetParam(CKGetSetData* record)
{
    if (!GetFrameParam(record, "GetParam"))
        RaiseUnknown("GetParam");
}

bool CKLVFrameMgrWndw::SetFrameParam(CKGetSetData* record, const char* method)
{
    if (!record)
        throw new CKError("Null pointer to input data.", (std::string(className) + "::" + method).c_str());
    if (record->paramType == FrameMgrParamArrangement && record->dataType == GetSetDataType::Int) {
        arrangement = record->intValue;
        return true;
    }
    return false;
}

bool CKLVFrameMgrWndw::GetFrameParam(CKGetSetData* record, const char* method)
{
    if (!record)
        throw new CKError("Null pointer to input data.", (std::string(className) + "::" + method).c_str());
    if (record->paramType == FrameMgrParamPlotExists) {
        // No plot window exists yet, whichever plot is asked for.
        record->dataType = GetSetDataType::Bool;
        record->boolValue = false;
        return true;
    }
    return false;
}

void CKLVFrameMgrWndw::RaiseUnknown(const char* method) const
{
    throw new CKError("Unknown parameter type.", (std::string(className) + "::" + method).c_str());
}

void CKLVFrameMgrWndw::ShowPlot(int plot, bool show)
{
    if (plot == framePlot || (plot == PlotAll && show))
        frameShown = show;
}

void CKLVFrameMgrWndw::SetWindowPosition(const CKRect& rect)
{
    frameRect = rect;
}
