#include "remote/CKLVRemoteTCPThread.h"

#include "framework/CKError.h"
#include "framework/CKThreadQueue.h"
#include "platform/Sys.h"
#include "remote/CKLVRemoteCommands.h"

#include <algorithm>
#include <cstdio>

namespace {

std::atomic<int> gRequestTimeLimitMs{CKLVRemoteTCPThread::kDefaultRequestTimeLimitMs};
std::atomic<int> gReplyTimeLimitMs{CKLVRemoteTCPThread::kDefaultReplyTimeLimitMs};

void Report(CKError* error, const char* method)
{
    error->AddFunctionName(method);
    error->ReportAndDelete();
}

} // namespace

CKLVRemoteTCPThread::CKLVRemoteTCPThread() = default;

CKLVRemoteTCPThread::~CKLVRemoteTCPThread()
{
    Quit();
    thread_.Join();
}

void CKLVRemoteTCPThread::SetRequestTimeLimit(int ms)
{
    gRequestTimeLimitMs = ms > 0 ? ms : kDefaultRequestTimeLimitMs;
}

void CKLVRemoteTCPThread::SetReplyTimeLimit(int ms)
{
    gReplyTimeLimitMs = ms > 0 ? ms : kDefaultReplyTimeLimitMs;
}

bool CKLVRemoteTCPThread::Start()
{
    plat::UiThread::Hooks hooks;
    hooks.initInstance = [this] {
        plat::Sys::NameThisThread(kThreadName);
        commandBuffer.Clear();
        return true;
    };
    hooks.onIdle = [this](long) { return OnIdle(); };
    hooks.exitInstance = [this] { ExitInstance(); };
    hooks.onException = [](std::exception_ptr error) {
        Report(ErrorFromException(error), "CKLVRemoteTCPThread::OnIdle");
    };
    return thread_.Start(std::move(hooks));
}

void CKLVRemoteTCPThread::Quit()
{
    quitRequested = true;
    Wake();
}

bool CKLVRemoteTCPThread::OnIdle()
{
    if (quitRequested) {
        thread_.PostQuit();
        return false;
    }
    try {
        Pass();
    } catch (CKError* e) {
        if (quitRequested)
            delete e;
        else
            Report(e, "CKLVRemoteTCPThread::OnIdle");
    }
    return true;
}

void CKLVRemoteTCPThread::Pause(int ms)
{
    wake_.WaitFor(ms);
}

void CKLVRemoteTCPThread::Pass()
{
    // Reset first: a flag changed from here on wakes the pause below.
    wake_.Reset();
    if (resetRequested.exchange(false)) {
        DropClient();
        // Connections disallowed and allowed again on the same port before
        // this pass: the listener stays, or the clients already queued on it
        // (which found the port open) would be reset instead of greeted.
        if (!acceptConnections || port.load() != listeningPort_.load())
            CloseListener();
    }
    if (!acceptConnections) {
        // Nobody may drive the program once connections are not allowed.
        DropClient();
        CloseListener();
        failedPort_ = -1;
        Pause(kIdlePauseMs);
        return;
    }
    if (!serverSocket && !MakeListener())
        return;

    // Without a client there is always one to wait for, whatever the flags
    // went through since the last pass.
    if (acceptRequested || !clientSocket) {
        DropClient();
        std::unique_ptr<CKTCPServerSocket> client = serverSocket->AcceptConnection();
        if (!client)
            return; // the accept itself waited
        acceptRequested = false;
        clientSocket = std::move(client);
        clientConnected = true;
        gRemoteClientConnected = true;
        if (CKError::GetErrorLogFileName().empty())
            CKError::EnableErrorLog();
        clientSocket->timeoutMs = CKTCPServerSocket::kClientTimeoutMs;
        commandBuffer.Clear();
        Send(kGreeting);
    }
    if (!clientSocket)
        return;

    std::string received;
    switch (clientSocket->Receive(received)) {
    case SocketStatus::Done:
    case SocketStatus::TimedOut:
        TakeReceived(received);
        return;
    case SocketStatus::Closed:
    case SocketStatus::NotConnected:
        DropClient();
        if (acceptConnections)
            acceptRequested = true;
        return;
    case SocketStatus::Failed:
        Pause(kFailedReceivePauseMs);
        return;
    }
}

bool CKLVRemoteTCPThread::MakeListener()
{
    const int wanted = port.load();
    if (wanted == failedPort_ && std::chrono::steady_clock::now() < retryAt_) {
        Pause(kRetryPauseMs);
        return false;
    }
    auto socket = std::make_unique<CKTCPServerSocket>();
    try {
        socket->Create(wanted);
    } catch (CKError* e) {
        const bool reported = wanted == failedPort_;
        failedPort_ = wanted;
        retryAt_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRetryPauseMs);
        if (reported) {
            delete e;
            return false;
        }
        throw;
    }
    failedPort_ = -1;
    listeningPort_ = socket->LocalPort();
    serverSocket = std::move(socket);
    return true;
}

void CKLVRemoteTCPThread::CloseListener()
{
    listeningPort_ = 0;
    if (std::unique_ptr<CKTCPServerSocket> listener = std::move(serverSocket))
        listener->Close();
}

void CKLVRemoteTCPThread::DropClient()
{
    std::unique_ptr<CKTCPServerSocket> client = std::move(clientSocket);
    commandBuffer.Clear();
    if (!client)
        return;
    clientConnected = false;
    gRemoteClientConnected = false;
    client->Close();
}

bool CKLVRemoteTCPThread::Send(std::string_view text)
{
    using Clock = std::chrono::steady_clock;
    const int limitMs = gReplyTimeLimitMs.load();
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    while (clientSocket && !text.empty()) {
        if (quitRequested)
            return false; // ending: the connection goes with the thread
        std::size_t sent = 0;
        const SocketStatus status = clientSocket->Send(text, &sent);
        text.remove_prefix(std::min(sent, text.size()));
        switch (status) {
        case SocketStatus::Done:
            break;
        case SocketStatus::TimedOut:
            if (Clock::now() < deadline)
                break;
            {
                // Told while the client still counts as connected, so that
                // the record goes to the log and no box waits for someone.
                char message[160];
                std::snprintf(message, sizeof message,
                              "The remote client did not take its reply within %g s: its connection is closed.",
                              limitMs / 1000.0);
                Report(new CKError(message), "CKLVRemoteTCPThread::Send");
            }
            [[fallthrough]];
        case SocketStatus::Closed:
        case SocketStatus::NotConnected:
        case SocketStatus::Failed:
            // The connection ends rather than carry on after a reply cut
            // short: the client would take what came of it for all of it.
            DropClient();
            if (acceptConnections)
                acceptRequested = true;
            return false;
        }
    }
    return clientSocket != nullptr;
}

void CKLVRemoteTCPThread::TakeReceived(std::string_view bytes)
{
    commandBuffer.Append(bytes, [this](CKRemoteCommandBuffer::Piece piece, std::string_view text) {
        // The program is leaving: a command not begun yet is dropped with the
        // rest of the client's text. Begun, its requests would meet workers
        // that no longer serve, and fail one after another in the log.
        if (quitRequested)
            return false;
        // The command's failures are the client's, here and on every thread
        // its messages reach, also once the client has left: they go to the
        // log, never to a box that would hold the next client's commands.
        CKClientCommandScope fromClient(true);
        if (piece == CKRemoteCommandBuffer::Piece::Overflow) {
            // The whole text, NUL bytes and all: the log escapes them.
            CKError* error = new CKError(static_cast<const char*>(nullptr));
            error->message = RemoteParseErrorText(text);
            Report(error, "CKLVRemoteTCPThread::HandleMessage");
            return true;
        }
        return HandleMessage(text);
    });
}

bool CKLVRemoteTCPThread::HandleMessage(std::string_view text)
{
    try {
        const CKRemoteCommand command = ParseRemoteCommand(text);
        switch (command.action) {
        case RemoteAction::None:
            return true;
        case RemoteAction::RemoteClose:
            Send(kClosingReply);
            DropClient();
            if (acceptConnections)
                acceptRequested = true;
            return false;
        case RemoteAction::Help: {
            // One reply, bound as one.
            std::string help;
            for (const std::string& line : RemoteHelpLines())
                help += line;
            return Send(help);
        }
        default: {
            CKRequestTimeLimit limit(gRequestTimeLimitMs.load());
            const std::string reply = CKLVRemoteCommands::Execute(command);
            if (!reply.empty())
                return Send(reply);
            return true;
        }
        }
    } catch (CKError* e) {
        Report(e, "CKLVRemoteTCPThread::HandleMessage");
    }
    return clientSocket != nullptr;
}

void CKLVRemoteTCPThread::ExitInstance()
{
    try {
        DropClient();
        CloseListener();
    } catch (CKError* e) {
        // Ending anyway; nobody is left to tell.
        delete e;
    }
    clientConnected = false;
    gRemoteClientConnected = false;
}
