/*
 * Routes the messages of the view spectrogram's thread to its window object, which does the work.
 * The window is made once the base class has started and is destroyed as the thread ends.
 */
#include "playback/CKLVViewSpgmMgrThread.h"

#include "framework/CKSettingsMessage.h"

CKLVViewSpgmMgrThread::CKLVViewSpgmMgrThread(plat::FrameWindow* mainFrame)
    : CKLVDisplayMgrThread("CKLVViewSpgmMgrThread"), mainFrame_(mainFrame)
{
    HandleMessage(MsgPlotDrawPlot, [this](intptr_t, intptr_t) { GetEngine()->DrawPlot(); });
    HandleMessage(MsgPlotRearrangePlots, [](intptr_t, intptr_t) {});
    // The recall the main window makes by itself at start-up applies only
    // the window's place, visibility and colours.
    HandleMessage(MsgRecallSettings, [this](intptr_t file, intptr_t kind) {
        CKSettingsMessage::Serve(
            file, [&] { GetEngine()->RecallSettings(kind == CKSettingsMessage::kRecallAtStartup); },
            TrailName("OnMsgRecallSettings").c_str());
    });
    HandleMessage(MsgResetForNewFile,
                  [this](intptr_t keep, intptr_t) { GetEngine()->ResetForNewFile(keep != 0); });
}

CKLVViewSpgmMgrThread::~CKLVViewSpgmMgrThread()
{
    // Stopped here, while the object is still of this class: after this destructor a virtual call
    // to ExitInstance would no longer reach the override below.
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
