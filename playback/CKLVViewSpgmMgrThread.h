#pragma once
// The view-spectrogram manager's worker thread; it creates its manager when it
// starts.

#include "framework/CKUIThread.h"

class CKLVViewSpgmMgrWndw;

class CKLVViewSpgmMgrThread : public CKUIThread {
public:
    CKLVViewSpgmMgrThread();
    ~CKLVViewSpgmMgrThread() override;

    // Null until the thread has started and made it.
    CKLVViewSpgmMgrWndw* GetViewSpgmMgr() const { return viewSpgmMgr; }

protected:
    bool InitInstance() override;
    void OnMsgGetParam(CKGetSetData& record) override;
    void OnMsgSetParam(CKGetSetData& record) override;

private:
    CKLVViewSpgmMgrWndw* viewSpgmMgr = nullptr;
};
