#pragma once
// The remote manager's worker thread. It creates its remote manager at once,
// in its constructor. Its ready notice is posted like every worker's, but the
// main window does not wait for it.

#include "framework/CKUIThread.h"

class CKLVRemoteMgr;

class CKLVRemoteMgrThread : public CKUIThread {
public:
    CKLVRemoteMgrThread();
    ~CKLVRemoteMgrThread() override;

    // Any thread; the object lives as long as the thread object.
    CKLVRemoteMgr* GetRemoteMgr() const { return remoteMgr; }

protected:
    void OnMsgGetParam(CKGetSetData& record) override;
    void OnMsgSetParam(CKGetSetData& record) override;

private:
    CKLVRemoteMgr* remoteMgr = nullptr;
};
