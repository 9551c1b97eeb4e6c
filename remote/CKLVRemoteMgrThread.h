#pragma once
// The remote manager's worker thread. It creates its remote manager at once,
// in its constructor. Its ready notice is posted like every worker's, but the
// main window does not wait for it. When its loop ends (MsgQuit), the TCP
// server thread is told to quit and waited for, and the machine-wide lock is
// released, still on this thread. MsgEndClient, the end's first step, has
// the TCP server thread finish the client's command under way while this
// thread still serves, then ends the loop by itself.

#include "framework/CKEngineThread.h"
#include "remote/CKLVRemoteMgr.h"

class CKLVRemoteMgrThread : public CKEngineThread<CKLVRemoteMgr> {
public:
    CKLVRemoteMgrThread();
    ~CKLVRemoteMgrThread() override;

    // Any thread; the object lives as long as the thread object.
    CKLVRemoteMgr* GetRemoteMgr() const { return GetEngine(); }

protected:
    void ExitInstance() override;

private:
    // This thread only: MsgEndClient came, and the quit waits for the client.
    bool endingClient_ = false;
};
