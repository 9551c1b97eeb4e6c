#pragma once
// The spectrogram manager's worker thread; it creates its manager when it
// starts.

#include "framework/CKUIThread.h"

class CKLVSpgmMgrWndw;

class CKLVSpgmMgrThread : public CKUIThread {
public:
    CKLVSpgmMgrThread();
    ~CKLVSpgmMgrThread() override;

    // Null until the thread has started and made it.
    CKLVSpgmMgrWndw* GetSpgmMgr() const { return spgmMgr; }

protected:
    bool InitInstance() override;
    void OnMsgGetParam(CKGetSetData& record) override;
    void OnMsgSetParam(CKGetSetData& record) override;

private:
    CKLVSpgmMgrWndw* spgmMgr = nullptr;
};
