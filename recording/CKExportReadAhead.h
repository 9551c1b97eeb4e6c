#pragma once
// The export's read-ahead: a thread of its own that asks the data manager for
// the export's next block while the export thread writes the current one, so
// that the reading and the writing of a recording overlap.
//
// It holds the second of the export's two read requests. A read started here
// lands in that request; Take swaps it with the export's own request, so the
// two sample arrays take turns (one is written while the other is filled)
// and are reused from block to block: memory stays at two blocks however long
// the recording.
//
// One read at a time, always started and taken by the same thread (the
// export thread). The read itself is a blocking request to the data manager,
// which serves it on its own thread with its own reader, as it serves every
// other requester; a data manager that is not serving fails the request at
// once. So every wait here ends: Take and Cancel wait at most for one read
// that the data manager answers or refuses, and the destructor for that read
// and the thread's end.
//
// An error of a read is kept and raised by Take, never dropped; a read that
// is cancelled drops its samples and its error.
//
// A wait on the GUI thread (the session goes with its worker, which the main
// window ends) keeps serving the GUI's requests, as every join there does.

#include "platform/Event.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class CKError;
class DataReadRequest;

class CKExportReadAhead {
public:
    CKExportReadAhead();
    ~CKExportReadAhead();
    CKExportReadAhead(const CKExportReadAhead&) = delete;
    CKExportReadAhead& operator=(const CKExportReadAhead&) = delete;

    // Starts a read of `count` points from point `first`, as the export's own
    // reads ask (a partial read by points). A read started before and not
    // taken is cancelled first. The thread is started on the first read;
    // when it cannot be, the read is not started and Holds stays false (the
    // export then reads for itself).
    void Start(int64_t first, int32_t count);
    // Whether the read started last is of `count` points from `first` (done
    // or under way) and not taken.
    bool Holds(int64_t first, int32_t count) const;
    // Waits for the read started last and swaps its request with `into`,
    // which must be a request of the caller's own (its samples become this
    // object's, to be refilled by the next read). A read that failed raises
    // its error here (the requests are then not swapped).
    void Take(std::unique_ptr<DataReadRequest>& into);
    // Forgets the read started last: waits until it has ended, then drops its
    // samples' meaning and its error. Nothing to do when none was started.
    void Cancel();
    // Cancel, and the samples of this object's request freed (its array
    // stays, empty).
    void FreeSamples();
    // The points held in this object's request.
    int64_t HeldSamples() const;

private:
    void Run();

    mutable std::mutex lock_;
    std::condition_variable wake_; // the thread: a read to do, or the end
    plat::Event idle_{true};        // no read under way
    std::unique_ptr<DataReadRequest> request_;
    CKError* error_ = nullptr;
    int64_t first_ = 0;
    int32_t count_ = 0;
    bool started_ = false; // a read was started and not taken or cancelled
    bool pending_ = false; // ... and the thread has yet to end it
    bool quit_ = false;
    std::thread thread_;
};
