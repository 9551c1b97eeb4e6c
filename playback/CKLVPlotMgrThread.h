#pragma once
// The plot manager's worker thread. It makes its manager, with the "2D
// Plots" frame and its plots, when it starts, and lets the windows go on its
// own thread when it ends. The manager posts its drawings to this thread's
// queue without waiting for room there, and asks it whether a request waits.

#include "playback/CKLVDisplayMgrThread.h"
#include "playback/CKLVPlotMgrWndw.h"

class CKLVPlotMgrThread : public CKLVDisplayMgrThread<CKLVPlotMgrWndw> {
public:
    CKLVPlotMgrThread();
    ~CKLVPlotMgrThread() override;

    // Null until the thread has started and made it.
    CKLVPlotMgrWndw* GetPlotMgr() const { return GetEngine(); }

protected:
    bool InitInstance() override;
    void ExitInstance() override;
};
