#include "playback/CKLVViewSpgmMgrThread.h"

CKLVViewSpgmMgrThread::CKLVViewSpgmMgrThread(plat::FrameWindow* mainFrame)
    : CKLVDisplayMgrThread("CKLVViewSpgmMgrThread"), mainFrame_(mainFrame)
{
    HandleMessage(MsgPlotDrawPlot, [this](intptr_t, intptr_t) { GetEngine()->DrawPlot(); });
    HandleMessage(MsgPlotRearrangePlots, [](intptr_t, intptr_t) {});
    HandleMessage(MsgResetForNewFile,
                  [this](intptr_t keep, intptr_t) { GetEngine()->ResetForNewFile(keep != 0); });
}

CKLVViewSpgmMgrThread::~CKLVViewSpgmMgrThread()
{
    StopThread();
}

bool CKLVViewSpgmMgrThread::InitInstance()
{
    if (!CKLVDisplayMgrThread::InitInstance())
        return false;
    return GetEngine()->CreateWindow(mainFrame_);
}

void CKLVViewSpgmMgrThread::ExitInstance()
{
    if (CKLVViewSpgmMgrWndw* w = GetEngine())
        w->DestroyWindows();
}
