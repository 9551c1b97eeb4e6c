#include "playback/CKLVPlaybackSessionThread.h"

CKLVPlaybackSessionThread::CKLVPlaybackSessionThread() : CKEngineThread("CKLVPlaybackSessionThread") {}

CKLVPlaybackSessionThread::~CKLVPlaybackSessionThread()
{
    // Its no-wait handler is this class's: the thread ends first.
    StopThread();
}

void CKLVPlaybackSessionThread::OnMsgSetParamNoWait(CKGetSetData& record)
{
    // The base frees the record whether this succeeds or raises; a raised
    // error is reported by the idle step.
    GetEngine()->SetParamNoWait(&record);
}
