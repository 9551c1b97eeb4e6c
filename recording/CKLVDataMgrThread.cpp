#include "recording/CKLVDataMgrThread.h"

#include "framework/CKError.h"
#include "framework/CKThreadQueue.h"

CKLVDataMgrThread::CKLVDataMgrThread(const char* inputFileName)
    : CKEngineThread("CKLVDataMgrThread", new CKLVDataMgr(inputFileName))
{
}

bool CKLVDataMgrThread::IsFileSelected(CKUIThread* thread)
{
    auto* dataThread = dynamic_cast<CKLVDataMgrThread*>(thread);
    return dataThread && dataThread->GetDataMgr() && dataThread->GetDataMgr()->IsFileSelected();
}

CKUIThread& CKLVDataMgrThread::Receiver()
{
    if (!gDataMgrThread)
        throw new CKError(CKThreadQueue::kNotServingText);
    return *gDataMgrThread;
}
