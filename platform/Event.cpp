#include "platform/Event.h"

#include <chrono>

namespace plat {

void Event::Set()
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        set_ = true;
    }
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
