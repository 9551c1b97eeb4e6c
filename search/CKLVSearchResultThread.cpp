#include "search/CKLVSearchResultThread.h"

#include "framework/CKError.h"

CKLVSearchResultThread::CKLVSearchResultThread() : CKUIThread("CKLVSearchResultThread")
{
    HandleMessage(MsgSearchResultShowWindow,
                  [this](intptr_t p1, intptr_t p2) { OnMsgSearchResultShowWindow(p1, p2); });
}

CKLVSearchResultThread::~CKLVSearchResultThread()
{
    StopThread();
}

bool CKLVSearchResultThread::InitInstance()
{
    // The two result dialogs are created here once they exist.
    return true;
}

void CKLVSearchResultThread::OnMsgSearchResultShowWindow(intptr_t, intptr_t)
{
    throw new CKError("Dialog not available.", "CKLVSearchResultThread::OnMsgSearchResultShowWindow");
}
