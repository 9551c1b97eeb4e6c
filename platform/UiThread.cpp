/*
 * Runs a thread that alternates between queued functions and an owner's idle step. Posted
 * functions enter a queue and delayed ones a map ordered by due time, from which they move to the
 * queue; one mutex guards both along with the open, quit and woken flags, and one condition
 * variable ends the sleep. Each function runs with the mutex released, so it may post more work
 * itself. Start works once per object, and after the loop ends the channel closes before the exit
 * hook runs and the end is signalled.
 */
#include "platform/UiThread.h"

#include "platform/CallState.h"
#include "platform/Gui.h"
#include "platform/Unhandled.h"

#include <chrono>
#include <system_error>

namespace plat {

namespace {
thread_local UiThread* tCurrent = nullptr;
} // namespace

UiThread* UiThread::Current()
{
    return tCurrent;
}

UiThread::~UiThread()
{
    if (!thread_.joinable())
        return;
    if (IsCurrent()) {
        // Deleted from its own loop: nobody is left to wait for it.
        PostQuit();
        thread_.detach();
        return;
    }
    PostQuit();
    Join();
}

bool UiThread::Start(Hooks hooks)
{
    // ended_ is also set when thread creation fails, so a failed Start cannot be repeated.
    if (thread_.joinable() || ended_.IsSet())
        return false;
    hooks_ = std::move(hooks);
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Opened before the thread exists, so events posted right after Start wait for the loop.
        // Clearing quit_ means a PostQuit made before Start has no effect.
        open_ = true;
        quit_ = false;
    }
    serving_ = true;
    try {
        thread_ = std::thread([this] { Main(); });
    } catch (const std::system_error&) {
        CloseChannel();
        serving_ = false;
        ended_.Set();
        return false;
    }
    return true;
}

bool UiThread::Post(std::function<void()> event)
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!open_)
            return false;
        events_.push_back(std::move(event));
    }
    wake_.notify_all();
    return true;
}

bool UiThread::PostAfter(int delayMs, std::function<void()> event)
{
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs < 0 ? 0 : delayMs);
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!open_)
            return false;
        // Equal keys keep their order of insertion.
        timers_.emplace(due, std::move(event));
    }
    wake_.notify_all();
    return true;
}

void UiThread::TakeDueTimersLocked()
{
    const auto now = std::chrono::steady_clock::now();
    // The map is sorted by due time, so the loop stops at the first timer still in the future. Due
    // ones join the back of the queue, behind events already waiting.
    while (!timers_.empty() && timers_.begin()->first <= now) {
        events_.push_back(std::move(timers_.begin()->second));
        timers_.erase(timers_.begin());
    }
}

bool UiThread::Call(const std::function<void()>& fn)
{
    // Posting to itself and waiting would block the loop that has to serve the request.
    if (IsCurrent()) {
        fn();
        return true;
    }
    auto state = std::make_shared<detail::CallState>();
    // The request holds only the address of `fn`, so this call must not return before the request
    // is done with it.
    if (!Post(detail::MakeCallRequest(state, &fn)))
        return false;
    Gui::Wait(state->done);
    if (state->error)
        std::rethrow_exception(state->error);
    return state->ran;
}

void UiThread::PostQuit(int exitCode)
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        // The first quit decides the exit code: after PostQuit(3), the destructor's PostQuit()
        // leaves 3 in place.
        if (!quit_)
            exitCode_ = exitCode;
        quit_ = true;
    }
    wake_.notify_all();
}

void UiThread::Wake()
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Kept as a flag because a notification alone is lost when nobody is sleeping yet.
        woken_ = true;
    }
    wake_.notify_all();
}

bool UiThread::IsCurrent() const
{
    return id_.load() == std::this_thread::get_id();
}

void UiThread::Join()
{
    if (!thread_.joinable() || IsCurrent())
        return;
    // Waiting through Gui first lets the GUI thread serve requests the ending thread may still
    // make; a bare join would block both.
    Gui::Wait(ended_);
    thread_.join();
}

bool UiThread::JoinFor(int timeoutMs)
{
    if (IsCurrent())
        return false;
    if (!thread_.joinable())
        return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const bool onGui = Gui::IsGuiThread();
    while (!ended_.IsSet()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (onGui)
            Gui::ProcessPending();
        // Short slices let the GUI thread return to its pending work about every millisecond;
        // other threads recheck every 10.
        ended_.WaitFor(onGui ? 1 : 10);
    }
    thread_.join();
    return true;
}

void UiThread::Guard(const std::function<void()>& fn)
{
    // An exception leaving the thread's function would end the whole process, so it is caught here
    // and handed on.
    try {
        fn();
    } catch (...) {
        if (hooks_.onException)
            hooks_.onException(std::current_exception());
        else
            HandleUnhandled(std::current_exception());
    }
}

// Serves one waiting event; with `wait`, sleeps until there is one or a quit
// (or, with `wakeable`, a Wake). False when the loop is asked to quit.
bool UiThread::ServeOneEvent(bool wait, bool wakeable)
{
    std::function<void()> event;
    {
        std::unique_lock<std::mutex> hold(lock_);
        TakeDueTimersLocked();
        // Each wake-up re-evaluates the earliest timer. If the thread sleeps towards one due in
        // 500 ms and another is posted for 20 ms, the notification makes it sleep again only until
        // the nearer one.
        while (wait && !quit_ && events_.empty() && !(wakeable && woken_)) {
            if (timers_.empty())
                wake_.wait(hold);
            else
                wake_.wait_until(hold, timers_.begin()->first);
            TakeDueTimersLocked();
        }
        // Quit is tested before the queue, so events still waiting are not served.
        if (quit_)
            return false;
        if (events_.empty())
            return true;
        event = std::move(events_.front());
        events_.pop_front();
    }
    Guard(event);
    return true;
}

bool UiThread::RunModalLoop(const std::function<bool()>& done)
{
    if (!IsCurrent())
        return false;
    while (!done()) {
        // A quit ends this loop but leaves quit_ set, so the loops around it end as well. Not
        // being wakeable, it leaves woken_ for the main loop.
        if (!ServeOneEvent(true))
            return false;
    }
    return true;
}

void UiThread::CloseChannel()
{
    std::deque<std::function<void()>> dropped;
    decltype(timers_) droppedTimers;
    {
        std::lock_guard<std::mutex> hold(lock_);
        open_ = false;
        // Swapped out under the lock but destroyed after it is released, since destroying an event
        // can run code that uses this object again.
        dropped.swap(events_);
        droppedTimers.swap(timers_);
    }
    // Dropping the events releases callers still waiting on them.
}

void UiThread::Main()
{
    // Stored by the thread itself before any hook, so IsCurrent already holds inside initInstance.
    id_ = std::this_thread::get_id();
    tCurrent = this;
    bool started = true;
    if (hooks_.initInstance) {
        started = false;
        Guard([this, &started] { started = hooks_.initInstance(); });
    }
    if (started) {
        long idleCount = 0;
        for (;;) {
            bool hadEvent;
            {
                std::lock_guard<std::mutex> hold(lock_);
                if (quit_)
                    break;
                TakeDueTimersLocked();
                hadEvent = !events_.empty();
                // The idle step about to run sees whatever woke the thread;
                // a Wake from here on ends the sleep after it.
                if (!hadEvent)
                    woken_ = false;
            }
            if (hadEvent) {
                if (!ServeOneEvent(false))
                    break;
                idleCount = 0;
                continue;
            }
            bool more = false;
            // If the step answers true, true, false, it sees the counts 0, 1 and 2 before the
            // thread sleeps; a Wake then runs it with 3.
            if (hooks_.onIdle)
                Guard([this, &more, &idleCount] { more = hooks_.onIdle(idleCount++); });
            if (!more && !ServeOneEvent(true, true))
                break;
        }
    }
    // Closing first releases waiting callers before the exit hook, and posts made from that hook
    // fail.
    CloseChannel();
    serving_ = false;
    if (hooks_.exitInstance)
        Guard(hooks_.exitInstance);
    tCurrent = nullptr;
    ended_.Set();
}

} // namespace plat
