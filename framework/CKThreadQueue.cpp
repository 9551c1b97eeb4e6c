/*
 * Passes messages from any thread to one owning worker through a fixed ring, with a deque behind
 * it for messages whose sender must not wait. One lock guards both, along with the closed flag,
 * the owner and the wake target; functions ending in Locked expect it held. Whatever takes
 * messages out of the ring moves the deque's front into the free room before unlocking, which
 * keeps the order. Dropped messages are collected under the lock and disposed after it is
 * released. An open queue raises on a put until Initialize has run, and Close makes puts fail
 * until Initialize runs again.
 */
#include "framework/CKThreadQueue.h"

#include "framework/CKError.h"
#include "platform/Gui.h"
#include "platform/UiThread.h"

#include <atomic>
#include <chrono>
#include <new>
#include <span>

namespace {

// A test's observer of the queues; costs one atomic load while none is set.
class Observer {
public:
    void Set(CKThreadQueue::PutObserver observer)
    {
        std::lock_guard<std::mutex> hold(lock_);
        // An empty function is stored as null, so that set_ goes false and Show returns early
        // again.
        observer_ = observer ? std::make_shared<CKThreadQueue::PutObserver>(std::move(observer)) : nullptr;
        set_ = observer_ != nullptr;
    }
    void Show(const CKThreadQueue& queue, const CKQueueMessage& message)
    {
        if (!set_.load())
            return;
        // The shared copy keeps the observer alive while it runs, even if another thread replaces
        // it, and lets it run without lock_ held, so it may call Set itself.
        std::shared_ptr<CKThreadQueue::PutObserver> observer;
        {
            std::lock_guard<std::mutex> hold(lock_);
            observer = observer_;
        }
        if (observer)
            (*observer)(queue, message);
    }

private:
    std::atomic<bool> set_{false};
    std::mutex lock_;
    std::shared_ptr<CKThreadQueue::PutObserver> observer_;
};

Observer gPuts;
Observer gRefusals;

void Observe(const CKThreadQueue& queue, const CKQueueMessage& message)
{
    gPuts.Show(queue, message);
}

// Drops messages outside the queue lock: a payload's dispose may take other
// locks (a get/set record completes under the get/set lock).
void DisposeAll(const std::deque<CKQueueMessage>& dropped, const char* where)
{
    for (const CKQueueMessage& m : dropped)
        m.Dispose(where);
}

// Drops what a closed queue refuses.
template <class Messages>
void Refuse(const CKThreadQueue& queue, const Messages& refused, const char* where)
{
    // Two passes: the observer sees each refused message before any payload is freed.
    for (const CKQueueMessage& m : refused)
        gRefusals.Show(queue, m);
    for (const CKQueueMessage& m : refused)
        m.Dispose(where);
}

// Allocation failures surface as either form, depending on whether the
// program's allocation-failure handler is installed.
template <class Make>
auto MakeOrRaise(Make make, const char* text) -> decltype(make())
{
    // CKError is thrown by pointer, so the caught one is deleted here before its replacement is
    // raised.
    try {
        return make();
    } catch (CKError* e) {
        delete e;
    } catch (const std::bad_alloc&) {
    }
    throw new CKError(text, "CKThreadQueue::Initialize");
}

// Starts at 0 in each thread, so a thread's waits are unbounded until it opens a scope.
thread_local int tRequestTimeLimitMs = 0;

} // namespace

CKRequestTimeLimit::CKRequestTimeLimit(int ms) : previous_(tRequestTimeLimitMs)
{
    // A scope of 0 or less lifts an outer bound: 0 inside 500 waits without limit, and the
    // destructor brings 500 back.
    tRequestTimeLimitMs = ms > 0 ? ms : 0;
}

CKRequestTimeLimit::~CKRequestTimeLimit()
{
    tRequestTimeLimitMs = previous_;
}

int CKRequestTimeLimit::Current()
{
    return tRequestTimeLimitMs;
}

CKThreadQueue::CKThreadQueue() = default;

CKThreadQueue::~CKThreadQueue()
{
    std::deque<CKQueueMessage> dropped;
    {
        std::lock_guard<std::mutex> hold(lock);
        TakeAllLocked(dropped);
    }
    DisposeAll(dropped, "CKThreadQueue::~CKThreadQueue");
}

void CKThreadQueue::TakeAllLocked(std::deque<CKQueueMessage>& out)
{
    // Oldest first, across the end of the ring: readIndex 28 with count 4 visits 28, 29, 0 and 1.
    // Before Initialize count is 0, so the modulo by a zero capacity is not reached.
    for (int i = 0; i < count; ++i)
        out.push_back(messages[(readIndex + i) % capacity]);
    // These were put after everything in the ring, so they follow it.
    for (const CKQueueMessage& m : overflow)
        out.push_back(m);
    overflow.clear();
    readIndex = 0;
    writeIndex = 0;
    count = 0;
    if (messageEvent)
        messageEvent->Reset();
}

void CKThreadQueue::Initialize()
{
    std::deque<CKQueueMessage> dropped;
    {
        std::lock_guard<std::mutex> hold(lock);
        TakeAllLocked(dropped);
        // Frees the event, so a pointer taken earlier from MessageEvent must no longer be in use.
        messageEvent.reset();
        messages.reset();
        capacity = 0;
        closed = false;
    }
    roomFreed.notify_all();
    DisposeAll(dropped, "CKThreadQueue::Initialize");

    // Both allocations are made without the lock and into locals; if either raises, capacity is
    // still 0 and puts raise instead of touching a null ring.
    auto event = MakeOrRaise([] { return std::make_unique<plat::Event>(); },
                             "Error creating event for signaling that messages are in the queue.");
    auto slots = MakeOrRaise([] { return std::make_unique<CKQueueMessage[]>(kCapacity); },
                             "Error creating message queue.");
    std::lock_guard<std::mutex> hold(lock);
    messageEvent = std::move(event);
    messages = std::move(slots);
    // Last: a queue whose set-up failed stays unusable.
    capacity = kCapacity;
}

void CKThreadQueue::AppendLocked(const CKQueueMessage& message, bool signal)
{
    // The caller must have checked count < capacity. In a full ring writeIndex equals readIndex,
    // and this would overwrite the oldest message.
    messages[writeIndex] = message;
    writeIndex = (writeIndex + 1) % capacity;
    ++count;
    if (signal)
        SignalLocked();
}

void CKThreadQueue::SignalLocked()
{
    messageEvent->Set();
    // Under the lock: the owner cannot have ended and gone in between.
    if (wakeTarget)
        wakeTarget->Wake();
}

// Moves the owner's waiting messages into the ring as room frees up.
void CKThreadQueue::RefillLocked()
{
    // Only the owner takes messages out, so it is awake: no wake needed.
    while (count < capacity && !overflow.empty()) {
        AppendLocked(overflow.front(), false);
        overflow.pop_front();
        messageEvent->Set();
    }
    // The event is manual-reset, so it stays set until someone resets it; that must happen only
    // once nothing waits.
    if (count == 0 && messageEvent)
        messageEvent->Reset();
}

void CKThreadQueue::SetPutObserver(PutObserver observer)
{
    gPuts.Set(std::move(observer));
}

void CKThreadQueue::SetRefusalObserver(PutObserver observer)
{
    gRefusals.Set(std::move(observer));
}

bool CKThreadQueue::PutMessage(const CKQueueMessage& message)
{
    return Put(message, true);
}

bool CKThreadQueue::PutMessageNoWait(const CKQueueMessage& message)
{
    return Put(message, false);
}

bool CKThreadQueue::PutMessagesNoWait(const CKQueueMessage* batch, int n)
{
    // An empty batch succeeds even on a closed or uninitialized queue, since nothing is lost.
    if (!batch || n <= 0)
        return true;
    for (int i = 0; i < n; ++i)
        Observe(*this, batch[i]);
    std::unique_lock<std::mutex> hold(lock);
    if (closed) {
        // Unlocked first, because the observer and the dispose functions may take other locks.
        hold.unlock();
        Refuse(*this, std::span<const CKQueueMessage>(batch, static_cast<std::size_t>(n)),
               "CKThreadQueue::PutMessage");
        return false;
    }
    if (capacity == 0) {
        hold.unlock();
        for (int i = 0; i < n; ++i)
            batch[i].Dispose("CKThreadQueue::PutMessage");
        throw new CKError("Coding error: Initialize() must be called first.", "CKThreadQueue::PutMessage");
    }
    // The mark belongs to the putting thread, so it is read here and not when the message is
    // served.
    const bool fromClient = CKClientCommandScope::Active();
    for (int i = 0; i < n; ++i) {
        CKQueueMessage stamped = batch[i];
        stamped.fromClient = stamped.fromClient || fromClient;
        // With 28 messages waiting, a batch of 5 puts two in the ring and three behind it.
        if (count == capacity)
            overflow.push_back(stamped); // kept in order behind the ring
        else
            AppendLocked(stamped, false);
    }
    SignalLocked();
    return true;
}

bool CKThreadQueue::Put(const CKQueueMessage& message, bool mayWait)
{
    Observe(*this, message);
    // Asked before the queue lock is taken: no lock is held while another is taken.
    const bool onGuiThread = plat::Gui::IsGuiThread();
    const bool fromClient = CKClientCommandScope::Active();
    std::unique_lock<std::mutex> hold(lock);
    // Closed is tested first: a queue closed before it was ever initialized refuses with false
    // instead of raising.
    if (!closed && capacity == 0) {
        hold.unlock();
        // What the message carries is freed here as for any refused put.
        message.Dispose("CKThreadQueue::PutMessage");
        throw new CKError("Coding error: Initialize() must be called first.",
                          "CKThreadQueue::PutMessage");
    }
    // The owner is left out because only it makes room by serving; waiting here, it would wait for
    // itself.
    if (mayWait && !closed && count == capacity && owner != std::this_thread::get_id()) {
        // Closing counts as room, so that a waiting sender wakes and reaches the refusal below.
        auto hasRoom = [this] { return closed || count < capacity; };
        if (onGuiThread) {
            // The GUI thread keeps serving while it waits: the worker it waits
            // for may need the GUI to get to its next message.
            while (!hasRoom()) {
                // Released so that the worker can take messages, and GUI requests can put some,
                // while pending work runs.
                hold.unlock();
                plat::Gui::ProcessPending();
                hold.lock();
                // The wait is cut off after 1 ms so that new GUI requests are soon served, even if
                // no room appears.
                roomFreed.wait_for(hold, std::chrono::milliseconds(1), hasRoom);
            }
        } else if (const int limit = CKRequestTimeLimit::Current(); limit > 0) {
            // False only if there is still no room when the time is up. The message was never
            // queued, so it is disposed here.
            if (!roomFreed.wait_for(hold, std::chrono::milliseconds(limit), hasRoom)) {
                hold.unlock();
                message.Dispose("CKThreadQueue::PutMessage");
                throw new CKError(kNoAnswerText, "CKThreadQueue::PutMessage");
            }
        } else {
            roomFreed.wait(hold, hasRoom);
        }
    }
    // Tested after the wait, since the queue may have closed during it.
    if (closed) {
        hold.unlock();
        Refuse(*this, std::span<const CKQueueMessage>(&message, 1), "CKThreadQueue::PutMessage");
        return false;
    }
    CKQueueMessage stamped = message;
    stamped.fromClient = stamped.fromClient || fromClient;
    // Only the owner and no-wait senders get here with a full ring; the others waited until there
    // was room.
    if (count == capacity) {
        overflow.push_back(stamped); // kept in order behind the ring
        SignalLocked();
    } else {
        AppendLocked(stamped);
    }
    return true;
}

bool CKThreadQueue::PutMessage(int32_t id, intptr_t param1, intptr_t param2)
{
    return PutMessage(CKQueueMessage(id, param1, param2));
}

bool CKThreadQueue::PutMessage(int32_t id)
{
    return PutMessage(CKQueueMessage(id));
}

bool CKThreadQueue::RetrieveMessage(CKQueueMessage* out)
{
    if (!out)
        throw new CKError("Null pointer to input parameter.", "CKThreadQueue::RetrieveMessage");
    {
        std::lock_guard<std::mutex> hold(lock);
        // An empty ring means an empty overflow too, so the ring's count is enough.
        if (count == 0)
            return false;
        *out = messages[readIndex];
        readIndex = (readIndex + 1) % capacity;
        --count;
        // Done before unlocking; otherwise another sender could take the free slot ahead of older
        // messages in the overflow.
        RefillLocked();
    }
    // Wakes every waiting sender, and each checks again for room: if the refill used up the slot,
    // they go on waiting.
    roomFreed.notify_all();
    return true;
}

bool CKThreadQueue::IsMessageInQueue(int32_t id, bool remove)
{
    // Copied out so that its payload can be freed after the lock is released.
    CKQueueMessage removed;
    {
        std::lock_guard<std::mutex> hold(lock);
        int found = -1;
        for (int i = 0; i < count && found < 0; ++i)
            if (messages[(readIndex + i) % capacity].id == id)
                found = i;
        if (found >= 0) {
            if (!remove)
                return true;
            removed = messages[(readIndex + found) % capacity];
            // Close the gap: later messages move one slot toward the front.
            for (int i = found; i + 1 < count; ++i)
                messages[(readIndex + i) % capacity] = messages[(readIndex + i + 1) % capacity];
            --count;
            // Adding capacity keeps the index from going negative: with 30 slots, 0 steps back to
            // 29.
            writeIndex = (writeIndex + capacity - 1) % capacity;
            RefillLocked();
        } else {
            // Searched only when the ring has no match, so the message found is the oldest with
            // this id. Erasing here leaves no gap in the ring and needs no refill.
            auto it = overflow.begin();
            while (it != overflow.end() && it->id != id)
                ++it;
            if (it == overflow.end())
                return false;
            if (!remove)
                return true;
            removed = *it;
            overflow.erase(it);
        }
    }
    roomFreed.notify_all();
    removed.Dispose("CKThreadQueue::IsMessageInQueue");
    return true;
}

int CKThreadQueue::RemoveMessagesIf(bool (*match)(const CKQueueMessage& message))
{
    std::deque<CKQueueMessage> removed;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (capacity == 0)
            return 0;
        std::deque<CKQueueMessage> all;
        // Empties the queue and resets the event, then puts the kept messages back in order. Each
        // append sets the event again, so it stays reset if all were picked. With 32 waiting and 5
        // picked, the other 27 all fit in the ring.
        TakeAllLocked(all);
        for (const CKQueueMessage& m : all) {
            if (match(m))
                removed.push_back(m);
            else if (count < capacity)
                AppendLocked(m);
            else
                overflow.push_back(m);
        }
    }
    roomFreed.notify_all();
    DisposeAll(removed, "CKThreadQueue::RemoveMessagesIf");
    return static_cast<int>(removed.size());
}

bool CKThreadQueue::AnyMessageIf(bool (*match)(const CKQueueMessage& message)) const
{
    std::lock_guard<std::mutex> hold(lock);
    for (int i = 0; i < count; ++i)
        if (match(messages[(readIndex + i) % capacity]))
            return true;
    for (const CKQueueMessage& m : overflow)
        if (match(m))
            return true;
    return false;
}

void CKThreadQueue::SetWakeTarget(plat::UiThread* loop)
{
    std::lock_guard<std::mutex> hold(lock);
    // Puts call Wake under this same lock, so once a call with null returns, no put can still
    // reach the old loop, and it may be destroyed.
    wakeTarget = loop;
}

void CKThreadQueue::SetOwnerThread(std::thread::id newOwner)
{
    std::lock_guard<std::mutex> hold(lock);
    // Until this is set, owner matches no running thread, so the worker's own puts could wait for
    // room like any sender's.
    owner = newOwner;
}

bool CKThreadQueue::IsOwnerThread() const
{
    std::lock_guard<std::mutex> hold(lock);
    return owner == std::this_thread::get_id();
}

void CKThreadQueue::Close()
{
    std::deque<CKQueueMessage> dropped;
    {
        std::lock_guard<std::mutex> hold(lock);
        // Set under the same lock that empties the queue, so no message can slip in afterwards and
        // stay unserved.
        closed = true;
        if (capacity > 0)
            TakeAllLocked(dropped);
    }
    // Senders waiting for room wake, see closed, and dispose their own messages in Put.
    roomFreed.notify_all();
    Refuse(*this, dropped, "CKThreadQueue::Close");
}

bool CKThreadQueue::IsClosed() const
{
    std::lock_guard<std::mutex> hold(lock);
    return closed;
}

bool CKThreadQueue::WaitForMessage(int ms) const
{
    // The pointer is fetched under the lock but waited on without it, so puts can go on and set
    // the event.
    const plat::Event* event = MessageEvent();
    return event && event->WaitFor(ms);
}

const plat::Event* CKThreadQueue::MessageEvent() const
{
    std::lock_guard<std::mutex> hold(lock);
    return messageEvent.get();
}

int CKThreadQueue::Count() const
{
    std::lock_guard<std::mutex> hold(lock);
    // May exceed the ring's size: 30 in the ring and 4 behind it give 34.
    return count + static_cast<int>(overflow.size());
}
