#include "playback/CKLVPlotMgrThread.h"

#include "framework/CKError.h"
#include "framework/CKGeometry.h"
#include "framework/CKSettingsMessage.h"
#include "playback/CKLVPlotMgrWndw.h"

#include <memory>
#include <new>

CKLVPlotMgrThread::CKLVPlotMgrThread() : CKUIThread("CKLVPlotMgrThread")
{
    HandleMessage(MsgSaveSettings, [this](intptr_t p1, intptr_t) {
        CKSettingsMessage::Serve(p1, [this] { plotMgr->SaveSettings(); },
                                 "CKLVPlotMgrThread::OnMsgSaveSettings");
    });
    HandleMessage(MsgRecallSettings, [this](intptr_t p1, intptr_t) {
        CKSettingsMessage::Serve(p1, [this] { plotMgr->RecallSettings(); },
                                 "CKLVPlotMgrThread::OnMsgRecallSettings");
    });
    HandleMessage(MsgPreset, [this](intptr_t p1, intptr_t) {
        CKSettingsMessage::Serve(p1, [this] { plotMgr->Preset(); }, "CKLVPlotMgrThread::OnMsgPreset");
    });
    HandleMessage(MsgPlotShowPlot, [this](intptr_t plot, intptr_t show) {
        plotMgr->ShowPlot(static_cast<int>(plot), show != 0);
    });
    HandleMessage(MsgSetWindowPosition, [this](intptr_t p1, intptr_t) {
        // The rectangle belongs to this thread now.
        std::unique_ptr<CKRect> rect(reinterpret_cast<CKRect*>(p1));
        if (!rect)
            throw new CKError("Null pointer to input data.", "CKLVPlotMgrThread::OnMsgSetWindowPosition");
        plotMgr->SetWindowPosition(*rect);
    });
}

CKLVPlotMgrThread::~CKLVPlotMgrThread()
{
    StopThread();
    delete plotMgr;
    plotMgr = nullptr;
}

bool CKLVPlotMgrThread::InitInstance()
{
    try {
        plotMgr = new CKLVPlotMgrWndw;
    } catch (const std::bad_alloc&) {
        throw new CKError(ErrorCode::AllocatingMemory);
    }
    return true;
}

void CKLVPlotMgrThread::OnMsgGetParam(CKGetSetData& record)
{
    try {
        plotMgr->GetParam(&record);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVPlotMgrThread::OnMsgGetParam");
        throw;
    }
}

void CKLVPlotMgrThread::OnMsgSetParam(CKGetSetData& record)
{
    try {
        plotMgr->SetParam(&record);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVPlotMgrThread::OnMsgSetParam");
        throw;
    }
}
