#include "playback/CKLVSpgmMgrThread.h"

#include "framework/CKError.h"
#include "framework/CKGeometry.h"
#include "framework/CKSettingsMessage.h"
#include "playback/CKLVSpgmMgrWndw.h"

#include <memory>
#include <new>

CKLVSpgmMgrThread::CKLVSpgmMgrThread() : CKUIThread("CKLVSpgmMgrThread")
{
    HandleMessage(MsgSaveSettings, [this](intptr_t p1, intptr_t) {
        CKSettingsMessage::Serve(p1, [this] { spgmMgr->SaveSettings(); },
                                 "CKLVSpgmMgrThread::OnMsgSaveSettings");
    });
    HandleMessage(MsgRecallSettings, [this](intptr_t p1, intptr_t) {
        CKSettingsMessage::Serve(p1, [this] { spgmMgr->RecallSettings(); },
                                 "CKLVSpgmMgrThread::OnMsgRecallSettings");
    });
    HandleMessage(MsgPreset, [this](intptr_t p1, intptr_t) {
        CKSettingsMessage::Serve(p1, [this] { spgmMgr->Preset(); }, "CKLVSpgmMgrThread::OnMsgPreset");
    });
    HandleMessage(MsgPlotShowPlot, [this](intptr_t plot, intptr_t show) {
        spgmMgr->ShowPlot(static_cast<int>(plot), show != 0);
    });
    HandleMessage(MsgSetWindowPosition, [this](intptr_t p1, intptr_t) {
        // The rectangle belongs to this thread now.
        std::unique_ptr<CKRect> rect(reinterpret_cast<CKRect*>(p1));
        if (!rect)
            throw new CKError("Null pointer to input data.", "CKLVSpgmMgrThread::OnMsgSetWindowPosition");
        spgmMgr->SetWindowPosition(*rect);
    });
}

CKLVSpgmMgrThread::~CKLVSpgmMgrThread()
{
    StopThread();
    delete spgmMgr;
    spgmMgr = nullptr;
}

bool CKLVSpgmMgrThread::InitInstance()
{
    try {
        spgmMgr = new CKLVSpgmMgrWndw;
    } catch (const std::bad_alloc&) {
        throw new CKError(ErrorCode::AllocatingMemory);
    }
    return true;
}

void CKLVSpgmMgrThread::OnMsgGetParam(CKGetSetData& record)
{
    try {
        spgmMgr->GetParam(&record);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVSpgmMgrThread::OnMsgGetParam");
        throw;
    }
}

void CKLVSpgmMgrThread::OnMsgSetParam(CKGetSetData& record)
{
    try {
        spgmMgr->SetParam(&record);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVSpgmMgrThread::OnMsgSetParam");
        throw;
    }
}
