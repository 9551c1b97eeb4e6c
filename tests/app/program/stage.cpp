#include "stage.h"

#include "platform/testsupport/QtProbe.h"
#include "tests/common/Sanitizers.h"

#include <chrono>

int StageBoundMs(int ms)
{
#if defined(LV_THREAD_SANITIZER)
    return ms * 6;
#elif defined(LV_ADDRESS_SANITIZER)
    return ms * 3;
#else
    return ms;
#endif
}

void RunStage(int timeoutMs, const std::function<void()>& act, std::function<bool()> done,
              std::function<void(bool held, long long ms)> then)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    if (act)
        act();
    const auto limit = start + std::chrono::milliseconds(StageBoundMs(timeoutMs));
    plat::probe::PollUntil(
        10, [done, limit] { return done() || Clock::now() > limit; },
        [done, start, then] {
            const bool held = done();
            then(held, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
        });
}
