/*
 * Puts the server's own error texts and result codes on top of the platform's TCP socket. One
 * object listens through Create, and an AcceptConnection call that finds a client hands out a
 * second object owning that client's socket, ready for Send and Receive. Wrong use and failed
 * set-up are thrown as CKError, while the outcome of a transfer comes back as a SocketStatus by
 * way of Status, which also keeps `connected` up to date.
 */
#include "remote/CKTCPServerSocket.h"

#include "framework/CKError.h"

#include <cerrno>
#include <new>
#include <string>

namespace {

[[noreturn]] void Raise(const char* text, const char* method)
{
    throw new CKError(text, method);
}

} // namespace

void CKTCPServerSocket::Create(int port)
{
    using Step = plat::TcpSocket::ListenStep;
    const char* const method = "CKTCPServerSocket::Create";
    switch (socket.Listen(static_cast<std::uint16_t>(port))) {
    case Step::None: return;
    case Step::Socket: Raise("Error creating socket.", method);
    case Step::Bind:
        // The one a user can mend: where, and how.
        if (socket.Error() == EADDRINUSE)
            Raise(("Error binding socket.\nTCP port " + std::to_string(port) +
                   " is in use by another program, so no remote client can connect. Choose another port in "
                   "File > Remote Connection...")
                      .c_str(),
                  method);
        Raise("Error binding socket.", method);
    case Step::Listen: Raise("Error directing socket to listen.", method);
    case Step::NonBlocking: Raise("Error setting the socket to non-blocking mode.", method);
    }
}

std::unique_ptr<CKTCPServerSocket> CKTCPServerSocket::AcceptConnection()
{
    const char* const method = "CKTCPServerSocket::AcceptConnection";
    if (!socket.IsOpen())
        Raise("Invalid socket.", method);
    plat::TcpSocket client;
    switch (socket.Accept(kAcceptWaitMs, client)) {
    case plat::SocketResult::Done: break;
    case plat::SocketResult::Failed: Raise("An error occurred during select() call.", method);
    // Any other result, a wait that ran out above all, means no client yet: null lets the caller
    // simply ask again.
    default: return nullptr;
    }
    if (!client.SetNoDelay())
        Raise("Error setting no delay socket option.", method);
    // The non-throwing new gives null when memory runs out, so this failure too reaches the caller
    // as a CKError.
    std::unique_ptr<CKTCPServerSocket> out(new (std::nothrow) CKTCPServerSocket);
    if (!out)
        throw new CKError(ErrorCode::AllocatingMemory, method);
    out->socket = std::move(client);
    out->connected = true;
    return out;
}

void CKTCPServerSocket::Close()
{
    // Cleared before the close, because Raise below leaves the method at once.
    connected = false;
    if (!socket.Close())
        Raise("Error closing server socket.", "CKTCPServerSocket::Close");
}

SocketStatus CKTCPServerSocket::Status(plat::SocketResult result)
{
    switch (result) {
    case plat::SocketResult::Done: return SocketStatus::Done;
    case plat::SocketResult::TimedOut: return SocketStatus::TimedOut;
    // Only this result and the next clear `connected`; a time-out or another failure leaves it as
    // it was.
    case plat::SocketResult::Closed: connected = false; return SocketStatus::Closed;
    case plat::SocketResult::NotConnected: connected = false; return SocketStatus::NotConnected;
    default: return SocketStatus::Failed;
    }
}

SocketStatus CKTCPServerSocket::Send(std::string_view text, std::size_t* sent)
{
    // Zeroed first, so the count is not stale when the closed-socket error is thrown.
    if (sent)
        *sent = 0;
    if (!socket.IsOpen())
        Raise("Invalid socket.", "CKTCPServerSocket::Send");
    return Status(socket.Send(text, timeoutMs, sent));
}

SocketStatus CKTCPServerSocket::Receive(std::string& out)
{
    if (!socket.IsOpen())
        Raise("Invalid socket.", "CKTCPServerSocket::Receive");
    return Status(socket.Receive(out, kReceiveBytes, timeoutMs));
}
