#pragma once
// The view-spectrogram manager's worker thread; it creates its manager when
// it starts.

#include "playback/CKLVDisplayMgrThread.h"
#include "playback/CKLVViewSpgmMgrWndw.h"

class CKLVViewSpgmMgrThread : public CKLVDisplayMgrThread<CKLVViewSpgmMgrWndw> {
public:
    CKLVViewSpgmMgrThread();

    // Null until the thread has started and made it.
    CKLVViewSpgmMgrWndw* GetViewSpgmMgr() const { return GetEngine(); }
};
