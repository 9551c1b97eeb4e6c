#pragma once
// A stage of a probe: what the user does, and the wait for what it brings.
#include <functional>

// Runs `act` (when given), then polls every 10 ms on the GUI thread until
// `done` holds or `timeoutMs` have passed; then calls `then` with whether
// `done` held and the milliseconds since `act`.
void RunStage(int timeoutMs, const std::function<void()>& act, std::function<bool()> done,
              std::function<void(bool held, long long ms)> then);
