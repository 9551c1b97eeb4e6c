#include "remote/CKLVRemoteMgrThread.h"

CKLVRemoteMgrThread::CKLVRemoteMgrThread() : CKEngineThread("CKLVRemoteMgrThread", new CKLVRemoteMgr)
{
    HandleMessage(MsgEndClient, [this](intptr_t, intptr_t) {
        endingClient_ = true;
        GetRemoteMgr()->EndClient();
    });
    // The loop goes on serving while the client's last command finishes: a
    // save or recall it sent is this thread's to serve too. Posted from
    // here, the quit comes after whatever that command put in the queue.
    HandleQueueIdle([this] {
        if (!endingClient_)
            return -1;
        if (!GetRemoteMgr()->ClientEnded())
            return 10;
        endingClient_ = false;
        PutMessage(MsgQuit);
        return -1;
    });
}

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
