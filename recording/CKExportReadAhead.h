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
// export thread), on a worker of its own. The read itself is a blocking
// request to the data manager, which serves it on its own thread with its own
// reader, as it serves every other requester; a data manager that is not
// serving fails the request at once. So every wait here ends.
//
// An error of a read is kept and raised by Take, never dropped; a read that
// is cancelled drops its samples and its error.

#include "recording/CKExportWorker.h"

#include <cstdint>
#include <memory>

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
    // taken is cancelled first. When the worker's thread cannot be started,
    // the read is done here, at once. An error of that read is raised here.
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
    std::unique_ptr<DataReadRequest> request_;
    int64_t first_ = 0;
    int32_t count_ = 0;
    bool started_ = false; // a read was started and not taken or cancelled
    // Last: it ends (a read under way answered) before the request goes.
    mutable CKExportWorker worker_;
};
