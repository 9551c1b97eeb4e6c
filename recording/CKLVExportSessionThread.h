#pragma once
// The export session's worker thread; it creates its session when it starts.

#include "framework/CKEngineThread.h"
#include "recording/CKLVExportSession.h"

class CKLVExportSessionThread : public CKEngineThread<CKLVExportSession> {
public:
    CKLVExportSessionThread();

    // Null until the thread has started and made it.
    CKLVExportSession* GetSession() const { return GetEngine(); }
};
