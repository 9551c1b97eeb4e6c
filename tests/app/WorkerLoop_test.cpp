// The loop every worker shares, run against each of the ten real workers:
// one ready notice, MsgQuit served in its turn and nothing after it,
// unhandled messages and bad requests reported with the worker's own trail
// while the worker goes on, and get/set errors returned to the requester.
#include "app/CKLVUIMgrThread.h"
#include "common/QtFonts.h"
#include "common/ShellHarness.h"
#include "common/TempFolder.h"
#include "platform/Gui.h"
#include "playback/CKLVPlaybackSessionThread.h"
#include "playback/CKLVPlotMgrThread.h"
#include "playback/CKLVSpgmMgrThread.h"
#include "playback/CKLVViewSpgmMgrThread.h"
#include "recording/CKLVDataMgrThread.h"
#include "recording/CKLVExportSessionThread.h"
#include "remote/CKLVRemoteMgrThread.h"
#include "search/CKLVSearchResultThread.h"
#include "search/CKLVSearchSessionThread.h"

#include <memory>
#include <type_traits>

namespace {

using lvtest::Raised;

template <class Worker>
std::unique_ptr<Worker> MakeWorker()
{
    if constexpr (std::is_same_v<Worker, CKLVDataMgrThread>)
        return std::make_unique<Worker>(nullptr);
    else
        return std::make_unique<Worker>();
}

template <class Worker>
class WorkerLoopTest : public lvtest::ShellTest {
protected:
    void SetUp() override
    {
        lvtest::ShellTest::SetUp();
        // The plot and spectrogram managers' windows draw text.
        lvtest::EnsureQtFonts();
        plat::Gui::Install(&backend);
        CKUIThread::SetReadyNoticeTarget([this](CKUIThread* w) {
            notices.push_back(w);
            onGuiThread = onGuiThread && plat::Gui::IsGuiThread();
        });
        worker = MakeWorker<Worker>();
    }
    void TearDown() override
    {
        worker.reset();
        CKUIThread::SetReadyNoticeTarget(nullptr);
        plat::Gui::Uninstall();
        lvtest::ShellTest::TearDown();
    }

    // The next report is answered so that its details land in a file, read
    // back by Details(n).
    void ExpectReport()
    {
        prompter.PushAnswer(plat::Answer::Ok);
        prompter.PushPath(dir.File("report" + std::to_string(reports++) + ".txt"));
    }
    std::string Details(int n) { return lvtest::ReadWholeFile(dir.File("report" + std::to_string(n) + ".txt")); }
    std::string Name(const char* method) { return std::string(worker->ClassName()) + "::" + method + "\n"; }

    plat::TestBackend backend;
    std::vector<CKUIThread*> notices;
    bool onGuiThread = true;
    std::unique_ptr<Worker> worker;
    lvtest::TempFolder dir;
    int reports = 0;
};

using Workers = ::testing::Types<CKLVUIMgrThread, CKLVPlotMgrThread, CKLVSpgmMgrThread, CKLVViewSpgmMgrThread,
                                 CKLVDataMgrThread, CKLVPlaybackSessionThread, CKLVSearchSessionThread,
                                 CKLVExportSessionThread, CKLVSearchResultThread, CKLVRemoteMgrThread>;
TYPED_TEST_SUITE(WorkerLoopTest, Workers);

TYPED_TEST(WorkerLoopTest, ServesInOrderReportsWithItsTrailAndGoesOn)
{
    CKUIThread& w = *this->worker;
    ASSERT_NE(w.ClassName(), nullptr);
    ASSERT_TRUE(w.StartThread());
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return !this->notices.empty(); }));

    // An id no worker handles, and a request without its record: each is
    // reported with the worker's trail, and the next message is served.
    this->ExpectReport();
    this->ExpectReport();
    w.PutMessage(99, 0, 0);
    w.PutMessage(MsgGetParam, 0, 0);
    lvtest::SyncWith(w);
    EXPECT_EQ(this->Reported(), (std::vector<std::string>{"Unhandled message in thread queue.",
                                                          "Null pointer to GetSet object."}));
    EXPECT_NE(this->Details(0).find("Call Stack: " + this->Name("OnIdle") + "\n"), std::string::npos)
        << this->Details(0);
    EXPECT_NE(this->Details(1).find("Call Stack: " + this->Name("OnMsgGetParam") + this->Name("OnIdle") + "\n"),
              std::string::npos)
        << this->Details(1);

    // A request the engine does not know comes back to the requester with
    // the worker's handler in its trail. The UI manager has no parameters:
    // its requests complete without a value.
    auto [message, stack] = Raised([&] { w.SetParam(1, -7, 0); });
    bool value = false;
    auto [getMessage, getStack] = Raised([&] { w.GetParam(value, -7, 0); });
    if constexpr (std::is_same_v<TypeParam, CKLVUIMgrThread>) {
        EXPECT_EQ(message, "(none)");
        EXPECT_EQ(getMessage, "Returned data type was not boolean, which was expected.");
    } else {
        EXPECT_EQ(message, "Unknown parameter type.");
        EXPECT_TRUE(stack.ends_with(this->Name("OnMsgSetParam") + "CKUIThread::SetParam\n")) << stack;
        EXPECT_EQ(getMessage, "Unknown parameter type.");
        EXPECT_TRUE(getStack.ends_with(this->Name("OnMsgGetParam") + "CKUIThread::GetParam\n")) << getStack;
    }

    // Served messages posted no second ready notice.
    plat::Gui::ProcessPending();
    EXPECT_EQ(this->notices, std::vector<CKUIThread*>{&w});
    EXPECT_TRUE(this->onGuiThread);
    EXPECT_EQ(this->prompter.Calls().size(), 4u) << "two reports, each a box and a file dialog";
}

TYPED_TEST(WorkerLoopTest, QuitIsServedInItsTurnAndNothingAfterIt)
{
    CKUIThread& w = *this->worker;
    ASSERT_TRUE(w.StartThread());
    this->ExpectReport();
    w.PutMessage(99, 1, 0);
    w.PutMessage(MsgQuit);
    w.PutMessage(99, 2, 0);
    ASSERT_TRUE(w.WaitForExit(10000));
    EXPECT_EQ(this->Reported(), std::vector<std::string>{"Unhandled message in thread queue."})
        << "the message before MsgQuit only";
    EXPECT_FALSE(w.IsServing());
    EXPECT_FALSE(w.PutMessage(99, 3, 0));
    auto [message, stack] = Raised([&] { w.SetParam(1, -7, 0); });
    EXPECT_EQ(message, CKThreadQueue::kNotServingText);
}

} // namespace
