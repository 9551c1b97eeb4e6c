#include "playback/CKLVPlotMgrThread.h"

CKLVPlotMgrThread::CKLVPlotMgrThread() : CKLVDisplayMgrThread("CKLVPlotMgrThread")
{
    ServeFrameMessages();
}
