/*
 * Turns queued messages into calls on the session and keeps a running export moving: a start posts
 * one continue, and each continue runs one step and posts the next until the session is idle.
 */
#include "recording/CKLVExportSessionThread.h"

CKLVExportSessionThread::CKLVExportSessionThread() : CKEngineThread("CKLVExportSessionThread")
{
    HandleMessage(MsgResetForNewFile, [this](intptr_t, intptr_t) { OnMsgResetForNewFile(); });
    HandleMessage(MsgSessionStart, [this](intptr_t, intptr_t) { OnMsgSessionStart(); });
    HandleMessage(MsgSessionStop, [this](intptr_t, intptr_t) { OnMsgSessionStop(); });
    HandleMessage(MsgSessionContinue, [this](intptr_t, intptr_t) { OnMsgSessionContinue(); });
}

void CKLVExportSessionThread::OnMsgResetForNewFile()
{
    // The keep-settings parameter does not concern the export: it keeps no
    // settings that a new file could invalidate but its span.
    WithTrail("OnMsgResetForNewFile", [&] { GetSession()->ResetForNewFile(); });
}

void CKLVExportSessionThread::OnMsgSessionStart()
{
    WithTrail("OnMsgSessionStart", [&] {
        while (IsMessageInQueue(MsgSessionStart, true)) {
        }
        // A continue left from an export still running would otherwise step the new one besides
        // the continue posted below.
        while (IsMessageInQueue(MsgSessionContinue, true)) {
        }
        GetSession()->SetStatus(CKLVExportSession::kStatusStart);
        PutMessage(MsgSessionContinue, 0, 0);
    });
}

void CKLVExportSessionThread::OnMsgSessionStop()
{
    // Only sets a flag; the continue already queued carries the export to its end.
    GetSession()->RequestStop();
}

void CKLVExportSessionThread::OnMsgSessionContinue()
{
    WithTrail("OnMsgSessionContinue", [&] {
        while (IsMessageInQueue(MsgSessionContinue, true)) {
        }
        CKLVExportSession& session = *GetSession();
        // The step that ends the export can return true with the status already idle, so both are
        // checked. An error thrown by Execute skips the post, which ends the chain.
        if (session.Execute() && MajorState(session.GetStatus()) != StatusIdle)
            PutMessage(MsgSessionContinue, 0, 0);
    });
}
