/*
 * Drives a progress popup as a computation would and checks what its window then shows. Calls on
 * the popup change its state at once, on whichever thread makes them, while the window is created
 * and brought up to date only when the GUI thread serves its queue. The tests therefore read the
 * state directly but pump before they look at the window. A popup is made with new and ended with
 * Close, never with delete, and is not touched afterwards.
 */
#include "FrameworkHarness.h"

#include "common/ExpectError.h"
#include "framework/CKProgressPopup.h"

#include <atomic>
#include <thread>

namespace {

class CKProgressPopupTest : public fwtest::GuiFixture {
protected:
    // Serves the GUI until the popup's window shows what its state says.
    bool Settled(CKProgressWnd* w)
    {
        // IsCreated comes first so that the bar and the message are not read before the window
        // exists.
        return plat::Gui::PumpUntil([&] {
            return w->IsCreated() && w->GetPos(CKProgressWnd::kBarId) == w->GetPercent() &&
                   w->GetItemText(CKProgressWnd::kMessageId) == w->GetMessage();
        });
    }
};

TEST_F(CKProgressPopupTest, RangeOfSevenShowsItsPercentsAndNoCallIsLostWhileTheWindowAppears)
{
    auto* popup = new CKProgressPopup;
    // Filled by the computation and read only after join, so it needs no lock.
    std::vector<int> percents;
    // The computation runs in a thread of its own and never waits for the GUI.
    std::thread computation([&] {
        popup->Create(nullptr);
        popup->SetDisplayMessage("Sorting results...");
        popup->SetProgressRange(7);
        popup->Show();
        // Percents are rounded to the nearest: 1 of 7 is 14.3 and gives 14, 2 of 7 is 28.6 and
        // gives 29.
        for (int i = 0; i < 7; ++i) {
            popup->Increment();
            percents.push_back(popup->GetWindow()->GetPercent());
        }
    });
    // Nothing pumps the GUI while this waits, so a popup call that waited for the GUI thread would
    // hang the test here.
    computation.join();
    EXPECT_EQ(percents, (std::vector<int>{14, 29, 43, 57, 71, 86, 100}));
    CKProgressWnd* w = popup->GetWindow();
    EXPECT_FALSE(w->IsCreated()) << "the GUI has not served yet";
    ASSERT_TRUE(Settled(w));
    EXPECT_EQ(w->GetItemText(CKProgressWnd::kMessageId), "Sorting results...");
    EXPECT_EQ(w->GetPos(CKProgressWnd::kBarId), 100);
    EXPECT_TRUE(w->IsWindowVisible());
    // More steps than the range: the bar stays at 100 and is not sent again.
    const int sent = w->GetPercentUpdates();
    popup->Increment();
    // Eight increments on a range of 7 leave the value at 7.
    EXPECT_EQ(w->GetValue(), 7);
    EXPECT_EQ(w->GetPercentUpdates(), sent);
    popup->Close();
    plat::Gui::ProcessPending();
}

TEST_F(CKProgressPopupTest, InvalidRangesAndMessagesRaise)
{
    auto* popup = new CKProgressPopup;
    // No valid range is set in this test, so the 100 checked at the end is the one the popup
    // starts with.
    popup->Create(nullptr);
    for (int range : {0, -3})
        EXPECT_TRUE(lvtest::RaisesError([&] { popup->SetProgressRange(range); },
                                        "Invalid range for progress values.",
                                        "CKProgressPopup::SetProgressRange"));
    EXPECT_TRUE(lvtest::RaisesError([&] { popup->SetDisplayMessage(nullptr); },
                                    "Null pointer to input string.",
                                    "CKProgressPopup::SetDisplayMessage"));
    // The range stays what it was.
    EXPECT_EQ(popup->GetWindow()->GetMaxValue(), 100);
    popup->Close();
    plat::Gui::ProcessPending();
}

TEST_F(CKProgressPopupTest, AbortHidesAndSetsTheFlagWhileTheCloseCommandOnlyHides)
{
    auto* popup = new CKProgressPopup;
    popup->Create(nullptr);
    popup->SetProgressRange(10);
    popup->Show();
    CKProgressWnd* w = popup->GetWindow();
    // The window must be seen visible first, or the wait for it to be hidden would succeed before
    // the close had done anything.
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return w->IsWindowVisible(); }));

    w->SimulateClose();
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return !w->IsWindowVisible(); }));
    EXPECT_FALSE(popup->IsAborted());

    // A popup hidden by the close command can be shown again, and its computation goes on.
    popup->Show();
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return w->IsWindowVisible(); }));
    w->SimulateClick(CKProgressWnd::kAbortId);
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return popup->IsAborted(); }));
    // Checked without pumping again: once the flag can be seen, the window must already be hidden.
    EXPECT_FALSE(w->IsWindowVisible());
    // Further steps of the computation do not bring it back.
    popup->Increment();
    // Serves whatever the increment may have queued; without this the check below could not notice
    // a window coming back.
    plat::Gui::ProcessPending();
    EXPECT_FALSE(w->IsWindowVisible());
    popup->Close();
    plat::Gui::ProcessPending();
}

TEST_F(CKProgressPopupTest, PlacedAtAFixedSpotOrCentredOnTheParent)
{
    // Without a parent the place is fixed, and the size is 225 by 120.
    EXPECT_EQ(CKProgressWnd::PlaceWindow(nullptr), (plat::Rect{400, 200, 625, 320}));
    plat::Window parent;
    // This parent is 401 by 201, so its halves are 200 and 100. Half the popup is 112 by 60, which
    // puts its corner at 300 - 112 = 188 and 200 - 60 = 140.
    ASSERT_TRUE(parent.Create("Lumivra", {100, 100, 501, 301}));
    // Centre (300, 200), integer halves truncated.
    EXPECT_EQ(CKProgressWnd::PlaceWindow(&parent), (plat::Rect{188, 140, 413, 260}));

    auto* popup = new CKProgressPopup;
    popup->Create(&parent);
    CKProgressWnd* w = popup->GetWindow();
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return w->IsCreated(); }));
    EXPECT_EQ(w->GetWindowRect(), (plat::Rect{188, 140, 413, 260}));
    EXPECT_EQ(w->GetItemText(CKProgressWnd::kAbortId), "Abort");
    EXPECT_FALSE(w->IsWindowVisible()) << "hidden until shown";
    popup->Close();
    plat::Gui::ProcessPending();
}

// A plain TEST without the GUI fixture: the popup must count steps with no GUI to serve it.
TEST(CKProgressPopupNoGuiTest, WithoutAGuiTheStateStillWorks)
{
    auto* popup = new CKProgressPopup;
    EXPECT_FALSE(popup->IsAborted());
    popup->Increment(); // before Create: nothing
    popup->Create(nullptr);
    popup->SetProgressRange(4);
    popup->Increment();
    // One step of 4. Had the increment before Create been counted, this would be 50.
    EXPECT_EQ(popup->GetWindow()->GetPercent(), 25);
    EXPECT_FALSE(popup->IsAborted());
    popup->Close(); // deletes itself at once
}

} // namespace
