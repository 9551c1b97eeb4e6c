#pragma once
// The export's write-behind: a thread of its own that appends a block, once
// converted, to the output files while the export thread converts the next.
// Writing into the page cache costs about as much as the conversion, so the
// two overlapping is what lets an export keep pace with a plain copy.
//
// One job at a time, always started by the same thread (the export thread).
// Start waits for the job before, so a buffer that job wrote from is free
// again once the job after it has started: two buffers taking turns are
// enough. A job only writes local files and always ends, so every wait here
// ends too.
//
// A job's error is kept and raised by the next Start or by Finish, never
// dropped, unless the export is cancelled (then the files are abandoned
// anyway). A wait on the GUI thread keeps serving the GUI's requests.

#include "platform/Event.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class CKError;

class CKExportWriteBehind {
public:
    CKExportWriteBehind();
    ~CKExportWriteBehind();
    CKExportWriteBehind(const CKExportWriteBehind&) = delete;
    CKExportWriteBehind& operator=(const CKExportWriteBehind&) = delete;

    // Waits for the job under way (raising its error: `job` is then not
    // started), then starts `job` on the thread. When the thread cannot be
    // started, `job` runs here, at once.
    void Start(std::function<void()> job);
    // Waits for the job under way and raises its error.
    void Finish();
    // Waits for the job under way and drops its error.
    void Cancel();

private:
    void Run();
    void Wait();

    std::mutex lock_;
    std::condition_variable wake_; // the thread: a job to do, or the end
    plat::Event idle_{true};        // no job under way
    std::function<void()> job_;
    CKError* error_ = nullptr;
    bool pending_ = false;
    bool quit_ = false;
    std::thread thread_;
};
