// The real Qt views, on the offscreen platform: input from real widgets runs
// the handlers on the owner worker, and the owner's changes reach the widgets.
#include "platform/Dialog.h"
#include "platform/Event.h"
#include "platform/FrameWindow.h"
#include "platform/Gui.h"
#include "platform/QtBackend.h"
#include "platform/QtPrompter.h"
#include "platform/QtWidgets.h"
#include "platform/Sleep.h"
#include "platform/UiThread.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <atomic>
#include <mutex>

namespace {

// Holds the application object that every fixture in this program shares: the first call
// constructs it, later calls return the same one.
plat::QtBackend& Backend()
{
    // Static because QApplication keeps references to argc and argv and needs them valid for as
    // long as it lives.
    static int argc = 1;
    static char name[] = "test_platform";
    static char* argv[] = {name, nullptr};
    // Kept to the end: destroying the application among the exit handlers
    // crashes in Qt's own teardown.
    static plat::QtBackend* backend = new plat::QtBackend(argc, argv);
    return *backend;
}

// These numbers tie three places together: the template rows, the Bind calls and the widget
// lookups in the tests.
enum : int { IdEdit = 100, IdSet = 101, IdSleep = 102 };

plat::DialogTemplate WiringTemplate()
{
    plat::DialogTemplate t;
    t.title = "Wiring";
    t.cx = 160;
    t.cy = 60;
    t.controls = {
        {IdEdit, plat::ControlKind::Edit, 5, 5, 100, 12, "start"},
        {IdSet, plat::ControlKind::PushButton, 5, 25, 50, 14, "Set"},
        {IdSleep, plat::ControlKind::PushButton, 60, 25, 50, 14, "Sleep"},
    };
    return t;
}

// A dialog whose handlers leave traces for the test. The thread that creates it runs the handlers,
// while the test reads the traces from the GUI thread, so they are atomics or sit behind the
// mutex. The handlers are bound in the constructor, before Create, so no input can arrive unbound.
class WiringDialog : public plat::Dialog {
public:
    WiringDialog() : Dialog(WiringTemplate())
    {
        Bind(IdSet, plat::Notify::Clicked, [this] {
            // Stored before the text changes: the test waits for the new text and then reads this.
            clickThread = std::this_thread::get_id();
            SetItemText(IdEdit, "set by the owner");
        });
        // Blocks the owner's thread inside a handler, so a change typed meanwhile has to wait its
        // turn. The test ends the wait through wake.
        Bind(IdSleep, plat::Notify::Clicked, [this] {
            sleeping = true;
            // Asleep until the test has seen enough paints: a loaded machine
            // makes it longer, never a miss.
            wake.WaitFor(120000);
            sleeping = false;
            // Set last, so a change handler that records true is known to have run after this one
            // finished waiting.
            sleepEnded = true;
        });
        // Records the text together with whether the sleep was over. Typing "z" after "start"
        // during the sleep should give {"startz", true}.
        Bind(IdEdit, plat::Notify::Changed, [this] {
            std::lock_guard<std::mutex> hold(lock);
            changes.push_back({GetItemText(IdEdit), sleepEnded.load()});
        });
    }
    std::atomic<std::thread::id> clickThread{};
    std::atomic<bool> sleeping{false};
    std::atomic<bool> sleepEnded{false};
    plat::Event wake;
    // Guards changes, which the owner appends to while the test copies it.
    std::mutex lock;
    std::vector<std::pair<std::string, bool>> changes;
};

// The test body runs on the GUI thread and pumps it by hand, while worker plays the program thread
// that owns windows. A test that creates a window on the worker also destroys it there, before
// TearDown stops that thread.
class QtViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before the worker starts, so windows made there find a GUI to show them.
        plat::Gui::Install(&Backend());
        ASSERT_TRUE(worker.Start({}));
        // Call returns after the lambda has run, so workerId is set before the test body reads it.
        ASSERT_TRUE(worker.Call([&] { workerId = std::this_thread::get_id(); }));
    }
    // The order matters: the worker is stopped and joined first so that it can post nothing more,
    // then what it already posted is processed while the backend is still installed.
    void TearDown() override
    {
        worker.PostQuit();
        worker.Join();
        plat::Gui::ProcessPending();
        plat::Gui::Uninstall();
    }
    plat::UiThread worker;
    std::thread::id workerId;
};

// Follows one dialog through a full round trip: a click goes to the owner, its text change comes
// back, typing reaches the model, and closing and destroying reach the other side.
TEST_F(QtViewsTest, RealClicksRunOnTheOwnerAndItsChangesReachTheRealWidgets)
{
    std::unique_ptr<WiringDialog> dlg;
    ASSERT_TRUE(worker.Call([&] {
        dlg = std::make_unique<WiringDialog>();
        dlg->Create();
        dlg->ShowWindow(true);
    }));
    // Kept as a number because it is still needed after the dialog object is gone, to ask whether
    // its view went too.
    const std::uint64_t h = dlg->Handle();
    // The view is made on the GUI thread, which is this one, so it appears while events are pumped
    // and not when Create returns.
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        QWidget* top = plat::QtViewWidget(h);
        return top && top->isVisible();
    }));
    auto* edit = qobject_cast<QLineEdit*>(plat::QtControlWidget(h, IdEdit));
    auto* button = qobject_cast<QPushButton*>(plat::QtControlWidget(h, IdSet));
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(edit->text().toStdString(), "start");
    EXPECT_EQ(button->text().toStdString(), "Set");
    EXPECT_EQ(plat::QtViewWidget(h)->windowTitle().toStdString(), "Wiring");

    button->click();
    // click() returns before the owner has answered, so the new text has to be waited for.
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return edit->text() == "set by the owner"; }));
    EXPECT_EQ(dlg->clickThread.load(), workerId);

    // Typing into the real edit reaches the model as a change.
    edit->setFocus();
    // Sent straight to the widget, which inserts the character at the cursor, at the end of the
    // text just set.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QApplication::sendEvent(edit, &key);
    std::string text;
    // The model learns of the key through the worker's queue, so early reads may still give the
    // old text. Asking on the worker keeps the dialog in its owner's hands.
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        worker.Call([&] { text = dlg->GetItemText(IdEdit); });
        return text == "set by the ownerx";
    }));

    // The close box hides the window; nothing is destroyed.
    plat::QtViewWidget(h)->close();
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return !plat::QtViewWidget(h)->isVisible(); }));
    // The dialog object survived the close and can still be asked about its state. It is then
    // destroyed on the thread that owns it.
    worker.Call([&] {
        EXPECT_FALSE(dlg->IsWindowVisible());
        dlg.reset();
    });
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return plat::QtViewWidget(h) == nullptr; }));
}

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    std::atomic<int> paints{0};
    // Must be set before the filter is installed: calling an empty std::function throws.
    std::function<bool()> counting;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && counting())
            ++paints;
        // False passes the event on, so the watched widget still paints and takes input as usual.
        return false;
    }
};

// Puts the owner to sleep inside a handler, then checks that the edit still paints and accepts a
// key, and that the owner hears of the key after it wakes.
TEST_F(QtViewsTest, TheGuiKeepsPaintingAndTakingInputWhileTheOwnerSleepsInAHandler)
{
    std::unique_ptr<WiringDialog> dlg;
    ASSERT_TRUE(worker.Call([&] {
        dlg = std::make_unique<WiringDialog>();
        dlg->Create();
        dlg->ShowWindow(true);
    }));
    const std::uint64_t h = dlg->Handle();
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        QWidget* top = plat::QtViewWidget(h);
        return top && top->isVisible();
    }));
    auto* edit = qobject_cast<QLineEdit*>(plat::QtControlWidget(h, IdEdit));
    ASSERT_NE(edit, nullptr);
    PaintCounter counter;
    counter.counting = [&] { return dlg->sleeping.load(); };
    edit->installEventFilter(&counter);
    // Asks for a repaint every 20 ms, since an edit that does not change may get no paint events
    // to count.
    QTimer repaint;
    repaint.setInterval(20);
    QObject::connect(&repaint, &QTimer::timeout, [&] { edit->update(); });
    repaint.start();

    static_cast<QPushButton*>(plat::QtControlWidget(h, IdSleep))->click();
    // The key must be sent once the handler is really running, otherwise the owner could serve the
    // change before it falls asleep.
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return dlg->sleeping.load(); }));
    // The user types while the owner sleeps: the widget takes it at once.
    edit->setFocus();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, "z");
    QApplication::sendEvent(edit, &key);
    // Checked without pumping in between: the text is in the widget as soon as the event is
    // delivered, with no help from the owner.
    EXPECT_EQ(edit->text().toStdString(), "startz");
    // An EXPECT and not an ASSERT, so that a failure still reaches the Set below and the worker is
    // not left asleep.
    EXPECT_TRUE(plat::Gui::PumpUntil([&] { return counter.paints.load() >= 5; })) << "paints while the owner slept";
    // Sampled before the wake-up, because afterwards the flag drops in any case.
    const bool stillAsleep = dlg->sleeping.load();
    dlg->wake.Set();
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return dlg->sleepEnded.load(); }));
    repaint.stop();
    EXPECT_TRUE(stillAsleep) << "the owner woke before five paints";
    // The change is handled by the owner once its handler has returned.
    std::vector<std::pair<std::string, bool>> changes;
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        std::lock_guard<std::mutex> hold(dlg->lock);
        changes = dlg->changes;
        return !changes.empty();
    }));
    // One entry, and its true shows that the change ran after the Sleep handler and not in the
    // middle of it.
    EXPECT_EQ(changes, (std::vector<std::pair<std::string, bool>>{{"startz", true}}));
    // Removed before the dialog goes, because the filter's counting function reads dlg on each
    // paint.
    edit->removeEventFilter(&counter);
    worker.Call([&] { dlg.reset(); });
    plat::Gui::ProcessPending();
}

// The frame belongs to the test's own thread here. The bar's place is compared with the pane
// computed from the status bar's live size after each resize.
TEST_F(QtViewsTest, StatusBarProgressStaysInItsPaneAndFollowsWorkers)
{
    plat::FrameWindow frame;
    ASSERT_TRUE(frame.Create("Frame", {50, 50, 1050, 350}, plat::wstyle::Resizable));
    auto panes = plat::StatusPanes::Make();
    panes->SetPanes({400, 600, -1});
    panes->AddProgress(1, plat::MakeRgb(0, 200, 0));
    frame.SetStatusPanes(panes);
    frame.ShowWindow(true);
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return plat::QtStatusBarProgress(frame.Handle(), 1); }));
    QProgressBar* bar = plat::QtStatusBarProgress(frame.Handle(), 1);
    QWidget* statusBar = bar->parentWidget();

    // A plain third thread, neither the frame's owner nor the fixture's worker, sets the position.
    // After the join the call has returned, and pumping brings the value to the widget.
    std::thread([&] { panes->SetProgressPos(1, 37); }).join();
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return bar->value() == 37; }));

    // Shrinks and then grows the frame. The left edge is 50, so a width of 500 gives the rectangle
    // 50 to 550.
    for (int width : {1000, 500, 900}) {
        frame.MoveWindow({50, 50, 50 + width, 350});
        // The bar spans the client area: the window less its frame.
        const int client = frame.GetClientRect().Width();
        ASSERT_TRUE(plat::Gui::PumpUntil([&] { return statusBar->width() == client; })) << width;
        const plat::Rect pane = plat::StatusPanes::PaneRect({400, 600, -1}, 1, statusBar->width(),
                                                            statusBar->height());
        // The bar sits two pixels inside the pane on each side, so a pane 200 wide would hold a
        // bar 196 wide.
        const QRect want(pane.left + 2, 2, pane.Width() - 4, statusBar->height() - 4);
        EXPECT_EQ(bar->geometry(), want) << width;
    }
    // The frame reports where its central area really is.
    QWidget* central = static_cast<QMainWindow*>(plat::QtViewWidget(frame.Handle()))->centralWidget();
    // Pumped because the frame may learn the real position a little after the last resize. The
    // right and bottom edges are position plus size, one past the last pixel.
    EXPECT_TRUE(plat::Gui::PumpUntil([&] {
        const QPoint at = central->mapToGlobal(QPoint(0, 0));
        return frame.GetCentralRect() ==
               plat::Rect{at.x(), at.y(), at.x() + central->width(), at.y() + central->height()};
    }));
}

// A frame whose owner keeps a mode that two toolbar buttons show pressed, as
// the main window does with its zoom buttons: a click sets the mode, and a
// click on the button already pressed sets the same mode again.
class ModeFrame : public plat::FrameWindow {
public:
    static constexpr int kModeA = 200, kModeB = 201;
    // Lets the test, on the GUI thread, see that a click has been served.
    std::atomic<int> commands{0};

    // Derives both buttons from the one mode, so at most one is pressed. SetMode(201) releases A
    // and presses B; SetMode(0) matches neither and releases both.
    void SetMode(int id)
    {
        mode_ = id;
        CheckToolButton(kModeA, mode_ == kModeA);
        CheckToolButton(kModeB, mode_ == kModeB);
    }

protected:
    void OnMenuCommand(int id) override
    {
        // The mode is set before the count rises, so whoever sees the new count knows the buttons
        // have been told.
        SetMode(id);
        ++commands;
    }

private:
    int mode_ = 0;
};

TEST_F(QtViewsTest, ToolButtonsShowThePressedStateOfTheModelWhateverTheClicks)
{
    std::unique_ptr<ModeFrame> frame;
    ASSERT_TRUE(worker.Call([&] {
        frame = std::make_unique<ModeFrame>();
        frame->Create("Frame", {50, 50, 650, 350}, plat::wstyle::Resizable);
        plat::ToolButton a, b;
        a.id = ModeFrame::kModeA;
        a.toolTip = "Mode A";
        b.id = ModeFrame::kModeB;
        b.toolTip = "Mode B";
        frame->SetToolBar({a, b});
        frame->ShowWindow(true);
    }));
    const std::uint64_t h = frame->Handle();
    QToolBar* bar = nullptr;
    // Waits for both actions as well as the window, since the helpers below look them up through
    // bar.
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        QWidget* top = plat::QtViewWidget(h);
        bar = top ? top->findChild<QToolBar*>() : nullptr;
        return bar && top->isVisible() && bar->actions().size() == 2;
    }));
    // The actions are made again when the model's buttons change: looked up
    // by their tool tips each time.
    auto action = [&](const char* tip) -> QAction* {
        for (QAction* a : bar->actions())
            if (a->toolTip() == tip)
                return a;
        return nullptr;
    };
    // Clicks the real button and returns when its effect has come back. A failed ASSERT in here
    // leaves the lambda, not the whole test.
    auto click = [&](const char* tip) {
        const int before = frame->commands.load();
        QAction* a = action(tip);
        ASSERT_NE(a, nullptr) << tip;
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
        ASSERT_NE(button, nullptr) << tip;
        button->click();
        // Served by the owner, and every snapshot it sent since applied.
        ASSERT_TRUE(plat::Gui::PumpUntil([&] { return frame->commands.load() == before + 1; })) << tip;
        // An empty call works as a barrier: commands rises inside the handler, and this returns
        // once the handler has finished too.
        ASSERT_TRUE(worker.Call([] {}));
        plat::Gui::ProcessPending();
    };
    // A missing action counts as not pressed.
    auto pressed = [&](const char* tip) {
        QAction* a = action(tip);
        return a && a->isChecked();
    };

    click("Mode A");
    EXPECT_TRUE(pressed("Mode A"));
    EXPECT_FALSE(pressed("Mode B"));
    // The same mode again: the button stays pressed, as the model says.
    click("Mode A");
    // Qt itself unchecks a checkable action that is clicked while checked. The mode did not
    // change, yet the view has to put the check back.
    EXPECT_TRUE(pressed("Mode A")) << "drawn unpressed while the mode holds";
    EXPECT_FALSE(pressed("Mode B"));
    click("Mode B");
    EXPECT_FALSE(pressed("Mode A"));
    EXPECT_TRUE(pressed("Mode B"));
    click("Mode B");
    EXPECT_TRUE(pressed("Mode B")) << "drawn unpressed while the mode holds";

    // Whatever the model says reaches the buttons, also when it changes on
    // its own.
    ASSERT_TRUE(worker.Call([&] { frame->SetMode(0); }));
    // No click is involved here, so the helper's waiting does not apply and the change is pumped
    // for directly.
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return !pressed("Mode A") && !pressed("Mode B"); }));
    worker.Call([&] { frame.reset(); });
    plat::Gui::ProcessPending();
}

// The worker asks for the menu while a timer on the GUI thread plays the user: it notes what the
// menu shows, then chooses MHz with the Return key.
TEST_F(QtViewsTest, PopupMenuShowsCheckMarksAndReturnsTheChosenCommand)
{
    plat::QtPrompter prompter;
    std::vector<std::string> seen;
    QTimer user;
    user.setInterval(5);
    QObject::connect(&user, &QTimer::timeout, [&] {
        // Null until the menu is up, in which case the next tick looks again.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction* pick = nullptr;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator())
                continue;
            // A star marks a checked item and a minus a disabled one, so the three commands read
            // "GHz*", "MHz" and "Hz-".
            seen.push_back(a->text().toStdString() + (a->isChecked() ? "*" : "") +
                           (a->isEnabled() ? "" : "-"));
            // The action's data carries the command id, which is what the prompter is expected to
            // return.
            if (a->data().toInt() == 36206)
                pick = a;
        }
        // Return triggers the active action, so the choice has to be made active first.
        menu->setActiveAction(pick);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(menu, &enter);
    });
    user.start();
    plat::PopupMenuRequest request;
    request.items = {plat::MenuItem::Command(36205, "GHz"), plat::MenuItem::Command(36206, "MHz"),
                  plat::MenuItem::Separator(), plat::MenuItem::Command(36208, "Hz")};
    request.items[0].checked = true;
    // Index 3 is "Hz", because the separator takes index 2.
    request.items[3].enabled = false;
    std::optional<int> chosen;
    std::atomic<bool> done{false};
    // Posted and not called: this thread must stay free to show the menu, and a blocking call
    // would hold it.
    worker.Post([&] {
        chosen = prompter.PopupMenu(request);
        // Set after chosen is written. The test reads chosen once it has seen done, so the plain
        // optional needs no lock.
        done = true;
    });
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return done.load(); }));
    user.stop();
    EXPECT_EQ(chosen, std::optional<int>(36206));
    // The exact list also shows that the menu was answered on one tick; a second pass would have
    // added the three entries again.
    EXPECT_EQ(seen, (std::vector<std::string>{"GHz*", "MHz", "Hz-"}));
}

// A page of lines and a scroll bar that moves the page, as the result
// dialogs use them: the owner decides where the bar stands.
class PagingDialog : public plat::Dialog {
public:
    enum : int { IdPage = 200, IdBar = 201 };
    // Static because its result goes to the base constructor, before this object's own members
    // exist.
    static plat::DialogTemplate Template()
    {
        plat::DialogTemplate t;
        t.title = "Paging";
        t.cx = 160;
        t.cy = 110;
        t.controls = {
            {IdPage, plat::ControlKind::ListBox, 5, 5, 130, 100, ""},
            {IdBar, plat::ControlKind::ScrollBar, 137, 5, 11, 100, ""},
        };
        return t;
    }
    PagingDialog() : Dialog(Template()) {}
    std::mutex lock;
    std::vector<std::pair<plat::ScrollCode, int>> seen;

protected:
    bool OnInitDialog() override
    {
        // Adds just as many lines as the list box says it can show, which the test then checks
        // against the real widget.
        for (int i = 0; i < GetListBoxLines(IdPage); ++i)
            AddString(IdPage, "line " + std::to_string(i));
        SetRange(IdBar, 1, 1000);
        SetPos(IdBar, 1);
        return true;
    }
    // Records each report but moves the bar for LineDown alone, by 100: from 1 to 101. Other codes
    // leave the position as it was, so the widget should return to it.
    void OnVScroll(int, plat::ScrollCode code, int position) override
    {
        std::lock_guard<std::mutex> hold(lock);
        seen.emplace_back(code, position);
        if (code == plat::ScrollCode::LineDown)
            SetPos(IdBar, GetPos(IdBar) + 100);
    }
};

// Drives the real bar with a line step, a page step and a drag. The owner answers the first and
// ignores the other two, so the bar should end each time at 101.
TEST_F(QtViewsTest, AScrollBarReportsItsUseAndShowsWhereTheOwnerPutsIt)
{
    std::unique_ptr<PagingDialog> dlg;
    ASSERT_TRUE(worker.Call([&] {
        dlg = std::make_unique<PagingDialog>();
        dlg->Create();
        dlg->ShowWindow(true);
    }));
    const std::uint64_t h = dlg->Handle();
    QScrollBar* bar = nullptr;
    QListWidget* page = nullptr;
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        bar = qobject_cast<QScrollBar*>(plat::QtControlWidget(h, PagingDialog::IdBar));
        page = qobject_cast<QListWidget*>(plat::QtControlWidget(h, PagingDialog::IdPage));
        return bar && page && plat::QtViewWidget(h)->isVisible() && page->count() > 0;
    }));
    // Every line the owner counted as fitting is in view.
    EXPECT_EQ(plat::QtViewWidget(h)->windowHandle()->transientParent(), nullptr) << "no owner";
    // Item rectangles are relative to the viewport, so a bottom within its height means the last
    // line is not cut off.
    const QRect last = page->visualItemRect(page->item(page->count() - 1));
    EXPECT_LE(last.bottom(), page->viewport()->height());
    EXPECT_GT(page->count(), 5);

    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return bar->value() == 101; })) << bar->value();
    // A page step the owner ignores leaves the bar where the owner had it.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // Waits for the second report first. The bar already stood at 101 before the page step, so its
    // value alone would not show that the step had been handled.
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        std::lock_guard<std::mutex> hold(dlg->lock);
        return dlg->seen.size() == 2;
    }));
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return bar->value() == 101; })) << bar->value();
    // Imitates a drag to 640 and its release, which should add three reports to the two before:
    // track, position and end of scroll.
    bar->setSliderDown(true);
    bar->setSliderPosition(640);
    bar->setSliderDown(false);
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        std::lock_guard<std::mutex> hold(dlg->lock);
        return dlg->seen.size() >= 5;
    }));
    {
        // The inner block releases the lock before the next pump, so the owner can take it again.
        std::lock_guard<std::mutex> hold(dlg->lock);
        EXPECT_EQ(dlg->seen[0].first, plat::ScrollCode::LineDown);
        EXPECT_EQ(dlg->seen[1].first, plat::ScrollCode::PageDown);
        EXPECT_EQ(dlg->seen[2], std::make_pair(plat::ScrollCode::ThumbTrack, 640));
        EXPECT_EQ(dlg->seen[3], std::make_pair(plat::ScrollCode::ThumbPosition, 640));
        EXPECT_EQ(dlg->seen[4].first, plat::ScrollCode::EndScroll);
    }
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return bar->value() == 101; })) << "back where the owner has it";
    worker.Call([&] { dlg.reset(); });
    plat::Gui::ProcessPending();
}

TEST_F(QtViewsTest, ADialogOwnedByAWindowStaysAboveIt)
{
    // Owned by the GUI thread while the dialog belongs to the worker, so the ownership crosses
    // threads.
    plat::FrameWindow owner(plat::Owner::GuiThread());
    ASSERT_TRUE(owner.Create("Owner", plat::Rect{0, 0, 600, 400}, plat::wstyle::Visible));
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return plat::QtViewWidget(owner.Handle()) != nullptr; }));
    std::unique_ptr<WiringDialog> dlg;
    ASSERT_TRUE(worker.Call([&] {
        dlg = std::make_unique<WiringDialog>();
        dlg->Create(&owner);
        dlg->ShowWindow(true);
    }));
    const std::uint64_t h = dlg->Handle();
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return plat::QtViewWidget(h) && plat::QtViewWidget(h)->isVisible(); }));
    // The transient parent is how Qt tells the window system which window this one belongs above.
    EXPECT_EQ(plat::QtViewWidget(h)->windowHandle()->transientParent(),
              plat::QtViewWidget(owner.Handle())->windowHandle());
    worker.Call([&] { dlg.reset(); });
    owner.DestroyWindow();
    plat::Gui::ProcessPending();
}

// A frame of another thread's (a plot frame beside the main window) owned by
// a window stays above it and is minimised with it, also when the frame's
// view comes before its owner's.
TEST_F(QtViewsTest, AFrameOwnedByAnotherThreadsWindowStaysAboveItWhicheverViewComesFirst)
{
    // Runs the same checks with the owner's view made before the frame's and after it.
    for (const bool ownerFirst : {true, false}) {
        plat::FrameWindow owner(plat::Owner::GuiThread());
        auto makeOwner = [&] {
            ASSERT_TRUE(owner.Create("Owner", plat::Rect{0, 0, 600, 400}, plat::wstyle::Visible));
            ASSERT_TRUE(plat::Gui::PumpUntil([&] { return plat::QtViewWidget(owner.Handle()) != nullptr; }));
        };
        if (ownerFirst)
            makeOwner();
        std::unique_ptr<plat::FrameWindow> frame;
        // In the second pass the owner object exists but has not been created yet, so the frame is
        // tied to a window that has no view.
        ASSERT_TRUE(worker.Call([&] {
            frame = std::make_unique<plat::FrameWindow>();
            frame->Create("Plots", plat::Rect{10, 10, 310, 210}, plat::wstyle::ChildArea, &owner);
        }));
        const std::uint64_t h = frame->Handle();
        ASSERT_TRUE(plat::Gui::PumpUntil([&] { return plat::QtViewWidget(h) != nullptr; }));
        if (!ownerFirst) {
            // A widget has no window handle until its native window is made, so null is accepted
            // here.
            QWindow* early = plat::QtViewWidget(h)->windowHandle();
            EXPECT_TRUE(!early || !early->transientParent()) << "nothing owns it yet";
            makeOwner();
        }
        // Shown after both views exist in either pass, so the link is checked on a window that is
        // really up.
        ASSERT_TRUE(worker.Call([&] { frame->ShowWindow(true); }));
        ASSERT_TRUE(plat::Gui::PumpUntil([&] { return plat::QtViewWidget(h)->isVisible(); }));
        ASSERT_NE(plat::QtViewWidget(h)->windowHandle(), nullptr);
        EXPECT_EQ(plat::QtViewWidget(h)->windowHandle()->transientParent(),
                  plat::QtViewWidget(owner.Handle())->windowHandle())
            << (ownerFirst ? "owner first" : "frame first");
        // The frame goes first, on its own thread, then its owner. Pending work is processed so
        // that the next pass does not meet leftovers of this one.
        worker.Call([&] { frame.reset(); });
        owner.DestroyWindow();
        plat::Gui::ProcessPending();
    }
}

} // namespace
