#pragma once
// The playback session's worker thread; it creates its session when it starts
// and serves the playback messages: get, set and no-wait requests, settings,
// a new input file, and the transport (start, stop, pause and resume,
// continue).
//
// A run is a self-sustaining loop of MsgSessionContinue: each continue runs
// a step of the session and posts the next while the step asks for one, so
// every other message is served between two steps and at most one continue
// waits at a time. (While nothing else waits, a continue runs up to a
// block's four steps back to back, sparing the queue's round trips.) A start or a resume (re)starts the loop; a stop only sets a
// flag that the run acts on at the end of its step.
//
// Message parameters: MsgSessionStart param1 = play kind (1 forward, 2
// reverse, 3 time overview). MsgSessionPause param1 = 1 pause, anything else
// resume; param2 = direction on resume (0 unchanged, 1 forward, 2 reverse,
// 3 time overview). MsgResetForNewFile param1 = keep the current settings.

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

private:
    void OnMsgResetForNewFile(intptr_t keepSettings);
    void OnMsgSessionStart(intptr_t kind);
    void OnMsgSessionStop();
    void OnMsgSessionPause(intptr_t pause, intptr_t resumeDirection);
    void OnMsgSessionContinue();
    // Removes every waiting message with `id` from the own queue.
    void RemoveQueued(int32_t id);
    void PostContinue();
};
