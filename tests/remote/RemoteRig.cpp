/*
 * Gives the remote tests a socket client with bounded reads, a way to pick a port, and a fixture
 * that puts recording workers in place of the application's threads. SetUp moves the process into
 * a temporary folder, installs the scripted prompter, starts the workers and then publishes them
 * through the global thread pointers; TearDown stops them before it clears those pointers. The
 * folder, the prompter and the pointers belong to the whole process, so two of these fixtures
 * cannot be live at once in one process.
 */
#include "RemoteRig.h"

#include "platform/NamedMutex.h"
#include "platform/Sleep.h"

#include <chrono>
#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace rtest {

namespace {

using Clock = std::chrono::steady_clock;

// Tests the condition before the deadline, so it is checked at least once even with a timeout of
// 0.
template <class Ready>
bool WaitUntil(Ready ready, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!ready()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace

bool Client::Connect(int port)
{
    // Without the no-delay option TCP may hold back small sends to join them, which would blur
    // tests that send a command in pieces.
    return socket.Connect("127.0.0.1", static_cast<std::uint16_t>(port), 5000) == plat::SocketResult::Done &&
           socket.SetNoDelay();
}

void Client::Send(const std::string& text)
{
    EXPECT_EQ(socket.Send(text, 5000), plat::SocketResult::Done);
}

// Asks only for the bytes still missing, so whatever follows them stays in the socket for the next
// read. Returns fewer than count bytes on a timeout or a close.
std::string Client::Read(std::size_t count, int timeoutMs)
{
    std::string got;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        if (socket.Receive(got, count - got.size(), static_cast<int>(left)) == plat::SocketResult::Closed)
            break;
    }
    return got;
}

// The suffix has to be the last thing received: if more text arrives in the same piece, reading
// goes on until the timeout or a close. The result may therefore lack the suffix, and callers have
// to compare it.
std::string Client::ReadUntil(const std::string& suffix, int timeoutMs)
{
    std::string got;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The size test comes first because the unsigned subtraction would wrap around while got is
    // still shorter than the suffix.
    auto ends = [&] { return got.size() >= suffix.size() && got.compare(got.size() - suffix.size(), suffix.size(), suffix) == 0; };
    while (!ends()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        if (socket.Receive(got, 65536, static_cast<int>(left)) == plat::SocketResult::Closed)
            break;
    }
    return got;
}

// Does not return early when data arrives, only when the peer closes, so it can also show that
// nothing more was sent.
std::string Client::ReadFor(int timeoutMs)
{
    std::string got;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || socket.Receive(got, 65536, static_cast<int>(left)) == plat::SocketResult::Closed)
            return got;
    }
}

// True only for a close by the peer; a timeout or a failed socket gives false. Text received ahead
// of the close is left in before.
bool Client::ReadUntilClosed(std::string& before, int timeoutMs)
{
    before.clear();
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        const plat::SocketResult r = socket.Receive(before, 65536, static_cast<int>(left));
        if (r == plat::SocketResult::Closed)
            return true;
        if (r == plat::SocketResult::Failed || r == plat::SocketResult::NotConnected)
            return false;
    }
}

// Closes only the sending direction, so replies can still be read afterwards.
void Client::ShutdownSending()
{
    EXPECT_TRUE(socket.ShutdownSend());
}

int FreePort()
{
    // Below the range the system hands out for outgoing connections (and for
    // port 0), so that no client of a test running beside this one takes it
    // between the pick and its use.
    int low = 32768;
    // If the file cannot be opened, low keeps its 32768.
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low;
    // Process id and clock make test processes running side by side start at different ports;
    // being static, the generator moves on with each call.
    static std::minstd_rand pick(static_cast<unsigned>(::getpid()) * 7919u +
                                 static_cast<unsigned>(Clock::now().time_since_epoch().count()));
    // With low at 32768, last is 32767 and the picks run from 10000 to 32766. The max keeps the
    // span positive when the system's range starts lower: low at 5000 gives last 10999.
    const int first = 10000, last = std::max(first + 1000, low) - 1;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int port = first + static_cast<int>(pick() % static_cast<unsigned>(last - first));
        plat::TcpSocket s;
        // A trial listen proves the port is free. The socket closes on return, so the caller can
        // bind the port; 0 means that 1000 picks all failed.
        if (s.Listen(static_cast<std::uint16_t>(port)) == plat::TcpSocket::ListenStep::None)
            return port;
    }
    return 0;
}

// Probes with a real connection, so a listening server sees a client come and go.
bool Listens(int port)
{
    plat::TcpSocket s;
    return s.Connect("127.0.0.1", static_cast<std::uint16_t>(port), 2000) == plat::SocketResult::Done;
}

void RemoteTest::SetUp()
{
    ASSERT_FALSE(dir.path.empty());
    char here[4096];
    ASSERT_TRUE(::getcwd(here, sizeof here));
    previousFolder = here;
    ASSERT_EQ(::chdir(dir.path.c_str()), 0);
    plat::NamedMutex::SetDirectory(dir.path);
    plat::Prompter::Install(&prompter);
    // Has to be set before the workers start, since the data manager's thread reads it without a
    // lock.
    dataMgr.describe = InputChoiceText;
    for (FakeWorker* w : {&dataMgr, &playback, &search, &results, &uiMgr})
        ASSERT_TRUE(w->StartThread());
    gDataMgrThread = &dataMgr;
    gPlaybackSessionThread = &playback;
    gSearchSessionThread = &search;
    gSearchResultThread = &results;
    gUIMgrThread = &uiMgr;
}

void RemoteTest::TearDown()
{
    for (FakeWorker* w : {&dataMgr, &playback, &search, &results, &uiMgr})
        w->StopThread();
    // Also clears pointers that SetUp leaves alone, because a test may set them itself, as the
    // dialog capture does with gRemoteMgrThread.
    for (CKUIThread** p : {&gUIMgrThread, &gPlotMgrThread, &gSpgmMgrThread, &gViewSpgmMgrThread,
                           &gDataMgrThread, &gPlaybackSessionThread, &gSearchSessionThread,
                           &gExportSessionThread, &gSearchResultThread, &gRemoteMgrThread})
        *p = nullptr;
    plat::Prompter::Install(nullptr);
    gRemoteClientConnected = false;
    CKError::ReleaseErrorLog();
    plat::NamedMutex::SetDirectory("");
    // Empty when SetUp stopped before it had noted the folder, in which case there is nothing to
    // go back to.
    if (!previousFolder.empty()) {
        EXPECT_EQ(::chdir(previousFolder.c_str()), 0);
    }
}

std::string RemoteTest::ErrorLog() const
{
    return lvtest::ReadWholeFile(dir.File("Lumivra error log.txt"));
}

bool RemoteTest::WaitForLog(const std::string& text, int timeoutMs) const
{
    // Reads the whole log again on each poll, as other threads may still be adding to it.
    return WaitUntil([&] { return ErrorLog().find(text) != std::string::npos; }, timeoutMs);
}

std::vector<std::string> RemoteTest::Boxes() const
{
    std::vector<std::string> out;
    for (const auto& c : shown.Calls())
        if (c.kind == plat::ScriptedPrompter::Call::Box)
            out.push_back(c.box.text);
    return out;
}

} // namespace rtest
