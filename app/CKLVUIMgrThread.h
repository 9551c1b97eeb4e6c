#pragma once
// The UI manager's worker thread. It creates its UI manager and the dialogs
// when it starts and destroys them, on its own thread, when its loop ends.

#include "framework/CKUIThread.h"

class CKLVUIMgr;

class CKLVUIMgrThread : public CKUIThread {
public:
    CKLVUIMgrThread();
    ~CKLVUIMgrThread() override;

    // Null until the thread has started and made it.
    CKLVUIMgr* GetUIMgr() const { return uiMgr; }

protected:
    bool InitInstance() override;
    void ExitInstance() override;
    void OnMsgGetParam(CKGetSetData& record) override;
    void OnMsgSetParam(CKGetSetData& record) override;
    void OnMsgSaveSettings(intptr_t fileParam);
    void OnMsgRecallSettings(intptr_t fileParam);
    void OnMsgShowDialog(intptr_t dialogType, intptr_t argument);
    void OnMsgRefreshDialog(intptr_t dialogType);

private:
    CKLVUIMgr* uiMgr = nullptr;
};
