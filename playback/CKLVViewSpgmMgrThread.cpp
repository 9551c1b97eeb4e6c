#include "playback/CKLVViewSpgmMgrThread.h"

#include "framework/CKError.h"
#include "framework/CKGeometry.h"
#include "framework/CKSettingsMessage.h"
#include "playback/CKLVViewSpgmMgrWndw.h"

#include <memory>
#include <new>

CKLVViewSpgmMgrThread::CKLVViewSpgmMgrThread() : CKUIThread("CKLVViewSpgmMgrThread")
{
    HandleMessage(MsgSaveSettings, [this](intptr_t p1, intptr_t) {
        CKSettingsMessage::Serve(p1, [this] { viewSpgmMgr->SaveSettings(); },
                                 "CKLVViewSpgmMgrThread::OnMsgSaveSettings");
    });
    HandleMessage(MsgRecallSettings, [this](intptr_t p1, intptr_t) {
        CKSettingsMessage::Serve(p1, [this] { viewSpgmMgr->RecallSettings(); },
                                 "CKLVViewSpgmMgrThread::OnMsgRecallSettings");
    });
    HandleMessage(MsgPreset, [this](intptr_t p1, intptr_t) {
        CKSettingsMessage::Serve(p1, [this] { viewSpgmMgr->Preset(); }, "CKLVViewSpgmMgrThread::OnMsgPreset");
    });
    HandleMessage(MsgPlotShowPlot, [this](intptr_t plot, intptr_t show) {
        viewSpgmMgr->ShowPlot(static_cast<int>(plot), show != 0);
    });
    HandleMessage(MsgSetWindowPosition, [this](intptr_t p1, intptr_t) {
        // The rectangle belongs to this thread now.
        std::unique_ptr<CKRect> rect(reinterpret_cast<CKRect*>(p1));
        if (!rect)
            throw new CKError("Null pointer to input data.", "CKLVViewSpgmMgrThread::OnMsgSetWindowPosition");
        viewSpgmMgr->SetWindowPosition(*rect);
    });
}

CKLVViewSpgmMgrThread::~CKLVViewSpgmMgrThread()
{
    StopThread();
    delete viewSpgmMgr;
    viewSpgmMgr = nullptr;
}

bool CKLVViewSpgmMgrThread::InitInstance()
{
    try {
        viewSpgmMgr = new CKLVViewSpgmMgrWndw;
    } catch (const std::bad_alloc&) {
        throw new CKError(ErrorCode::AllocatingMemory);
    }
    return true;
}

void CKLVViewSpgmMgrThread::OnMsgGetParam(CKGetSetData& record)
{
    try {
        viewSpgmMgr->GetParam(&record);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVViewSpgmMgrThread::OnMsgGetParam");
        throw;
    }
}

void CKLVViewSpgmMgrThread::OnMsgSetParam(CKGetSetData& record)
{
    try {
        viewSpgmMgr->SetParam(&record);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVViewSpgmMgrThread::OnMsgSetParam");
        throw;
    }
}
