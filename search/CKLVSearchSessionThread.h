#pragma once
// The search session's worker thread; it creates its session when it starts.
// Besides the requests and the settings broadcasts it serves:
// - MsgResetForNewFile (param1: keep the settings): the session's reset;
// - MsgSessionStart: drops queued starts and continues, starts the search
//   anew and posts the first continue;
// - MsgSessionStop: the session stops at its next running step;
// - MsgSessionContinue: drops queued continues; when a get or set waits it
//   posts a continue (param1 1: this step has yielded) and lets that request
//   be served first, once per step, so requests that keep coming cannot
//   starve the search; otherwise it runs one step and posts the next continue
//   unless the session is idle. An error of a step leaves the session idle
//   and is reported by the idle step.
// Other ids (MsgSessionPause among them) are "Unhandled message in thread
// queue.".

#include "framework/CKEngineThread.h"
#include "search/CKLVSearchSession.h"

class CKLVSearchSessionThread : public CKEngineThread<CKLVSearchSession> {
public:
    CKLVSearchSessionThread();
    ~CKLVSearchSessionThread() override;

    // Null until the thread has started and made it.
    CKLVSearchSession* GetSession() const { return GetEngine(); }

protected:
    bool InitInstance() override;

private:
    void OnMsgResetForNewFile(intptr_t keepSettings);
    void OnMsgSessionStart();
    void OnMsgSessionStop();
    void OnMsgSessionContinue(bool yielded);
};
