// The in-file sort's progress pop-up, served by a headless GUI thread: Abort
// stops the sort after the pass in hand and leaves a whole file.

#include "SearchTestSupport.h"

#include "common/TempFolder.h"

#include "framework/CKProgressPopup.h"
#include "platform/Gui.h"
#include "platform/Prompter.h"
#include "search/CKPulseSearchResultFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class InFileSortAbortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::Gui::Install(&backend);
        plat::Prompter::Install(&prompter);
    }
    void TearDown() override
    {
        cksearch::gSortPassHook = nullptr;
        plat::Prompter::Install(nullptr);
        plat::Gui::Uninstall();
    }

    plat::TestBackend backend;
    plat::ScriptedPrompter prompter;
};

TEST_F(InFileSortAbortTest, AbortAfterTheFirstPassLeavesAWholePartlyOrderedFile)
{
    lvtest::TempFolder dir;
    CKPulseSearchResultFile file;
    file.SetFileName(dir.File("p.binpulsrch"));
    CKPulseSearchResultList list;
    for (double start : {5.0, 4.0, 3.0, 2.0, 1.0, 0.0})
        list.AddItem(searchtest::Pulse(-1, start));
    file.WriteList(list);

    std::atomic<CKProgressWnd*> window{nullptr};
    std::atomic<bool> released{false};
    std::atomic<int> passes{0};
    std::string message;
    int percent = -1;
    cksearch::gSortPassHook = [&](CKProgressPopup& popup, int done) {
        passes = done;
        if (done != 1)
            return;
        window = popup.GetWindow();
        // The sort waits here (bounded) while the GUI thread presses Abort.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!released && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    std::thread sorter([&] { file.SortInFile(2, 1, nullptr); });
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return window.load() != nullptr; }));
    CKProgressWnd* w = window;
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return w->IsCreated() && w->IsWindowVisible(); }));
    message = w->GetMessage();
    percent = w->GetPercent();
    w->SimulateClick(CKProgressWnd::kAbortId);
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return w->IsAborted(); }));
    released = true;
    sorter.join();
    plat::Gui::ProcessPending();

    EXPECT_EQ(message, "Sort progress. Press Abort to cancel.");
    EXPECT_EQ(percent, 17); // one pass of six
    EXPECT_EQ(passes, 1);
    // One bubble pass carried the largest start time to the end.
    std::vector<double> starts;
    auto back = file.GetList(0, file.GetNumItems() - 1);
    for (const auto& r : back->Items())
        starts.push_back(r.startTime);
    EXPECT_EQ(starts, (std::vector<double>{4, 3, 2, 1, 0, 5}));
    EXPECT_TRUE(CKPulseSearchResultFile::IsValidFile(dir.File("p.binpulsrch").c_str(), true));

    // Without Abort the passes run until one exchanges nothing.
    cksearch::gSortPassHook = [&](CKProgressPopup&, int done) { passes = done; };
    file.SortInFile(2, 1, nullptr);
    plat::Gui::ProcessPending();
    EXPECT_EQ(passes, 5);
    starts.clear();
    back = file.GetList(0, 5);
    for (const auto& r : back->Items())
        starts.push_back(r.startTime);
    EXPECT_EQ(starts, (std::vector<double>{0, 1, 2, 3, 4, 5}));
}

} // namespace
