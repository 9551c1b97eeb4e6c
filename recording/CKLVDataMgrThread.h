#pragma once
// The data manager's worker thread. It is built with the initial input file
// name (the command line) and creates its data manager at once, so the main
// window's input-file test works from the first moment.

#include "framework/CKEngineThread.h"
#include "recording/CKLVDataMgr.h"

class CKLVDataMgrThread : public CKEngineThread<CKLVDataMgr> {
public:
    // `inputFileName` may be null: no input yet.
    explicit CKLVDataMgrThread(const char* inputFileName);

    // Any thread; the object lives as long as the thread object.
    CKLVDataMgr* GetDataMgr() const { return GetEngine(); }

    // Any thread: the input-file test on the data manager of `thread`, false
    // when it is not a data manager thread.
    static bool IsFileSelected(CKUIThread* thread);

    // The program's data manager thread (gDataMgrThread), for requests to it:
    // without one they fail as to a thread that does not serve.
    static CKUIThread& Receiver();
};
