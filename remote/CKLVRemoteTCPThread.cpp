#include "remote/CKLVRemoteTCPThread.h"

#include "framework/CKError.h"
#include "framework/CKThreadQueue.h"
#include "platform/Sys.h"
#include "remote/CKLVRemoteCommands.h"

namespace {

std::atomic<int> gRequestTimeLimitMs{CKLVRemoteTCPThread::kDefaultRequestTimeLimitMs};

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

void CKLVRemoteTCPThread::Send(std::string_view text)
{
    // A peer that has gone shows itself at the next receive.
    if (clientSocket)
        clientSocket->Send(text);
}

void CKLVRemoteTCPThread::TakeReceived(std::string_view bytes)
{
    commandBuffer.Append(bytes, [this](CKRemoteCommandBuffer::Piece piece, std::string_view text) {
        if (piece == CKRemoteCommandBuffer::Piece::Overflow) {
            Report(new CKError(RemoteParseErrorText(text).c_str()), "CKLVRemoteTCPThread::HandleMessage");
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
        case RemoteAction::Help:
            for (const std::string& line : RemoteHelpLines())
                Send(line);
            return true;
        default: {
            CKRequestTimeLimit limit(gRequestTimeLimitMs.load());
            const std::string reply = CKLVRemoteCommands::Execute(command);
            if (!reply.empty())
                Send(reply);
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
