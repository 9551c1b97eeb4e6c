// POSIX TCP sockets and the machine-wide named lock, on this machine.
#include "platform/NamedMutex.h"
#include "platform/TcpSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

namespace {

using plat::SocketResult;
using plat::TcpSocket;
using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A listener on a free port with one accepted connection to it.
struct Pair {
    TcpSocket listener, client, server;
    void Open()
    {
        ASSERT_EQ(listener.Listen(0), TcpSocket::ListenStep::None);
        ASSERT_NE(listener.LocalPort(), 0);
        ASSERT_EQ(client.Connect("127.0.0.1", listener.LocalPort(), 5000), SocketResult::Done);
        ASSERT_EQ(listener.Accept(5000, server), SocketResult::Done);
        ASSERT_TRUE(server.SetNoDelay());
    }
};

TEST(TcpSocket, ListenAcceptAndTheBoundsOfEachWait)
{
    TcpSocket listener;
    ASSERT_EQ(listener.Listen(0), TcpSocket::ListenStep::None);
    const std::uint16_t port = listener.LocalPort();
    // No second listener on a port in use.
    TcpSocket other;
    EXPECT_EQ(other.Listen(port), TcpSocket::ListenStep::Bind);
    EXPECT_FALSE(other.IsOpen());

    // Nobody comes: the wait ends after its bound.
    TcpSocket none;
    const auto start = Clock::now();
    EXPECT_EQ(listener.Accept(100, none), SocketResult::TimedOut);
    EXPECT_GE(MsSince(start), 90);
    EXPECT_FALSE(none.IsOpen());

    // Gone again, the port is free at once, even with a connection that the
    // listening side closed first lingering on it.
    TcpSocket client, server;
    ASSERT_EQ(client.Connect("127.0.0.1", port, 5000), SocketResult::Done);
    ASSERT_EQ(listener.Accept(5000, server), SocketResult::Done);
    server.Close();
    client.Close();
    listener.Close();
    EXPECT_EQ(listener.LocalPort(), 0);
    TcpSocket refused;
    EXPECT_EQ(refused.Connect("127.0.0.1", port, 2000), SocketResult::Closed) << "nothing listens";
    EXPECT_EQ(other.Listen(port), TcpSocket::ListenStep::None);
}

TEST(TcpSocket, BytesTheirLimitAndThePeersClose)
{
    Pair p;
    p.Open();
    std::string got;
    auto start = Clock::now();
    EXPECT_EQ(p.server.Receive(got, 1024, 100), SocketResult::TimedOut);
    EXPECT_GE(MsSince(start), 90);

    // Bytes come as soon as they are there, at most as many as asked for.
    ASSERT_EQ(p.client.Send(std::string(1500, 'a'), 1000), SocketResult::Done);
    start = Clock::now();
    while (got.size() < 1024)
        ASSERT_EQ(p.server.Receive(got, 1024 - got.size(), 5000), SocketResult::Done);
    EXPECT_EQ(got.size(), 1024u);
    EXPECT_LT(MsSince(start), 5000);
    std::string rest;
    while (rest.size() < 476)
        ASSERT_EQ(p.server.Receive(rest, 4096, 5000), SocketResult::Done);
    EXPECT_EQ(rest, std::string(476, 'a'));

    // Bytes sent just before the close come first, then the close.
    ASSERT_EQ(p.client.Send("last words;", 1000), SocketResult::Done);
    ASSERT_TRUE(p.client.ShutdownSend());
    std::string last;
    SocketResult r;
    while ((r = p.server.Receive(last, 4096, 5000)) == SocketResult::Done) {
    }
    EXPECT_EQ(r, SocketResult::Closed);
    EXPECT_EQ(last, "last words;");
    // A half-closed peer still reads the answer.
    ASSERT_EQ(p.server.Send("answer\n", 1000), SocketResult::Done);
    std::string answer;
    while (answer.size() < 7 && p.client.Receive(answer, 64, 5000) == SocketResult::Done) {
    }
    EXPECT_EQ(answer, "answer\n");
}

TEST(TcpSocket, SendingToAPeerThatHasGoneIsNoSignal)
{
    // With the default action for SIGPIPE a send to a gone peer would end
    // the process.
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
    Pair p;
    p.Open();
    p.client.Close();
    SocketResult r = SocketResult::Done;
    for (int i = 0; i < 50 && r == SocketResult::Done; ++i)
        r = p.server.Send(std::string(65536, 'x'), 100);
    EXPECT_EQ(r, SocketResult::Closed);
    std::signal(SIGPIPE, previous);

    TcpSocket closed;
    std::string out;
    EXPECT_EQ(closed.Send("x", 10), SocketResult::NotConnected);
    EXPECT_EQ(closed.Receive(out, 10, 10), SocketResult::NotConnected);
}

class NamedMutexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/lumivra-lock-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        dir = pattern;
        plat::NamedMutex::SetDirectory(dir);
    }
    void TearDown() override
    {
        plat::NamedMutex::SetDirectory("");
        std::filesystem::remove_all(dir);
    }
    std::string dir;
};

// Whether another process can take the lock file now: util-linux's flock(1)
// tries it. 0: it could, 1: the lock is held, -1: the tool did not run.
int OtherProcessTries(const std::string& path)
{
    const int status = std::system(("flock -n -E 99 '" + path + "' true").c_str());
    if (!WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status) == 0 ? 0 : WEXITSTATUS(status) == 99 ? 1 : -1;
}

TEST_F(NamedMutexTest, OneHolderAtATimeInAnyProcess)
{
    plat::NamedMutex a("Test"), b("Test"), other("Other");
    EXPECT_EQ(a.Path(), dir + "/Test.lock");
    EXPECT_EQ(a.TryLock(), plat::NamedMutex::Result::Taken);
    EXPECT_EQ(a.TryLock(), plat::NamedMutex::Result::Taken) << "held already";
    EXPECT_EQ(b.TryLock(), plat::NamedMutex::Result::HeldElsewhere);
    EXPECT_EQ(other.TryLock(), plat::NamedMutex::Result::Taken) << "another name";
    EXPECT_EQ(OtherProcessTries(a.Path()), 1) << "another process sees it held";

    a.Unlock();
    EXPECT_FALSE(a.IsHeld());
    EXPECT_EQ(OtherProcessTries(a.Path()), 0);
    EXPECT_EQ(b.TryLock(), plat::NamedMutex::Result::Taken);

    // Held by another process (one that lives a moment), it is refused here.
    const std::string busyPath = dir + "/Busy.lock";
    ASSERT_EQ(std::system(("flock '" + busyPath + "' sleep 2 & for i in $(seq 1000); do flock -n -E 99 '" +
                           busyPath + "' true || exit 0; sleep 0.01; done; exit 1")
                              .c_str()),
              0)
        << "the other process took the lock";
    plat::NamedMutex busy("Busy");
    EXPECT_EQ(busy.TryLock(), plat::NamedMutex::Result::HeldElsewhere);
}

TEST_F(NamedMutexTest, ALinkPlantedInThePlaceOfTheLockFileIsNotFollowed)
{
    const std::string target = dir + "/target";
    ASSERT_EQ(::symlink(target.c_str(), (dir + "/Test.lock").c_str()), 0);
    plat::NamedMutex m("Test");
    EXPECT_EQ(m.TryLock(), plat::NamedMutex::Result::Failed);
    EXPECT_FALSE(std::filesystem::exists(target));
}

} // namespace
