#pragma once
// Shared by the blocking calls of the GUI and of UI threads: the waiter learns
// whether its function ran, and is released even when the request is dropped
// unrun (the serving loop ended, the GUI went away).

#include "platform/Event.h"

#include <exception>
#include <functional>
#include <memory>

namespace plat::detail {

struct CallState {
    Event done;
    bool ran = false;
    std::exception_ptr error;
};

struct CallRelease {
    std::shared_ptr<CallState> state;
    ~CallRelease() { state->done.Set(); }
};

// The request to post for a blocking call of `fn`; `fn` must outlive the wait.
inline std::function<void()> MakeCallRequest(const std::shared_ptr<CallState>& state,
                                             const std::function<void()>* fn)
{
    // Built in place: a temporary CallRelease would release the waiter at once.
    std::shared_ptr<CallRelease> release(new CallRelease{state});
    return [release, fn] {
        CallState& s = *release->state;
        try {
            (*fn)();
        } catch (...) {
            s.error = std::current_exception();
        }
        s.ran = true;
        s.done.Set();
    };
}

} // namespace plat::detail
