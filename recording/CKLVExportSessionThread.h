#pragma once
// The export session's worker thread; it creates its session when it starts.
// Besides get, set and the settings broadcasts it serves:
//   MsgResetForNewFile  a new input: the session's all-time switch goes back
//                       on, and a running export ends, saying so
//   MsgSessionStart     a new export from the beginning (queued starts and
//                       continues are dropped first)
//   MsgSessionStop      the export finishes after the block being written
//   MsgSessionContinue  one step of the export; posted again while it runs
// Every other message, MsgSessionPause among them, is "Unhandled message in
// thread queue.".

#include "framework/CKEngineThread.h"
#include "recording/CKLVExportSession.h"

class CKLVExportSessionThread : public CKEngineThread<CKLVExportSession> {
public:
    CKLVExportSessionThread();

    // Null until the thread has started and made it.
    CKLVExportSession* GetSession() const { return GetEngine(); }

private:
    void OnMsgResetForNewFile();
    void OnMsgSessionStart();
    void OnMsgSessionStop();
    void OnMsgSessionContinue();
};
