#pragma once
// The search session's worker thread; it creates its session when it starts.
// Search start and stop are served once the search engine exists.

#include "framework/CKUIThread.h"

class CKLVSearchSession;

class CKLVSearchSessionThread : public CKUIThread {
public:
    CKLVSearchSessionThread();
    ~CKLVSearchSessionThread() override;

    // Null until the thread has started and made it.
    CKLVSearchSession* GetSession() const { return session; }

protected:
    bool InitInstance() override;
    void OnMsgGetParam(CKGetSetData& record) override;
    void OnMsgSetParam(CKGetSetData& record) override;

private:
    CKLVSearchSession* session = nullptr;
};
