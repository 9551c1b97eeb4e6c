#pragma once
// A thread with its own event loop: window events (functions posted to it) are
// served in the order they came, and between them the owner's idle step runs
// again and again while it asks for more. The event channel is unbounded, so
// posting never blocks, not even from the thread itself.
//
// The loop serves events only while it runs: posts before Start or after the
// loop has ended fail, and calls still waiting when it ends are released
// unrun.

#include "platform/Event.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace plat {

class UiThread {
public:
    struct Hooks {
        // Runs first on the new thread; false (or an exception) ends the thread
        // before its loop.
        std::function<bool()> initInstance;
        // One idle step; true asks for another one before the thread sleeps.
        // Once it returns false the thread sleeps until an event, a due timer,
        // a quit or a Wake.
        std::function<bool(long idleCount)> onIdle;
        // Runs on the thread after the loop (also after a failed start).
        std::function<void()> exitInstance;
        // Receives what an event, idle step or hook let escape; without it the
        // process-wide last-resort handler does.
        std::function<void(std::exception_ptr)> onException;
    };

    UiThread() = default;
    // Ends the loop and waits for the thread, if it still runs.
    ~UiThread();
    UiThread(const UiThread&) = delete;
    UiThread& operator=(const UiThread&) = delete;

    // Creates the thread. False when it cannot be created or was started before.
    bool Start(Hooks hooks);

    // Any thread. False when the loop does not serve events.
    bool Post(std::function<void()> event);
    // Any thread: runs `event` on the thread once `delayMs` milliseconds have
    // passed (never sooner), between other events; events due at the same
    // time run in the order they were posted. False when the loop does not
    // serve events. A loop that ends first drops it unrun.
    bool PostAfter(int delayMs, std::function<void()> event);
    // Runs `fn` on the thread and waits for it (directly on the thread itself).
    // An exception of `fn` is rethrown here. False when the loop did not run it.
    bool Call(const std::function<void()>& fn);
    // Any thread: the loop ends after the current event or idle step; events
    // still waiting are dropped.
    void PostQuit(int exitCode = 0);
    // Any thread: the loop runs its idle step again, now if it sleeps, else
    // after the current step (a wake is never lost between an idle step that
    // found nothing to do and the sleep after it). Modal loops sleep on.
    void Wake();

    // On the thread itself: serves events (no idle steps) until `done` holds or
    // the thread is asked to quit. False when it ended by a quit.
    bool RunModalLoop(const std::function<bool()>& done);

    bool IsCurrent() const;
    // The UiThread whose loop runs on the calling thread, or null.
    static UiThread* Current();
    // True from Start until the loop has ended.
    bool IsServing() const { return serving_.load(); }
    // Waits for the thread to end (serving GUI requests when called on the GUI
    // thread). Not on the thread itself.
    void Join();
    // Join with a bound: waits at most `timeoutMs` for the thread to end
    // (serving GUI requests meanwhile on the GUI thread) and joins it. True
    // when the thread has ended or never ran; false when it still runs (it is
    // then left alone) or when called on the thread itself.
    bool JoinFor(int timeoutMs);
    int ExitCode() const { return exitCode_.load(); }

private:
    struct Channel;
    void Main();
    // With `wakeable`, a Wake ends the wait too.
    bool ServeOneEvent(bool wait, bool wakeable = false);
    void Guard(const std::function<void()>& fn);
    void CloseChannel();
    // Moves the timers that are due to the events (lock_ held).
    void TakeDueTimersLocked();

    Hooks hooks_;
    std::thread thread_;
    std::atomic<std::thread::id> id_{};
    std::atomic<bool> serving_{false};
    std::atomic<int> exitCode_{0};
    Event ended_;

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> events_;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> timers_;
    bool open_ = false;
    bool quit_ = false;
    bool woken_ = false; // a Wake since the last idle step began
};

} // namespace plat
