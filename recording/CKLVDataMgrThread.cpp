#include "recording/CKLVDataMgrThread.h"

#include "framework/CKError.h"
#include "framework/CKSettingsMessage.h"
#include "recording/CKLVDataMgr.h"

CKLVDataMgrThread::CKLVDataMgrThread(const char* inputFileName)
    : CKUIThread("CKLVDataMgrThread"), dataMgr(new CKLVDataMgr(inputFileName))
{
    HandleMessage(MsgSaveSettings, [this](intptr_t p1, intptr_t) {
        CKSettingsMessage::Serve(p1, [this] { dataMgr->SaveSettings(); },
                                 "CKLVDataMgrThread::OnMsgSaveSettings");
    });
    HandleMessage(MsgRecallSettings, [this](intptr_t p1, intptr_t) {
        CKSettingsMessage::Serve(p1, [this] { dataMgr->RecallSettings(); },
                                 "CKLVDataMgrThread::OnMsgRecallSettings");
    });
    HandleMessage(MsgPreset, [this](intptr_t p1, intptr_t) {
        CKSettingsMessage::Serve(p1, [this] { dataMgr->Preset(); }, "CKLVDataMgrThread::OnMsgPreset");
    });
}

CKLVDataMgrThread::~CKLVDataMgrThread()
{
    // The thread ends before the object it serves goes.
    StopThread();
    delete dataMgr;
    dataMgr = nullptr;
}

bool CKLVDataMgrThread::IsFileSelected(CKUIThread* thread)
{
    auto* dataThread = dynamic_cast<CKLVDataMgrThread*>(thread);
    return dataThread && dataThread->dataMgr && dataThread->dataMgr->IsFileSelected();
}

void CKLVDataMgrThread::OnMsgGetParam(CKGetSetData& record)
{
    try {
        dataMgr->GetParam(&record);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVDataMgrThread::OnMsgGetParam");
        throw;
    }
}

void CKLVDataMgrThread::OnMsgSetParam(CKGetSetData& record)
{
    try {
        dataMgr->SetParam(&record);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVDataMgrThread::OnMsgSetParam");
        throw;
    }
}
