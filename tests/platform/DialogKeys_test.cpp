// Escape in the real Qt views (offscreen): in a dialog it is the dialog's
// Cancel, wherever the focus is inside it; a plot's picture keeps it as a key.
#include "DemoPlot.h"
#include "OffscreenApp.h"

#include "platform/Dialog.h"
#include "platform/Gui.h"
#include "platform/QtWidgets.h"
#include "platform/UiThread.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

enum : int { IdValue = 100, IdAccept = 101, IdOwnCancel = 102 };
// What the options dialogs below end with when cancelled (not IdCancel, so a
// result shows that their own OnCancel ran).
constexpr int kCancelled = 7;

// A real key press and release, sent to `w` as the window system would send
// it to the focused widget: what the widget leaves goes up to its parents.
void PressEscape(QWidget* w)
{
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(QChar(0x1b)));
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, QString(QChar(0x1b)));
    QApplication::sendEvent(w, &up);
}

// Shaped like the program's options dialogs: a value, Accept and a Cancel
// button of its own id, OnCancel ending with its own result.
plat::DialogTemplate OptionsTemplate(bool withCancelButton)
{
    plat::DialogTemplate t;
    t.title = "Options";
    t.style = plat::wstyle::Centered;
    t.cx = 180;
    t.cy = 70;
    t.controls = {
        {IdValue, plat::ControlKind::Edit, 10, 10, 100, 12, "10"},
        {IdAccept, plat::ControlKind::PushButton, 10, 40, 50, 14, "Accept"},
    };
    if (withCancelButton)
        t.controls.push_back({IdOwnCancel, plat::ControlKind::PushButton, 70, 40, 50, 14, "Cancel"});
    return t;
}

class OptionsDialog : public plat::Dialog {
public:
    explicit OptionsDialog(bool withCancelButton, bool ownCancel)
        : Dialog(OptionsTemplate(withCancelButton)), ownCancel_(ownCancel)
    {
        Bind(IdAccept, plat::Notify::Clicked, [this] { EndDialog(plat::IdOk); });
        Bind(IdOwnCancel, plat::Notify::Clicked, [this] { OnCancel(); });
    }
    std::atomic<std::uint64_t> shown{0};
    std::atomic<int> keys{0};

protected:
    bool OnInitDialog() override
    {
        shown = Handle();
        return true;
    }
    void OnCancel() override
    {
        if (ownCancel_)
            EndDialog(kCancelled);
        else
            Dialog::OnCancel();
    }
    void OnKey(const plat::KeyEvent&) override { ++keys; }

private:
    bool ownCancel_;
};

class DialogKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::Gui::Install(&lvtest::OffscreenBackend());
        ASSERT_TRUE(worker.Start({}));
    }
    void TearDown() override
    {
        worker.PostQuit();
        worker.Join();
        plat::Gui::ProcessPending();
        plat::Gui::Uninstall();
    }
    plat::UiThread worker;
};

TEST_F(DialogKeysTest, EscapeInAModalDialogIsItsCancelWhereverTheFocusIs)
{
    enum class Where { Edit, Button, Surface };
    struct Case {
        const char* name;
        bool cancelButton;
        bool ownCancel;
        Where where;
        int want;
    };
    const Case cases[] = {
        {"typing in the value", true, true, Where::Edit, kCancelled},
        {"on the Accept button", true, true, Where::Button, kCancelled},
        {"on the dialog itself (title bar clicked)", true, true, Where::Surface, kCancelled},
        // No Cancel button: it goes as the close box makes it go.
        {"no Cancel button", false, false, Where::Edit, plat::IdCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<OptionsDialog> dlg;
        std::atomic<int> result{-100};
        ASSERT_TRUE(worker.Call([&] { dlg = std::make_unique<OptionsDialog>(c.cancelButton, c.ownCancel); }));
        worker.Post([&] { result = dlg->DoModal(); });
        ASSERT_TRUE(plat::Gui::PumpUntil([&] {
            QWidget* top = dlg->shown ? plat::QtViewWidget(dlg->shown) : nullptr;
            return top && top->isVisible();
        }));
        const std::uint64_t h = dlg->shown;
        QWidget* target = c.where == Where::Edit     ? plat::QtControlWidget(h, IdValue)
                          : c.where == Where::Button ? plat::QtControlWidget(h, IdAccept)
                                                     : plat::QtSurfaceWidget(h);
        ASSERT_NE(target, nullptr);
        PressEscape(target);
        EXPECT_TRUE(plat::Gui::PumpUntil([&] { return result != -100; }, 10000)) << "Escape left it open";
        EXPECT_EQ(result.load(), c.want);
        if (result == -100) {
            // Still open: the close box ends it, so the worker can go on.
            dlg->SimulateClose();
            ASSERT_TRUE(plat::Gui::PumpUntil([&] { return result != -100; }));
        }
        EXPECT_EQ(dlg->keys.load(), 0) << "Escape also went to the dialog as a key";
        ASSERT_TRUE(worker.Call([&] { dlg.reset(); }));
        plat::Gui::ProcessPending();
    }
}

// A modeless dialog with a Cancel button of the desktop's id: Escape does what
// that button does.
TEST_F(DialogKeysTest, EscapeInAModelessDialogRunsItsCancelButton)
{
    plat::DialogTemplate t = OptionsTemplate(false);
    t.controls.push_back({plat::IdCancel, plat::ControlKind::PushButton, 70, 40, 50, 14, "Cancel"});
    std::unique_ptr<plat::Dialog> dlg;
    std::atomic<int> cancels{0};
    ASSERT_TRUE(worker.Call([&] {
        dlg = std::make_unique<plat::Dialog>(t);
        dlg->Bind(plat::IdCancel, plat::Notify::Clicked, [&] {
            ++cancels;
            dlg->ShowWindow(false);
        });
        ASSERT_TRUE(dlg->Create());
        dlg->ShowWindow(true);
    }));
    const std::uint64_t h = dlg->Handle();
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return plat::QtViewWidget(h) && plat::QtViewWidget(h)->isVisible(); }));
    PressEscape(plat::QtControlWidget(h, IdValue));
    EXPECT_TRUE(plat::Gui::PumpUntil([&] { return !plat::QtViewWidget(h)->isVisible(); }, 10000));
    EXPECT_EQ(cancels.load(), 1);
    ASSERT_TRUE(worker.Call([&] { dlg.reset(); }));
    plat::Gui::ProcessPending();
}

class ResetPage : public plat::PropertyPage {
public:
    ResetPage() : PropertyPage(OptionsTemplate(false)) {}
    std::atomic<int> resets{0};

protected:
    void OnReset() override { ++resets; }
};

// A property sheet's Close button is its Cancel.
TEST_F(DialogKeysTest, EscapeOnAPropertyPageClosesTheSheetAsItsCloseButtonDoes)
{
    ResetPage page;
    std::unique_ptr<plat::PropertySheet> sheet;
    ASSERT_TRUE(worker.Call([&] {
        sheet = std::make_unique<plat::PropertySheet>("Sheet");
        sheet->AddPage(&page);
        ASSERT_TRUE(sheet->Create());
        sheet->ShowWindow(true);
    }));
    const std::uint64_t h = sheet->Handle();
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return plat::QtViewWidget(h) && plat::QtViewWidget(h)->isVisible(); }));
    PressEscape(plat::QtSurfaceWidget(page.Handle()));
    EXPECT_TRUE(plat::Gui::PumpUntil([&] { return !plat::QtViewWidget(h)->isVisible(); }, 10000));
    EXPECT_EQ(page.resets.load(), 1);
    ASSERT_TRUE(worker.Call([&] { sheet.reset(); }));
    plat::Gui::ProcessPending();
}

// A plot is a dialog only to the window system: Escape stays its key.
TEST_F(DialogKeysTest, APlotKeepsEscapeAsAKey)
{
    std::unique_ptr<lvtest::DemoPlot> owner, plot;
    ASSERT_TRUE(worker.Call([&] {
        owner = std::make_unique<lvtest::DemoPlot>();
        ASSERT_TRUE(owner->Create("Owner", plat::Rect{0, 0, 500, 400}, plat::wstyle::Visible));
        plot = std::make_unique<lvtest::DemoPlot>();
        ASSERT_TRUE(plot->Create("Plot", plat::Rect{40, 40, 400, 300}, plat::wstyle::Visible, owner.get()));
    }));
    const std::uint64_t h = plot->Handle();
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return plat::QtViewWidget(h) && plat::QtViewWidget(h)->isVisible(); }));
    std::thread::id ownerThread;
    ASSERT_TRUE(worker.Call([&] { ownerThread = std::this_thread::get_id(); }));
    PressEscape(plat::QtSurfaceWidget(h));
    std::vector<std::string> seen;
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        for (std::string& s : plot->Take(ownerThread))
            if (s.rfind("key", 0) == 0)
                seen.push_back(std::move(s));
        return !seen.empty();
    }));
    EXPECT_EQ(seen.front(), "key 27 x1");
    plat::Gui::ProcessPending();
    EXPECT_TRUE(plat::QtViewWidget(h)->isVisible());
    ASSERT_TRUE(worker.Call([&] {
        plot.reset();
        owner.reset();
    }));
    plat::Gui::ProcessPending();
}

} // namespace
