#pragma once
// A thread of the export's own that runs jobs one at a time, in order, behind
// the export thread: the appends of a converted block to an output file, while
// the next block is converted (and the one after is read by the data manager).
// Reading, converting and writing into the page cache each cost about as
// much as the others, so their overlapping is what lets an export keep pace
// with a plain copy.
//
// One job may wait behind the one running, so the thread goes from one append
// straight to the next instead of sleeping until the export thread, woken by
// the end of the last, hands it another: a waking costs about as much as an
// append of a block, and paid twice a block it would halve the export's pace.
// Jobs are always started by the same thread (the export thread). Start
// waits until no job is waiting, so once it returns the job two before the
// one started has ended and what it used is free again: three buffers taking
// turns are enough. Every job ends (a write of a local file returns), so
// every wait here ends too.
//
// A job's error is kept and raised by the next Start or by Finish, never
// dropped, unless the jobs are cancelled (their work is then of no use); the
// job waiting behind one that failed is not run (its append would land where
// the failed one's should be). A wait on the GUI thread keeps serving the
// GUI's requests.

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

    // Waits until no job waits, raises the error of a job that ended (`job`
    // is then not started), then queues `job` behind the one running. When
    // the thread cannot be started, `job` runs here, at once.
    void Start(std::function<void()> job);
    // Waits for every job started and raises an error of theirs.
    void Finish();
    // Drops the job waiting, waits for the one running and drops its error.
    void Cancel();

private:
    void Run();

    std::mutex lock_;
    std::condition_variable wake_; // the thread: a job to do, or the end
    plat::Event idle_{true};        // no job running or waiting
    plat::Event room_{true};        // no job waiting
    std::function<void()> job_;     // the job waiting
    CKError* error_ = nullptr;
    bool pending_ = false; // a job waits in job_
    bool busy_ = false;    // a job runs
    bool quit_ = false;
    std::thread thread_;
};
