#pragma once
// The spectrogram manager's worker thread; it creates its manager when it starts.

#include "playback/CKLVDisplayMgrThread.h"
#include "playback/CKLVSpgmMgrWndw.h"

class CKLVSpgmMgrThread : public CKLVDisplayMgrThread<CKLVSpgmMgrWndw> {
public:
    CKLVSpgmMgrThread();

    // Null until the thread has started and made it.
    CKLVSpgmMgrWndw* GetSpgmMgr() const { return GetEngine(); }
};
