#include "platform/EndSignals.h"

#include "platform/Gui.h"
#include "platform/Sys.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace plat {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};
constexpr int kSignalCount = static_cast<int>(sizeof kSignals / sizeof kSignals[0]);
constexpr char kSignalled = 's';
constexpr char kStop = 'q';

// The handler touches nothing but these, and only through lock-free atomics.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
std::atomic<int> gWriteFd{-1};
// A signal went into the pipe and the GUI thread has not taken it up yet.
std::atomic<bool> gPending{false};

// Owned by the one EndSignals that holds the handlers.
std::atomic<bool> gTaken{false};
struct sigaction gPrevious[kSignalCount];
bool gReplaced[kSignalCount];

extern "C" void OnEndSignal(int signal)
{
    const int savedErrno = errno;
    if (gPending.exchange(true)) {
        // The request of the signal before still waits for the GUI thread:
        // this one ends the process as it would have without us. The signal
        // is blocked while its handler runs, so it lands on the return.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    } else if (const int fd = gWriteFd.load(); fd >= 0) {
        const char byte = kSignalled;
        // A full pipe has a wake-up in it already.
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

EndSignals::EndSignals(std::function<void()> onSignal) : onSignal_(std::move(onSignal))
{
    if (gTaken.exchange(true))
        return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        gTaken = false;
        return;
    }
    readFd_ = fds[0];
    writeFd_ = fds[1];
    // The handler must never wait for room.
    ::fcntl(writeFd_, F_SETFL, ::fcntl(writeFd_, F_GETFL) | O_NONBLOCK);
    try {
        watcher_ = std::thread([this] { Watch(); });
    } catch (...) {
        ::close(readFd_);
        ::close(writeFd_);
        readFd_ = writeFd_ = -1;
        gTaken = false;
        return;
    }
    gPending = false;
    gWriteFd = writeFd_;
    for (int i = 0; i < kSignalCount; ++i) {
        gReplaced[i] = false;
        struct sigaction now {};
        if (::sigaction(kSignals[i], nullptr, &now) != 0 || now.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = &OnEndSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        gReplaced[i] = ::sigaction(kSignals[i], &action, &gPrevious[i]) == 0;
    }
    installed_ = true;
}

EndSignals::~EndSignals()
{
    if (readFd_ < 0)
        return;
    for (int i = 0; i < kSignalCount; ++i)
        if (gReplaced[i])
            ::sigaction(kSignals[i], &gPrevious[i], nullptr);
    gWriteFd = -1;
    // The watcher drains the pipe, so the stop finds room; should the write
    // fail all the same, the watcher reads the end of the pipe instead.
    for (;;) {
        if (::write(writeFd_, &kStop, 1) == 1)
            break;
        if (errno != EINTR && errno != EAGAIN) {
            ::close(writeFd_);
            writeFd_ = -1;
            break;
        }
        std::this_thread::yield();
    }
    watcher_.join();
    ::close(readFd_);
    if (writeFd_ >= 0)
        ::close(writeFd_);
    gTaken = false;
}

void EndSignals::Watch()
{
    Sys::NameThisThread("lv-end-signals");
    for (;;) {
        char byte = 0;
        const ssize_t n = ::read(readFd_, &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || byte == kStop)
            return;
        // Taken up once the GUI thread runs it: from then on a further signal
        // asks again rather than ending the process.
        Gui::Post([run = onSignal_] {
            gPending = false;
            if (run)
                run();
        });
    }
}

} // namespace plat
