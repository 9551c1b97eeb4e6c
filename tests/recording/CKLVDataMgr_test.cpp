#include "common/ShellHarness.h"
#include "common/TempFolder.h"

#include "framework/CKGetSetData.h"
#include "framework/CKSettingsMessage.h"
#include "framework/CKStatusBar.h"
#include "recording/CKLVDataMgr.h"
#include "recording/CKLVDataMgrThread.h"
#include "recording/CKLVExportSession.h"
#include "recording/CKLVExportSessionThread.h"

#include <atomic>
#include <thread>

namespace {

using lvtest::Raised;

class DataMgrShellTest : public lvtest::ShellTest {};

TEST_F(DataMgrShellTest, AnInputIsSelectedByItsNames)
{
    CKLVDataMgr none(nullptr);
    EXPECT_FALSE(none.IsFileSelected());
    CKLVDataMgr empty("");
    EXPECT_FALSE(empty.IsFileSelected());
    CKLVDataMgr named("/data/a recording.tiq");
    EXPECT_TRUE(named.IsFileSelected());
    EXPECT_EQ(named.GetInputFileName(), "/data/a recording.tiq");

    // Separate I and Q files: both names are needed, the single one no longer counts.
    named.SetSeparateIQFiles(true, "/data/rec_I.kiq", "");
    EXPECT_FALSE(named.IsFileSelected());
    named.SetSeparateIQFiles(true, "/data/rec_I.kiq", "/data/rec_Q.kiq");
    EXPECT_TRUE(named.IsFileSelected());
    named.SetSeparateIQFiles(false, nullptr, nullptr);
    EXPECT_TRUE(named.IsFileSelected());
    named.SetInputFileName(nullptr);
    EXPECT_FALSE(named.IsFileSelected());
}

TEST_F(DataMgrShellTest, TheFlagIsReadSafelyWhileTheNamesChange)
{
    CKLVDataMgr mgr(nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> seenTrue{0};
    std::thread reader([&] {
        while (!stop.load())
            seenTrue += mgr.IsFileSelected() ? 1 : 0;
    });
    for (int i = 0; i <= 2000; ++i)
        mgr.SetInputFileName(i % 2 ? "/data/rec.tiq" : "");
    stop = true;
    reader.join();
    EXPECT_FALSE(mgr.IsFileSelected());
}

TEST_F(DataMgrShellTest, TheThreadAnswersTheStatusBarAndNothingElse)
{
    CKLVDataMgrThread thread("/data/rec.tiq");
    EXPECT_TRUE(CKLVDataMgrThread::IsFileSelected(&thread)) << "from the first moment, before it starts";
    EXPECT_FALSE(CKLVDataMgrThread::IsFileSelected(nullptr));
    ASSERT_TRUE(thread.StartThread());

    CKStatusBar bar;
    thread.SetParam(static_cast<void*>(&bar), static_cast<int>(DataMgrParam::StatusBar), 0);
    EXPECT_EQ(thread.GetDataMgr()->GetStatusBar(), &bar);

    auto [message, stack] = Raised([&] { thread.SetParam(3, static_cast<int>(DataMgrParam::ReadData), 0); });
    EXPECT_EQ(message, "Unknown parameter type.");
    EXPECT_EQ(stack, "CKLVDataMgr::SetParam\nCKLVDataMgrThread::OnMsgSetParam\nCKUIThread::SetParam\n");
    bool flag = false;
    EXPECT_EQ(Raised([&] { thread.GetParam(flag, static_cast<int>(DataMgrParam::FileInfo), 0); }).first,
              "Unknown parameter type.");
    EXPECT_TRUE(Reported().empty()) << "a request's error goes back to the requester";
}

TEST_F(DataMgrShellTest, SettingsMessagesAreServedWithNoKeysAndFreeTheirFile)
{
    lvtest::TempFolder dir;
    const std::string file = dir.File("s.config");
    lvtest::WriteWholeFile(file, "Playback:RBW = 1000\n");
    CKLVDataMgrThread data(nullptr);
    CKLVExportSessionThread exporter;
    ASSERT_TRUE(data.StartThread());
    ASSERT_TRUE(exporter.StartThread());
    for (CKUIThread* w : {static_cast<CKUIThread*>(&data), static_cast<CKUIThread*>(&exporter)})
        for (int32_t id : {MsgSaveSettings, MsgRecallSettings, MsgPreset})
            EXPECT_TRUE(CKSettingsMessage::Post(w, id, file));
    lvtest::SyncWith(data);
    lvtest::SyncWith(exporter);
    EXPECT_TRUE(Reported().empty());
    EXPECT_EQ(lvtest::ReadWholeFile(file), "Playback:RBW = 1000\n");
}

} // namespace
