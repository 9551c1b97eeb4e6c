#pragma once
// The view-spectrogram manager: owner of the view spectrogram window, served
// in the view-spectrogram manager thread. The window joins it later; until
// then it keeps the window's requested visibility and position, serves save,
// recall and preset with no keys of its own, and raises "Unknown parameter
// type." for every request.

#include "framework/CKGeometry.h"

class CKGetSetData;

class CKLVViewSpgmMgrWndw {
public:
    CKLVViewSpgmMgrWndw() = default;
    CKLVViewSpgmMgrWndw(const CKLVViewSpgmMgrWndw&) = delete;
    CKLVViewSpgmMgrWndw& operator=(const CKLVViewSpgmMgrWndw&) = delete;

    // View-spectrogram manager thread.
    void SetParam(CKGetSetData* record);
    void GetParam(CKGetSetData* record);
    // MsgPlotShowPlot with param1 0: the view spectrogram window.
    void ShowPlot(int plot, bool show);
    void SetWindowPosition(const CKRect& rect);
    void SaveSettings();
    void RecallSettings();
    void Preset();

    bool IsWindowShown() const { return windowShown; }
    const CKRect& GetWindowRect() const { return windowRect; }

private:
    bool windowShown = false;
    CKRect windowRect;
};
