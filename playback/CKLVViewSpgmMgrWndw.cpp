#include "playback/CKLVViewSpgmMgrWndw.h"

#include "framework/CKError.h"
#include "framework/CKGetSetData.h"

void CKLVViewSpgmMgrWndw::SetParam(CKGetSetData* record)
{
    if (!record)
        throw new CKError("Null pointer to input data.", "CKLVViewSpgmMgrWndw::SetParam");
    throw new CKError("Unknown parameter type.", "CKLVViewSpgmMgrWndw::SetParam");
}

void CKLVViewSpgmMgrWndw::GetParam(CKGetSetData* record)
{
    if (!record)
        throw new CKError("Null pointer to input data.", "CKLVViewSpgmMgrWndw::GetParam");
    throw new CKError("Unknown parameter type.", "CKLVViewSpgmMgrWndw::GetParam");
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
