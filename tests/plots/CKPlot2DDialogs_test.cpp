// The Axes Limits and time-overview dialogs, run modally on a worker as the
// plot windows run them, driven as a user would.
#include "plots/CKPlot2DLimitsDlg.h"
#include "plots/CKTdInputDlg.h"

#include "PlotWindowHarness.h"
#include "resources/LVResourceIds.h"

#include <atomic>
#include <memory>

namespace {

// A dialog that says when it is up.
template <class D>
class Shown : public D {
public:
    using D::D;
    // Set on the worker's thread and polled by the test's thread, hence atomic.
    std::atomic<bool> up{false};

protected:
    // The flag goes up only after the dialog's own initialisation, so a test that waits for it
    // finds the controls filled in. The base's answer about the focus is passed on unchanged.
    bool OnInitDialog() override
    {
        const bool focus = D::OnInitDialog();
        up = true;
        return focus;
    }
};

using LimitsDlg = Shown<CKPlot2DLimitsDlg>;
using TdDlg = Shown<CKTdInputDlg>;

// Returns a pointer into the snapshot, good only as long as the snapshot is. Null means there was
// no snapshot or it has no control with that id.
const plat::ControlState* Control(const plat::WindowSnapshot* s, int id)
{
    if (!s)
        return nullptr;
    for (const plat::ControlState& c : s->controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

// DoModal holds its thread until the dialog is answered, so it runs on the worker while the test's
// thread pumps and plays the user. The order is MakeLimits, Open, the simulated input, Result,
// Drop; dialogs are made and destroyed through OnOwner.
class PlotDialogsTest : public lvtest::PlotWindowFixture {
protected:
    // Opens `dlg` modally on the worker and waits until it is up.
    template <class D>
    void Open(D& dlg, plat::Window* parent = nullptr)
    {
        // Cleared before the posting, or Result could take the answer of the dialog before this
        // one.
        done = false;
        result = -99;
        // The dialog is captured by reference, so it must live until DoModal has returned; Result
        // waits for that before a test calls Drop.
        worker.Post([this, &dlg, parent] {
            // Stored before done is set, so whoever sees done also sees the final result.
            result = dlg.DoModal(parent);
            done = true;
        });
        ASSERT_TRUE(plat::Gui::PumpUntil([&] { return dlg.up.load(); }));
        Settle();
    }
    int Result()
    {
        // If the wait fails, the failure is recorded and -99 is returned, the value Open put
        // there.
        EXPECT_TRUE(plat::Gui::PumpUntil([&] { return done.load(); }));
        return result;
    }
    // The fixed values are x from 0.25 to 40 with autoscaling on, y from -90 to 10 with it off,
    // and a bar width of 2.5 msec. Tests rely on these as the values that must survive or be
    // replaced.
    std::unique_ptr<LimitsDlg> MakeLimits(const std::string& xTitle, bool bars, bool xEditable = true)
    {
        std::unique_ptr<LimitsDlg> dlg;
        OnOwner([&] {
            dlg = std::make_unique<LimitsDlg>(0.25, 40.0, true, xTitle, xEditable, -90.0, 10.0, false,
                                              "Magnitude (dBm)", true, bars, 2.5, "msec");
        });
        return dlg;
    }
    template <class D>
    void Drop(std::unique_ptr<D>& dlg)
    {
        OnOwner([&] { dlg.reset(); });
    }
    // The boxes shown so far, their texts.
    std::vector<std::string> Boxes()
    {
        // The list grows over the whole test, so callers compare its size with an earlier one or
        // look at the last entry.
        std::vector<std::string> out;
        for (const auto& c : prompter.Calls())
            if (c.kind == plat::ScriptedPrompter::Call::Box) {
                out.push_back(c.box.text);
                // Checked while collecting, so each test that asks for the texts also holds the
                // caption and icon to their values.
                EXPECT_EQ(c.box.caption, "CKPlot2DLimitsDlg");
                EXPECT_EQ(c.box.icon, plat::Icon::Warning);
            }
        return out;
    }

    std::atomic<bool> done{false};
    std::atomic<int> result{-99};
};

TEST_F(PlotDialogsTest, LimitsShowTheValuesAndHideTheBarWidthWithoutBars)
{
    // Two rounds cover both switches: no bars with an editable x axis, then bars with a locked
    // one.
    for (bool bars : {false, true}) {
        std::unique_ptr<LimitsDlg> dlg = MakeLimits("Time (msec)", bars, !bars);
        Open(*dlg);
        // This is the fixture's lookup of a window's snapshot, not the class template above.
        const plat::WindowSnapshot* s = Shown(*dlg);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->title, "Axes Limits");
        EXPECT_TRUE(s->modal);
        EXPECT_EQ(Control(s, res::IDC_X_MIN)->text, "0.250000");
        EXPECT_EQ(Control(s, res::IDC_X_MAX)->text, "40.000000");
        EXPECT_EQ(Control(s, res::IDC_Y_MIN)->text, "-90.000000");
        EXPECT_EQ(Control(s, res::IDC_X_TITLE)->text, "Time (msec)");
        EXPECT_EQ(Control(s, res::IDC_Y_TITLE)->text, "Magnitude (dBm)");
        // MakeLimits turns autoscaling on for x and off for y, so the checked radio buttons
        // differ.
        EXPECT_EQ(Control(s, res::IDC_X_AUTO_SCALE)->check, 1);
        EXPECT_EQ(Control(s, res::IDC_Y_MANUAL_SCALE)->check, 1);
        for (int id : {res::IDC_BAR_WIDTH_LABEL, res::IDC_BAR_WIDTH, res::IDC_BAR_WIDTH_UNITS,
                       res::IDC_BAR_WIDTH_FRAME})
            EXPECT_EQ(Control(s, id)->visible, bars) << id;
        // The bar width is filled in even in the round where its box is hidden.
        EXPECT_EQ(Control(s, res::IDC_BAR_WIDTH)->text, "2.500000");
        EXPECT_EQ(Control(s, res::IDC_BAR_WIDTH_UNITS)->text, "msec");
        // An axis that may not change has its edits and radio buttons off.
        for (int id : {res::IDC_X_MIN, res::IDC_X_MAX, res::IDC_X_AUTO_SCALE, res::IDC_X_MANUAL_SCALE})
            EXPECT_EQ(Control(s, id)->enabled, !bars) << id;
        // Locking x leaves y alone: its edits work in both rounds.
        EXPECT_TRUE(Control(s, res::IDC_Y_MIN)->enabled);

        // A change that Cancel must throw away: the member still holds -90 afterwards.
        dlg->SimulateText(res::IDC_Y_MIN, "-50");
        dlg->SimulateClick(res::IDC_LIMITS_CANCEL);
        EXPECT_EQ(Result(), CKPlot2DLimitsDlg::kCancelled);
        EXPECT_EQ(dlg->yMin, -90.0) << "Cancel takes nothing over";
        Drop(dlg);
    }
}

TEST_F(PlotDialogsTest, LimitsRefuseWhatCannotBeAnAxisAndStayOpen)
{
    // A null refusal marks the input that must be accepted. An axis titled as time refuses a
    // minimum below zero, while -1 is fine for a frequency. Equal limits, reversed ones, a number
    // with trailing characters and plain text are refused too, and the message names the axis at
    // fault.
    const struct {
        const char* xTitle;
        const char* xMin;
        const char* xMax;
        const char* yMin;
        const char* yMax;
        const char* refusal;
    } cases[] = {
        {"Time (msec)", "-0.001", "5", "-90", "10", "Incorrect limits in 'Time (msec)'"},
        {"Relative Time (usec)", "-1", "5", "-90", "10", "Incorrect limits in 'Relative Time (usec)'"},
        {"Frequency (MHz)", "-1", "5", "-90", "10", nullptr},
        {"Frequency (MHz)", "5", "5", "-90", "10", "Incorrect limits in 'Frequency (MHz)'"},
        {"Frequency (MHz)", "6", "5", "-90", "10", "Incorrect limits in 'Frequency (MHz)'"},
        {"Frequency (MHz)", "1", "5", "10", "10", "Incorrect limits in 'Magnitude (dBm)'"},
        {"Frequency (MHz)", "1", "5e", "-90", "10", "Incorrect limits in 'Frequency (MHz)'"},
        {"Frequency (MHz)", "1", "5", "abc", "10", "Incorrect limits in 'Magnitude (dBm)'"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<LimitsDlg> dlg = MakeLimits(c.xTitle, false);
        Open(*dlg);
        // Boxes from earlier cases are still in the list, so only the growth counts.
        const std::size_t before = Boxes().size();
        dlg->SimulateText(res::IDC_X_MIN, c.xMin);
        dlg->SimulateText(res::IDC_X_MAX, c.xMax);
        dlg->SimulateText(res::IDC_Y_MIN, c.yMin);
        dlg->SimulateText(res::IDC_Y_MAX, c.yMax);
        dlg->SimulateClick(res::IDC_LIMITS_ACCEPT);
        Settle();
        std::vector<std::string> boxes = Boxes();
        if (c.refusal) {
            ASSERT_EQ(boxes.size(), before + 1) << c.xMin;
            EXPECT_EQ(boxes.back(), c.refusal);
            EXPECT_EQ(prompter.Calls().back().box.owner, dlg->Handle()) << "opens over the dialog";
            EXPECT_FALSE(done.load()) << "the dialog stays open";
            // The refused dialog is still running on the worker and has to be ended before Result
            // can return and Drop destroy it.
            dlg->SimulateDialogCommand(plat::IdCancel); // Escape
            EXPECT_EQ(Result(), CKPlot2DLimitsDlg::kCancelled);
        } else {
            EXPECT_EQ(boxes.size(), before);
            EXPECT_EQ(Result(), CKPlot2DLimitsDlg::kAccepted);
            EXPECT_EQ(dlg->xMin, -1.0);
        }
        Drop(dlg);
    }
}

TEST_F(PlotDialogsTest, TypingALimitSelectsManualScaleAndAcceptTakesEverythingOver)
{
    std::unique_ptr<LimitsDlg> dlg = MakeLimits("Frequency (kHz)", true);
    Open(*dlg);
    // Blanks around a number are allowed. The x axis started on autoscaling, so the typing alone
    // must move the choice to manual.
    dlg->SimulateText(res::IDC_X_MAX, " 12.5 ");
    dlg->SimulateClick(res::IDC_Y_AUTO_SCALE);
    dlg->SimulateText(res::IDC_BAR_WIDTH, "0.5");
    Settle();
    const plat::WindowSnapshot* s = Shown(*dlg);
    EXPECT_EQ(Control(s, res::IDC_X_MANUAL_SCALE)->check, 1);
    EXPECT_EQ(Control(s, res::IDC_X_AUTO_SCALE)->check, 0);
    EXPECT_EQ(Control(s, res::IDC_Y_AUTO_SCALE)->check, 1);
    dlg->SimulateDialogCommand(plat::IdOk); // Enter is Accept
    EXPECT_EQ(Result(), CKPlot2DLimitsDlg::kAccepted);
    EXPECT_FALSE(dlg->xAuto);
    EXPECT_TRUE(dlg->yAuto);
    // Fields nobody touched keep their starting values, and yMin does so even though y went over
    // to autoscaling.
    EXPECT_EQ(dlg->xMin, 0.25);
    EXPECT_EQ(dlg->xMax, 12.5);
    EXPECT_EQ(dlg->yMin, -90.0);
    EXPECT_EQ(dlg->barWidth, 0.5);
    Drop(dlg);

    // A bar width that is no width is refused like a limit.
    dlg = MakeLimits("Frequency (kHz)", true);
    Open(*dlg);
    // Zero reads as a number but cannot be a width.
    dlg->SimulateText(res::IDC_BAR_WIDTH, "0");
    dlg->SimulateClick(res::IDC_LIMITS_ACCEPT);
    Settle();
    EXPECT_EQ(Boxes().back(), "Incorrect limits in 'Bar width'");
    // The refusal left the dialog open, so it is also used to try the close box.
    dlg->SimulateClose();
    EXPECT_EQ(Result(), CKPlot2DLimitsDlg::kCancelled) << "the close box cancels";
    Drop(dlg);
}

TEST_F(PlotDialogsTest, TimeInputShowsTheSelectionAndAcceptsOrCancels)
{
    std::unique_ptr<plat::Window> frame;
    OnOwner([&] {
        frame = std::make_unique<plat::Window>();
        ASSERT_TRUE(frame->Create("2D Plots", {10, 100, 510, 750}, plat::wstyle::Visible));
    });
    Settle();
    // The starting point for the count of raises at the end of the test.
    const std::uint32_t raised = Shown(*frame)->raiseSerial;
    // The box for playing everything starts ticked. Unticking it reaches playAll only through an
    // accept; with the Cancel button or Escape the member stays true.
    const struct {
        bool untick;
        int command; // a button, or Enter / Escape
        int result;
        bool playAll;
    } cases[] = {
        {true, res::IDC_TD_ACCEPT, CKTdInputDlg::kAccepted, false},
        {false, res::IDC_TD_ACCEPT, CKTdInputDlg::kAccepted, true},
        {false, plat::IdOk, CKTdInputDlg::kAccepted, true},
        {true, res::IDC_TD_CANCEL, CKTdInputDlg::kCancelled, true},
        {true, plat::IdCancel, CKTdInputDlg::kCancelled, true},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TdDlg> dlg;
        OnOwner([&] {
            dlg = std::make_unique<TdDlg>(frame.get());
            // Times are held in seconds and shown in a fitting unit: 0.0025 as 2.500 msecs,
            // 1.5e-10 as 150.000 psecs.
            dlg->startTime = 0.0025;
            dlg->stopTime = 1.5e-10;
        });
        Open(*dlg, frame.get());
        const plat::WindowSnapshot* s = Shown(*dlg);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->title, "New Playback Time Overview Start/Stop Dialog");
        EXPECT_EQ(Control(s, res::IDC_TD_START_TIME)->text, "2.500 msecs");
        EXPECT_EQ(Control(s, res::IDC_TD_STOP_TIME)->text, "150.000 psecs");
        EXPECT_EQ(Control(s, res::IDC_TD_PLAY_ALL)->check, 1);
        if (c.untick)
            dlg->SimulateClick(res::IDC_TD_PLAY_ALL);
        // Enter and Escape arrive as dialog commands, the two buttons as clicks on their controls.
        if (c.command == plat::IdOk || c.command == plat::IdCancel)
            dlg->SimulateDialogCommand(c.command);
        else
            dlg->SimulateClick(c.command);
        EXPECT_EQ(Result(), c.result) << c.command;
        EXPECT_EQ(dlg->playAll, c.playAll) << c.command;
        Drop(dlg);
    }
    Settle();
    // One raise for each of the five cases, cancelled ones included.
    EXPECT_EQ(Shown(*frame)->raiseSerial, raised + 5) << "each answer brings the plots' frame forward";
    // The frame is the parent of each dialog, so it goes last.
    OnOwner([&] { frame.reset(); });
}

TEST(FormatTimeTextTest, PicksTheUnitByTheValue)
{
    // A unit starts at exactly one of itself: 1.0 is in seconds, 0.999 already in msecs. Below
    // 1e-12 the text falls back to seconds and shows 0.000, and negative times stay in seconds
    // whatever their size. The third decimal is rounded, so 1234.5678 ends in .568.
    const struct {
        double t;
        const char* text;
    } cases[] = {
        {0.0025, "2.500 msecs"}, {1.5e-10, "150.000 psecs"}, {0.0, "0.000 secs"},
        {-0.5, "-0.500 secs"},   {5e-13, "0.000 secs"},      {1e-12, "1.000 psecs"},
        {2.5e-9, "2.500 nsecs"}, {7.25e-6, "7.250 usecs"},   {0.999, "999.000 msecs"},
        {1.0, "1.000 secs"},     {1234.5678, "1234.568 secs"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatTimeText(c.t), c.text) << c.t;
}

} // namespace
