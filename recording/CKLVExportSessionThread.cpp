#include "recording/CKLVExportSessionThread.h"

#include "framework/CKError.h"
#include "framework/CKSettingsMessage.h"
#include "recording/CKLVExportSession.h"

#include <new>

CKLVExportSessionThread::CKLVExportSessionThread() : CKUIThread("CKLVExportSessionThread")
{
    HandleMessage(MsgSaveSettings, [this](intptr_t p1, intptr_t) {
        CKSettingsMessage::Serve(p1, [this] { session->SaveSettings(); },
                                 "CKLVExportSessionThread::OnMsgSaveSettings");
    });
    HandleMessage(MsgRecallSettings, [this](intptr_t p1, intptr_t) {
        CKSettingsMessage::Serve(p1, [this] { session->RecallSettings(); },
                                 "CKLVExportSessionThread::OnMsgRecallSettings");
    });
    HandleMessage(MsgPreset, [this](intptr_t p1, intptr_t) {
        CKSettingsMessage::Serve(p1, [this] { session->Preset(); },
                                 "CKLVExportSessionThread::OnMsgPreset");
    });
}

CKLVExportSessionThread::~CKLVExportSessionThread()
{
    StopThread();
    delete session;
    session = nullptr;
}

bool CKLVExportSessionThread::InitInstance()
{
    // The base reports a raised error with this class's InitInstance trail
    // and ends the thread.
    try {
        session = new CKLVExportSession;
    } catch (const std::bad_alloc&) {
        throw new CKError(ErrorCode::AllocatingMemory);
    }
    return true;
}

void CKLVExportSessionThread::OnMsgGetParam(CKGetSetData& record)
{
    try {
        session->GetParam(&record);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVExportSessionThread::OnMsgGetParam");
        throw;
    }
}

void CKLVExportSessionThread::OnMsgSetParam(CKGetSetData& record)
{
    try {
        session->SetParam(&record);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVExportSessionThread::OnMsgSetParam");
        throw;
    }
}
