// The progress sinks over the status bar and the progress pop-up, and the
// decimation that shows its progress through them.

#include "dsp/CKProgressSinks.h"

#include "DspTestSupport.h"
#include "dsp/CKCDecimate.h"
#include "framework/CKProgressPopup.h"
#include "framework/CKStatusBar.h"
#include "platform/Gui.h"
#include "platform/View.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// The test thread is the GUI thread, served headless.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override { plat::Gui::Install(&backend); }
    void TearDown() override
    {
        plat::Gui::ProcessPending();
        plat::Gui::Uninstall();
    }
    plat::TestBackend backend;
};

using CKPopupProgressSinkTest = GuiTest;

TEST_F(CKPopupProgressSinkTest, APopUpPerComputationWhoseAbortReachesTheFlag)
{
    CKPopupProgressSink sink("Sorting the results.");
    EXPECT_EQ(sink.GetPopup(), nullptr) << "no pop-up before a computation starts";
    sink.SetProgressRange(4);
    sink.SetProgress(0);
    ASSERT_NE(sink.GetPopup(), nullptr);
    CKProgressWnd* w = sink.GetPopup()->GetWindow();
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return w->IsCreated() && w->IsWindowVisible(); }));
    EXPECT_EQ(w->GetItemText(CKProgressWnd::kMessageId), "Sorting the results.");
    EXPECT_EQ(w->GetItemText(CKProgressWnd::kAbortId), "Abort");
    sink.SetProgress(1);
    EXPECT_EQ(w->GetPercent(), 25);

    ASSERT_TRUE(w->SimulateClick(CKProgressWnd::kAbortId));
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return w->IsAborted(); }));
    sink.SetProgress(2);
    EXPECT_TRUE(sink.IsAborted()) << "the computation's next report takes the Abort";
    sink.ResetProgress();
    EXPECT_EQ(sink.GetPopup(), nullptr);
    EXPECT_TRUE(sink.IsAborted());
    plat::Gui::ProcessPending();

    // The next computation, re-armed, gets a pop-up of its own; an Abort after
    // its last step still counts.
    sink.ClearAbort();
    sink.SetProgressRange(2);
    CKProgressWnd* next = sink.GetPopup()->GetWindow();
    // A fresh one, whatever memory it took: nothing of the aborted one's
    // state, its own range.
    EXPECT_FALSE(next->IsAborted());
    EXPECT_EQ(next->GetMaxValue(), 2);
    EXPECT_EQ(next->GetPercent(), 0);
    sink.SetProgress(2);
    EXPECT_EQ(next->GetPercent(), 100);
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return next->IsCreated(); }));
    ASSERT_TRUE(next->SimulateClick(CKProgressWnd::kAbortId));
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return next->IsAborted(); }));
    EXPECT_FALSE(sink.IsAborted());
    sink.ResetProgress();
    EXPECT_TRUE(sink.IsAborted());

    // A computation of no steps shows a range of one instead of failing.
    sink.ClearAbort();
    sink.SetProgressRange(0);
    EXPECT_EQ(sink.GetPopup()->GetWindow()->GetMaxValue(), 1);
    // The sink closes a pop-up still open when it goes.
}

TEST(CKStatusBarProgressSinkTest, DrivesTheBarOfItsSlotOnly)
{
    CKStatusBar bar;
    ASSERT_TRUE(bar.Create(nullptr));
    CKStatusBarProgressSink sink(&bar, StatusBarSlot::Session);
    sink.SetProgressRange(5);
    sink.SetProgress(2);
    EXPECT_EQ(bar.GetRange(3), 5);
    EXPECT_EQ(bar.GetLastPos(3), 2);
    EXPECT_EQ(bar.GetPanes()->Progress(CKStatusBar::ProgressPane(3)).position, 2);
    sink.ResetProgress();
    EXPECT_EQ(bar.GetPanes()->Progress(CKStatusBar::ProgressPane(3)).position, 0);
    for (int slot : {1, 2}) {
        EXPECT_EQ(bar.GetRange(slot), 0) << slot;
        EXPECT_EQ(bar.GetPanes()->Progress(CKStatusBar::ProgressPane(slot)).updates, 0) << slot;
    }

    CKStatusBarProgressSink none(nullptr, StatusBarSlot::Reading);
    none.SetProgressRange(3);
    none.SetProgress(1);
    none.ResetProgress();
}

TEST(CKCDecimateProgressTest, StatusBarsFirstSlotCountsTheStages)
{
    CKStatusBar bar;
    ASSERT_TRUE(bar.Create(nullptr));
    const std::vector<CKComplex> x = dsptest::Noise(10000, 5u);
    CKCDecimate d;
    d.statusBar = &bar;
    ASSERT_TRUE(d.SetDecimationRate(45));
    d.Decimate(x.data(), 10000, 1e6);
    EXPECT_EQ(d.numPoints, 222);
    const plat::StatusPanes::Bar reading = bar.GetPanes()->Progress(CKStatusBar::ProgressPane(1));
    EXPECT_EQ(reading.maximum, 3) << "one step per stage: 5, 3, 3";
    // Positions 1, 2 and 3, then the reset to 0.
    EXPECT_EQ(reading.updates, 4);
    EXPECT_EQ(reading.position, 0);
    EXPECT_FALSE(d.aborted);
}

// Serves windows headless, and holds back what other threads post to the GUI
// until the test lets it through, as if they had posted it later. A
// computation that opens and closes its pop-up before the GUI gets to it can
// then still be looked at.
class HoldingBackend final : public plat::Backend {
public:
    void Post(std::function<void()> request) override
    {
        // Not plat::Gui::IsGuiThread: the GUI's lock is held here.
        if (std::this_thread::get_id() == gui_) {
            inner_.Post(std::move(request));
            return;
        }
        std::lock_guard<std::mutex> hold(lock_);
        held_.push_back(std::move(request));
    }
    void ProcessPending() override { inner_.ProcessPending(); }
    int Run() override { return inner_.Run(); }
    void Quit(int exitCode) override { inner_.Quit(exitCode); }
    bool RunUntil(const std::function<bool()>& done) override { return inner_.RunUntil(done); }
    std::unique_ptr<plat::WindowView> CreateView(const std::shared_ptr<plat::ViewLink>& link,
                                                 const plat::WindowSnapshot& first) override
    {
        auto* progress = dynamic_cast<CKProgressWnd*>(link->model);
        if (progress)
            window = progress;
        return std::make_unique<View>(*this, progress, inner_.CreateView(link, first));
    }

    // Lets the oldest held request through; false when none is held.
    bool ReleaseOne()
    {
        std::function<void()> request;
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (held_.empty())
                return false;
            request = std::move(held_.front());
            held_.pop_front();
        }
        inner_.Post(std::move(request));
        return true;
    }

    // GUI thread: the progress window that has a view, or null.
    CKProgressWnd* window = nullptr;

private:
    // The headless view; the window is forgotten when its view goes.
    class View final : public plat::WindowView {
    public:
        View(HoldingBackend& backend, CKProgressWnd* window, std::unique_ptr<plat::WindowView> inner)
            : backend_(backend), window_(window), inner_(std::move(inner))
        {
        }
        ~View() override
        {
            if (window_ && backend_.window == window_)
                backend_.window = nullptr;
        }
        void Apply(const plat::WindowSnapshot& snapshot) override { inner_->Apply(snapshot); }

    private:
        HoldingBackend& backend_;
        CKProgressWnd* window_;
        std::unique_ptr<plat::WindowView> inner_;
    };

    const std::thread::id gui_ = std::this_thread::get_id();
    plat::TestBackend inner_;
    std::mutex lock_;
    std::deque<std::function<void()>> held_;
};

TEST(CKCDecimateProgressTest, ShowProgressOpensAPopUpWithItsTextAndAbort)
{
    HoldingBackend backend;
    plat::Gui::Install(&backend);
    const std::vector<CKComplex> x = dsptest::Noise(10000, 6u);
    CKCDecimate d;
    d.showProgress = true;
    ASSERT_TRUE(d.SetDecimationRate(45));
    std::thread([&] { d.Decimate(x.data(), 10000, 1e6); }).join();
    EXPECT_EQ(d.numPoints, 222);
    EXPECT_FALSE(d.aborted);

    // The pop-up as the GUI makes it: the computation asked for it first.
    ASSERT_TRUE(backend.ReleaseOne());
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return backend.window != nullptr; }));
    CKProgressWnd* w = backend.window;
    EXPECT_EQ(w->GetWindowText(), "Progress");
    EXPECT_EQ(w->GetItemText(CKProgressWnd::kMessageId), "Decimation progress.\nPress Abort to cancel.");
    EXPECT_EQ(w->GetItemText(CKProgressWnd::kAbortId), "Abort");
    EXPECT_EQ(w->GetMaxValue(), 3) << "one step per stage";
    EXPECT_EQ(w->GetValue(), 3);
    EXPECT_EQ(w->GetPos(CKProgressWnd::kBarId), 100);
    EXPECT_FALSE(w->IsWindowVisible()) << "closed at the end";

    // The rest: the pop-up goes away.
    while (backend.ReleaseOne())
        plat::Gui::ProcessPending();
    plat::Gui::ProcessPending();
    EXPECT_EQ(backend.window, nullptr);
    plat::Gui::Uninstall();
}

} // namespace
