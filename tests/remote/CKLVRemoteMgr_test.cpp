#include "common/ShellHarness.h"
#include "common/TempFolder.h"

#include "framework/CKSettingsMessage.h"
#include "remote/CKLVRemoteMgr.h"
#include "remote/CKLVRemoteMgrThread.h"

namespace {

using lvtest::Raised;
using lvtest::SyncWith;

class RemoteShellTest : public lvtest::ShellTest {};

TEST_F(RemoteShellTest, TheRemoteManagerExistsFromTheStartWithItsDefaults)
{
    CKLVRemoteMgrThread remote;
    ASSERT_NE(remote.GetRemoteMgr(), nullptr) << "made with the thread object, before it starts";
    EXPECT_FALSE(remote.GetRemoteMgr()->AreConnectionsAllowed());
    EXPECT_EQ(remote.GetRemoteMgr()->GetPort(), 5025);

    lvtest::TempFolder dir;
    const std::string file = dir.File("s.config");
    lvtest::WriteWholeFile(file, "x = 1\n");
    ASSERT_TRUE(remote.StartThread());
    for (int32_t id : {MsgSaveSettings, MsgRecallSettings, MsgPreset})
        EXPECT_TRUE(CKSettingsMessage::Post(&remote, id, file));
    SyncWith(remote);
    EXPECT_TRUE(Reported().empty());
    EXPECT_EQ(lvtest::ReadWholeFile(file), "x = 1\n");
    int port = 0;
    auto [message, stack] = Raised([&] { remote.GetParam(port, 1, 0); });
    EXPECT_EQ(message, "Unknown parameter type.");
    EXPECT_EQ(stack, "CKLVRemoteMgr::GetParam\nCKLVRemoteMgrThread::OnMsgGetParam\nCKUIThread::GetParam\n");
}

} // namespace
