#include "platform/Unhandled.h"

#include <atomic>

namespace plat {

namespace {
std::atomic<UnhandledHandler> gHandler{nullptr};
} // namespace

void SetUnhandledHandler(UnhandledHandler handler)
{
    gHandler.store(handler);
}

void HandleUnhandled(std::exception_ptr error) noexcept
{
    UnhandledHandler handler = gHandler.load();
    if (!handler || !error)
        return;
    try {
        handler(error);
    } catch (...) {
        // The handler itself failed; there is nowhere further to go.
    }
}

} // namespace plat
