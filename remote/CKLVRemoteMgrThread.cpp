#include "remote/CKLVRemoteMgrThread.h"

#include "framework/CKError.h"
#include "framework/CKSettingsMessage.h"
#include "remote/CKLVRemoteMgr.h"

CKLVRemoteMgrThread::CKLVRemoteMgrThread()
    : CKUIThread("CKLVRemoteMgrThread"), remoteMgr(new CKLVRemoteMgr)
{
    HandleMessage(MsgSaveSettings, [this](intptr_t p1, intptr_t) {
        CKSettingsMessage::Serve(p1, [this] { remoteMgr->SaveSettings(); },
                                 "CKLVRemoteMgrThread::OnMsgSaveSettings");
    });
    HandleMessage(MsgRecallSettings, [this](intptr_t p1, intptr_t) {
        CKSettingsMessage::Serve(p1, [this] { remoteMgr->RecallSettings(); },
                                 "CKLVRemoteMgrThread::OnMsgRecallSettings");
    });
    HandleMessage(MsgPreset, [this](intptr_t p1, intptr_t) {
        CKSettingsMessage::Serve(p1, [this] { remoteMgr->Preset(); }, "CKLVRemoteMgrThread::OnMsgPreset");
    });
}

CKLVRemoteMgrThread::~CKLVRemoteMgrThread()
{
    // The thread ends before the object it serves goes.
    StopThread();
    delete remoteMgr;
    remoteMgr = nullptr;
}

void CKLVRemoteMgrThread::OnMsgGetParam(CKGetSetData& record)
{
    try {
        remoteMgr->GetParam(&record);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVRemoteMgrThread::OnMsgGetParam");
        throw;
    }
}

void CKLVRemoteMgrThread::OnMsgSetParam(CKGetSetData& record)
{
    try {
        remoteMgr->SetParam(&record);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVRemoteMgrThread::OnMsgSetParam");
        throw;
    }
}
