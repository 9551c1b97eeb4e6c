#pragma once
// A worker's message queue: a ring of 30 messages that any thread may put into
// and only the owning worker takes out of, with a manual-reset event that is set
// exactly while messages wait.
//
// Beyond the ring:
// - the owning thread never waits for room in its own queue, and no sender
//   waits with PutMessageNoWait: past a full ring such messages wait behind
//   the ring, in order;
// - a closed queue (its worker has stopped serving) refuses messages at once,
//   and every message dropped unserved frees what it carries (see
//   CKQueueMessage::dispose), so requests waiting on it are released.

#include "platform/Event.h"

namespace plat {
class UiThread;
}

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Message ids, one numbering for the whole program.
enum ThreadMsg : int32_t {
    MsgQuit = 1,
    MsgGetParam = 2,
    MsgSetParam = 3,
    MsgSetParamNoWait = 4,
    MsgSaveSettings = 5,
    MsgRecallSettings = 6,
    MsgPreset = 7,
    MsgResetForNewFile = 8,
    MsgSessionStart = 9,
    MsgSessionStop = 10,
    MsgSessionPause = 11,
    MsgSessionContinue = 12,
    MsgPlotShowPlot = 13,
    MsgPlotCreatePlot = 14,
    MsgPlotDestroyPlot = 15,
    MsgPlotDrawPlot = 16,
    MsgPlotResetPlot = 17,
    MsgPlotSaveToFile = 18,
    MsgPlotRearrangePlots = 19,
    MsgSetWindowPosition = 20,
    MsgShowDialog = 21,
    MsgRefreshDialog = 22,
    MsgSearchResultReset = 23,
    MsgSearchResultShowWindow = 24,
    MsgSearchResultShowResult = 25,
    MsgSearchResultSortResult = 26,
    MsgSearchResultSaveResult = 27,
    // A waiting request that does nothing: served in turn, so its answer
    // tells the requester that everything queued before it has been served
    // (CKUIThread::WaitUntilServed). The base serves it; no worker handles it.
    MsgSync = 28,
    // To the data manager: open the recording named on the command line, now
    // that the startup settings are recalled (nothing when none is waiting).
    MsgOpenStartupInput = 29,
    // To the remote manager as the program's end begins: the client's
    // commands end (the one under way is finished, the rest dropped) while
    // every worker still serves, and the manager then quits by itself.
    MsgEndClient = 30,
};

struct CKQueueMessage {
    // Frees what the message owns when it is dropped unserved: its receiver has
    // stopped serving, does not handle the id, or removed it from its queue.
    // `where` names the function that dropped it. Null for messages that own
    // nothing.
    using DisposeFn = void (*)(const CKQueueMessage& message, const char* where);

    int32_t id = 0;
    intptr_t param1 = 0;
    intptr_t param2 = 0;
    DisposeFn dispose = nullptr;
    // Put by a remote client's command (CKClientCommandScope on the putting
    // thread): the queue sets it, and the worker serves the message under
    // the same mark, so that its failures are the client's.
    bool fromClient = false;

    CKQueueMessage() = default;
    CKQueueMessage(int32_t newId, intptr_t p1 = 0, intptr_t p2 = 0, DisposeFn fn = nullptr)
        : id(newId), param1(p1), param2(p2), dispose(fn)
    {
    }

    void Dispose(const char* where) const
    {
        if (dispose)
            dispose(*this, where);
    }

    // Dispose functions for a heap object in param1 or param2.
    template <class T>
    static void DeleteParam1(const CKQueueMessage& m, const char*)
    {
        delete reinterpret_cast<T*>(m.param1);
    }
    template <class T>
    static void DeleteParam2(const CKQueueMessage& m, const char*)
    {
        delete reinterpret_cast<T*>(m.param2);
    }
};

// While one lives, the waits of this thread's requests are bounded: a put
// into a full ring gives up after `ms` (the message is dropped and its payload
// freed) and so does the wait for a get or set request to be served (the
// record is then left to the receiver, which frees it). Either raises
// kNoAnswerText. Scopes nest; the innermost wins. A server that takes
// requests from outside uses it so that one stuck worker cannot stall it.
class CKRequestTimeLimit {
public:
    explicit CKRequestTimeLimit(int ms);
    ~CKRequestTimeLimit();
    CKRequestTimeLimit(const CKRequestTimeLimit&) = delete;
    CKRequestTimeLimit& operator=(const CKRequestTimeLimit&) = delete;

    // The bound of this thread in ms; 0 for none.
    static int Current();

private:
    int previous_;
};

class CKThreadQueue {
public:
    static constexpr int kCapacity = 30;
    // The error of a request whose receiver does not serve its queue.
    static constexpr const char* kNotServingText =
        "The receiving thread is not serving its message queue.";
    // The error of a request that ran out of its CKRequestTimeLimit.
    static constexpr const char* kNoAnswerText = "The receiving thread did not answer in time.";

    CKThreadQueue();
    // Frees the payloads of messages never served.
    ~CKThreadQueue();
    CKThreadQueue(const CKThreadQueue&) = delete;
    CKThreadQueue& operator=(const CKThreadQueue&) = delete;

    // Makes the queue usable (again): what waited is dropped, a closed queue
    // opens.
    void Initialize();

    // Any thread. A message put under a CKClientCommandScope is marked
    // fromClient. Waits while the ring is full, except on the owning thread
    // (and serves GUI requests meanwhile on the GUI thread). False when the
    // queue is closed: the message was dropped and its payload freed. Under a
    // CKRequestTimeLimit a wait for room that runs out drops the message the
    // same way and raises kNoAnswerText.
    bool PutMessage(const CKQueueMessage& message);
    bool PutMessage(int32_t id, intptr_t param1, intptr_t param2);
    bool PutMessage(int32_t id);
    // The same without ever waiting for room: a sender that must not block
    // (a no-wait request, whose receiver may itself be waiting for the
    // sender) queues behind a full ring.
    bool PutMessageNoWait(const CKQueueMessage& message);
    // `count` messages as PutMessageNoWait would put them one after the
    // other, in order, under one lock and with one wake-up of the owner: a
    // sender of many at a time wakes the owner once, not once a message.
    // False when the queue is closed: every one was dropped and its payload
    // freed.
    bool PutMessagesNoWait(const CKQueueMessage* batch, int count);

    // The owner: the oldest message, false when none waits.
    bool RetrieveMessage(CKQueueMessage* out);
    // Whether a message with `id` waits; with `remove`, the oldest one is also
    // taken out (and its payload freed).
    bool IsMessageInQueue(int32_t id, bool remove);

    // Takes every waiting message that `match` picks out of the queue (and
    // frees their payloads); the others keep their order. `match` runs with
    // the queue locked: it only looks at the message. The count taken.
    int RemoveMessagesIf(bool (*match)(const CKQueueMessage& message));
    // Whether a waiting message (behind a full ring too) is one `match` picks;
    // `match` runs as for RemoveMessagesIf.
    bool AnyMessageIf(bool (*match)(const CKQueueMessage& message)) const;

    // The loop that takes messages out, woken by every message put (the
    // owner sleeps while its queue is empty). Null for none.
    void SetWakeTarget(plat::UiThread* loop);

    // The thread that takes messages out.
    void SetOwnerThread(std::thread::id owner);
    bool IsOwnerThread() const;

    // Stops accepting: waiting messages are dropped (payloads freed, waiting
    // requests released with an error) and later puts fail at once.
    void Close();
    bool IsClosed() const;

    // Waits at most `ms` for the message event; true when messages wait.
    // (Workers do not poll with it: their loop sleeps until a put wakes it.)
    bool WaitForMessage(int ms) const;
    // The message event; null until Initialize.
    const plat::Event* MessageEvent() const;
    // Messages waiting, those behind a full ring included.
    int Count() const;

    // For tests that check what commands send: while an observer is set,
    // every message offered to any queue is shown to it first, on the putting
    // thread, with no queue lock held. A get/set record in param1 is complete
    // at that moment. Null removes the observer.
    using PutObserver = std::function<void(const CKThreadQueue& queue, const CKQueueMessage& message)>;
    static void SetPutObserver(PutObserver observer);
    // For tests of the way out: while an observer is set, every message that
    // a closed queue refuses (put after it closed, or still waiting when it
    // closed) is shown to it, on the refusing thread, with no queue lock
    // held, before what it carries is freed. Null removes the observer.
    static void SetRefusalObserver(PutObserver observer);

private:
    void TakeAllLocked(std::deque<CKQueueMessage>& out);
    void RefillLocked();
    // Into the ring; with `signal` false the caller sets the event once it
    // has put all it puts.
    void AppendLocked(const CKQueueMessage& message, bool signal = true);
    bool Put(const CKQueueMessage& message, bool mayWait);
    // Sets the message event and wakes the owner's loop.
    void SignalLocked();

    int readIndex = 0;
    int writeIndex = 0;
    int capacity = 0;
    int count = 0;
    std::unique_ptr<plat::Event> messageEvent;
    mutable std::mutex lock;
    std::unique_ptr<CKQueueMessage[]> messages;

    // Messages that did not fit (the owner's and no-wait ones), in order;
    // non-empty only while the ring is full.
    std::deque<CKQueueMessage> overflow;
    bool closed = false;
    std::thread::id owner;
    plat::UiThread* wakeTarget = nullptr;
    std::condition_variable roomFreed;
};
