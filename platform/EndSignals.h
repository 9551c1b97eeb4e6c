#pragma once
// SIGTERM and SIGINT as a request to end the program in order: while an
// EndSignals lives, either signal runs its request on the GUI thread
// (Gui::Post), where the program ends as its own Exit command ends it, with
// its threads stopped and its working files removed, rather than at once
// with them left behind.
//
// The signal handler only writes a byte to a pipe (async-signal-safe, on
// whichever thread the signal lands); a watcher thread of this object reads
// the pipe and posts the request. A signal that comes again before the GUI
// thread has taken up the one before (a GUI thread that no longer serves,
// or one not yet serving) ends the process at once, as the signal's default
// action does, so a user can still end a program that does not answer.
//
// A signal the process was started with ignored (a background job of a
// shell ignores SIGINT) stays ignored. One EndSignals at a time in a
// process; made after Gui::Install and gone before Gui::Uninstall.
//
//     plat::EndSignals ending([] { App::ShutDown(); });

#include <functional>
#include <thread>

namespace plat {

class EndSignals {
public:
    // Installs the handlers; `onSignal` runs on the GUI thread once for each
    // signal that reaches it.
    explicit EndSignals(std::function<void()> onSignal);
    // The handlers the process had before, back; the watcher ended.
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // Whether the handlers are in place (false when no pipe or thread could
    // be made, or another EndSignals has them).
    bool Installed() const { return installed_; }

private:
    void Watch();

    std::function<void()> onSignal_;
    int readFd_ = -1;
    int writeFd_ = -1;
    bool installed_ = false;
    std::thread watcher_;
};

} // namespace plat
