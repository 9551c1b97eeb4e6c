#pragma once
// For the remote tests: stand-ins for the threads that remote commands drive
// (each a real worker with a real queue that writes down, as text, every
// message and request it serves), a TCP client, and a fixture that runs each
// test in a folder of its own (the error log is written to the current
// folder) with its own lock folder, and the stand-ins installed as the
// program's workers.

#include "FakeWorker.h"
#include "common/TempFolder.h"

#include "framework/CKError.h"
#include "framework/CKRemoteSessionPrompter.h"
#include "framework/CKUIThread.h"
#include "platform/Prompter.h"
#include "platform/TcpSocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace rtest {

// A client of the remote server.
class Client {
public:
    bool Connect(int port);
    void Send(const std::string& text);
    // Reads until `count` bytes have come or the time is up; what came.
    std::string Read(std::size_t count, int timeoutMs = 10000);
    // Reads until the text received ends with `suffix` (or the time is up).
    std::string ReadUntil(const std::string& suffix, int timeoutMs = 10000);
    // Reads what comes within `timeoutMs` (for checking that nothing came).
    std::string ReadFor(int timeoutMs);
    // True when the server closes the connection within the time; what it
    // sent before goes to `before`.
    bool ReadUntilClosed(std::string& before, int timeoutMs = 10000);
    // Ends the sending half; the server sees the close after the bytes sent.
    void ShutdownSending();
    void Close() { socket.Close(); }

    plat::TcpSocket socket;
};

// A port that nothing listens on now.
int FreePort();
// Whether something accepts connections on `port` of this machine.
bool Listens(int port);

// Each test in a fresh current folder and lock folder, with the stand-ins as
// the data manager, playback, search session, search result and UI manager
// threads, started, and error reports seen by a scripted prompter behind the
// remote-session prompter, as in the program.
class RemoteTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The error log's text ("" when there is none).
    std::string ErrorLog() const;
    // Waits (bounded) until the error log holds `text`.
    bool WaitForLog(const std::string& text, int timeoutMs = 10000) const;
    // The messages of the boxes shown so far.
    std::vector<std::string> Boxes() const;

    lvtest::TempFolder dir;
    std::string previousFolder;
    plat::ScriptedPrompter shown;
    CKRemoteSessionPrompter prompter{shown};
    FakeWorker dataMgr{"FakeDataMgr"};
    FakeWorker playback{"FakePlayback"};
    FakeWorker search{"FakeSearchSession"};
    FakeWorker results{"FakeSearchResult"};
    FakeWorker uiMgr{"FakeUIMgr"};
};

} // namespace rtest
