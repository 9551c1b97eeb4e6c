#include "common/ShellHarness.h"
#include "common/TempFolder.h"

#include "framework/CKSettingsMessage.h"
#include "search/CKLVSearchSessionThread.h"

namespace {

using lvtest::Raised;
using lvtest::SyncWith;

class SearchShellTest : public lvtest::ShellTest {};

TEST_F(SearchShellTest, TheSearchSessionServesSettingsAndNoParameters)
{
    lvtest::TempFolder dir;
    const std::string file = dir.File("s.config");
    lvtest::WriteWholeFile(file, "x = 1\n");
    CKLVSearchSessionThread search;
    ASSERT_TRUE(search.StartThread());
    for (int32_t id : {MsgSaveSettings, MsgRecallSettings, MsgPreset})
        EXPECT_TRUE(CKSettingsMessage::Post(&search, id, file));
    SyncWith(search);
    EXPECT_TRUE(Reported().empty());
    EXPECT_EQ(lvtest::ReadWholeFile(file), "x = 1\n");

    CKUIThread* saved = gSearchSessionThread;
    gSearchSessionThread = &search;
    float rbw = 0;
    auto [message, stack] = Raised([&] { CKUIThread::GetParam(rbw, 3); });
    gSearchSessionThread = saved;
    EXPECT_EQ(message, "Unknown parameter type.");
    EXPECT_EQ(stack, "CKLVSearchSession::GetParam\nCKLVSearchSessionThread::OnMsgGetParam\nCKUIThread::GetParam\n");
    EXPECT_EQ(Raised([&] { search.SetParam(1, 3, 0); }).first, "Unknown parameter type.");
}

} // namespace
