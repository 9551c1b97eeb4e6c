#pragma once
// The UI manager's worker thread. It creates its UI manager and the dialogs
// when it starts and destroys them, on its own thread, when its loop ends.
// Its settings messages are the broadcasts of the File menu's Save Settings,
// Recall Settings, Recall Startup Settings and Preset, and of remote clients'
// save and recall; it keeps no settings of its own.

#include "app/CKLVUIMgr.h"
#include "framework/CKEngineThread.h"

class CKLVUIMgrThread : public CKEngineThread<CKLVUIMgr> {
public:
    CKLVUIMgrThread();
    ~CKLVUIMgrThread() override;

    // Null until the thread has started and made it.
    CKLVUIMgr* GetUIMgr() const { return GetEngine(); }

protected:
    bool InitInstance() override;
    void ExitInstance() override;
    void OnMsgSaveSettings(intptr_t fileParam);
    void OnMsgRecallSettings(intptr_t fileParam, intptr_t atStartup);
    void OnMsgPreset(intptr_t fileParam);
    void OnMsgShowDialog(intptr_t dialogType, intptr_t argument);
    void OnMsgRefreshDialog(intptr_t dialogType);
};
