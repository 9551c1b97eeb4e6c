/*
 * Either sleeps or, while recording is on, notes the requested pause; one mutex guards the flag
 * and the list for all threads.
 */
#include "platform/Sleep.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace plat {

namespace {
std::mutex gSleepLock;
bool gRecording = false;
std::vector<int> gPauses;
} // namespace

void SleepMs(int ms)
{
    {
        // The lock ends with this block, before the real sleep, so sleeping threads do not hold
        // each other up.
        std::lock_guard<std::mutex> hold(gSleepLock);
        if (gRecording) {
            gPauses.push_back(ms);
            return;
        }
    }
    if (ms <= 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

SleepRecorder::SleepRecorder()
{
    std::lock_guard<std::mutex> hold(gSleepLock);
    gRecording = true;
    gPauses.clear();
}

SleepRecorder::~SleepRecorder()
{
    std::lock_guard<std::mutex> hold(gSleepLock);
    gRecording = false;
    gPauses.clear();
}

std::vector<int> SleepRecorder::Pauses() const
{
    std::lock_guard<std::mutex> hold(gSleepLock);
    return gPauses;
}

} // namespace plat
