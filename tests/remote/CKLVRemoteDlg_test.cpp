// The Remote Connection dialog on a headless GUI, owned by a thread of its own
// as the UI manager's dialogs are, against the real remote manager thread.
#include "RemoteRig.h"

#include "common/NotNumbers.h"
#include "platform/Gui.h"
#include "platform/NamedMutex.h"
#include "platform/UiThread.h"
#include "remote/CKLVRemoteDlg.h"
#include "remote/CKLVRemoteMgrThread.h"
#include "resources/LVResourceIds.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace res;

// Three threads take part: the test's own, owner, on which the dialog is created, read and
// destroyed, and remote, which holds the settings. The helpers carry each read of the dialog over
// to owner, so a test body never reads its state directly.
class RemoteDlgTest : public rtest::RemoteTest {
protected:
    void SetUp() override
    {
        RemoteTest::SetUp();
        // The backend has to be in place before the dialog is created further down, and it is
        // taken away only after the dialog is gone.
        plat::Gui::Install(&backend);
        ASSERT_TRUE(remote.StartThread());
        gRemoteMgrThread = &remote;
        plat::UiThread::Hooks hooks;
        hooks.onIdle = [](long) { return false; };
        ASSERT_TRUE(owner.Start(std::move(hooks)));
        OnDlg([&] {
            dlg = std::make_unique<CKLVRemoteDlg>();
            ASSERT_TRUE(dlg->Create(nullptr));
        });
    }
    void TearDown() override
    {
        // The dialog is destroyed on the thread that created it, which must happen while that
        // thread still takes calls, so before PostQuit. The manager is stopped only after Join,
        // when no dialog code can be running that would still reach it.
        OnDlg([&] {
            dlg->DestroyWindow();
            dlg.reset();
        });
        owner.PostQuit();
        owner.Join();
        remote.StopThread();
        plat::Gui::Uninstall();
        RemoteTest::TearDown();
    }

    // Runs on the dialog's thread, after the events posted before.
    void OnDlg(const std::function<void()>& fn) { ASSERT_TRUE(owner.Call(fn)); }
    std::string Text(int id)
    {
        std::string text;
        OnDlg([&] { text = dlg->GetItemText(id); });
        return text;
    }
    int Check()
    {
        // Neither checked nor unchecked, so a call that never ran cannot pass for a real state.
        int state = -1;
        OnDlg([&] { state = dlg->GetCheck(IDC_REMOTE_ALLOW); });
        return state;
    }
    bool Visible()
    {
        bool visible = false;
        OnDlg([&] { visible = dlg->IsWindowVisible(); });
        return visible;
    }
    void Show()
    {
        OnDlg([&] { dlg->ShowWindow(true); });
    }
    void Apply()
    {
        ASSERT_TRUE(dlg->SimulateClick(IDC_REMOTE_APPLY));
        // The click is handled on the dialog's thread. This empty call queues behind it and
        // returns only when its turn has come, so after Apply the handler has finished and its
        // effects can be checked.
        OnDlg([] {});
    }
    // The manager's state, read on its own thread.
    std::pair<bool, int> MgrState()
    {
        // The variable's type goes with the parameter: a bool for 1, the allow, and an int for 2,
        // the port.
        bool allow = false;
        int port = 0;
        remote.GetParam(allow, 1, 0);
        remote.GetParam(port, 2, 0);
        return {allow, port};
    }

    plat::TestBackend backend;
    CKLVRemoteMgrThread remote;
    plat::UiThread owner;
    std::unique_ptr<CKLVRemoteDlg> dlg;
};

TEST_F(RemoteDlgTest, ShownItReadsTheSettingsTheHostNameAndItsAddress)
{
    // The manager already holds port 5025 here, but the dialog reads nothing from it until it is
    // shown.
    EXPECT_EQ(Text(IDC_REMOTE_HOST_NAME), " ") << "before it is first shown";
    EXPECT_EQ(Text(IDC_REMOTE_PORT), "0");
    Show();
    EXPECT_EQ(Check(), 0);
    EXPECT_EQ(Text(IDC_REMOTE_PORT), "5025");
    const std::string host = plat::HostName();
    EXPECT_FALSE(host.empty());
    EXPECT_EQ(Text(IDC_REMOTE_HOST_NAME), host);
    const std::string address = plat::FirstIPv4Address(host);
    // A machine whose own name resolves to no IPv4 address is a valid place to run this, and the
    // dialog then says "unknown".
    EXPECT_EQ(Text(IDC_REMOTE_IP_ADDRESS), address.empty() ? "unknown" : address);
    EXPECT_EQ(plat::FirstIPv4Address("localhost"), "127.0.0.1");
    // The top-level domain "invalid" is reserved and never resolves, so this is the failing
    // lookup.
    EXPECT_EQ(plat::FirstIPv4Address("no-such-host.invalid"), "");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(RemoteDlgTest, ApplySetsThePortThenTheAllowAndHides)
{
    const int port = rtest::FreePort();
    Show();
    // The blanks around the number are deliberate: the port must still be taken, as the manager's
    // state shows below.
    ASSERT_TRUE(dlg->SimulateText(IDC_REMOTE_PORT, " " + std::to_string(port) + " "));
    ASSERT_TRUE(dlg->SimulateClick(IDC_REMOTE_ALLOW));
    Apply();
    EXPECT_EQ(MgrState(), std::make_pair(true, port));
    EXPECT_FALSE(Visible());
    // The first allow listened on the new port.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The manager's allow can be set before the server's socket listens, so the port is polled
    // every 5 ms for up to 10 s.
    while (!rtest::Listens(port) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(rtest::Listens(port));

    // Shown again it shows what the manager holds; cleared and applied, the
    // connections are no longer allowed.
    Show();
    EXPECT_EQ(Check(), 1);
    EXPECT_EQ(Text(IDC_REMOTE_PORT), std::to_string(port));
    // A click toggles the box, which was just seen checked, so this one clears it.
    ASSERT_TRUE(dlg->SimulateClick(IDC_REMOTE_ALLOW));
    ASSERT_TRUE(dlg->SimulateDialogCommand(plat::IdOk)); // Enter is Apply
    OnDlg([] {});
    EXPECT_EQ(MgrState(), std::make_pair(false, port));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(RemoteDlgTest, APortOutsideItsRangeIsRefusedAndNothingIsSet)
{
    Show();
    ASSERT_TRUE(dlg->SimulateClick(IDC_REMOTE_ALLOW));
    // A port is read whole, however far on what is no number comes.
    std::vector<std::string> wrong = {"0", "65536", "99999999999999999999", "-1", "50 25", "port", "", "0x1f",
                                      "6000" + std::string(40, ' ') + "x"};
    // The list above covers both neighbours of the range (0 and 65536), a value too large for an
    // int, signs, inner blanks, hex and an empty text; the shared list adds further texts that are
    // no numbers.
    wrong.insert(wrong.end(), std::begin(lvtest::kNotNumbers), std::end(lvtest::kNotNumbers));
    for (const std::string& text : wrong) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(dlg->SimulateText(IDC_REMOTE_PORT, text));
        Apply();
        // A refused port leaves the dialog open, which is also why the loop can type the next text
        // without showing it again.
        EXPECT_TRUE(Visible());
    }
    // The allow box was ticked before the loop, so a false here shows that a bad port stops Apply
    // before the allow is sent.
    EXPECT_EQ(MgrState(), std::make_pair(false, 5025));
    EXPECT_EQ(Boxes(), std::vector<std::string>(wrong.size(), "The IP port must be a whole number from 1 to 65535."));
    EXPECT_EQ(shown.Calls()[0].box.icon, plat::Icon::Warning);
    // The two ends of the range are themselves accepted.
    EXPECT_EQ(CKLVRemoteDlg::ParsePort("65535"), 65535);
    EXPECT_EQ(CKLVRemoteDlg::ParsePort("1"), 1);
}

// Both fields are changed before Escape, so the manager's untouched defaults show that edits reach
// it through Apply alone.
TEST_F(RemoteDlgTest, EscapeHidesAndSendsNothing)
{
    Show();
    ASSERT_TRUE(dlg->SimulateText(IDC_REMOTE_PORT, "6000"));
    ASSERT_TRUE(dlg->SimulateClick(IDC_REMOTE_ALLOW));
    ASSERT_TRUE(dlg->SimulateDialogCommand(plat::IdCancel));
    OnDlg([] {});
    EXPECT_FALSE(Visible());
    EXPECT_EQ(MgrState(), std::make_pair(false, 5025));
}

TEST_F(RemoteDlgTest, AnotherInstanceAcceptingIsToldAndApplyGoesOn)
{
    // Held by the test for the whole of Apply, this lock makes the manager find the name taken, as
    // it would with a second instance running.
    plat::NamedMutex otherProcess(CKLVRemoteMgr::kMutexName);
    ASSERT_EQ(otherProcess.TryLock(), plat::NamedMutex::Result::Taken);
    Show();
    ASSERT_TRUE(dlg->SimulateText(IDC_REMOTE_PORT, "6000"));
    ASSERT_TRUE(dlg->SimulateClick(IDC_REMOTE_ALLOW));
    Apply();
    // Apply sends the port before the allow, so 6000 stays stored although the allow was turned
    // down.
    EXPECT_EQ(MgrState(), std::make_pair(false, 6000)) << "the port was set first";
    EXPECT_EQ(Boxes(), std::vector<std::string>{
                           "Another instance of Lumivra is currently accepting remote connections on this computer."});
    EXPECT_FALSE(Visible()) << "the information is no failure: Apply went on";
}

} // namespace
