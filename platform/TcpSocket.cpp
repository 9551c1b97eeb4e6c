/*
 * Wraps one socket descriptor per object and turns the outcome of each system call into a small
 * result code, keeping errno aside for the caller. Accepting, sending and receiving share one
 * pattern: a timeout becomes a fixed deadline, and poll sleeps until the descriptor is ready or
 * that deadline passes. Listening and connecting build the descriptor in a local variable and
 * store it only when every step has worked, so a failure leaves the object closed. Objects hold no
 * lock of their own.
 */
#include "platform/TcpSocket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace plat {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, at least 0.
int LeftMs(Clock::time_point deadline)
{
    // Fractions are cut, so 2.7 ms left gives 2. A passed deadline must give 0, which makes poll
    // check once and return, because a negative timeout would make it wait without limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on `fd` until `deadline`. 1: ready (or an error or hang-up
// to be read by the next call), 0: the time ran out, -1: poll failed (errno).
int WaitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, LeftMs(deadline));
        if (n >= 0)
            return n > 0 ? 1 : 0;
        // A signal may interrupt poll early. The next round computes the time left afresh, so
        // repeated signals cannot stretch the wait beyond the deadline.
        if (errno != EINTR)
            return -1;
        if (LeftMs(deadline) == 0)
            return 0;
    }
}

Clock::time_point Deadline(int timeoutMs)
{
    // Zero and negative timeouts both mean a single check without sleeping.
    return Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
}

} // namespace

TcpSocket::~TcpSocket()
{
    Close();
}

// The source is left with -1, so its destructor closes nothing and the descriptor keeps exactly
// one owner.
TcpSocket::TcpSocket(TcpSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(other.error_), peerGone_(std::exchange(other.peerGone_, false))
{
}

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept
{
    // Without this test, moving an object onto itself would close the very descriptor it is meant
    // to keep.
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        error_ = other.error_;
        peerGone_ = std::exchange(other.peerGone_, false);
    }
    return *this;
}

TcpSocket::ListenStep TcpSocket::Listen(std::uint16_t port)
{
    // The old socket goes first, so it is closed even if a later step fails.
    Close();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error_ = errno;
        return ListenStep::Socket;
    }
    auto fail = [&](ListenStep step) {
        // errno is saved before close, which may overwrite it.
        error_ = errno;
        ::close(fd);
        return step;
    };
    // On Linux this only lets a new listener take a port whose old
    // connections linger in TIME_WAIT; it never lets two listeners share one.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return fail(ListenStep::Bind);
    if (::listen(fd, SOMAXCONN) != 0)
        return fail(ListenStep::Listen);
    // A connection can vanish between poll and accept. On a blocking listener the accept would
    // then sleep past the caller's timeout; here it returns at once with an error.
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return fail(ListenStep::NonBlocking);
    fd_ = fd;
    peerGone_ = false;
    return ListenStep::None;
}

SocketResult TcpSocket::Accept(int timeoutMs, TcpSocket& out)
{
    if (fd_ < 0)
        return SocketResult::NotConnected;
    const int ready = WaitFor(fd_, POLLIN, Deadline(timeoutMs));
    if (ready < 0) {
        error_ = errno;
        return SocketResult::Failed;
    }
    if (ready == 0)
        return SocketResult::TimedOut;
    // On Linux an accepted socket does not inherit the listener's non-blocking mode, so both flags
    // are asked for again.
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        // The connection may have been reset before it was taken; the caller
        // simply waits again.
        error_ = errno;
        return SocketResult::TimedOut;
    }
    // Whatever `out` held is closed only now that a new connection exists; after a timeout or
    // failure it is left untouched.
    out.Close();
    out.fd_ = fd;
    out.error_ = 0;
    out.peerGone_ = false;
    return SocketResult::Done;
}

SocketResult TcpSocket::Connect(const std::string& host, std::uint16_t port, int timeoutMs)
{
    Close();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // Only dotted IPv4 text passes. A host name is not resolved here and ends as EINVAL.
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        error_ = EINVAL;
        return SocketResult::Failed;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error_ = errno;
        return SocketResult::Failed;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // A non-blocking connect normally reports EINPROGRESS while the handshake runs; any other
        // error is final.
        if (errno != EINPROGRESS) {
            error_ = errno;
            ::close(fd);
            return error_ == ECONNREFUSED ? SocketResult::Closed : SocketResult::Failed;
        }
        // The socket becomes writable when the handshake ends, whether well or badly, so readiness
        // alone proves nothing and SO_ERROR must be read for the real outcome.
        const int ready = WaitFor(fd, POLLOUT, Deadline(timeoutMs));
        int soError = 0;
        socklen_t length = sizeof soError;
        if (ready <= 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length) != 0 || soError != 0) {
            // The cause is picked in order: the timeout, then the handshake's own error, then
            // errno from a failed poll or getsockopt. It is stored before close can change errno.
            error_ = ready == 0 ? ETIMEDOUT : (soError ? soError : errno);
            ::close(fd);
            if (ready == 0)
                return SocketResult::TimedOut;
            return error_ == ECONNREFUSED ? SocketResult::Closed : SocketResult::Failed;
        }
    }
    fd_ = fd;
    peerGone_ = false;
    return SocketResult::Done;
}

bool TcpSocket::SetNoDelay()
{
    const int on = 1;
    if (fd_ < 0 || ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) {
        // No system call ran on a closed socket, so errno would be stale and EBADF stands in for
        // it.
        error_ = fd_ < 0 ? EBADF : errno;
        return false;
    }
    return true;
}

SocketResult TcpSocket::Send(std::string_view data, int timeoutMs, std::size_t* sent)
{
    std::size_t ignored = 0;
    std::size_t& count = sent ? *sent : ignored;
    // Cleared before the first return, so a caller reads 0 even when the socket is not connected.
    count = 0;
    if (fd_ < 0)
        return SocketResult::NotConnected;
    // One deadline covers the whole send; a peer that drains slowly does not earn a new timeout
    // with each piece.
    const auto deadline = Deadline(timeoutMs);
    while (!data.empty()) {
        // MSG_NOSIGNAL turns a write to a vanished peer into EPIPE instead of a signal.
        const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            data.remove_prefix(static_cast<std::size_t>(n));
            count += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The kernel's buffer is full. If 6 of 10 bytes were taken, count is 6 and the loop waits
        // for room for the other 4; a timeout here leaves 6 in `sent`.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int ready = WaitFor(fd_, POLLOUT, deadline);
            if (ready == 0)
                return SocketResult::TimedOut;
            if (ready < 0) {
                error_ = errno;
                return SocketResult::Failed;
            }
            continue;
        }
        // A return of 0 for non-empty data sets no errno, so EIO is recorded and the loop ends
        // rather than spinning.
        error_ = n < 0 ? errno : EIO;
        if (error_ == EPIPE || error_ == ECONNRESET)
            return SocketResult::Closed;
        if (error_ == ENOTCONN)
            return SocketResult::NotConnected;
        return SocketResult::Failed;
    }
    return SocketResult::Done;
}

SocketResult TcpSocket::Receive(std::string& out, std::size_t maxBytes, int timeoutMs)
{
    if (fd_ < 0)
        return SocketResult::NotConnected;
    // An earlier call already saw the end of the stream, so this answer needs no further recv.
    if (peerGone_)
        return SocketResult::Closed;
    // Asking recv for 0 bytes would return 0, which the code below would take for the peer's
    // close.
    if (maxBytes == 0)
        return SocketResult::Done;
    const auto deadline = Deadline(timeoutMs);
    std::size_t got = 0;
    char chunk[4096];
    for (;;) {
        // Never asks for more than the caller still allows: with maxBytes 5000 and plenty waiting,
        // the reads are 4096 and then 904.
        const std::size_t want = std::min(sizeof chunk, maxBytes - got);
        const ssize_t n = ::recv(fd_, chunk, want, MSG_DONTWAIT);
        if (n > 0) {
            out.append(chunk, static_cast<std::size_t>(n));
            got += static_cast<std::size_t>(n);
            if (got == maxBytes)
                return SocketResult::Done;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The wait is only for the first bytes. Once some have arrived, an empty queue ends
            // the call instead of waiting to fill maxBytes.
            if (got > 0)
                return SocketResult::Done;
            const int ready = WaitFor(fd_, POLLIN, deadline);
            if (ready == 0)
                return SocketResult::TimedOut;
            if (ready < 0) {
                error_ = errno;
                return SocketResult::Failed;
            }
            continue;
        }
        // The peer has gone: what arrived before goes out first.
        const bool reset = n < 0 && errno == ECONNRESET;
        if (n == 0 || reset) {
            error_ = reset ? ECONNRESET : 0;
            // If 100 bytes and then a close are seen in one call, it returns Done with the 100 and
            // the next call returns Closed. The flag carries the close over.
            peerGone_ = true;
            return got > 0 ? SocketResult::Done : SocketResult::Closed;
        }
        error_ = errno;
        // Bytes already appended take precedence over the error, whose cause stays in error_.
        if (got > 0)
            return SocketResult::Done;
        return error_ == ENOTCONN ? SocketResult::NotConnected : SocketResult::Failed;
    }
}

bool TcpSocket::ShutdownSend()
{
    if (fd_ < 0 || ::shutdown(fd_, SHUT_WR) != 0) {
        error_ = fd_ < 0 ? EBADF : errno;
        return false;
    }
    return true;
}

bool TcpSocket::Close()
{
    if (fd_ < 0)
        return true;
    // Cleared before closing, so a second Close or the destructor cannot close a number the system
    // may have given to another file.
    const int fd = std::exchange(fd_, -1);
    peerGone_ = false;
    // The descriptor is released even when close reports an error.
    if (::close(fd) != 0) {
        error_ = errno;
        return false;
    }
    return true;
}

std::uint16_t TcpSocket::LocalPort() const
{
    if (fd_ < 0)
        return 0;
    // Asks the kernel rather than remembering the argument of Listen, so a listener opened on port
    // 0 reports the port actually chosen.
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

std::string HostName()
{
    // The array is zeroed and its last byte withheld from gethostname, so the text is terminated
    // even if a long name is cut.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return std::string();
    return name;
}

std::string FirstIPv4Address(const std::string& host)
{
    if (host.empty())
        return std::string();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type, getaddrinfo may list the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return std::string();
    std::string text;
    // Stops at the first address that converts; the text is a copy, so the list can be freed
    // afterwards.
    for (const addrinfo* a = found; a && text.empty(); a = a->ai_next) {
        if (a->ai_family != AF_INET)
            continue;
        char dotted[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        if (::inet_ntop(AF_INET, &in->sin_addr, dotted, sizeof dotted))
            text = dotted;
    }
    ::freeaddrinfo(found);
    return text;
}

} // namespace plat
