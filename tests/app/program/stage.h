#pragma once
// A stage of a probe: what the user does, and the wait for what it brings.
#include <functional>

// How long a stage waits for what it awaits before it reports that nothing
// came: `ms` is what the Release program needs on a busy desktop, with room.
// The bound only turns a hang into a report, never a slow step into a
// failure: under a sanitizer every thread runs several times slower, and on
// a loaded machine each of its wake-ups waits behind the load (under
// ThreadSanitizer a zoom tool's click took 9.4 s of a 10 s bound), so there
// the bound is wider.
int StageBoundMs(int ms);

// Runs `act` (when given), then polls every 10 ms on the GUI thread until
// `done` holds or StageBoundMs(`timeoutMs`) have passed; then calls `then` with whether
// `done` held and the milliseconds since `act`.
void RunStage(int timeoutMs, const std::function<void()>& act, std::function<bool()> done,
              std::function<void(bool held, long long ms)> then);
