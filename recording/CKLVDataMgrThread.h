#pragma once
// The data manager's worker thread. It is built with the recording named on
// the command line and creates its data manager at once, so the main
// window's input-file test works from the first moment. Besides the requests
// and the settings messages it serves MsgOpenStartupInput.

#include "framework/CKEngineThread.h"
#include "recording/CKLVDataMgr.h"

#include <optional>

class CKLVDataMgrThread : public CKEngineThread<CKLVDataMgr> {
public:
    // `startupInput` may be null: nothing named on the command line.
    explicit CKLVDataMgrThread(const char* startupInput);

    // Any thread; the object lives as long as the thread object.
    CKLVDataMgr* GetDataMgr() const { return GetEngine(); }

    // Any thread: the input-file test on the data manager of `thread`, false
    // when it is not a data manager thread.
    static bool IsFileSelected(CKUIThread* thread);
    // Any other thread than the data manager's: the time of the last sample
    // of the recording open (s from its first), asked of gDataMgrThread;
    // nothing without a recording (a data manager thread with no input
    // selected), or when it cannot be read or has no sensible rate.
    static std::optional<double> OpenRecordingEnd();
    // Any thread: the recording named on the command line still waits to be
    // opened by the data manager of `thread`; false for any other thread.
    static bool HasStartupInput(CKUIThread* thread);
    // Any thread, the GUI thread too: when such a recording waits, puts
    // MsgOpenStartupInput into the queue of `thread`, waiting neither for
    // room (past a full ring it goes behind it) nor for it to be served.
    // False when none waits or the queue is closed: its thread no longer
    // serves, and nobody can open the recording any more.
    static bool PostOpenStartupInput(CKUIThread* thread);

    // The program's data manager thread (gDataMgrThread), for requests to it:
    // without one they fail as to a thread that does not serve.
    static CKUIThread& Receiver();
};
