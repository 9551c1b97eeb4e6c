#pragma once
// The thread a window belongs to: a worker's UiThread, or the GUI thread. The
// window's handlers run there, between that thread's other work; its views
// post user input there.

#include <functional>

namespace plat {

class UiThread;

class Owner {
public:
    // The UiThread running on the calling thread, else the GUI thread.
    static Owner Current();
    static Owner GuiThread() { return Owner(nullptr); }
    static Owner Of(UiThread& thread) { return Owner(&thread); }

    bool IsGui() const { return thread_ == nullptr; }
    UiThread* Thread() const { return thread_; }

    // Any thread: runs `fn` later on the owner. False when the owner does not
    // serve (its loop has ended, no GUI is installed); `fn` is then dropped.
    bool Post(std::function<void()> fn) const;
    bool IsCurrent() const;
    // On the owner: serves its events until `done` holds. False when the loop
    // was asked to quit (or this is not the owner thread).
    bool RunModalLoop(const std::function<bool()>& done) const;

    friend bool operator==(const Owner&, const Owner&) = default;

private:
    explicit Owner(UiThread* thread) : thread_(thread) {}
    UiThread* thread_;
};

} // namespace plat
