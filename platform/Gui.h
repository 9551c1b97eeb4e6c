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
#include "platform/Geometry.h"
#include "platform/WindowTemplate.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace plat {

class WindowView;
struct ViewLink;
struct WindowSnapshot;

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
    // GUI thread: serves requests until `done` holds (a nested loop for a
    // modal window). False when Quit ended it first; the quit then still ends
    // the outer Run.
    virtual bool RunUntil(const std::function<bool()>& done) = 0;

    // GUI thread: the view of a window, for its first snapshot.
    virtual std::unique_ptr<WindowView> CreateView(const std::shared_ptr<ViewLink>& link,
                                                   const WindowSnapshot& first) = 0;
    // Any thread: the dialog base units of a font.
    virtual BaseUnits DialogBaseUnits(const std::string& face, int pointSize)
    {
        return NominalBaseUnits(pointSize);
    }
    // Any thread: the screen area that windows may take, in pixels.
    virtual Rect ScreenArea() { return {0, 0, 1280, 1024}; }
    // GUI thread: whether a window manager of its own places top-level
    // windows, so that a window shown maximised gets the screen's size in a
    // report some while after it was shown (X11 with a window manager);
    // false where the platform applies it at once.
    virtual bool WindowManagerPlaces() { return false; }
};

class TestBackend final : public Backend {
public:
    TestBackend() = default;
    ~TestBackend() override;

    void Post(std::function<void()> request) override;
    void ProcessPending() override;
    int Run() override;
    void Quit(int exitCode) override;
    bool RunUntil(const std::function<bool()>& done) override;
    // Headless views: they keep what they were last shown, for the tests.
    std::unique_ptr<WindowView> CreateView(const std::shared_ptr<ViewLink>& link,
                                           const WindowSnapshot& first) override;

    // GUI thread: the snapshot the view of window `handle` shows, or null
    // while it has no view.
    const WindowSnapshot* Shown(std::uint64_t handle) const;
    // How many snapshots that view has applied.
    int AppliedCount(std::uint64_t handle) const;

private:
    class HeadlessView;
    friend class HeadlessView;
    std::map<std::uint64_t, HeadlessView*> views_;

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
    // GUI thread: runs `fn` now when no worker's Call runs on this thread,
    // else once the last of them has returned, or after `boundMs` when one
    // has not (posted then). A worker whose Call runs lower on this thread's
    // stack (a prompt it shows) goes on only once the stack has unwound to
    // it: what waits for workers to end waits from here, or it would wait
    // for that worker in vain.
    static void WhenNoCallRuns(std::function<void()> fn, int boundMs);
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
    // GUI thread: a nested loop until `done` holds; false when ended by Quit
    // or when no GUI is installed.
    static bool RunUntil(const std::function<bool()>& done);

    // GUI thread: the installed backend, or null.
    static Backend* GetBackend();
    // Any thread; nominal values without a GUI.
    static BaseUnits DialogBaseUnits(const std::string& face, int pointSize);
    static Rect ScreenArea();
    // GUI thread; false without a GUI.
    static bool WindowManagerPlaces();
};

} // namespace plat
