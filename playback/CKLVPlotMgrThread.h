#pragma once
// The plot manager's worker thread; it creates its manager when it starts.

#include "framework/CKUIThread.h"

class CKLVPlotMgrWndw;

class CKLVPlotMgrThread : public CKUIThread {
public:
    CKLVPlotMgrThread();
    ~CKLVPlotMgrThread() override;

    // Null until the thread has started and made it.
    CKLVPlotMgrWndw* GetPlotMgr() const { return plotMgr; }

protected:
    bool InitInstance() override;
    void OnMsgGetParam(CKGetSetData& record) override;
    void OnMsgSetParam(CKGetSetData& record) override;

private:
    CKLVPlotMgrWndw* plotMgr = nullptr;
};
