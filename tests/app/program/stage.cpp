#include "stage.h"

#include "platform/testsupport/QtProbe.h"
#include "tests/common/Sanitizers.h"

#include <chrono>
#include <memory>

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
    // What held is kept as the poll saw it: a state that passes quickly may
    // be gone by the next read.
    auto held = std::make_shared<bool>(false);
    plat::probe::PollUntil(
        10,
        [done, limit, held] {
            *held = done();
            return *held || Clock::now() > limit;
        },
        [held, start, then] {
            then(*held, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
        });
}
