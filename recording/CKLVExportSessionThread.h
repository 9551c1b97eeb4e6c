#pragma once
// The export session's worker thread; it creates its session when it starts.

#include "framework/CKUIThread.h"

class CKLVExportSession;

class CKLVExportSessionThread : public CKUIThread {
public:
    CKLVExportSessionThread();
    ~CKLVExportSessionThread() override;

    // Null until the thread has started and made it.
    CKLVExportSession* GetSession() const { return session; }

protected:
    bool InitInstance() override;
    void OnMsgGetParam(CKGetSetData& record) override;
    void OnMsgSetParam(CKGetSetData& record) override;

private:
    CKLVExportSession* session = nullptr;
};
