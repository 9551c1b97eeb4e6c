#pragma once
// The remote server's sockets: the listening socket and the connection to the
// client, over the platform's TCP sockets, with the server's own error texts
// (raised as CKError) and its SocketStatus results.

#include "platform/TcpSocket.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

enum class SocketStatus : int {
    Failed = 0,       // any other socket error
    Done = 1,         // sent all, or received at least one byte
    TimedOut = 2,     // nothing within the time-out
    NotConnected = 3, // the socket is not connected
    Closed = 4,       // the peer closed or reset the connection
};

class CKTCPServerSocket {
public:
    static constexpr int kDefaultTimeoutMs = 5000;
    // How long Receive waits for bytes, and one Send for room, on a client
    // (the server sends a reply in such slices, up to its own bound).
    static constexpr int kClientTimeoutMs = 100;
    // How long AcceptConnection waits for a client.
    static constexpr int kAcceptWaitMs = 100;
    // The most bytes one Receive hands out.
    static constexpr std::size_t kReceiveBytes = 1024;

    CKTCPServerSocket() = default;
    CKTCPServerSocket(const CKTCPServerSocket&) = delete;
    CKTCPServerSocket& operator=(const CKTCPServerSocket&) = delete;

    // Listens on every local address at `port` (0: any free port), without
    // blocking. Raises "Error creating socket.", "Error binding socket.",
    // "Error directing socket to listen." or "Error setting the socket to
    // non-blocking mode."; a port another program listens on adds a line
    // naming it, and where to choose another.
    void Create(int port);
    // Waits up to kAcceptWaitMs for a client: its connection (sends not
    // coalesced, timeoutMs 5000), or null when none came. Raises "Invalid
    // socket." on a closed socket, "An error occurred during select() call."
    // when the wait fails and "Error setting no delay socket option.".
    std::unique_ptr<CKTCPServerSocket> AcceptConnection();
    // Closes an open socket ("Error closing server socket." when that fails);
    // `connected` is false afterwards in every case.
    void Close();
    // Sends the whole text within timeoutMs. "Invalid socket." when closed.
    // `sent`, when given, receives how many bytes went out (on TimedOut
    // too: the caller may go on with the rest).
    SocketStatus Send(std::string_view text, std::size_t* sent = nullptr);
    // Waits up to timeoutMs for bytes and appends at most kReceiveBytes of
    // them to `out`; bytes that came before the peer closed are handed out
    // before Closed is. "Invalid socket." when closed.
    SocketStatus Receive(std::string& out);

    bool IsOpen() const { return socket.IsOpen(); }
    // The port a listening socket took; 0 when closed.
    int LocalPort() const { return socket.LocalPort(); }

    bool connected = false;
    int timeoutMs = kDefaultTimeoutMs;

private:
    SocketStatus Status(plat::SocketResult result);

    plat::TcpSocket socket;
};
