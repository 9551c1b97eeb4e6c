#include "platform/Event.h"

#include <chrono>

namespace plat {

void Event::Set()
{
    // Notified under the lock: a woken waiter may destroy the event (a
    // completed request's record) as soon as the lock is free.
    std::lock_guard<std::mutex> hold(lock_);
    // Waiters only ever wait while it is clear, so an event already set has
    // none to wake: a queue that sets it for every message put wakes its
    // owner once, not once a message.
    if (set_)
        return;
    set_ = true;
    changed_.notify_all();
}

void Event::Reset()
{
    std::lock_guard<std::mutex> hold(lock_);
    set_ = false;
}

bool Event::IsSet() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return set_;
}

void Event::Wait() const
{
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return set_; });
}

bool Event::WaitFor(int ms) const
{
    std::unique_lock<std::mutex> hold(lock_);
    if (ms <= 0)
        return set_;
    return changed_.wait_for(hold, std::chrono::milliseconds(ms), [this] { return set_; });
}

} // namespace plat
