/*
 * Carries work from other threads to the one GUI thread and lets callers wait for it. The Gui
 * functions forward to the backend registered by Install, under one global lock that also guards
 * the GUI thread's id. TestBackend is such a backend without a display: a locked queue that its
 * loops empty in order, and views that record what they were shown. Requests run with neither lock
 * held, because a request may itself post, pump or quit. Calls made by workers are counted while
 * they run, so that deferred work can wait until none is left on the GUI thread's stack.
 */
#include "platform/Gui.h"

#include "platform/CallState.h"
#include "platform/Unhandled.h"
#include "platform/View.h"
#include "platform/WindowState.h"

#include <chrono>
#include <thread>
#include <vector>

namespace plat {

// ---- TestBackend ----

TestBackend::~TestBackend()
{
    // Declared outside the locked block, so the requests are destroyed after lock_ is free and
    // their destructors may run other code.
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> hold(lock_);
        dropped.swap(pending_);
    }
    // Destroying the requests releases callers that still wait on them.
}

void TestBackend::Post(std::function<void()> request)
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        pending_.push_back(std::move(request));
    }
    wake_.notify_all();
}

void TestBackend::ProcessPending()
{
    // With two requests waiting n is 2; if the first posts a third, that one stays queued for the
    // next pass.
    std::size_t n;
    {
        std::lock_guard<std::mutex> hold(lock_);
        n = pending_.size();
    }
    // Only what waits now: a request that posts another one cannot keep us here.
    for (; n > 0; --n) {
        std::function<void()> request;
        {
            std::lock_guard<std::mutex> hold(lock_);
            // A request may pump this queue itself, through Gui::Wait for one, and take requests
            // already counted in n.
            if (pending_.empty())
                return;
            request = std::move(pending_.front());
            pending_.pop_front();
        }
        request();
    }
}

int TestBackend::Run()
{
    for (;;) {
        std::function<void()> request;
        {
            std::unique_lock<std::mutex> hold(lock_);
            wake_.wait(hold, [this] { return quit_ || !pending_.empty(); });
            // Quit goes before waiting requests, which stay in the queue. Clearing the flag lets
            // Run be called again.
            if (quit_) {
                quit_ = false;
                return exitCode_;
            }
            request = std::move(pending_.front());
            pending_.pop_front();
        }
        request();
    }
}

void TestBackend::Quit(int exitCode)
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        quit_ = true;
        exitCode_ = exitCode;
    }
    wake_.notify_all();
}

bool TestBackend::RunUntil(const std::function<bool()>& done)
{
    // The condition is tested only between requests: a change made without a post leaves the loop
    // asleep in wait.
    while (!done()) {
        std::function<void()> request;
        {
            std::unique_lock<std::mutex> hold(lock_);
            wake_.wait(hold, [this] { return quit_ || !pending_.empty(); });
            // The quit stays asked for, so the outer Run ends too.
            if (quit_)
                return false;
            request = std::move(pending_.front());
            pending_.pop_front();
        }
        request();
    }
    return true;
}

// Enters itself in the backend's views_ as a plain pointer and takes itself out when destroyed, so
// the backend must outlive its views.
class TestBackend::HeadlessView final : public WindowView {
public:
    HeadlessView(TestBackend& backend, std::uint64_t handle) : backend_(backend), handle_(handle)
    {
        backend_.views_[handle_] = this;
    }
    ~HeadlessView() override { backend_.views_.erase(handle_); }
    void Apply(const WindowSnapshot& snapshot) override
    {
        shown = snapshot;
        ++applied;
    }

    WindowSnapshot shown;
    int applied = 0;

private:
    TestBackend& backend_;
    std::uint64_t handle_;
};

std::unique_ptr<WindowView> TestBackend::CreateView(const std::shared_ptr<ViewLink>& link,
                                                    const WindowSnapshot&)
{
    return std::make_unique<HeadlessView>(*this, link->handle);
}

const WindowSnapshot* TestBackend::Shown(std::uint64_t handle) const
{
    // The result points into the view itself: the next Apply changes what it shows, and it dangles
    // once the view is gone.
    auto it = views_.find(handle);
    return it == views_.end() ? nullptr : &it->second->shown;
}

int TestBackend::AppliedCount(std::uint64_t handle) const
{
    auto it = views_.find(handle);
    return it == views_.end() ? 0 : it->second->applied;
}

// ---- Gui ----

namespace {
std::mutex gGuiLock;
Backend* gBackend = nullptr;
std::thread::id gGuiThread;

Backend* CurrentBackend()
{
    // The lock covers reading the pointer only. Run and ProcessPending must not hold it while they
    // serve, since the requests they run take it again in Post.
    std::lock_guard<std::mutex> hold(gGuiLock);
    return gBackend;
}

// GUI thread only: how many workers' calls run on its stack now, and what
// waits until none does.
int gCallsRunning = 0;
std::vector<std::function<void()>> gAfterCalls;

// Held on the GUI thread while a worker's call runs there.
class CallRunning {
public:
    CallRunning() { ++gCallsRunning; }
    ~CallRunning()
    {
        // Calls nest when one pumps the queue and serves another: going from 2 to 1 releases
        // nothing, going from 1 to 0 releases the deferred work.
        if (--gCallsRunning > 0 || gAfterCalls.empty())
            return;
        std::vector<std::function<void()>> due;
        due.swap(gAfterCalls);
        // Posted, not run here: the loop that served the last call (a
        // prompt's, told to end) returns first.
        for (auto& fn : due)
            Gui::Post(std::move(fn));
    }
    CallRunning(const CallRunning&) = delete;
    CallRunning& operator=(const CallRunning&) = delete;
};
} // namespace

void Gui::Install(Backend* backend)
{
    std::lock_guard<std::mutex> hold(gGuiLock);
    gBackend = backend;
    gGuiThread = std::this_thread::get_id();
}

void Gui::Uninstall()
{
    // Touched without the lock because it belongs to the GUI thread, so Uninstall has to be called
    // there.
    gAfterCalls.clear();
    std::lock_guard<std::mutex> hold(gGuiLock);
    gBackend = nullptr;
    gGuiThread = std::thread::id();
}

bool Gui::IsInstalled()
{
    return CurrentBackend() != nullptr;
}

bool Gui::IsGuiThread()
{
    std::lock_guard<std::mutex> hold(gGuiLock);
    return gBackend && gGuiThread == std::this_thread::get_id();
}

bool Gui::Post(std::function<void()> request)
{
    // The catch keeps an exception from unwinding through the backend's loop.
    auto guarded = [request = std::move(request)] {
        try {
            request();
        } catch (...) {
            HandleUnhandled(std::current_exception());
        }
    };
    // Held while posting so the backend cannot be uninstalled underneath.
    std::lock_guard<std::mutex> hold(gGuiLock);
    if (!gBackend)
        return false;
    // The backend must only queue here: running the request at once would lock gGuiLock a second
    // time if it posts.
    gBackend->Post(std::move(guarded));
    return true;
}

bool Gui::Call(const std::function<void()>& fn)
{
    // Waiting for a posted request here would block the thread that has to serve it. A direct call
    // is not counted in gCallsRunning.
    if (IsGuiThread()) {
        fn();
        return true;
    }
    auto state = std::make_shared<detail::CallState>();
    // Captures fn by reference and is itself passed by address; both stay valid because this
    // function does not return before done is set.
    const std::function<void()> counted = [&fn] {
        CallRunning running;
        fn();
    };
    {
        std::lock_guard<std::mutex> hold(gGuiLock);
        if (!gBackend)
            return false;
        // Goes straight to the backend rather than through Gui::Post, whose guard would give an
        // exception to HandleUnhandled instead of this caller.
        gBackend->Post(detail::MakeCallRequest(state, &counted));
    }
    state->done.Wait();
    if (state->error)
        std::rethrow_exception(state->error);
    return state->ran;
}

void Gui::WhenNoCallRuns(std::function<void()> fn, int boundMs)
{
    if (gCallsRunning == 0) {
        fn();
        return;
    }
    // Run once, by whichever comes first: the last call's return or the
    // bound. The bound's watcher ends as soon as it has run.
    struct Deferred {
        std::mutex lock;
        std::condition_variable ran;
        bool done = false;
        std::function<void()> fn; // GUI thread only
    };
    auto deferred = std::make_shared<Deferred>();
    deferred->fn = std::move(fn);
    // Whoever sets done first runs fn, outside the lock. Both paths arrive through Post, so fn
    // stays on the GUI thread.
    auto run = [deferred] {
        {
            std::lock_guard<std::mutex> hold(deferred->lock);
            if (deferred->done)
                return;
            deferred->done = true;
        }
        deferred->ran.notify_all();
        deferred->fn();
    };
    // This copy stays listed even if the bound fires first; when the last call returns it finds
    // done set and does nothing.
    gAfterCalls.push_back(run);
    // A call that does not return in time is left on the stack.
    std::thread([deferred, run, boundMs] {
        {
            std::unique_lock<std::mutex> hold(deferred->lock);
            // True means fn was already claimed, so the thread ends early; false means boundMs
            // passed with done still clear.
            if (deferred->ran.wait_for(hold, std::chrono::milliseconds(boundMs), [&] { return deferred->done; }))
                return;
        }
        Post(run);
    }).detach();
}

void Gui::Wait(const Event& event)
{
    if (!IsGuiThread()) {
        event.Wait();
        return;
    }
    // Setting the event does not wake the backend's loop, so this alternates between serving
    // requests and waiting up to 1 ms on the event.
    while (!event.IsSet()) {
        ProcessPending();
        if (event.WaitFor(1))
            break;
    }
}

void Gui::ProcessPending()
{
    if (Backend* backend = CurrentBackend())
        backend->ProcessPending();
}

bool Gui::PumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Serving and testing come before the deadline check, so even a timeout of 0 gives one
        // full pass.
        ProcessPending();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int Gui::Run()
{
    Backend* backend = CurrentBackend();
    return backend ? backend->Run() : 0;
}

bool Gui::RunUntil(const std::function<bool()>& done)
{
    // On any other thread this returns false without calling done.
    Backend* backend = IsGuiThread() ? CurrentBackend() : nullptr;
    return backend ? backend->RunUntil(done) : false;
}

Backend* Gui::GetBackend()
{
    return CurrentBackend();
}

BaseUnits Gui::DialogBaseUnits(const std::string& face, int pointSize)
{
    Backend* backend = CurrentBackend();
    return backend ? backend->DialogBaseUnits(face, pointSize) : NominalBaseUnits(pointSize);
}

Rect Gui::ScreenArea()
{
    Backend* backend = CurrentBackend();
    return backend ? backend->ScreenArea() : Rect{0, 0, 1280, 1024};
}

bool Gui::WindowManagerPlaces()
{
    Backend* backend = CurrentBackend();
    return backend && backend->WindowManagerPlaces();
}

void Gui::Quit(int exitCode)
{
    // Holding the lock keeps the backend installed during the call. With none installed the quit
    // is dropped, not kept for a later Run.
    std::lock_guard<std::mutex> hold(gGuiLock);
    if (gBackend)
        gBackend->Quit(exitCode);
}

} // namespace plat
