#pragma once
// The last-resort handler: every dispatch of the platform layer (thread events,
// GUI requests) catches what its function let escape and hands it here, so no
// error crosses an event loop. The framework installs a handler that reports
// its errors; without one, the exception is dropped.

#include <exception>

namespace plat {

using UnhandledHandler = void (*)(std::exception_ptr);

void SetUnhandledHandler(UnhandledHandler handler);
void HandleUnhandled(std::exception_ptr error) noexcept;

} // namespace plat
