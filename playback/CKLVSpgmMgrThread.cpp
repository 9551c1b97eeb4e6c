#include "playback/CKLVSpgmMgrThread.h"

CKLVSpgmMgrThread::CKLVSpgmMgrThread() : CKLVDisplayMgrThread("CKLVSpgmMgrThread")
{
    ServeFrameMessages();
    HandleMessage(MsgPlotSaveToFile, [this](intptr_t plot, intptr_t) {
        WithTrail("OnMsgPlotSaveToFile", [&] { GetSpgmMgr()->SaveToFile(static_cast<int>(plot)); });
    });
}

CKLVSpgmMgrThread::~CKLVSpgmMgrThread()
{
    // Its overrides are this class's: the thread ends first.
    StopThread();
}

void CKLVSpgmMgrThread::OnMsgSetParam(CKGetSetData& record)
{
    const bool newData =
        record.paramType == SpgmMgrParamNewDataForward || record.paramType == SpgmMgrParamNewDataReverse;
    const int plot = record.index;
    // The redraw follows the request's completion in this queue, also when
    // the data was refused: the plot then shows what it had.
    try {
        CKLVDisplayMgrThread::OnMsgSetParam(record);
    } catch (...) {
        if (newData)
            PutMessage(MsgPlotDrawPlot, plot, 0);
        throw;
    }
    if (newData)
        PutMessage(MsgPlotDrawPlot, plot, 0);
}

void CKLVSpgmMgrThread::ExitInstance()
{
    // Windows go on the thread that owns them.
    if (CKLVSpgmMgrWndw* mgr = GetSpgmMgr())
        mgr->DestroyWindows();
}
