/*
 * Checks a status bar of seven panes in which three slots each have a caption pane and a progress
 * pane. Worker threads write captions and positions straight into the shared StatusPanes object,
 * and the GUI thread learns of the changes later through a listener. The tests read that object
 * directly, so they can tell what was stored from what the GUI has been told. The curve that turns
 * steps into percents is checked on its own, without a GUI.
 */
#include "FrameworkHarness.h"

#include "framework/CKStatusBar.h"

#include <thread>

namespace {

class CKStatusBarTest : public fwtest::GuiFixture {};

TEST_F(CKStatusBarTest, CreateLaysOutSevenPanesWithThreeGreenBarsInTheFrame)
{
    plat::FrameWindow frame;
    ASSERT_TRUE(frame.Create("Lumivra", {0, 0, 1600, 900}));
    CKStatusBar bar;
    ASSERT_TRUE(bar.Create(&frame));
    // A second Create is refused, and the panes of the first stay in use.
    EXPECT_FALSE(bar.Create(&frame));
    ASSERT_EQ(frame.GetStatusPanes(), bar.GetPanes());
    plat::StatusPanes::State s = bar.GetPanes()->Snapshot();
    // Each number is a pane's right edge, so the first pane is 400 wide and the next five are 200
    // each. The -1 stands for the right end of the bar, whatever its width.
    EXPECT_EQ(s.rightEdges, (std::vector<int>{400, 600, 800, 1000, 1200, 1400, -1}));
    for (int pane = 0; pane < 7; ++pane) {
        // Bars and captions alternate, so the bars are in the odd panes.
        const bool hasBar = pane == 1 || pane == 3 || pane == 5;
        EXPECT_EQ(s.bars[pane].exists, hasBar) << pane;
        if (hasBar) {
            EXPECT_EQ(s.bars[pane].colour, plat::MakeRgb(0, 200, 0));
        }
    }
    // Only the last pane stretches; each bar sits in its pane less 2 pixels.
    EXPECT_EQ(plat::StatusPanes::PaneRect(s.rightEdges, 3, 1600, 20), (plat::Rect{800, 0, 1000, 20}));
    EXPECT_EQ(plat::StatusPanes::PaneRect(s.rightEdges, 6, 1600, 20), (plat::Rect{1400, 0, 1600, 20}));
    // In a bar only 1300 wide, pane 5 is cut at 1300 instead of running on to its edge at 1400.
    EXPECT_EQ(plat::StatusPanes::PaneRect(s.rightEdges, 5, 1300, 20), (plat::Rect{1200, 0, 1300, 20}));
    EXPECT_EQ(plat::StatusPanes::ProgressRect({800, 0, 1000, 20}), (plat::Rect{802, 2, 998, 18}));
    plat::Gui::ProcessPending();
    plat::Gui::ProcessPending();
    const plat::WindowSnapshot* shown = backend.Shown(frame.Handle());
    ASSERT_NE(shown, nullptr);
    // The window shows the very object the bar writes to, not a copy, which is how later changes
    // can reach it.
    EXPECT_EQ(shown->statusPanes, bar.GetPanes());
}

TEST_F(CKStatusBarTest, ThreeWorkersDriveTheirSlotsWithoutWaitingForTheGui)
{
    CKStatusBar bar;
    // No frame is needed: the panes exist and take changes without one.
    ASSERT_TRUE(bar.Create(nullptr));
    std::shared_ptr<plat::StatusPanes> panes = bar.GetPanes();
    // The GUI thread is not pumped until the workers are done: nothing may
    // wait for it.
    int notices = 0;
    // The counter is a plain int because the notice is expected only while this thread pumps the
    // GUI.
    panes->SetListener([&] { ++notices; });

    struct Job {
        int slot;
        const char* caption;
        std::vector<int> positions;
        int finalPos;
        // Slot 1 traced: 10 is sent, the second 10 is not, 20 is sent, -5 is sent as 0, and the
        // second -5 is 0 again and is not. That makes 3 sends.
        int sends;
    };
    // Same position twice sends once; a negative one shows 0; above the range
    // shows the range and is sent again each time.
    const Job jobs[] = {
        {1, "", {10, 10, 20, -5, -5}, 0, 3},
        {2, "Playback progress", {50, 150, 150, 150}, 100, 4},
        {3, "Search progress", {31, 61, 84, 100, 100}, 100, 4},
    };
    fwtest::TestWorker workers[3];
    plat::Event done[3];
    for (int i = 0; i < 3; ++i) {
        const Job& job = jobs[i];
        plat::Event& finished = done[i];
        workers[i].Record(MsgSessionStart, [&bar, &job, &finished](intptr_t, intptr_t) {
            bar.SetProgressRange(job.slot, 100);
            bar.ResetProgress(job.slot);
            bar.SetPaneText(job.slot, job.caption);
            for (int pos : job.positions)
                bar.SetProgress(job.slot, pos);
            // A null text leaves the caption alone: the check after the wait still finds the job's
            // caption.
            bar.SetPaneText(job.slot, nullptr);
            // Set last, so that the job's calls have all returned when the waiting thread reads
            // the panes.
            finished.Set();
        });
        ASSERT_TRUE(workers[i].StartThread());
    }
    for (auto& w : workers)
        w.PutMessage(MsgSessionStart);
    // A plain wait: the GUI thread serves nothing meanwhile.
    for (auto& d : done)
        d.Wait();
    for (const Job& job : jobs) {
        const plat::StatusPanes::Bar b = panes->Progress(CKStatusBar::ProgressPane(job.slot));
        EXPECT_EQ(b.position, job.finalPos) << job.slot;
        EXPECT_EQ(b.maximum, 100) << job.slot;
        // ResetProgress is one send, then the job's own.
        EXPECT_EQ(b.updates, 1 + job.sends) << job.slot;
        EXPECT_EQ(panes->Text(CKStatusBar::TextPane(job.slot)), job.caption) << job.slot;
        EXPECT_EQ(bar.GetRange(job.slot), 100);
    }
    EXPECT_EQ(notices, 0) << "nothing waited for the GUI";
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return notices > 0; }));
    // Serves what is left in the queue, so that a second notice would have arrived before the
    // count is checked.
    plat::Gui::ProcessPending();
    EXPECT_EQ(notices, 1) << "one notice for all the changes";

    // The end of a job: a blank caption and a reset bar.
    bar.SetPaneText(StatusBarSlot::Playback, " ");
    // For this slot the caption is in pane 2 and the bar in pane 3.
    bar.ResetProgress(StatusBarSlot::Playback);
    EXPECT_EQ(panes->Text(2), " ");
    EXPECT_EQ(panes->Progress(3).position, 0);
    // Slots outside 1..3 do nothing.
    bar.SetProgress(0, 5);
    bar.SetProgress(4, 5);
    bar.SetPaneText(4, "x");
    // Pane 6 is where a fourth slot's caption would fall if the pattern of two panes per slot went
    // on, so it must stay empty.
    EXPECT_EQ(panes->Text(6), "");
    // The listener holds a reference to the local counter, which is destroyed before the panes
    // are, so it is removed first.
    panes->SetListener(nullptr);
}

// Calls made too early are dropped, not kept for later: the position set to 5 still reads as 0.
TEST_F(CKStatusBarTest, BeforeCreateNothingHappens)
{
    CKStatusBar bar;
    bar.SetProgressRange(1, 100);
    bar.SetProgress(1, 5);
    bar.SetPaneText(1, "x");
    EXPECT_EQ(bar.GetPanes(), nullptr);
    EXPECT_EQ(bar.GetLastPos(1), 0);
}

TEST(CKStatusBarPercentTest, MovesSlowlyFirstAndReachesAHundred)
{
    struct Case {
        int step, steps, percent;
    };
    // The bar lags behind the share of steps done and catches up near the end: half the steps show
    // 31, three quarters 61 and nine tenths 84.
    const Case cases[] = {{1, 2, 31}, {3, 4, 61}, {9, 10, 84}, {0, 7, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CKStatusBar::CalcPercentComplete(c.step, c.steps), c.percent) << c.step << "/" << c.steps;
    // The last step must give exactly 100, not 99 through rounding. With 1 << 30 steps,
    // multiplying by 100 in a 32-bit int would overflow.
    for (int n : {1, 2, 3, 10, 1000, 1 << 30})
        EXPECT_EQ(CKStatusBar::CalcPercentComplete(n, n), 100) << n;
}

} // namespace
