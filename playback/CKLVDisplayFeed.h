#pragma once
// How the playback session hands its blocks and spectra to a display manager
// without waiting for the manager to serve each one.
//
// A feed is a ring of reusable copies, made once. Each copy travels as the
// managers' ordinary new-data set request (MsgSetParam, the plot's parameter
// id and PlotType, the copy in the record), put into each manager's queue
// without waiting for room there. One copy serves every display that takes
// it, on one manager's thread or on several: each display has its own
// request, and nobody writes the copy until all of them are done. A manager
// serves its requests in queue order, as a request of any sender, and
// completes them; the copy is then free again. So a display still takes in
// every block in order, and the session's resets and settings, which travel
// through the same queue, fall between the blocks exactly where the session
// sent them.
//
// A spectrum's copy can carry its levels (dBm of each point), worked out
// once by the sender for the displays that draw levels (the scrolling
// spectrogram and the persistence spectrum) rather than by each of them.
//
// Copies are held back and put into the queue a few at a time (Flush), so
// that a display that has caught up wakes once for several blocks rather
// than once for each (on a virtual machine a wake-up costs the waker
// microseconds, a good part of a small block's spectrum): the session flushes before it sends
// the manager anything else, and whenever its thread leaves its steps; a
// batch also goes when it is full or its oldest copy has waited kHoldMs.
//
// The session waits only when every copy is still on its way (the ring is
// full), and then until a quarter of the ring is free, for a bounded time: when the time runs out it serves its
// own queue and tries again, so a manager that waits on the session never
// waits on a full ring. A manager that no longer serves drops what is queued
// for it (the copies are free again at once) and refuses what comes later.
// The session withdraws the hand-offs still queued (IsFeedMessage) when a
// new recording comes, so that what it sent of the older one after the
// managers' resets were queued does not show over the new one.
//
// One thread (the session's) uses a feed; the managers only complete its
// requests.

#include "framework/CKGetSetData.h"
#include "framework/CKThreadQueue.h"
#include "signal/CKCArrayFD.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

class CKUIThread;

// A spectrum as a feed hands it out: the copy, and for the displays that
// asked for them (Target::levels) its levels, dBm of each point with a floor
// of -200 (CKArrayMath::LogMagdBm), in `levels`. Neither changes until every
// display it went to has done with it.
class CKLVFedSpectrum : public CKCSpectrumArray {
public:
    CKLVFedSpectrum() = default;
    ~CKLVFedSpectrum() override;
    CKLVFedSpectrum(const CKLVFedSpectrum&) = delete;
    CKLVFedSpectrum& operator=(const CKLVFedSpectrum&) = delete;

    // numPoints values while the copy carries its levels, else null.
    const float* Levels() const { return hasLevels_ ? levels_ : nullptr; }

    // The feed's, before it hands the copy out: works the levels out for the
    // current samples (room for them is kept from copy to copy; code 1 when
    // memory is short), or marks the copy as carrying none.
    void MakeLevels();
    void DropLevels() { hasLevels_ = false; }

private:
    float* levels_ = nullptr;
    bool hasLevels_ = false;
};

namespace lvplayback {

// Whether a queued message is a hand-off of a display feed.
bool IsFeedMessage(const CKQueueMessage& message);

// The levels that came with a spectrum's hand-off (numPoints values, see
// CKLVFedSpectrum), or null: a request from anyone but a feed, or to a
// display that did not ask for them, carries none.
const float* FedLevels(const CKGetSetData& record);

} // namespace lvplayback

// `Array` is CKCArrayTD or CKCSpectrumArray.
template <class Array>
class CKLVDisplayFeed {
public:
    // Copies on their way at most: the ring. Small arrays get the whole of
    // it, bigger ones as many as kBudgetBytes holds, down to kMinEntries
    // (see RingLength). A display that keeps up needs a few; the rest covers
    // a display thread's drawing and late wake-up, and lets the copies go in
    // big batches.
    static constexpr int kEntries = 256;
    static constexpr int kMinEntries = 64;
    // Bytes of copies a feed may hold. An array too big for its share of it
    // at kMinEntries (64 Ki samples) goes as a waiting request, without a
    // copy.
    static constexpr std::size_t kBudgetBytes = std::size_t{32} << 20;
    // Targets of one hand-off: one copy, one request per plot (two plots of
    // each of two managers).
    static constexpr int kMaxTargets = 4;
    // How long a copy is held back at most: blocks that take long to compute
    // still reach the displays at a steady pace.
    static constexpr int kHoldMs = 20;

    // A display that takes a hand-off. `to` is its manager's thread; null
    // stands for the receiver the hand-off names. `levels`: a spectrum's
    // levels go with it (spectra only).
    struct Target {
        int paramType = 0;
        int plot = 0;
        CKUIThread* to = nullptr;
        bool levels = false;
    };

    // The ring with its records; its arrays get their buffers when first
    // used. Raises code 1 when memory is short.
    CKLVDisplayFeed();
    // Waits (bounded) for the copies still queued somewhere; copies whose
    // receiver never answers are left to it rather than freed under it.
    ~CKLVDisplayFeed();
    CKLVDisplayFeed(const CKLVDisplayFeed&) = delete;
    CKLVDisplayFeed& operator=(const CKLVDisplayFeed&) = delete;

    // Whether `array` (an array of `points`) travels as a copy through the ring.
    static bool Fits(const Array& array);
    static bool Fits(int64_t points);
    // The copies on their way at most for arrays of `points` that fit, and
    // how many are held back at most before they are put into the queue:
    // half the ring, so that a display takes in one half while the sender
    // fills the other.
    static int RingLength(int64_t points);
    static int Batch(int64_t points) { return RingLength(points) / 2; }

    // True when the next Send finds a free copy; when it does not, true once
    // a quarter of the ring is free, waiting at most `ms` (held copies are
    // flushed first). Raises the error a receiver attached to a
    // hand-off it served (the data did not suit it, and the like).
    bool WaitForRoom(int ms);
    // True when every hand-off has been served or dropped, waiting at most
    // `ms`; raises as WaitForRoom.
    bool WaitForAll(int ms);

    // Hands `array` to each of the `count` targets, at its own receiver or
    // else at `to` (none with a receiver: nothing is sent): one copy for
    // them all, held back until the batch is full or Flush. Waits only for a
    // free copy (see WaitForRoom, which a caller that must not wait asks
    // first). Raises "The receiving thread is not serving its message
    // queue." when a receiver refuses, and a receiver's error as WaitForRoom.
    void Send(CKUIThread* to, const Array& array, const Target* targets, int count);
    // The copy the next Send fills, for a sender that fills it itself
    // instead of filling an array of its own that Send then copies: a block
    // cut straight into it costs one copy of its samples fewer; `points`,
    // the size it will be given, must fit. It is the sender's to write until
    // it hands it out with SendClaimed, and to read until the ring comes
    // round to it again (RingLength hand-offs later, or a claim of another
    // size; the receivers only read it meanwhile). Waits for a free copy as
    // Send does. A claim that is not handed out leaves the copy free: the
    // next Claim or Send takes it again.
    Array* Claim(int64_t points);
    // Hands the claimed copy to the `count` targets, as Send hands out its
    // copy (none with a receiver: the copy stays free).
    void SendClaimed(CKUIThread* to, const Target* targets, int count);
    // Puts the held copies into their receivers' queues, in order; raises
    // as Send.
    void Flush();
    // Frees the held copies without sending them: what was handed out of a
    // recording that has been replaced must not reach the displays.
    void Discard();

private:
    // Spectra travel as CKLVFedSpectrum, which can carry their levels.
    using Stored = std::conditional_t<std::is_same_v<Array, CKCSpectrumArray>, CKLVFedSpectrum, Array>;
    struct Entry {
        std::unique_ptr<Stored> array;
        CKGetSetData records[kMaxTargets];
        CKUIThread* to[kMaxTargets] = {};
        int used = 0;
        bool inFlight = false; // held or queued until its requests are done
    };
    // Frees an entry whose requests are all done within `ms`; false when one
    // is not.
    bool Reclaim(Entry& entry, int ms);
    // Makes the ring as long as arrays of `points` may have it: once every
    // copy is back when its length changes, whose arrays beyond the new
    // length are freed.
    void FitRingTo(int64_t points);

    std::unique_ptr<Entry[]> entries_;
    int length_ = kMinEntries; // entries in use, from the first
    int next_ = 0;             // the entry the next Send uses: the oldest in flight
    int held_ = 0;             // copies before next_ not yet in a queue
    std::chrono::steady_clock::time_point heldSince_; // when the oldest held copy was made
};
