#include "app/CKLVUIMgrThread.h"

#include "app/CKLVMainWndw.h"
#include "framework/CKAppState.h"

CKLVUIMgrThread::CKLVUIMgrThread() : CKEngineThread("CKLVUIMgrThread")
{
    HandleMessage(MsgSaveSettings, [this](intptr_t p1, intptr_t) { OnMsgSaveSettings(p1); });
    HandleMessage(MsgRecallSettings, [this](intptr_t p1, intptr_t p2) { OnMsgRecallSettings(p1, p2); });
    HandleMessage(MsgPreset, [this](intptr_t p1, intptr_t) { OnMsgPreset(p1); });
    HandleMessage(MsgShowDialog, [this](intptr_t p1, intptr_t p2) { OnMsgShowDialog(p1, p2); });
    HandleMessage(MsgRefreshDialog, [this](intptr_t p1, intptr_t) { OnMsgRefreshDialog(p1); });
}

CKLVUIMgrThread::~CKLVUIMgrThread()
{
    // Its start and exit steps are this class's: the thread ends first.
    StopThread();
}

bool CKLVUIMgrThread::InitInstance()
{
    // A raised error gets this method's name from the base, which reports it
    // and ends the thread.
    if (!CKEngineThread::InitInstance())
        return false;
    GetUIMgr()->CreateDialogs(gMainWndw);
    return true;
}

void CKLVUIMgrThread::ExitInstance()
{
    // The dialogs are this thread's windows: they go on this thread.
    if (GetUIMgr())
        GetUIMgr()->DestroyDialogs();
}

// Only the broadcast: the sender has chosen the file. A message without a
// file broadcasts the store's current one.
void CKLVUIMgrThread::OnMsgSaveSettings(intptr_t fileParam)
{
    CKSettingsMessage::Serve(fileParam,
                             [this] { GetUIMgr()->DoSaveSettings(CKAppState::GetEffectiveFileName()); },
                             "CKLVUIMgrThread::OnMsgSaveSettings");
}

// The recalls of the File menu (the main window passes its Recall Startup
// Settings here, also the one at start-up, marked in `atStartup`) and of
// remote clients: this thread may wait for the data manager to go first.
void CKLVUIMgrThread::OnMsgRecallSettings(intptr_t fileParam, intptr_t atStartup)
{
    CKSettingsMessage::Serve(
        fileParam,
        [this, atStartup] {
            GetUIMgr()->RecallDataMgrFirst(MsgRecallSettings, CKAppState::GetEffectiveFileName(), atStartup);
        },
        "CKLVUIMgrThread::OnMsgRecallSettings");
}

// The main window's Preset, passed here for the same reason.
void CKLVUIMgrThread::OnMsgPreset(intptr_t fileParam)
{
    CKSettingsMessage::Serve(
        fileParam, [this] { GetUIMgr()->RecallDataMgrFirst(MsgPreset, CKAppState::GetEffectiveFileName()); },
        "CKLVUIMgrThread::OnMsgPreset");
}

void CKLVUIMgrThread::OnMsgShowDialog(intptr_t dialogType, intptr_t argument)
{
    WithTrail("OnMsgShowDialog",
              [&] { GetUIMgr()->ShowDialog(static_cast<int>(dialogType), static_cast<int>(argument)); });
}

void CKLVUIMgrThread::OnMsgRefreshDialog(intptr_t dialogType)
{
    WithTrail("OnMsgRefreshDialog", [&] { GetUIMgr()->RefreshDialog(static_cast<int>(dialogType)); });
}
