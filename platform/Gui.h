#pragma once
// The GUI thread's services. Workers post requests to it (snapshots, prompts,
// notices) or call it and wait; the GUI thread itself never waits without
// serving those requests (Gui::Wait), so a worker that needs the GUI in the
// middle of a request from the GUI cannot deadlock it.
//
// The services run on a Backend: QtBackend (a real QApplication loop) in the
// program, TestBackend (no Qt, no display) in most tests, where the test thread
// installs it, becomes the GUI thread and pumps with PumpUntil.

#include "platform/Event.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace plat {

class Backend {
public:
    virtual ~Backend() = default;
    // Any thread: `request` runs later on the GUI thread.
    virtual void Post(std::function<void()> request) = 0;
    // GUI thread: runs the requests that wait now, without blocking.
    virtual void ProcessPending() = 0;
    // GUI thread: serves requests until Quit.
    virtual int Run() = 0;
    // Any thread: ends Run with the exit code.
    virtual void Quit(int exitCode) = 0;
};

class TestBackend final : public Backend {
public:
    TestBackend() = default;
    ~TestBackend() override;

    void Post(std::function<void()> request) override;
    void ProcessPending() override;
    int Run() override;
    void Quit(int exitCode) override;

private:
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> pending_;
    bool quit_ = false;
    int exitCode_ = 0;
};

class Gui {
public:
    // The calling thread becomes the GUI thread. The backend is not owned and
    // must stay alive until Uninstall.
    static void Install(Backend* backend);
    static void Uninstall();
    static bool IsInstalled();
    static bool IsGuiThread();

    // Any thread. False when no GUI is installed (the request is dropped).
    // An error that escapes the request goes to the last-resort handler.
    static bool Post(std::function<void()> request);
    // Runs `fn` on the GUI thread and waits for it (directly when called on the
    // GUI thread). An exception of `fn` is rethrown here. False when no GUI
    // serves the call.
    static bool Call(const std::function<void()>& fn);
    // Waits for `event`. On the GUI thread it keeps serving requests meanwhile;
    // on any other thread it is a plain wait.
    static void Wait(const Event& event);

    // GUI thread: serves what waits now.
    static void ProcessPending();
    // GUI thread: serves requests until `condition` holds or `timeoutMs` has
    // passed; returns the condition.
    static bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 20000);
    static int Run();
    static void Quit(int exitCode = 0);
};

} // namespace plat
