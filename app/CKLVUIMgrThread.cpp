#include "app/CKLVUIMgrThread.h"

#include "app/CKLVMainWndw.h"
#include "app/CKLVUIMgr.h"
#include "framework/CKAppState.h"
#include "framework/CKError.h"
#include "framework/CKSettingsMessage.h"

#include <new>

namespace {

// Appends `name` to an error on its way up.
template <class Fn>
void Trail(const char* name, Fn fn)
{
    try {
        fn();
    } catch (CKError* e) {
        e->AddFunctionName(name);
        throw;
    }
}

} // namespace

CKLVUIMgrThread::CKLVUIMgrThread() : CKUIThread("CKLVUIMgrThread")
{
    HandleMessage(MsgSaveSettings, [this](intptr_t p1, intptr_t) { OnMsgSaveSettings(p1); });
    HandleMessage(MsgRecallSettings, [this](intptr_t p1, intptr_t) { OnMsgRecallSettings(p1); });
    HandleMessage(MsgShowDialog, [this](intptr_t p1, intptr_t p2) { OnMsgShowDialog(p1, p2); });
    HandleMessage(MsgRefreshDialog, [this](intptr_t p1, intptr_t) { OnMsgRefreshDialog(p1); });
}

CKLVUIMgrThread::~CKLVUIMgrThread()
{
    StopThread();
    delete uiMgr;
    uiMgr = nullptr;
}

bool CKLVUIMgrThread::InitInstance()
{
    // A raised error gets this method's name from the base, which reports it
    // and ends the thread.
    try {
        uiMgr = new CKLVUIMgr;
    } catch (const std::bad_alloc&) {
        throw new CKError(ErrorCode::AllocatingMemory);
    }
    uiMgr->CreateDialogs(gMainWndw);
    return true;
}

void CKLVUIMgrThread::ExitInstance()
{
    // The dialogs are this thread's windows: they go on this thread.
    if (uiMgr)
        uiMgr->DestroyDialogs();
}

void CKLVUIMgrThread::OnMsgGetParam(CKGetSetData& record)
{
    Trail("CKLVUIMgrThread::OnMsgGetParam", [&] { uiMgr->GetParam(&record); });
}

void CKLVUIMgrThread::OnMsgSetParam(CKGetSetData& record)
{
    Trail("CKLVUIMgrThread::OnMsgSetParam", [&] { uiMgr->SetParam(&record); });
}

// Only the broadcast: the sender has chosen the file (and emptied it for a
// save). A message without a file broadcasts the store's current one.
void CKLVUIMgrThread::OnMsgSaveSettings(intptr_t fileParam)
{
    CKSettingsMessage::Serve(fileParam, [this] { uiMgr->DoSaveSettings(CKAppState::GetEffectiveFileName()); },
                             "CKLVUIMgrThread::OnMsgSaveSettings");
}

void CKLVUIMgrThread::OnMsgRecallSettings(intptr_t fileParam)
{
    CKSettingsMessage::Serve(fileParam,
                             [this] { uiMgr->DoRecallSettings(CKAppState::GetEffectiveFileName()); },
                             "CKLVUIMgrThread::OnMsgRecallSettings");
}

void CKLVUIMgrThread::OnMsgShowDialog(intptr_t dialogType, intptr_t argument)
{
    Trail("CKLVUIMgrThread::OnMsgShowDialog",
          [&] { uiMgr->ShowDialog(static_cast<int>(dialogType), static_cast<int>(argument)); });
}

void CKLVUIMgrThread::OnMsgRefreshDialog(intptr_t dialogType)
{
    Trail("CKLVUIMgrThread::OnMsgRefreshDialog", [&] { uiMgr->RefreshDialog(static_cast<int>(dialogType)); });
}
