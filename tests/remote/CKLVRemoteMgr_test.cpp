// The remote manager on its own worker thread, reached as the dialog and the
// settings broadcasts reach it: allowing and disallowing connections, the
// machine-wide lock, the port, and its "RemoteManager:" settings.
#include "RemoteRig.h"

#include "common/ShellHarness.h"

#include "framework/CKSettingsMessage.h"
#include "platform/NamedMutex.h"
#include "remote/CKLVRemoteMgrThread.h"
#include "remote/CKLVRemoteTCPThread.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using lvtest::Raised;
using rtest::Client;

constexpr int kAllow = static_cast<int>(RemoteMgrParam::AllowConnections);
constexpr int kPort = static_cast<int>(RemoteMgrParam::TCPPortNumber);

template <class Ready>
bool Eventually(Ready ready, int timeoutMs = 10000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class RemoteMgrTest : public rtest::RemoteTest {
protected:
    void SetUp() override
    {
        RemoteTest::SetUp();
        ASSERT_TRUE(remote.StartThread());
        gRemoteMgrThread = &remote;
    }
    void TearDown() override
    {
        remote.StopThread();
        RemoteTest::TearDown();
    }

    bool Allowed()
    {
        bool allow = false;
        remote.GetParam(allow, kAllow, 0);
        return allow;
    }
    int Port()
    {
        int port = 0;
        remote.GetParam(port, kPort, 0);
        return port;
    }
    void Allow(bool allow) { remote.SetParam(allow, kAllow, 0); }
    // Connections allowed on a free port, and `c` connected and greeted.
    int ListenAndConnect(Client& c)
    {
        const int port = rtest::FreePort();
        SetPort(port);
        Allow(true);
        EXPECT_TRUE(Eventually([&] { return c.Connect(port); }));
        EXPECT_EQ(c.Read(20), "Welcome to Lumivra\r\n");
        return port;
    }
    void SetPort(int port) { remote.SetParam(port, kPort, 0); }
    // The lock as another process would try it.
    plat::NamedMutex::Result OtherInstanceTries()
    {
        plat::NamedMutex other(CKLVRemoteMgr::kMutexName);
        return other.TryLock();
    }
    // The box messages up to their first blank line.
    std::vector<std::string> BoxHeads() const
    {
        std::vector<std::string> out;
        for (const std::string& b : Boxes())
            out.push_back(b.substr(0, b.find("\n\n")));
        return out;
    }

    CKLVRemoteMgrThread remote;
};

TEST_F(RemoteMgrTest, ItsTwoParametersAndTheirChecks)
{
    EXPECT_FALSE(Allowed());
    EXPECT_EQ(Port(), 5025);
    SetPort(6001);
    EXPECT_EQ(Port(), 6001);
    for (int bad : {0, -1, 65536, 70000}) {
        SCOPED_TRACE(bad);
        auto [message, stack] = Raised([&] { SetPort(bad); });
        EXPECT_EQ(message, "Invalid TCP port number.");
        EXPECT_EQ(stack, "CKLVRemoteMgr::SetParam\nCKLVRemoteMgrThread::OnMsgSetParam\nCKUIThread::SetParam\n");
    }
    EXPECT_EQ(Port(), 6001) << "a refused port changes nothing";
    for (auto call : std::vector<std::function<void()>>{
             [&] { remote.SetParam(1, kAllow, 0); }, // the allow is a bool
             [&] { remote.SetParam(3, 3, 0); },
             [&] {
                 int v = 0;
                 remote.GetParam(v, 7, 0);
             }})
        EXPECT_EQ(Raised(call).first, "Unknown parameter type.");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(RemoteMgrTest, AllowingListensAndHoldsTheLockDisallowingFreesBothAndTheClient)
{
    const int port = rtest::FreePort();
    SetPort(port);
    EXPECT_EQ(OtherInstanceTries(), plat::NamedMutex::Result::Taken) << "nobody holds it yet";
    Allow(true);
    EXPECT_TRUE(Allowed());
    EXPECT_EQ(OtherInstanceTries(), plat::NamedMutex::Result::HeldElsewhere);
    Client c;
    ASSERT_TRUE(Eventually([&] { return c.Connect(port); }));
    EXPECT_EQ(c.Read(20), "Welcome to Lumivra\r\n");

    // Allowing again keeps the one server and its client.
    CKLVRemoteTCPThread* server = remote.GetRemoteMgr()->GetTCPThread();
    Allow(true);
    EXPECT_EQ(remote.GetRemoteMgr()->GetTCPThread(), server);
    c.Send("Search:Done?;");
    EXPECT_EQ(c.Read(2), "1\n");

    Allow(false);
    EXPECT_FALSE(Allowed());
    EXPECT_EQ(OtherInstanceTries(), plat::NamedMutex::Result::Taken) << "released at once";
    std::string before;
    EXPECT_TRUE(c.ReadUntilClosed(before)) << "the client is closed too";
    EXPECT_TRUE(Eventually([&] { return !rtest::Listens(port); })) << "the port is free";
    EXPECT_TRUE(Eventually([] { return !gRemoteClientConnected; }));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(RemoteMgrTest, AnotherInstanceHoldingTheLockIsToldAndNothingListens)
{
    plat::NamedMutex otherProcess(CKLVRemoteMgr::kMutexName);
    ASSERT_EQ(otherProcess.TryLock(), plat::NamedMutex::Result::Taken);
    const int port = rtest::FreePort();
    SetPort(port);
    Allow(true);
    EXPECT_FALSE(Allowed());
    ASSERT_EQ(shown.Calls().size(), 1u);
    EXPECT_EQ(shown.Calls()[0].box.text,
              "Another instance of Lumivra is currently accepting remote connections on this computer.");
    EXPECT_EQ(shown.Calls()[0].box.caption, "Information");
    EXPECT_EQ(shown.Calls()[0].box.icon, plat::Icon::Information);
    EXPECT_EQ(remote.GetRemoteMgr()->GetTCPThread(), nullptr);
    EXPECT_FALSE(rtest::Listens(port));

    // Once the other instance lets go, allowing works.
    otherProcess.Unlock();
    Allow(true);
    EXPECT_TRUE(Allowed());
    EXPECT_TRUE(Eventually([&] { return rtest::Listens(port); }));
}

// A port another program listens on: one box names the port, says it is in
// use and where another is chosen; the remote listens once the port is free.
TEST_F(RemoteMgrTest, APortInUseIsNamedWithWhereToChooseAnother)
{
    plat::TcpSocket otherProgram;
    ASSERT_EQ(otherProgram.Listen(0), plat::TcpSocket::ListenStep::None);
    const int port = otherProgram.LocalPort();
    SetPort(port);
    Allow(true);
    ASSERT_TRUE(Eventually([&] { return !Boxes().empty(); }));
    EXPECT_EQ(BoxHeads(), std::vector<std::string>{"Error binding socket.\nTCP port " + std::to_string(port) +
                                                   " is in use by another program, so no remote client can "
                                                   "connect. Choose another port in File > Remote Connection..."});

    otherProgram.Close();
    EXPECT_TRUE(Eventually([&] { return rtest::Listens(port); }));
    EXPECT_EQ(Boxes().size(), 1u) << "told once";
}

TEST_F(RemoteMgrTest, APortChangeTakesEffectAfterDisallowAndAllow)
{
    const int first = rtest::FreePort();
    int second = rtest::FreePort();
    while (second == first)
        second = rtest::FreePort();
    SetPort(first);
    Allow(true);
    ASSERT_TRUE(Eventually([&] { return rtest::Listens(first); }));
    SetPort(second);
    Allow(true);
    Client c;
    ASSERT_TRUE(c.Connect(first));
    EXPECT_EQ(c.Read(20), "Welcome to Lumivra\r\n") << "still the first port";
    EXPECT_FALSE(rtest::Listens(second));

    // At once one after the other, with the client still connected: the
    // server still changes over, and greets the next client.
    Allow(false);
    Allow(true);
    Client next;
    ASSERT_TRUE(Eventually([&] { return next.Connect(second); }));
    EXPECT_EQ(next.Read(20), "Welcome to Lumivra\r\n");
    EXPECT_TRUE(Eventually([&] { return !rtest::Listens(first); }));
}

TEST_F(RemoteMgrTest, SettingsAreSavedAndRecalledUnderTheirKeys)
{
    const int port = rtest::FreePort();
    const std::string saved = dir.File("saved.config");
    lvtest::WriteWholeFile(saved, "");
    SetPort(port);
    Allow(true);
    ASSERT_TRUE(CKSettingsMessage::Post(&remote, MsgSaveSettings, saved));
    lvtest::SyncWith(remote);
    EXPECT_EQ(lvtest::ReadWholeFile(saved), "RemoteManager:Allow connections = 1\n"
                                            "RemoteManager:TCP port number = " +
                                                std::to_string(port) + "\n");
    Allow(false);
    SetPort(5025);

    // A port alone: stored, and neither allowed nor disallowed.
    const std::string portOnly = dir.File("port.config");
    lvtest::WriteWholeFile(portOnly, "RemoteManager:TCP port number = 7123\n");
    ASSERT_TRUE(CKSettingsMessage::Post(&remote, MsgRecallSettings, portOnly));
    EXPECT_EQ(Port(), 7123);
    EXPECT_FALSE(Allowed());

    // The saved file: the port, then the allow, which listens on it.
    ASSERT_TRUE(CKSettingsMessage::Post(&remote, MsgRecallSettings, saved));
    EXPECT_EQ(Port(), port);
    EXPECT_TRUE(Allowed());
    {
        // Greeted, so the server has taken this client (and will notice it
        // leave) rather than finding it in the backlog later.
        Client probe;
        ASSERT_TRUE(Eventually([&] { return probe.Connect(port); }));
        EXPECT_EQ(probe.Read(20), "Welcome to Lumivra\r\n");
    }

    // A port out of range is refused and reported (in a box: the client
    // above has gone); the allow still applies.
    ASSERT_TRUE(Eventually([] { return !gRemoteClientConnected; }));
    const std::string bad = dir.File("bad.config");
    lvtest::WriteWholeFile(bad, "RemoteManager:Allow connections = 0\nRemoteManager:TCP port number = 70000\n");
    ASSERT_TRUE(CKSettingsMessage::Post(&remote, MsgRecallSettings, bad));
    EXPECT_EQ(Port(), port);
    EXPECT_FALSE(Allowed());
    EXPECT_EQ(BoxHeads(), std::vector<std::string>{"Invalid TCP port number."});
    EXPECT_TRUE(Eventually([&] { return !rtest::Listens(port); }));
}

TEST_F(RemoteMgrTest, QuittingEndsTheServerAndReleasesTheLock)
{
    Client c;
    const int port = ListenAndConnect(c);
    ASSERT_TRUE(remote.PutMessage(MsgQuit));
    ASSERT_TRUE(remote.WaitForExit(10000));
    std::string before;
    EXPECT_TRUE(c.ReadUntilClosed(before));
    EXPECT_FALSE(rtest::Listens(port));
    EXPECT_EQ(OtherInstanceTries(), plat::NamedMutex::Result::Taken);
    EXPECT_FALSE(gRemoteClientConnected);
}

// The program's end reaches the manager while the client's save is under
// way, its message to the manager still behind the end's in the queue: the
// save is served all the same (the manager among its receivers), the next
// command is not begun, and the manager then quits by itself.
TEST_F(RemoteMgrTest, TheEndFinishesTheClientsSaveUnderWayAndThenQuits)
{
    Client c;
    const int port = ListenAndConnect(c);
    std::atomic<bool> endPut{false};
    CKThreadQueue::SetPutObserver([&](const CKThreadQueue& q, const CKQueueMessage& m) {
        if (&q == &remote && m.id == MsgSaveSettings && !endPut.exchange(true))
            remote.PutMessage(MsgEndClient);
    });
    struct Unobserve {
        ~Unobserve() { CKThreadQueue::SetPutObserver(nullptr); }
    } unobserve;
    const std::string saved = dir.File("ending.config");
    const std::string next = dir.File("next.config");
    c.Send("System:Save file = " + saved + ";System:Save file = " + next + ";");
    ASSERT_TRUE(remote.WaitForExit(10000));
    EXPECT_TRUE(endPut.load());
    EXPECT_NE(lvtest::ReadWholeFile(saved).find("RemoteManager:Allow connections"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(next));
    EXPECT_EQ(ErrorLog(), "");
    EXPECT_TRUE(Boxes().empty());
    std::string before;
    EXPECT_TRUE(c.ReadUntilClosed(before));
    EXPECT_FALSE(rtest::Listens(port));
}

} // namespace
