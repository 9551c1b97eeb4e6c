#include "playback/CKLVPlotMgrThread.h"

CKLVPlotMgrThread::CKLVPlotMgrThread() : CKLVDisplayMgrThread("CKLVPlotMgrThread")
{
    ServeFrameMessages();
    // What waited for a quiet queue is drawn.
    HandleQueueIdle([this] {
        int againMs = -1;
        if (CKLVPlotMgrWndw* mgr = GetPlotMgr())
            WithTrail("OnQueueIdle", [&] { againMs = mgr->DrawDue(); });
        return againMs;
    });
}

CKLVPlotMgrThread::~CKLVPlotMgrThread()
{
    // Its overrides are this class's: the thread ends first.
    StopThread();
}

bool CKLVPlotMgrThread::InitInstance()
{
    if (!CKLVDisplayMgrThread::InitInstance())
        return false;
    CKLVPlotMgrWndw* mgr = GetPlotMgr();
    mgr->postDraw = [this](int plot) { PutMessageNoWait(CKQueueMessage(MsgPlotDrawPlot, plot, 0)); };
    mgr->requestWaiting = [this] {
        return IsMessageInQueue(MsgSetParam, false) || IsMessageInQueue(MsgGetParam, false);
    };
    return true;
}

void CKLVPlotMgrThread::ExitInstance()
{
    // Windows go on the thread that owns them.
    if (CKLVPlotMgrWndw* mgr = GetPlotMgr())
        mgr->DestroyWindows();
}
