#include "search/CKLVSearchSessionThread.h"

#include "framework/CKError.h"
#include "framework/CKSettingsMessage.h"
#include "search/CKLVSearchSession.h"

#include <new>

CKLVSearchSessionThread::CKLVSearchSessionThread() : CKUIThread("CKLVSearchSessionThread")
{
    HandleMessage(MsgSaveSettings, [this](intptr_t p1, intptr_t) {
        CKSettingsMessage::Serve(p1, [this] { session->SaveSettings(); },
                                 "CKLVSearchSessionThread::OnMsgSaveSettings");
    });
    HandleMessage(MsgRecallSettings, [this](intptr_t p1, intptr_t) {
        CKSettingsMessage::Serve(p1, [this] { session->RecallSettings(); },
                                 "CKLVSearchSessionThread::OnMsgRecallSettings");
    });
    HandleMessage(MsgPreset, [this](intptr_t p1, intptr_t) {
        CKSettingsMessage::Serve(p1, [this] { session->Preset(); },
                                 "CKLVSearchSessionThread::OnMsgPreset");
    });
}

CKLVSearchSessionThread::~CKLVSearchSessionThread()
{
    StopThread();
    delete session;
    session = nullptr;
}

bool CKLVSearchSessionThread::InitInstance()
{
    // The base reports a raised error with this class's InitInstance trail
    // and ends the thread.
    try {
        session = new CKLVSearchSession;
    } catch (const std::bad_alloc&) {
        throw new CKError(ErrorCode::AllocatingMemory);
    }
    return true;
}

void CKLVSearchSessionThread::OnMsgGetParam(CKGetSetData& record)
{
    try {
        session->GetParam(&record);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVSearchSessionThread::OnMsgGetParam");
        throw;
    }
}

void CKLVSearchSessionThread::OnMsgSetParam(CKGetSetData& record)
{
    try {
        session->SetParam(&record);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVSearchSessionThread::OnMsgSetParam");
        throw;
    }
}
