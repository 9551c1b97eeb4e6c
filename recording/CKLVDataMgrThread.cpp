#include "recording/CKLVDataMgrThread.h"

CKLVDataMgrThread::CKLVDataMgrThread(const char* inputFileName)
    : CKEngineThread("CKLVDataMgrThread", new CKLVDataMgr(inputFileName))
{
}

bool CKLVDataMgrThread::IsFileSelected(CKUIThread* thread)
{
    auto* dataThread = dynamic_cast<CKLVDataMgrThread*>(thread);
    return dataThread && dataThread->GetDataMgr() && dataThread->GetDataMgr()->IsFileSelected();
}
