#pragma once
// A bound on a stretch of a test that must return: code that opens a FIFO
// nobody writes to waits for a writer for good, and code that reads a device
// such as /dev/zero never comes to an end. Past the bound the test program
// ends at once (nothing else can stop a thread caught like that), saying
// what did not return, so the suite fails instead of hanging.
//
//     lvtest::Watchdog guard("opening a FIFO as a recording");
//     ... the stretch ...
//
// The bound is no speed goal: it only tells a refusal (at once) from a wait
// that never ends, on the slowest build.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace lvtest {

class Watchdog {
public:
    explicit Watchdog(std::string what, std::chrono::seconds bound = std::chrono::seconds(180))
        : what_(std::move(what)), thread_([this, bound] { Watch(bound); })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            returned_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    void Watch(std::chrono::seconds bound)
    {
        std::unique_lock<std::mutex> hold(lock_);
        if (wake_.wait_for(hold, bound, [this] { return returned_; }))
            return;
        std::fprintf(stderr, "\nFAILED: %s did not return within %lld s: it waits or reads for good.\n",
                     what_.c_str(), static_cast<long long>(bound.count()));
        std::fflush(stderr);
        std::_Exit(1);
    }

    std::string what_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool returned_ = false;
    std::thread thread_; // last: it reads the members above
};

} // namespace lvtest
