#pragma once
// A thread of the export's own that runs one job at a time behind the export
// thread: the appends of a converted block to an output file, while the next
// block is converted (and the one after is read by the data manager).
// Reading, converting and writing into the page cache each cost about as
// much as the others, so their overlapping is what lets an export keep pace
// with a plain copy.
//
// Jobs are always started by the same thread (the export thread). Start
// waits for the job before, so what that job used is free again once the job
// after it has started: two buffers taking turns are enough. Every job ends
// (a write of a local file returns), so every wait here ends too.
//
// A job's error is kept and raised by the next Start or by Finish, never
// dropped, unless the job is cancelled (its work is then of no use). A wait
// on the GUI thread keeps serving the GUI's requests.

#include "platform/Event.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class CKError;

class CKExportWorker {
public:
    CKExportWorker();
    ~CKExportWorker();
    CKExportWorker(const CKExportWorker&) = delete;
    CKExportWorker& operator=(const CKExportWorker&) = delete;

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
