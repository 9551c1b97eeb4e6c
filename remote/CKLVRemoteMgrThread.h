#pragma once
// The remote manager's worker thread. It creates its remote manager at once,
// in its constructor. Its ready notice is posted like every worker's, but the
// main window does not wait for it.

#include "framework/CKEngineThread.h"
#include "remote/CKLVRemoteMgr.h"

class CKLVRemoteMgrThread : public CKEngineThread<CKLVRemoteMgr> {
public:
    CKLVRemoteMgrThread();

    // Any thread; the object lives as long as the thread object.
    CKLVRemoteMgr* GetRemoteMgr() const { return GetEngine(); }
};
