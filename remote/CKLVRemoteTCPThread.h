#pragma once
// The TCP command server: a thread of its own (not a worker: it has no
// message queue) that runs one service pass after another. While connections
// are allowed it keeps a listening socket on every local address, serves one
// client at a time (others wait in the listening backlog), greets it with
// "Welcome to Lumivra\r\n", collects its text and carries out every complete
// command in the order received. While a client is connected, error reports
// go to the error log instead of a box (gRemoteClientConnected); so do the
// failures of its commands, on whatever thread and however late they come
// (CKClientCommandScope), also after the client has left.
//
// The remote manager steers it through the flags and the port below, written
// from its own thread without a lock, and calls Wake() after a change so that
// the next pass starts at once. All waits are poll() waits with a bound, so an
// idle server, with or without a client, sleeps in the kernel.
//
// A reply goes out whole: a client that reads slowly gets every byte, and
// one that has not taken a reply within kDefaultReplyTimeLimitMs is dropped,
// with a record in the error log.
//
// The protocol has no authentication: anyone who reaches the port drives the
// program. It is meant for trusted networks.

#include "platform/Event.h"
#include "platform/UiThread.h"
#include "remote/CKRemoteCommand.h"
#include "remote/CKTCPServerSocket.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

class CKLVRemoteTCPThread {
public:
    static constexpr const char* kGreeting = "Welcome to Lumivra\r\n";
    static constexpr const char* kClosingReply = "Closing connection\r\n";
    // The thread's name in the system's tools.
    static constexpr const char* kThreadName = "lv remote tcp";
    // The pause of a pass while connections are not allowed.
    static constexpr int kIdlePauseMs = 200;
    // After the listening socket could not be made (the port in use, say), it
    // is tried again this often; the failure is reported once per port.
    static constexpr int kRetryPauseMs = 1000;
    // A pass whose receive failed waits this long before the next.
    static constexpr int kFailedReceivePauseMs = 50;
    // How long a command waits for another thread to serve its request.
    static constexpr int kDefaultRequestTimeLimitMs = 10000;
    // How long a client may take to take a reply: one that has not taken it
    // whole by then is dropped (the log says so), rather than the reply cut
    // short without a sign or the server held up for good.
    static constexpr int kDefaultReplyTimeLimitMs = 10000;

    CKLVRemoteTCPThread();
    // Asks the thread to quit and waits for it.
    ~CKLVRemoteTCPThread();
    CKLVRemoteTCPThread(const CKLVRemoteTCPThread&) = delete;
    CKLVRemoteTCPThread& operator=(const CKLVRemoteTCPThread&) = delete;

    // Starts the thread; false when it cannot be started (or ran before).
    bool Start();
    // The next pass starts now instead of after its pause.
    void Wake() { wake_.Set(); }
    // Sets quitRequested and wakes the thread; WaitForExit then joins it.
    void Quit();
    bool WaitForExit(int timeoutMs) { return thread_.JoinFor(timeoutMs); }
    bool IsRunning() const { return thread_.IsServing(); }

    // The port the listening socket took; 0 while there is none.
    int ListeningPort() const { return listeningPort_.load(); }

    // How long each command's requests wait for their receivers (tests
    // shorten it). Any thread.
    static void SetRequestTimeLimit(int ms);
    // How long a client may take to take a reply (tests shorten it; 0 or
    // less: the default). Any thread.
    static void SetReplyTimeLimit(int ms);

    // ---- steering, written by the remote manager ----
    // Keep a listening socket and serve clients.
    std::atomic<bool> acceptConnections{false};
    // The next pass drops any client and accepts a new one.
    std::atomic<bool> acceptRequested{false};
    // The next pass drops any client before anything else (connections were
    // disallowed, perhaps allowed again since) and closes the listening
    // socket unless connections are allowed again on its port, so the next
    // listening socket takes the port as it is then.
    std::atomic<bool> resetRequested{false};
    // The next pass ends the thread.
    std::atomic<bool> quitRequested{false};
    // Port of the next listening socket (0: any free port).
    std::atomic<int> port{5025};
    // A client is being served; written only by this thread.
    std::atomic<bool> clientConnected{false};

private:
    bool OnIdle();
    void Pass();
    void ExitInstance();
    // Runs the commands that the received bytes complete.
    void TakeReceived(std::string_view bytes);
    // Carries out one command; false when it closed the connection.
    bool HandleMessage(std::string_view command);
    // Sends a reply whole, in slices that let a quit through; false when
    // the client is gone (it left, or did not take the reply in time and
    // was dropped).
    bool Send(std::string_view text);
    void DropClient();
    void CloseListener();
    void Pause(int ms);
    // Makes the listening socket; false (after the first report) while it
    // cannot be made.
    bool MakeListener();

    plat::UiThread thread_;
    plat::Event wake_;
    std::unique_ptr<CKTCPServerSocket> serverSocket;
    std::unique_ptr<CKTCPServerSocket> clientSocket;
    CKRemoteCommandBuffer commandBuffer;
    std::atomic<int> listeningPort_{0};

    // The last port that could not be listened on, and when to try again.
    int failedPort_ = -1;
    std::chrono::steady_clock::time_point retryAt_{};
};
