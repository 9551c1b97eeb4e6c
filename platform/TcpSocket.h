#pragma once
// IPv4 TCP sockets on POSIX: a listening socket that accepts connections, and
// the connections themselves. Every socket is non-blocking; each wait is a
// poll() with a bound, so a thread that waits for a connection or for bytes
// sleeps in the kernel and costs no processor time.
//
// Results say what happened without raising: the layer above turns them into
// its own errors.

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

enum class SocketResult {
    Done,         // the operation completed (bytes were received or all were sent)
    TimedOut,     // nothing within the bound (a send: not all bytes went out)
    Closed,       // the peer closed the connection or reset it
    NotConnected, // the socket is not connected
    Failed,       // any other error (Error() tells which)
};

class TcpSocket {
public:
    // The step of Listen that failed.
    enum class ListenStep { None, Socket, Bind, Listen, NonBlocking };

    TcpSocket() = default;
    // Closes the socket if it is open.
    ~TcpSocket();
    TcpSocket(TcpSocket&& other) noexcept;
    TcpSocket& operator=(TcpSocket&& other) noexcept;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Listens on every local IPv4 address at `port` (0 picks a free port; see
    // LocalPort) with the largest backlog the system allows. The address may
    // be reused at once after an earlier listener on it has gone, but two
    // live listeners never share a port. ListenStep::None on success;
    // otherwise the socket stays closed and Error() holds errno.
    ListenStep Listen(std::uint16_t port);

    // Waits at most `timeoutMs` for a connection and accepts it into `out`
    // (non-blocking, closed on exec). Done: `out` holds the connection.
    // TimedOut: none came, or the one that came was gone before it could be
    // taken. Failed: the wait itself failed (Error()).
    SocketResult Accept(int timeoutMs, TcpSocket& out);

    // Connects to `host` (dotted IPv4) at `port`, waiting at most `timeoutMs`.
    // For clients (tests, benchmarks).
    SocketResult Connect(const std::string& host, std::uint16_t port, int timeoutMs);

    // Switches off the coalescing of small sends (TCP_NODELAY).
    bool SetNoDelay();

    // Sends all of `data`, waiting at most `timeoutMs` for room. Done when
    // every byte went out; TimedOut leaves the rest unsent; Closed when the
    // peer has gone (never a SIGPIPE). `sent`, when given, receives how many
    // bytes went out, whatever the result, so a caller can go on with the
    // rest.
    SocketResult Send(std::string_view data, int timeoutMs, std::size_t* sent = nullptr);

    // Waits at most `timeoutMs` for bytes and appends those that have arrived,
    // at most `maxBytes`, to `out`. Done: at least one byte was appended.
    // TimedOut: none arrived. Closed: the peer closed (or reset) the
    // connection and nothing is left to read; bytes that arrived before the
    // close are always delivered first, by a Done.
    SocketResult Receive(std::string& out, std::size_t maxBytes, int timeoutMs);

    // Ends the sending half of a connection: the peer reads the bytes sent
    // so far and then the close, and may still answer.
    bool ShutdownSend();
    // False when closing failed (the descriptor is released all the same).
    bool Close();
    bool IsOpen() const { return fd_ >= 0; }
    // The local port of an open socket, 0 when it has none.
    std::uint16_t LocalPort() const;
    // errno of the last failure.
    int Error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
    // The peer's close (or reset) was seen while bytes were still handed out.
    bool peerGone_ = false;
};

// This computer's host name; empty when the system gives none.
std::string HostName();
// The first IPv4 address that `host` resolves to, in dotted decimal; empty
// when it does not resolve to one.
std::string FirstIPv4Address(const std::string& host);

} // namespace plat
