#pragma once
// Pauses of the program go through SleepMs so tests can record them instead of
// waiting for them.

#include <vector>

namespace plat {

// Sleeps for `ms` milliseconds; 0 or less only yields the processor. While a
// SleepRecorder exists, the pause is recorded and not slept.
void SleepMs(int ms);

// While alive, every SleepMs of the process is recorded instead of slept.
// Only one recorder may exist at a time.
class SleepRecorder {
public:
    SleepRecorder();
    ~SleepRecorder();
    SleepRecorder(const SleepRecorder&) = delete;
    SleepRecorder& operator=(const SleepRecorder&) = delete;

    // The pauses asked for so far, in call order.
    std::vector<int> Pauses() const;
};

} // namespace plat
