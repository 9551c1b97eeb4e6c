#pragma once
// The search session's worker thread; it creates its session when it starts.
// Search start and stop are served once the search engine exists.

#include "framework/CKEngineThread.h"
#include "search/CKLVSearchSession.h"

class CKLVSearchSessionThread : public CKEngineThread<CKLVSearchSession> {
public:
    CKLVSearchSessionThread();

    // Null until the thread has started and made it.
    CKLVSearchSession* GetSession() const { return GetEngine(); }
};
