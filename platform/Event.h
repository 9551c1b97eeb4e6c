#pragma once
// A manual-reset event: once set it stays set, and every waiter passes, until
// someone resets it.

#include <condition_variable>
#include <mutex>

namespace plat {

class Event {
public:
    explicit Event(bool initiallySet = false) : set_(initiallySet) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;

    // Blocks until the event is set.
    void Wait() const;
    // Waits at most `ms` milliseconds; true when the event is set.
    bool WaitFor(int ms) const;

private:
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    bool set_;
};

} // namespace plat
