#pragma once
// The plot manager's worker thread; it creates its manager when it starts.

#include "playback/CKLVDisplayMgrThread.h"
#include "playback/CKLVPlotMgrWndw.h"

class CKLVPlotMgrThread : public CKLVDisplayMgrThread<CKLVPlotMgrWndw> {
public:
    CKLVPlotMgrThread();

    // Null until the thread has started and made it.
    CKLVPlotMgrWndw* GetPlotMgr() const { return GetEngine(); }
};
