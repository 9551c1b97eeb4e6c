/*
 * Drives a units button inside a dialog that lives on a worker thread, from typed text and clicks
 * to the caption, the selected unit and the notifications the dialog receives. The test thread
 * simulates input, lets the worker catch up with Sync, and then looks at the dialog through
 * OnWorker. The dialog's handlers record what they see in lists that both threads use under the
 * dialog's lock. Each dialog is created and destroyed on the worker, which therefore has to start
 * first and stop last.
 */
#include "FrameworkHarness.h"

#include "common/ExpectError.h"
#include "framework/CKUnitsButton.h"
#include "platform/Dialog.h"

#include <mutex>
#include <thread>

namespace {

enum : int { IdValue = 100, IdUnits = 101 };

plat::DialogTemplate FieldTemplate()
{
    plat::DialogTemplate t;
    t.title = "Field";
    t.cx = 160;
    t.cy = 40;
    t.controls = {{IdValue, plat::ControlKind::Edit, 5, 5, 100, 12, "1"}};
    return t;
}

// A numeric field with its units button beside it, as the settings dialogs
// have them.
class FieldDialog : public plat::Dialog {
public:
    FieldDialog() : Dialog(FieldTemplate()) {}

    CKUnitsButton units{UnitsType::Sec};
    // Guards changeThreads and clicks, which the handlers fill on the worker while the tests read
    // them on their own thread.
    std::mutex lock;
    std::vector<std::thread::id> changeThreads;
    std::vector<UnitsType> clicks;
    // Runs at the end of OnInitDialog, so it has to be set before the dialog is opened.
    std::function<void()> onModalInit;

protected:
    bool OnInitDialog() override
    {
        // The template holds only the edit field. The button is added here and so becomes the
        // second control in the window snapshots.
        EXPECT_TRUE(units.Create(this, {110, 5, 140, 17}, IdUnits));
        Bind(IdValue, plat::Notify::Changed, [this] {
            {
                // The lock is held for the recording only. The units check below writes the
                // cleaned text back, which raises Changed again, and this mutex cannot be taken
                // twice by one thread.
                std::lock_guard<std::mutex> hold(lock);
                changeThreads.push_back(std::this_thread::get_id());
            }
            // On "3m" this removes the letter and writes "3". The notification from that write
            // comes back here, finds no letter and ends the chain.
            CKUnitsButton::CheckEditForUnits(&units, this, IdValue);
        });
        Bind(IdUnits, plat::Notify::Clicked, [this] {
            std::lock_guard<std::mutex> hold(lock);
            // Keeping the unit as it was at each click tells the user's click apart from the one
            // that reports a menu choice.
            clicks.push_back(units.GetUnitsType());
        });
        Bind(plat::IdOk, plat::Notify::Clicked, [this] { EndDialog(7); });
        if (onModalInit)
            onModalInit();
        return true;
    }
};

class CKUnitsButtonTest : public fwtest::GuiFixture {
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        // The dialog is made inside the worker's own start routine, so that the worker becomes its
        // owner thread.
        worker.init = [this] {
            workerId = std::this_thread::get_id();
            dlg = std::make_unique<FieldDialog>();
            return dlg->Create();
        };
        ASSERT_TRUE(worker.StartThread());
        OnWorker([] {});
    }
    void TearDown() override
    {
        // The dialog has to go while its owner thread still takes calls, hence before StopThread.
        // What is still pending for the GUI is served before the fixture is taken down.
        OnWorker([this] { dlg.reset(); });
        worker.StopThread();
        plat::Gui::ProcessPending();
        GuiFixture::TearDown();
    }
    void OnWorker(const std::function<void()>& fn) { ASSERT_TRUE(worker.Thread().Call(fn)); }
    // Lets the worker serve what was posted to its windows.
    void Sync()
    {
        // A message served before the first call may post another one, which then lands behind
        // that call; the second call waits for it too.
        OnWorker([] {});
        OnWorker([] {});
    }

    fwtest::TestWorker worker;
    std::unique_ptr<FieldDialog> dlg;
    std::thread::id workerId;
};

TEST_F(CKUnitsButtonTest, ATypedUnitLetterSwitchesTheUnitOnTheOwnerThread)
{
    ASSERT_TRUE(dlg->SimulateText(IdValue, "3m"));
    Sync();
    OnWorker([&] {
        EXPECT_EQ(dlg->GetItemText(IdValue), "3");
        EXPECT_EQ(dlg->GetItemText(IdUnits), "msec");
        EXPECT_EQ(dlg->units.GetUnitsType(), UnitsType::MSec);
        EXPECT_EQ(dlg->GetEditSel(IdValue), (std::make_pair(1, 1))) << "caret after the text";
    });
    {
        std::lock_guard<std::mutex> hold(dlg->lock);
        // The typed text, then the cleaned text written back.
        EXPECT_EQ(dlg->changeThreads, (std::vector<std::thread::id>{workerId, workerId}));
    }
    // The picture on the GUI side lags behind the dialog's own state, so the test pumps until the
    // new caption has arrived.
    plat::Gui::PumpUntil([&] {
        const plat::WindowSnapshot* s = backend.Shown(dlg->Handle());
        return s && s->controls.size() == 2 && s->controls[1].text == "msec";
    });
    const plat::WindowSnapshot* shown = backend.Shown(dlg->Handle());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->controls[0].text, "3");
    EXPECT_EQ(shown->controls[1].kind, plat::ControlKind::UnitsButton);

    // Lower case works too; the text comes back upper case; a letter the
    // family does not use is removed and keeps the unit.
    struct Case {
        const char* typed;
        const char* left;
        const char* caption;
    };
    // The rows build on each other: the first sets usec, and the other two show that it stays,
    // once after a letter that is no unit of time and once without a letter.
    const Case cases[] = {{"2.5e-3u", "2.5E-3", "usec"}, {"7k", "7", "usec"}, {"40", "40", "usec"}};
    for (const Case& c : cases) {
        dlg->SimulateText(IdValue, c.typed);
        Sync();
        OnWorker([&] {
            EXPECT_EQ(dlg->GetItemText(IdValue), c.left) << c.typed;
            EXPECT_EQ(dlg->GetItemText(IdUnits), c.caption) << c.typed;
        });
    }
}

TEST_F(CKUnitsButtonTest, AMenuChoiceReachesTheDialogAsAClickOfTheButton)
{
    // Starting away from the initial sec makes the check mark in the menu and the first recorded
    // click show the unit that was really set.
    OnWorker([&] { dlg->units.SetUnitsType(UnitsType::MSec); });
    prompter.PushMenuChoice(36202); // usec
    ASSERT_TRUE(dlg->SimulateClick(IdUnits));
    Sync();
    OnWorker([&] { EXPECT_EQ(dlg->GetItemText(IdUnits), "usec"); });
    {
        std::lock_guard<std::mutex> hold(dlg->lock);
        // The click itself first, then the choice, as a second click.
        EXPECT_EQ(dlg->clicks, (std::vector<UnitsType>{UnitsType::MSec, UnitsType::USec}));
        dlg->clicks.clear();
    }
    auto calls = prompter.Calls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].kind, plat::ScriptedPrompter::Call::Menu);
    // Each item is flattened to text and id, with a star for the checked one, so one comparison
    // covers order, ids and check mark.
    std::vector<std::string> items;
    for (const plat::MenuItem& m : calls[0].menu.items)
        items.push_back(m.text + (m.checked ? "*" : "") + "=" + std::to_string(m.id));
    EXPECT_EQ(items, (std::vector<std::string>{"sec=36200", "msec*=36201", "usec=36202",
                                               "nsec=36203", "psec=36204"}));
    EXPECT_EQ(calls[0].thread, workerId) << "asked from the owner thread";

    // A dismissed menu changes nothing and sends no second click.
    ASSERT_TRUE(dlg->SimulateClick(IdUnits));
    Sync();
    {
        std::lock_guard<std::mutex> hold(dlg->lock);
        EXPECT_EQ(dlg->clicks, (std::vector<UnitsType>{UnitsType::USec}));
    }

    // Moved to another family, the button offers that family's units.
    OnWorker([&] { dlg->units.SetUnitsType(UnitsType::KHz); });
    prompter.PushMenuChoice(36205);
    ASSERT_TRUE(dlg->SimulateClick(IdUnits));
    Sync();
    calls = prompter.Calls();
    // Three menus so far: the choice of usec, the dismissed one and this one.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].menu.items.front().text, "GHz");
    OnWorker([&] {
        EXPECT_EQ(dlg->units.GetUnitsType(), UnitsType::GHz);
        EXPECT_DOUBLE_EQ(dlg->units.GetUnitsFactor(), 1e9);
    });
}

TEST_F(CKUnitsButtonTest, ClosingHidesAndAModalDialogReturnsItsEndValue)
{
    OnWorker([&] { dlg->ShowWindow(true); });
    ASSERT_TRUE(dlg->SimulateClose());
    Sync();
    OnWorker([&] {
        EXPECT_FALSE(dlg->IsWindowVisible());
        EXPECT_TRUE(dlg->IsCreated());
    });

    std::unique_ptr<FieldDialog> modal;
    // Written by the worker and polled here. Zero means that the dialog is still open, so its end
    // value must be another number.
    std::atomic<int> result{0};
    OnWorker([&] {
        modal = std::make_unique<FieldDialog>();
        modal->onModalInit = [&] { plat::Gui::Post([&] { modal->SimulateDialogCommand(plat::IdOk); }); };
    });
    // DoModal does not return until the dialog ends, so it is posted. With a waiting call this
    // thread could not pump the GUI, and the OK command queued there would never be served.
    worker.Thread().Post([&] { result = modal->DoModal(); });
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return result.load() != 0; }));
    EXPECT_EQ(result.load(), 7);
    OnWorker([&] { modal.reset(); });
}

TEST_F(CKUnitsButtonTest, InvalidKindsRaiseAndValuesPickTheirUnits)
{
    OnWorker([&] {
        EXPECT_TRUE(lvtest::RaisesError([&] { dlg->units.SetUnitsType(static_cast<UnitsType>(18)); },
                                        "Invalid units type.", "CKUnitsButton::SetUnitsType"));
        // 0.0005 sec is 500 usec. In that unit a resolution of 1e-9 sec is 0.001, hence three
        // decimals.
        dlg->units.SelectUnitsForValue(0.0005);
        EXPECT_EQ(dlg->GetItemText(IdUnits), "usec");
        EXPECT_EQ(dlg->units.GetNumDecimals(1e-9), 3);
    });
    // No button or no edit: nothing happens.
    CKUnitsButton::CheckEditForUnits(nullptr, nullptr, IdValue);
    // Parsing works on a button that was never created as a window.
    CKUnitsButton loose;
    std::string text = "5m";
    EXPECT_TRUE(loose.ParseUnitsLetter(text));
    EXPECT_EQ(text, "5");
    EXPECT_EQ(loose.GetCaption(), "msec");
}

} // namespace
