#include "playback/CKLVSpgmMgrThread.h"

CKLVSpgmMgrThread::CKLVSpgmMgrThread() : CKLVDisplayMgrThread("CKLVSpgmMgrThread")
{
    ServeFrameMessages();
    HandleMessage(MsgPlotSaveToFile, [this](intptr_t plot, intptr_t) {
        WithTrail("OnMsgPlotSaveToFile", [&] { GetSpgmMgr()->SaveToFile(static_cast<int>(plot)); });
    });
}
