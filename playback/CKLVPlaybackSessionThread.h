#pragma once
// The playback session's worker thread; it creates its session when it
// starts, and takes the no-wait requests. The transport messages (start,
// stop, pause, continue, reset for a new file) are served once the engine
// exists.

#include "framework/CKEngineThread.h"
#include "playback/CKLVPlaybackSession.h"

class CKLVPlaybackSessionThread : public CKEngineThread<CKLVPlaybackSession> {
public:
    CKLVPlaybackSessionThread();
    ~CKLVPlaybackSessionThread() override;

    // Null until the thread has started and made it.
    CKLVPlaybackSession* GetSession() const { return GetEngine(); }

protected:
    void OnMsgSetParamNoWait(CKGetSetData& record) override;
};
