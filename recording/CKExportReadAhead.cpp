/*
 * Keeps block reads under way at the data manager in a few slots, each matched by first point and
 * count. Want drops the slots no longer asked for and sends the missing reads; Take waits for one
 * and swaps its request out; Cancel and FreeSamples empty the slots. A slot's started flag is
 * cleared before its wait, so a read that fails still leaves the slot free for a later Want.
 */
#include "recording/CKExportReadAhead.h"

#include "framework/CKError.h"
#include "recording/CKLVDataMgr.h"
#include "recording/DataReadRequest.h"
#include "signal/CKSignalAlloc.h"

#include <utility>

CKExportReadAhead::CKExportReadAhead() = default;

// Each read under way is waited for before its request goes (the data
// manager answers it or, stopping, refuses it).
CKExportReadAhead::~CKExportReadAhead() = default;

int CKExportReadAhead::Holding(int64_t first, int32_t count) const
{
    // Both numbers must match: a held read of 1000 points from 0 does not answer for 500 points
    // from 0.
    for (int k = 0; k < kReads; ++k)
        if (reads_[k].started && reads_[k].first == first && reads_[k].count == count)
            return k;
    return -1;
}

void CKExportReadAhead::Want(const Block* blocks, int n)
{
    if (n > kReads)
        throw new CKError("Coding error: more blocks to read ahead than requests.", "CKExportReadAhead::Want");
    // Stale reads go first to free their slots for the loop below. With blocks from 1000 and 2000
    // held and 2000 and 3000 wanted, 1000 is dropped, 2000 stays under way and only 3000 is sent.
    for (Read& r : reads_) {
        bool wanted = false;
        for (int k = 0; k < n; ++k)
            wanted = wanted || (r.first == blocks[k].first && r.count == blocks[k].count);
        if (r.started && !wanted)
            Drop(r);
    }
    for (int k = 0; k < n; ++k) {
        if (Holding(blocks[k].first, blocks[k].count) >= 0)
            continue;
        for (Read& r : reads_) {
            if (r.started)
                continue;
            // A read cancelled or taken has been waited for already, so the
            // request is this object's.
            if (!r.request)
                r.request.reset(cksignal::NewObject<DataReadRequest>());
            r.request->ReadPointsFrom(blocks[k].first, blocks[k].count);
            r.sent.Send(r.request.get(), static_cast<int>(DataMgrParam::ReadData));
            // Recorded only once Send has returned: if it throws, started is still false and the
            // slot counts as free.
            r.first = blocks[k].first;
            r.count = blocks[k].count;
            r.started = true;
            break;
        }
    }
}

bool CKExportReadAhead::Holds(int64_t first, int32_t count) const
{
    return Holding(first, count) >= 0;
}

void CKExportReadAhead::Take(int64_t first, int32_t count, std::unique_ptr<DataReadRequest>& into)
{
    const int k = Holding(first, count);
    if (k < 0)
        throw new CKError("Coding error: no read ahead to take.", "CKExportReadAhead::Take");
    Read& r = reads_[k];
    r.started = false;
    r.sent.Wait();
    std::swap(into, r.request);
}

void CKExportReadAhead::Drop(Read& r)
{
    r.started = false;
    try {
        // The wait cannot be skipped even for an unwanted read, since its request may be sent
        // again by the next Want.
        r.sent.Wait();
    } catch (CKError* e) {
        delete e; // of a read no one takes
    }
}

void CKExportReadAhead::Cancel()
{
    for (Read& r : reads_)
        Drop(r);
}

void CKExportReadAhead::FreeSamples()
{
    // Reads must have ended before the arrays they fill are freed.
    Cancel();
    for (Read& r : reads_)
        if (r.request && r.request->data)
            r.request->data->DeleteData();
}

int64_t CKExportReadAhead::HeldSamples() const
{
    int64_t held = 0;
    for (const Read& r : reads_) {
        // A read of 1000 points counts as 1000 until it has been waited for; after that the
        // array's own count is used, say 600 for a short read.
        if (r.sent.Sent())
            held += r.count; // the most the read under way will leave here
        else if (r.request && r.request->data)
            held += r.request->data->numPoints;
    }
    return held;
}
