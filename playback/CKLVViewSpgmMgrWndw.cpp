#include "playback/CKLVViewSpgmMgrWndw.h"

#include "framework/CKError.h"
#include "framework/CKGetSetData.h"

#include <cmath>

namespace {

// Slot of a marker request: 0 or 1, or -1 for an index that names no marker.
int MarkerSlot(int index)
{
    return index == 1 || index == 2 ? index - 1 : -1;
}

} // namespace

void CKLVViewSpgmMgrWndw::SetParam(CKGetSetData* record)
{
    if (!record)
        throw new CKError("Null pointer to input data.", "CKLVViewSpgmMgrWndw::SetParam");
    const int slot = MarkerSlot(record->index);
    switch (record->paramType) {
    case ViewSpgmParamAutoRBW: autoRBW = record->boolValue; return;
    case ViewSpgmParamTimeStart: timeStart = record->doubleValue; return;
    case ViewSpgmParamTimeRange: timeRange = record->doubleValue; return;
    case ViewSpgmParamPaddingTime: paddingTime = std::fabs(record->doubleValue); return;
    case ViewSpgmParamRBW: rbw = record->doubleValue; return;
    case ViewSpgmParamPowerMin: powerMin = record->floatValue; return;
    case ViewSpgmParamPowerMax: powerMax = record->floatValue; return;
    case ViewSpgmParamMarkerOn:
        if (slot >= 0)
            markerOn[slot] = record->boolValue;
        return;
    case ViewSpgmParamMarkerTime:
        if (slot >= 0)
            markerTime[slot] = record->doubleValue;
        return;
    default:
        throw new CKError("Unknown parameter type.", "CKLVViewSpgmMgrWndw::SetParam");
    }
}

void CKLVViewSpgmMgrWndw::GetParam(CKGetSetData* record)
{
    if (!record)
        throw new CKError("Null pointer to input data.", "CKLVViewSpgmMgrWndw::GetParam");
    const int slot = MarkerSlot(record->index);
    auto giveBool = [&](bool v) {
        record->dataType = GetSetDataType::Bool;
        record->boolValue = v;
    };
    auto giveDouble = [&](double v) {
        record->dataType = GetSetDataType::Double;
        record->doubleValue = v;
    };
    auto giveFloat = [&](float v) {
        record->dataType = GetSetDataType::Float;
        record->floatValue = v;
    };
    switch (record->paramType) {
    case ViewSpgmParamAutoRBW: giveBool(autoRBW); return;
    case ViewSpgmParamTimeStart: giveDouble(timeStart); return;
    case ViewSpgmParamPaddingTime: giveDouble(paddingTime); return;
    case ViewSpgmParamRBW: giveDouble(rbw); return;
    case ViewSpgmParamPowerMin: giveFloat(powerMin); return;
    case ViewSpgmParamPowerMax: giveFloat(powerMax); return;
    case ViewSpgmParamMarkerOn: giveBool(slot >= 0 && markerOn[slot]); return;
    case ViewSpgmParamMarkerTime: giveDouble(slot >= 0 ? markerTime[slot] : 0.0); return;
    default:
        throw new CKError("Unknown parameter type.", "CKLVViewSpgmMgrWndw::GetParam");
    }
}

void CKLVViewSpgmMgrWndw::ShowPlot(int plot, bool show)
{
    if (plot == 0)
        windowShown = show;
}

void CKLVViewSpgmMgrWndw::SetWindowPosition(const CKRect& rect)
{
    windowRect = rect;
}

// The view spectrogram's keys come with it.
void CKLVViewSpgmMgrWndw::SaveSettings() {}
void CKLVViewSpgmMgrWndw::RecallSettings() {}
void CKLVViewSpgmMgrWndw::Preset() {}
