#include "playback/CKLVPlaybackSessionThread.h"

#include "framework/CKError.h"
#include "framework/CKSettingsMessage.h"
#include "playback/CKLVPlaybackSession.h"

#include <new>

CKLVPlaybackSessionThread::CKLVPlaybackSessionThread() : CKUIThread("CKLVPlaybackSessionThread")
{
    HandleMessage(MsgSaveSettings, [this](intptr_t p1, intptr_t) {
        CKSettingsMessage::Serve(p1, [this] { session->SaveSettings(); },
                                 "CKLVPlaybackSessionThread::OnMsgSaveSettings");
    });
    HandleMessage(MsgRecallSettings, [this](intptr_t p1, intptr_t) {
        CKSettingsMessage::Serve(p1, [this] { session->RecallSettings(); },
                                 "CKLVPlaybackSessionThread::OnMsgRecallSettings");
    });
    HandleMessage(MsgPreset, [this](intptr_t p1, intptr_t) {
        CKSettingsMessage::Serve(p1, [this] { session->Preset(); },
                                 "CKLVPlaybackSessionThread::OnMsgPreset");
    });
}

CKLVPlaybackSessionThread::~CKLVPlaybackSessionThread()
{
    StopThread();
    delete session;
    session = nullptr;
}

bool CKLVPlaybackSessionThread::InitInstance()
{
    try {
        session = new CKLVPlaybackSession;
    } catch (const std::bad_alloc&) {
        throw new CKError(ErrorCode::AllocatingMemory);
    }
    return true;
}

void CKLVPlaybackSessionThread::OnMsgGetParam(CKGetSetData& record)
{
    try {
        session->GetParam(&record);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVPlaybackSessionThread::OnMsgGetParam");
        throw;
    }
}

void CKLVPlaybackSessionThread::OnMsgSetParam(CKGetSetData& record)
{
    try {
        session->SetParam(&record);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVPlaybackSessionThread::OnMsgSetParam");
        throw;
    }
}

void CKLVPlaybackSessionThread::OnMsgSetParamNoWait(CKGetSetData& record)
{
    // The base frees the record whether this succeeds or raises; a raised
    // error is reported by the idle step.
    session->SetParamNoWait(&record);
}
