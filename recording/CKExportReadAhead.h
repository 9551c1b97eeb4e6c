#pragma once
// The export's read-ahead: the next blocks of the export asked of the data
// manager while the export thread writes the current one, so that the reading
// and the writing of a recording overlap.
//
// It holds two read requests besides the export's own, each with a read of
// its own under way at most. A read lands in its request; Take swaps that
// request with the export's own, so the sample arrays take turns (one is
// written while the others are filled) and are reused from block to block:
// memory stays at three blocks however long the recording. With two reads
// asked ahead, the data manager finds the next read waiting whenever it ends
// one, rather than waiting itself for the export to ask.
//
// Reads are sent and taken by the same thread (the export thread), in the
// order of the blocks, so the data manager serves them in that order. A read
// is a request to the data manager, which serves it on its own thread with
// its own reader, as it serves every other requester; a data manager that is
// not serving fails the request at once. So every wait here ends.
//
// An error of a read is kept and raised by Take, never dropped; a read that
// is cancelled drops its samples and its error.

#include "framework/CKUIThread.h"

#include <cstdint>
#include <memory>

class DataReadRequest;

class CKExportReadAhead {
public:
    static constexpr int kReads = 2;

    CKExportReadAhead();
    ~CKExportReadAhead();
    CKExportReadAhead(const CKExportReadAhead&) = delete;
    CKExportReadAhead& operator=(const CKExportReadAhead&) = delete;

    // A block of `count` points from point `first`.
    struct Block {
        int64_t first = 0;
        int32_t count = 0;
    };
    // Sends a read of each block, in order, as the export's own reads ask (a
    // partial read by points), unless it is held already; a read held of a
    // block not among them (a read came back short, so the blocks after it
    // start elsewhere) is cancelled first. At most kReads blocks. A data
    // manager that does not serve raises its error here.
    void Want(const Block* blocks, int n);
    // Whether a read of `count` points from `first` is held (done or under
    // way) and not taken.
    bool Holds(int64_t first, int32_t count) const;
    // Waits for that read and swaps its request with `into`, which must be a
    // request of the caller's own (its samples become this object's, to be
    // refilled by a later read). A read that failed raises its error here
    // (the requests are then not swapped).
    void Take(int64_t first, int32_t count, std::unique_ptr<DataReadRequest>& into);
    // Forgets every read held: waits until each has ended, then drops its
    // samples' meaning and its error.
    void Cancel();
    // Cancel, and the samples of this object's requests freed (their arrays
    // stay, empty).
    void FreeSamples();
    // The points held in this object's requests (a read under way counts as
    // many as it asked for, the most it will leave).
    int64_t HeldSamples() const;

private:
    struct Read {
        std::unique_ptr<DataReadRequest> request;
        CKUIThread::SentRead sent; // last: waited for before the request goes
        int64_t first = 0;
        int32_t count = 0;
        bool started = false; // sent and not taken or cancelled
    };
    // The read held of `count` points from `first`, or -1.
    int Holding(int64_t first, int32_t count) const;
    // Waits for the read and drops its samples' meaning and its error.
    static void Drop(Read& r);
    Read reads_[kReads];
};
