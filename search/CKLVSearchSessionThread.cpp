#include "search/CKLVSearchSessionThread.h"

CKLVSearchSessionThread::CKLVSearchSessionThread() : CKEngineThread("CKLVSearchSessionThread")
{
    HandleMessage(MsgResetForNewFile, [this](intptr_t keep, intptr_t) { OnMsgResetForNewFile(keep); });
    HandleMessage(MsgSessionStart, [this](intptr_t, intptr_t) { OnMsgSessionStart(); });
    HandleMessage(MsgSessionStop, [this](intptr_t, intptr_t) { OnMsgSessionStop(); });
    HandleMessage(MsgSessionContinue, [this](intptr_t yielded, intptr_t) { OnMsgSessionContinue(yielded != 0); });
}

CKLVSearchSessionThread::~CKLVSearchSessionThread()
{
    // Its handlers are this class's: the thread ends first.
    StopThread();
}

bool CKLVSearchSessionThread::InitInstance()
{
    if (!CKEngineThread::InitInstance())
        return false;
    // A long block search ends its block early when a stop waits here.
    GetSession()->SetStopProbe([this] { return IsMessageInQueue(MsgSessionStop, false); });
    return true;
}

void CKLVSearchSessionThread::OnMsgResetForNewFile(intptr_t keepSettings)
{
    WithTrail("OnMsgResetForNewFile", [&] { GetSession()->ResetForNewFile(keepSettings != 0); });
}

void CKLVSearchSessionThread::OnMsgSessionStart()
{
    WithTrail("OnMsgSessionStart", [&] {
        while (IsMessageInQueue(MsgSessionStart, true)) {
        }
        while (IsMessageInQueue(MsgSessionContinue, true)) {
        }
        GetSession()->Start();
        PutMessage(MsgSessionContinue, 0, 0);
    });
}

void CKLVSearchSessionThread::OnMsgSessionStop()
{
    GetSession()->RequestStop();
}

void CKLVSearchSessionThread::OnMsgSessionContinue(bool yielded)
{
    WithTrail("OnMsgSessionContinue", [&] {
        while (IsMessageInQueue(MsgSessionContinue, true)) {
        }
        // A waiting get or set goes first; the step follows it. Once per
        // step: a client that keeps asking cannot hold the search back.
        if (!yielded && (IsMessageInQueue(MsgGetParam, false) || IsMessageInQueue(MsgSetParam, false))) {
            PutMessage(MsgSessionContinue, 1, 0);
            return;
        }
        CKLVSearchSession& session = *GetSession();
        if (session.Execute() && !session.IsDone())
            PutMessage(MsgSessionContinue, 0, 0);
    });
}
