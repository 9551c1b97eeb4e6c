#pragma once
// The playback session's worker thread; it creates its session when it
// starts. The transport messages (start, stop, pause, continue, reset for a
// new file) are served once the engine exists.

#include "framework/CKUIThread.h"

class CKLVPlaybackSession;

class CKLVPlaybackSessionThread : public CKUIThread {
public:
    CKLVPlaybackSessionThread();
    ~CKLVPlaybackSessionThread() override;

    // Null until the thread has started and made it.
    CKLVPlaybackSession* GetSession() const { return session; }

protected:
    bool InitInstance() override;
    void OnMsgGetParam(CKGetSetData& record) override;
    void OnMsgSetParam(CKGetSetData& record) override;
    void OnMsgSetParamNoWait(CKGetSetData& record) override;

private:
    CKLVPlaybackSession* session = nullptr;
};
