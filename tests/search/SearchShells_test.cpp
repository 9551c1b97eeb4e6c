/*
 * Runs a CKLVSearchSessionThread and checks, through its queue and parameter calls, a settings
 * recall, a known and an unknown parameter, and a message it does not handle.
 */
#include "common/ShellHarness.h"
#include "common/TempFolder.h"

#include "framework/CKSettingsMessage.h"
#include "search/CKLVSearchSessionThread.h"

#include <string>

namespace {

using lvtest::Raised;
using lvtest::SyncWith;

class SearchShellTest : public lvtest::ShellTest {};

TEST_F(SearchShellTest, TheSearchSessionThreadServesSettingsAndItsParameters)
{
    lvtest::TempFolder dir;
    const std::string file = dir.File("s.config");
    lvtest::WriteWholeFile(file, "Search:Pulse:Threshold power dBm = -61.5\n");
    CKLVSearchSessionThread search;
    ASSERT_TRUE(search.StartThread());
    EXPECT_TRUE(CKSettingsMessage::Post(&search, MsgRecallSettings, file));
    // Post only queues the recall, so the checks must wait until it has been served.
    SyncWith(search);
    EXPECT_TRUE(Reported().empty());

    CKUIThread* saved = gSearchSessionThread;
    // The static GetParam names no thread and finds the session's through this global, which is
    // put back before the later checks.
    gSearchSessionThread = &search;
    float threshold = 0;
    CKUIThread::GetParam(threshold, static_cast<int>(SearchParam::PulseThreshold));
    EXPECT_EQ(threshold, -61.5f);
    auto [message, stack] = Raised([&] { CKUIThread::GetParam(threshold, 0x0A); });
    gSearchSessionThread = saved;
    EXPECT_EQ(message, "Unknown parameter type.");
    EXPECT_EQ(stack, "CKLVSearchSession::GetParam\nCKLVSearchSessionThread::OnMsgGetParam\nCKUIThread::GetParam\n");
    // Starts false, so the true expected below must come from the thread, where no search was
    // started.
    bool done = false;
    search.GetParam(done, static_cast<int>(SearchParam::Done), 0);
    EXPECT_TRUE(done);
    // It has no pause.
    search.PutMessage(MsgSessionPause, 1, 0);
    SyncWith(search);
    EXPECT_EQ(Reported(), std::vector<std::string>{"Unhandled message in thread queue."});
}

} // namespace
