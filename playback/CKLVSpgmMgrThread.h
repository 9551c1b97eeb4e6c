#pragma once
// The spectrogram manager's worker thread. It makes its manager, with the
// "3D Plots" frame and its windows, when it starts and lets the windows go on
// its own thread when it ends. After every new spectrum it posts itself the
// redraw of that plot, so serving a spectrum never waits for a drawing.

#include "playback/CKLVDisplayMgrThread.h"
#include "playback/CKLVSpgmMgrWndw.h"

class CKLVSpgmMgrThread : public CKLVDisplayMgrThread<CKLVSpgmMgrWndw> {
public:
    CKLVSpgmMgrThread();
    ~CKLVSpgmMgrThread() override;

    // Null until the thread has started and made it.
    CKLVSpgmMgrWndw* GetSpgmMgr() const { return GetEngine(); }

protected:
    void OnMsgSetParam(CKGetSetData& record) override;
    void ExitInstance() override;
};
