#include "remote/CKLVRemoteMgrThread.h"

CKLVRemoteMgrThread::CKLVRemoteMgrThread() : CKEngineThread("CKLVRemoteMgrThread", new CKLVRemoteMgr) {}

CKLVRemoteMgrThread::~CKLVRemoteMgrThread()
{
    // ExitInstance is this class's: the thread ends first.
    StopThread();
}

void CKLVRemoteMgrThread::ExitInstance()
{
    if (CKLVRemoteMgr* mgr = GetRemoteMgr())
        mgr->Shutdown();
}
