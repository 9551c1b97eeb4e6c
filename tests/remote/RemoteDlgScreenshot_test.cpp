// A screenshot of the Remote Connection dialog, shown for a remote manager
// that allows connections on port 6123, on a real X display under Xvfb. The
// test runs this program again inside xvfb-run with LV_REMOTE_DIALOG_SHOT
// set; that run shows the dialog, grabs the screen around it and writes what
// its widgets show.
#include "RemoteRig.h"

#include "common/XvfbShots.h"
#include "platform/Gui.h"
#include "platform/Picture.h"
#include "platform/QtBackend.h"
#include "platform/testsupport/QtProbe.h"
#include "platform/UiThread.h"
#include "remote/CKLVRemoteDlg.h"
#include "remote/CKLVRemoteMgrThread.h"
#include "resources/LVResourceIds.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace res;

// Gives the capture a suite name of its own, which the outer test passes as the filter
// "RemoteDialogShot.Capture", on top of the rig's workers and temporary folder.
class RemoteDialogShot : public rtest::RemoteTest {};

TEST_F(RemoteDialogShot, Capture)
{
    const char* out = std::getenv("LV_REMOTE_DIALOG_SHOT");
    if (!out)
        GTEST_SKIP() << "run by RemoteDialogScreenshot under Xvfb";
    // Qt keeps referring to argc and argv for as long as its application object lives, so they are
    // static rather than locals of the test.
    static int argc = 1;
    static char name[] = "test_remote";
    static char* argv[] = {name, nullptr};
    auto* backend = new plat::QtBackend(argc, argv); // kept to the end of the process
    plat::Gui::Install(backend);
    const std::string folder = out;
    {
        CKLVRemoteMgrThread remote;
        ASSERT_TRUE(remote.StartThread());
        // Set before the dialog is created; TearDown puts the pointer back to null.
        gRemoteMgrThread = &remote;
        // The port and the allowed state come back as "6123" and "checked: 1" in the text that the
        // outer test compares.
        remote.SetParam(6123, static_cast<int>(RemoteMgrParam::TCPPortNumber), 0);
        remote.SetParam(true, static_cast<int>(RemoteMgrParam::AllowConnections), 0);

        plat::UiThread owner;
        plat::UiThread::Hooks hooks;
        hooks.onIdle = [](long) { return false; };
        ASSERT_TRUE(owner.Start(std::move(hooks)));
        std::unique_ptr<CKLVRemoteDlg> dlg;
        // The dialog is created, queried and destroyed on the owner thread, while this thread
        // pumps the Gui and takes the picture.
        ASSERT_TRUE(owner.Call([&] {
            dlg = std::make_unique<CKLVRemoteDlg>();
            dlg->Create(nullptr);
            dlg->ShowWindow(true);
            dlg->BringToTop();
        }));
        // Until the window is exposed there is nothing of it on the screen to grab.
        ASSERT_TRUE(plat::Gui::PumpUntil([&] { return plat::probe::IsExposed(dlg->Handle()); }));
        // The condition turns true only at the deadline, so this pumps for 400 ms and gives the
        // widgets time to paint.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
        plat::Gui::PumpUntil([&] { return std::chrono::steady_clock::now() >= until; });
        ASSERT_TRUE(plat::probe::SaveWindow(dlg->Handle(), 8, folder + "/remote_dialog.png"));
        std::ofstream text(folder + "/remote_dialog.txt", std::ios::binary);
        // The order of the ids is the order of the lines in the file, which the outer test
        // compares as one exact string.
        for (int id : {IDC_REMOTE_ALLOW, IDC_REMOTE_HOST_NAME, IDC_REMOTE_IP_ADDRESS, IDC_REMOTE_PORT,
                       IDC_REMOTE_APPLY})
            text << plat::probe::ControlText(dlg->Handle(), id) << "\n";
        owner.Call([&] { text << "checked: " << dlg->GetCheck(IDC_REMOTE_ALLOW) << "\n"; });
        // The dialog must go while its owner thread still takes calls, hence before PostQuit and
        // Join; the remote manager is stopped after it.
        owner.Call([&] {
            dlg->DestroyWindow();
            dlg.reset();
        });
        owner.PostQuit();
        owner.Join();
        remote.StopThread();
    }
    plat::Gui::ProcessPending();
    plat::Gui::Uninstall();
    EXPECT_TRUE(Boxes().empty());
}

TEST(RemoteDialogScreenshot, UnderXvfb)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    const lvtest::RunFolder folder("remote_dialog");
    const std::string& dir = folder.path;
    ASSERT_TRUE(lvtest::RunSelfUnderXvfb("LV_REMOTE_DIALOG_SHOT", dir, "RemoteDialogShot.Capture", "1024x768x24",
                                         dir + "/remote_dialog.log"))
        << "see " << dir << "/remote_dialog.log";

    // Host name and address differ between machines, so the expected text is worked out here at
    // run time. A host without an IPv4 address is expected to show "unknown".
    const std::string host = plat::HostName();
    const std::string address = plat::FirstIPv4Address(host);
    EXPECT_EQ(lvtest::ReadWholeFile(dir + "/remote_dialog.txt"),
              "Allow remote connections\n" + host + "\n" + (address.empty() ? "unknown" : address) +
                  "\n6123\nApply\nchecked: 1\n");
    const plat::Picture shot = plat::probe::LoadPng(dir + "/remote_dialog.png");
    // A picture cannot be compared exactly across fonts and styles, so only its width and its
    // number of distinct colours are checked.
    ASSERT_GT(shot.Width(), 200);
    EXPECT_GT(lvtest::Colours(shot), 20) << "text and controls, not a blank screen";
}

} // namespace
