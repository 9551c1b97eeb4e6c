// Window models on the headless back-end: the test thread is the GUI thread,
// a UiThread is the owner of the dialogs, and the Simulate* drivers post what
// a view would.
#include "platform/Arrange.h"
#include "platform/Dialog.h"
#include "platform/FrameWindow.h"
#include "platform/Gui.h"
#include "platform/UiThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>

namespace {

using plat::ControlKind;
using plat::Notify;

enum : int {
    IdEdit = 100,
    IdCheck = 101,
    IdRadioA = 102,
    IdRadioB = 103,
    IdRadioC = 104,
    IdList = 105,
    IdCombo = 106,
    IdDrop = 107,
    IdButton = 108,
    IdBar = 109,
    IdOther = 110,
};

plat::DialogTemplate SampleTemplate()
{
    plat::DialogTemplate t;
    t.title = "Sample";
    t.cx = 200;
    t.cy = 120;
    t.style = plat::wstyle::Centered;
    t.controls = {
        {plat::kNoId, ControlKind::StaticText, 5, 5, 40, 8, "&Value:"},
        {IdEdit, ControlKind::Edit, 50, 5, 60, 12, "1"},
        {IdCheck, ControlKind::CheckBox, 5, 20, 60, 10, "Check"},
        {IdRadioA, ControlKind::RadioButton, 5, 32, 40, 10, "A", plat::style::Group},
        {IdRadioB, ControlKind::RadioButton, 5, 44, 40, 10, "B"},
        {IdRadioC, ControlKind::RadioButton, 5, 56, 40, 10, "C", plat::style::Group},
        {IdList, ControlKind::ListBox, 60, 20, 80, 40, "", plat::style::Sort},
        {IdCombo, ControlKind::ComboBox, 60, 62, 80, 50, ""},
        {IdDrop, ControlKind::DropDownList, 60, 76, 80, 50, ""},
        {IdButton, ControlKind::PushButton, 150, 5, 40, 14, "Go", plat::style::Disabled},
        {IdBar, ControlKind::ProgressBar, 5, 90, 100, 8, ""},
        {plat::IdOk, ControlKind::DefaultButton, 150, 100, 40, 14, "OK"},
    };
    return t;
}

// Records which notifications arrived, on which thread.
class SampleDialog : public plat::Dialog {
public:
    SampleDialog() : Dialog(SampleTemplate())
    {
        for (int id : std::initializer_list<int>{IdEdit, IdCheck, IdRadioA, IdRadioB, IdRadioC, IdList, IdCombo, IdDrop,
                       IdButton, plat::IdOk})
            for (Notify code : {Notify::Clicked, Notify::Changed, Notify::SelChanged,
                                Notify::DoubleClicked, Notify::SetFocus, Notify::KillFocus})
                Bind(id, code, [this, id, code] { Record(id, code); });
        // IdOk's own handler stays the dialog's: unbind it.
        Bind(plat::IdOk, Notify::Clicked, nullptr);
    }

    struct Seen {
        int id;
        Notify code;
        std::thread::id thread;
        std::string text;
    };
    std::vector<Seen> Take()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return std::exchange(seen_, {});
    }
    int inits = 0;

protected:
    bool OnInitDialog() override
    {
        ++inits;
        return true;
    }

private:
    void Record(int id, Notify code)
    {
        std::lock_guard<std::mutex> hold(lock_);
        seen_.push_back({id, code, std::this_thread::get_id(), GetItemText(id)});
    }
    std::mutex lock_;
    std::vector<Seen> seen_;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::Gui::Install(&backend);
        ASSERT_TRUE(worker.Start({}));
        ASSERT_TRUE(worker.Call([&] { workerId = std::this_thread::get_id(); }));
    }
    void TearDown() override
    {
        worker.PostQuit();
        worker.Join();
        plat::Gui::ProcessPending();
        plat::Gui::Uninstall();
    }
    // Runs `fn` on the owner thread and waits.
    void OnOwner(const std::function<void()>& fn) { ASSERT_TRUE(worker.Call(fn)); }
    // Lets the owner serve what was posted, then lets the view apply it.
    void Settle()
    {
        OnOwner([] {});
        OnOwner([] {}); // the flush the first round posted
        plat::Gui::ProcessPending();
    }

    plat::TestBackend backend;
    plat::UiThread worker;
    std::thread::id workerId;
};

TEST_F(WindowTest, UserInputUpdatesTheStateThenNotifiesOnTheOwnerThread)
{
    std::unique_ptr<SampleDialog> dlg;
    OnOwner([&] {
        dlg = std::make_unique<SampleDialog>();
        ASSERT_TRUE(dlg->Create());
        dlg->AddString(IdList, "beta");
        dlg->AddString(IdList, "Alpha");
        dlg->AddString(IdList, "gamma");
        for (const char* s : {"one", "two"}) {
            dlg->AddString(IdCombo, s);
            dlg->AddString(IdDrop, s);
        }
    });
    dlg->Take(); // focus notifications of the creation

    ASSERT_TRUE(dlg->SimulateText(IdEdit, "42"));
    ASSERT_TRUE(dlg->SimulateClick(IdCheck));
    ASSERT_TRUE(dlg->SimulateClick(IdRadioB));
    ASSERT_TRUE(dlg->SimulateSelect(IdList, 2));
    ASSERT_TRUE(dlg->SimulateDoubleClick(IdList, 0));
    ASSERT_TRUE(dlg->SimulateSelect(IdCombo, 1));
    ASSERT_TRUE(dlg->SimulateText(IdCombo, "typed"));
    ASSERT_TRUE(dlg->SimulateSelect(IdDrop, 0));
    // A disabled control takes no input; a static label has no id to address.
    ASSERT_TRUE(dlg->SimulateClick(IdButton));
    ASSERT_TRUE(dlg->SimulateText(IdOther, "nobody"));
    Settle();

    struct Want {
        int id;
        Notify code;
        const char* text;
    };
    const Want want[] = {
        {IdEdit, Notify::Changed, "42"},   {IdCheck, Notify::Clicked, "Check"},
        {IdRadioB, Notify::Clicked, "B"},  {IdList, Notify::SelChanged, "gamma"},
        {IdList, Notify::DoubleClicked, "Alpha"}, {IdCombo, Notify::SelChanged, "two"},
        {IdCombo, Notify::Changed, "typed"}, {IdDrop, Notify::SelChanged, "one"},
    };
    std::vector<SampleDialog::Seen> seen = dlg->Take();
    ASSERT_EQ(seen.size(), std::size(want));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].id, want[i].id) << i;
        EXPECT_EQ(seen[i].code, want[i].code) << i;
        EXPECT_EQ(seen[i].text, want[i].text) << i;
        EXPECT_EQ(seen[i].thread, workerId) << i;
    }
    OnOwner([&] {
        EXPECT_EQ(dlg->GetCheck(IdCheck), 1);
        EXPECT_EQ(dlg->GetCheck(IdRadioA), 0);
        EXPECT_EQ(dlg->GetCheck(IdRadioB), 1);
        // C starts a group of its own.
        dlg->SetCheck(IdRadioC, 1);
        EXPECT_EQ(dlg->GetItems(IdList), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
        EXPECT_EQ(dlg->GetCurSel(IdList), 0);
        EXPECT_EQ(dlg->GetItemText(IdDrop), "one");
    });
    ASSERT_TRUE(dlg->SimulateClick(IdRadioA));
    Settle();
    OnOwner([&] {
        EXPECT_EQ(dlg->GetCheck(IdRadioA), 1);
        EXPECT_EQ(dlg->GetCheck(IdRadioB), 0);
        EXPECT_EQ(dlg->GetCheck(IdRadioC), 1);
        dlg.reset();
    });
}

TEST_F(WindowTest, ProgrammaticEditTextNotifiesAtOnceAndReachesTheViewInOneSnapshot)
{
    std::unique_ptr<SampleDialog> dlg;
    OnOwner([&] {
        dlg = std::make_unique<SampleDialog>();
        dlg->Create();
    });
    Settle();
    dlg->Take();
    const std::uint64_t h = dlg->Handle();
    ASSERT_NE(backend.Shown(h), nullptr);
    const int before = backend.AppliedCount(h);

    OnOwner([&] {
        dlg->SetItemText(IdEdit, "7");
        // Synchronous: the handler has run before SetItemText returns.
        std::vector<SampleDialog::Seen> seen = dlg->Take();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].code, Notify::Changed);
        EXPECT_EQ(seen[0].text, "7");
        // Other setters notify nobody.
        dlg->SetCheck(IdCheck, 1);
        dlg->CheckRadioButton(IdRadioA, IdRadioC, IdRadioC);
        dlg->SetRange(IdBar, 0, 7);
        dlg->SetPos(IdBar, 9);
        dlg->EnableItem(IdButton, true);
        dlg->SetEditSel(IdEdit, 1, 1);
        EXPECT_TRUE(dlg->Take().empty());
        EXPECT_FALSE(dlg->SetItemText(IdOther, "x"));
        EXPECT_EQ(dlg->GetPos(IdBar), 7);
    });
    Settle();
    EXPECT_EQ(backend.AppliedCount(h), before + 1) << "one snapshot for the whole handler";
    const plat::WindowSnapshot* shown = backend.Shown(h);
    ASSERT_NE(shown, nullptr);
    auto control = [&](int id) {
        for (const plat::ControlState& c : shown->controls)
            if (c.id == id)
                return c;
        return plat::ControlState{};
    };
    EXPECT_EQ(control(IdEdit).text, "7");
    EXPECT_EQ(control(IdCheck).check, 1);
    EXPECT_EQ(control(IdRadioC).check, 1);
    EXPECT_EQ(control(IdBar).position, 7);
    EXPECT_TRUE(control(IdButton).enabled);
    EXPECT_EQ(control(IdEdit).selStart, 1);
    OnOwner([&] { dlg.reset(); });
    plat::Gui::ProcessPending();
    EXPECT_EQ(backend.Shown(h), nullptr) << "the view goes with its model";
}

TEST_F(WindowTest, DialogUnitsBecomePixelsAndCentredDialogsSitMidScreen)
{
    std::unique_ptr<SampleDialog> dlg;
    OnOwner([&] {
        dlg = std::make_unique<SampleDialog>();
        dlg->Create();
        // 6 x 13 pixels per 4 x 8 dialog units.
        EXPECT_EQ(dlg->GetItemRect(IdEdit), (plat::Rect{75, 8, 165, 28}));
        EXPECT_EQ(dlg->GetClientRect(), (plat::Rect{0, 0, 300, 195}));
        const plat::Rect screen = plat::Gui::ScreenArea();
        const plat::Rect r = dlg->GetWindowRect();
        EXPECT_EQ(r.left, (screen.Width() - 300) / 2);
        EXPECT_EQ(r.top, (screen.Height() - 195) / 2);
        EXPECT_EQ(dlg->ClientToScreen({1, 2}), (plat::Point{r.left + 1, r.top + 2}));
        dlg.reset();
    });
}

TEST_F(WindowTest, ClosingAModelessDialogHidesIt)
{
    std::unique_ptr<SampleDialog> dlg;
    OnOwner([&] {
        dlg = std::make_unique<SampleDialog>();
        dlg->Create();
        EXPECT_FALSE(dlg->IsWindowVisible()) << "created hidden";
        dlg->ShowWindow(true);
        dlg->BringToTop();
    });
    Settle();
    ASSERT_TRUE(backend.Shown(dlg->Handle())->visible);
    const std::uint32_t raised = backend.Shown(dlg->Handle())->raiseSerial;
    EXPECT_GT(raised, 0u);

    struct Case {
        const char* what;
        std::function<bool()> act;
    };
    const Case cases[] = {
        {"close box", [&] { return dlg->SimulateClose(); }},
        {"Escape", [&] { return dlg->SimulateDialogCommand(plat::IdCancel); }},
        {"OK button", [&] { return dlg->SimulateClick(plat::IdOk); }},
    };
    for (const Case& c : cases) {
        OnOwner([&] { dlg->ShowWindow(true); });
        ASSERT_TRUE(c.act()) << c.what;
        Settle();
        OnOwner([&] {
            EXPECT_FALSE(dlg->IsWindowVisible()) << c.what;
            EXPECT_TRUE(dlg->IsCreated()) << c.what << ": hidden, not destroyed";
        });
        EXPECT_FALSE(backend.Shown(dlg->Handle())->visible) << c.what;
    }
    OnOwner([&] { dlg.reset(); });
}

// Ends with the value its button carries.
class ModalDialog : public plat::Dialog {
public:
    ModalDialog() : Dialog(SampleTemplate())
    {
        Bind(IdCheck, Notify::Clicked, [this] { EndDialog(42); });
    }
    int inits = 0;
    std::function<void()> onInit;

protected:
    bool OnInitDialog() override
    {
        ++inits;
        if (onInit)
            onInit();
        return true;
    }
};

TEST_F(WindowTest, ModalDialogRunsANestedLoopOnItsOwnerAndReturnsTheEndValue)
{
    std::unique_ptr<ModalDialog> dlg;
    OnOwner([&] { dlg = std::make_unique<ModalDialog>(); });
    std::atomic<int> result{0};
    std::atomic<bool> sawModal{false};
    // Clicks once the view shows the dialog modal, as a user would.
    dlg->onInit = [&] {
        plat::Gui::Post([&] {
            sawModal = true;
            dlg->SimulateClick(IdCheck);
        });
    };
    worker.Post([&] { result = dlg->DoModal(); });
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return result.load() != 0; }));
    EXPECT_EQ(result.load(), 42);
    EXPECT_TRUE(sawModal.load());
    // The window is gone; the next run initialises afresh.
    dlg->onInit = [&] { plat::Gui::Post([&] { dlg->SimulateClose(); }); };
    result = 0;
    worker.Post([&] { result = dlg->DoModal(); });
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return result.load() != 0; }));
    EXPECT_EQ(result.load(), plat::IdCancel);
    OnOwner([&] {
        EXPECT_FALSE(dlg->IsCreated());
        EXPECT_EQ(dlg->inits, 2);
        dlg.reset();
    });
}

TEST_F(WindowTest, ModalDialogOnTheGuiThreadAndOneEndedByAQuit)
{
    // Owned by the GUI thread (the About box's case): DoModal pumps the GUI.
    ModalDialog onGui;
    onGui.onInit = [&] { plat::Gui::Post([&] { onGui.SimulateDialogCommand(plat::IdOk); }); };
    EXPECT_EQ(onGui.DoModal(), plat::IdOk);

    // A worker asked to quit while a modal dialog runs: DoModal gives -1 and
    // the worker ends.
    std::unique_ptr<ModalDialog> dlg;
    OnOwner([&] { dlg = std::make_unique<ModalDialog>(); });
    std::atomic<int> result{0};
    dlg->onInit = [&] { worker.PostQuit(); };
    worker.Post([&] { result = dlg->DoModal(); });
    worker.Join();
    EXPECT_EQ(result.load(), -1);
    dlg.reset(); // its owner has ended; the view goes through the GUI
    plat::Gui::ProcessPending();
}

// ---- property sheets ----

class Page : public plat::PropertyPage {
public:
    Page(const char* title, std::vector<std::string>& log)
        : PropertyPage(MakeTemplate(title)), title_(title), log_(log)
    {
    }
    bool refuseLeave = false;
    bool refuseApply = false;

protected:
    bool OnInitDialog() override { return Log("init"), true; }
    bool OnSetActive() override { return Log("set"), true; }
    bool OnKillActive() override { return Log("kill"), !refuseLeave; }
    bool OnApply() override { return Log("apply"), !refuseApply; }
    void OnReset() override { Log("reset"); }

private:
    static plat::DialogTemplate MakeTemplate(const char* title)
    {
        plat::DialogTemplate t;
        t.title = title;
        t.cx = 150;
        t.cy = 80;
        t.controls = {{IdEdit, ControlKind::Edit, 5, 5, 60, 12, ""}};
        return t;
    }
    void Log(const char* what) { log_.push_back(title_ + ":" + what); }
    std::string title_;
    std::vector<std::string>& log_;
};

TEST_F(WindowTest, PropertySheetPagesActivateApplyAndClose)
{
    std::vector<std::string> log;
    std::unique_ptr<Page> one, two;
    std::unique_ptr<plat::PropertySheet> sheet;
    OnOwner([&] {
        one = std::make_unique<Page>("One", log);
        two = std::make_unique<Page>("Two", log);
        sheet = std::make_unique<plat::PropertySheet>("Settings");
        sheet->AddPage(one.get());
        sheet->AddPage(two.get());
        ASSERT_TRUE(sheet->Create());
        sheet->ShowWindow(true);
        two->Bind(IdEdit, Notify::Changed, [&] { two->SetModified(); });
    });
    EXPECT_EQ(log, (std::vector<std::string>{"One:init", "Two:init", "One:set"}));
    log.clear();

    // A page's control reaches that page; the change enables Apply.
    sheet->SimulatePage(1);
    two->SimulateText(IdEdit, "x");
    Settle();
    OnOwner([&] {
        EXPECT_EQ(sheet->GetActiveIndex(), 1);
        EXPECT_EQ(two->GetItemText(IdEdit), "x");
        EXPECT_EQ(one->GetItemText(IdEdit), "");
        EXPECT_TRUE(sheet->IsApplyEnabled());
    });
    const plat::WindowSnapshot* shown = backend.Shown(sheet->Handle());
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->pages.size(), 2u);
    EXPECT_EQ(shown->pages[1].title, "Two");
    EXPECT_EQ(shown->activePage, 1);
    EXPECT_TRUE(shown->applyEnabled);
    EXPECT_EQ(log, (std::vector<std::string>{"One:kill", "Two:set"}));
    log.clear();

    // A page that will not be left keeps the sheet where it is.
    two->refuseLeave = true;
    sheet->SimulatePage(0);
    sheet->SimulateButton(plat::IdApply);
    Settle();
    OnOwner([&] { EXPECT_EQ(sheet->GetActiveIndex(), 1); });
    EXPECT_EQ(log, (std::vector<std::string>{"Two:kill", "Two:kill"}));
    log.clear();
    two->refuseLeave = false;

    // Apply: every page, then Apply is disabled; OK applies and hides.
    sheet->SimulateButton(plat::IdApply);
    Settle();
    OnOwner([&] { EXPECT_FALSE(sheet->IsApplyEnabled()); });
    EXPECT_EQ(log, (std::vector<std::string>{"Two:kill", "One:apply", "Two:apply"}));
    log.clear();
    one->refuseApply = true;
    sheet->SimulateButton(plat::IdOk);
    Settle();
    OnOwner([&] {
        EXPECT_TRUE(sheet->IsWindowVisible()) << "a refusing page stops OK";
        EXPECT_EQ(sheet->GetActiveIndex(), 0);
    });
    log.clear();
    one->refuseApply = false;
    sheet->SimulateButton(plat::IdCancel);
    Settle();
    OnOwner([&] { EXPECT_FALSE(sheet->IsWindowVisible()); });
    EXPECT_EQ(log, (std::vector<std::string>{"One:reset", "Two:reset"}));
    OnOwner([&] {
        sheet.reset();
        one.reset();
        two.reset();
    });
}

// ---- frame windows ----

class Frame : public plat::FrameWindow {
public:
    std::vector<int> commands;
    std::vector<std::pair<int, int>> sizes;
    std::vector<plat::MouseEvent> mice;

protected:
    void OnMenuCommand(int id) override { commands.push_back(id); }
    void OnSize(int w, int h) override { sizes.emplace_back(w, h); }
    void OnMouse(const plat::MouseEvent& e) override { mice.push_back(e); }
};

TEST_F(WindowTest, FrameWindowDeliversEnabledMenuAndToolbarCommandsAndPlotInput)
{
    Frame frame; // owned by the GUI thread, like the main window
    ASSERT_TRUE(frame.Create("Lumivra", {100, 100, 800, 700}, plat::wstyle::Resizable));
    frame.SetMenuBar({plat::MenuItem::Popup(
        "&File", {plat::MenuItem::Command(10, "&Open"), plat::MenuItem::Separator(),
                  plat::MenuItem::Command(11, "E&xit")})});
    plat::ToolButton play;
    play.id = 20;
    play.toolTip = "Play";
    frame.SetToolBar({play});
    frame.SetStatusPanes(plat::StatusPanes::Make());
    EXPECT_TRUE(frame.EnableMenuItem(10, false));
    EXPECT_TRUE(frame.CheckMenuItem(11, true));
    EXPECT_FALSE(frame.CheckMenuItem(99, true));
    // Nominal bars until a view reports real ones.
    EXPECT_EQ(frame.GetCentralRect(), (plat::Rect{100, 128, 800, 678}));

    for (int id : {10, 11, 20, 99})
        frame.SimulateCommand(id);
    plat::MouseEvent click;
    click.type = plat::MouseEvent::Down;
    click.button = plat::mouse::Left;
    click.at = {5, 6};
    frame.SimulateMouse(click);
    frame.SimulateMove({0, 0, 640, 480});
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return !frame.sizes.empty(); }));
    plat::Gui::ProcessPending();
    EXPECT_EQ(frame.commands, (std::vector<int>{11, 20, 99})) << "the disabled command is dropped";
    ASSERT_EQ(frame.mice.size(), 1u);
    EXPECT_EQ(frame.mice[0].at, (plat::Point{5, 6}));
    EXPECT_EQ(frame.sizes.back(), (std::make_pair(640, 480)));
    const plat::WindowSnapshot* shown = backend.Shown(frame.Handle());
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->menuBar.size(), 1u);
    EXPECT_FALSE(shown->menuBar[0].submenu[0].enabled);
    EXPECT_TRUE(shown->menuBar[0].submenu[2].checked);
    EXPECT_EQ(shown->statusPanes, frame.GetStatusPanes());
}

// A frame whose view reports where the window system put it.
class PlacedFrame : public Frame {
public:
    bool Report(const plat::Rect& window, const plat::Rect& client,
                plat::ShowState state = plat::ShowState::Normal)
    {
        plat::ViewEvent e;
        e.type = plat::ViewEvent::Geometry;
        e.geometrySerial = BuildSnapshot().geometrySerial;
        e.windowRect = window;
        e.clientRect = client;
        e.showState = state;
        return PostEvent(std::move(e));
    }
};

// The window system's frame is only known once a window is shown; the
// program's placements (start layout, Arrange) must keep the outer
// rectangle they chose and shrink the client area to fit the frame,
// however often the window is placed. A user's resize is taken as it is.
TEST_F(WindowTest, AWindowKeepsTheRectangleItWasGivenWhateverFrameTheWindowSystemAdds)
{
    PlacedFrame frame; // owned by the GUI thread
    ASSERT_TRUE(frame.Create("2D Plots", {100, 100, 500, 400}, plat::wstyle::Resizable));
    frame.ShowWindow(true);
    plat::Gui::ProcessPending();
    auto place = [&](const plat::Rect& window, const plat::Rect& client) {
        ASSERT_TRUE(frame.Report(window, client));
        plat::Gui::ProcessPending();
    };
    // The view gave the client area the 400x300 asked, a 1-pixel border and
    // an 18-pixel title bar around it: the window is 2 and 20 pixels too big.
    place({100, 100, 502, 420}, {101, 118, 501, 418});
    EXPECT_EQ(frame.GetWindowRect(), (plat::Rect{100, 100, 500, 400}));
    EXPECT_EQ(frame.GetClientScreenRect(), (plat::Rect{101, 118, 499, 398}));
    ASSERT_FALSE(frame.sizes.empty());
    EXPECT_EQ(frame.sizes.back(), (std::make_pair(398, 280)));
    // The view follows; its report is then taken as it is, and nothing moves.
    const std::uint32_t serial = frame.BuildSnapshot().geometrySerial;
    place({100, 100, 500, 400}, {101, 118, 499, 398});
    EXPECT_EQ(frame.BuildSnapshot().geometrySerial, serial);
    EXPECT_EQ(frame.GetWindowRect(), (plat::Rect{100, 100, 500, 400}));
    // Placed again and again, as the layout does, it keeps its size.
    for (int i = 0; i < 3; ++i) {
        frame.MoveWindow({0, 50, 300, 250});
        place({0, 50, 300, 250}, {1, 68, 299, 248});
    }
    EXPECT_EQ(frame.GetWindowRect(), (plat::Rect{0, 50, 300, 250}));
    EXPECT_EQ(frame.GetClientScreenRect(), (plat::Rect{1, 68, 299, 248}));
    // The user drags the frame's corner: the window is as big as it shows.
    place({0, 50, 402, 370}, {1, 68, 401, 368});
    EXPECT_EQ(frame.GetWindowRect(), (plat::Rect{0, 50, 402, 370}));
    EXPECT_EQ(frame.GetClientScreenRect(), (plat::Rect{1, 68, 401, 368}));
    EXPECT_EQ(frame.sizes.back(), (std::make_pair(400, 300)));
}

// Shown maximised from the start, then restored by the window manager to
// where the window was first mapped, part of it off the screen, before the
// toolkit knows the manager's frame (the outer corner reported is the
// client's, less a guessed title bar): the window comes back into the
// screen's free area. Its frame then turns out thicker than guessed: it is
// fitted again with that frame.
TEST_F(WindowTest, RestoredPartlyOffTheScreenAWindowComesBackIntoTheFreeArea)
{
    PlacedFrame frame; // owned by the GUI thread
    const plat::Rect screen = plat::Gui::ScreenArea(); // 1280 x 1024
    ASSERT_TRUE(frame.Create("Lumivra", {900, 100, 1600, 700}, plat::wstyle::Resizable));
    frame.ShowMaximized();
    plat::Gui::ProcessPending();
    ASSERT_TRUE(frame.Report(screen, {0, 19, 1280, 1024}, plat::ShowState::Maximized));
    plat::Gui::ProcessPending();
    // Restored: the client area is back at its size, past the right edge.
    ASSERT_TRUE(frame.Report({901, 101, 1601, 720}, {901, 120, 1601, 720}));
    plat::Gui::ProcessPending();
    EXPECT_EQ(frame.GetWindowRect(), (plat::Rect{580, 100, 1280, 700}));
    const plat::Rect guessed = frame.GetClientScreenRect();
    EXPECT_TRUE(plat::Inside(guessed, screen));
    // The frame as drawn: a 1-pixel border all round and a 19-pixel title.
    ASSERT_TRUE(frame.Report({guessed.left - 1, guessed.top - 20, guessed.right + 1, guessed.bottom + 5}, guessed));
    plat::Gui::ProcessPending();
    EXPECT_EQ(frame.GetWindowRect(), (plat::Rect{580, 100, 1280, 700}));
    EXPECT_EQ(frame.GetClientScreenRect(), (plat::Rect{581, 120, 1279, 695}));
}

// A placement the window system is still carrying out: under X11 the
// toolkit measures the frame where it asked the window manager to put it,
// the client area where the window still is (the manager has resized the
// window, not yet moved it). The window stays where it was placed, above all
// one the placement keeps inside an area (AdjustPlacement): taken as a move
// of the user's, it would go back where it stood, and stay there.
TEST_F(WindowTest, AReportOfAPlacementUnderWayLeavesTheWindowWhereItWasPlaced)
{
    // A frame that keeps within the rows 60 to 1000, as the plot frames
    // keep within the main window's plot area.
    class KeptFrame : public PlacedFrame {
    protected:
        plat::Rect AdjustPlacement(const plat::Rect& proposed) override
        {
            return plat::ClampToArea(proposed, {0, 60, 1280, 1000});
        }
    };
    KeptFrame frame; // owned by the GUI thread
    ASSERT_TRUE(frame.Create("2D Plots", {110, 180, 440, 760}, plat::wstyle::Resizable));
    frame.ShowWindow(true);
    plat::Gui::ProcessPending();
    // Shown with a 1-pixel border and a 19-pixel title bar.
    ASSERT_TRUE(frame.Report({110, 180, 440, 760}, {111, 199, 439, 759}));
    plat::Gui::ProcessPending();
    ASSERT_EQ(frame.GetWindowRect(), (plat::Rect{110, 180, 440, 760}));

    // Placed over the area's whole height at its left edge.
    frame.MoveWindow({1, 61, 425, 999});
    plat::Gui::ProcessPending();
    const std::uint32_t serial = frame.BuildSnapshot().geometrySerial;
    // Resized where it stood, not moved yet.
    ASSERT_TRUE(frame.Report({1, 61, 425, 999}, {111, 199, 533, 1117}));
    plat::Gui::ProcessPending();
    EXPECT_EQ(frame.GetWindowRect(), (plat::Rect{1, 61, 425, 999}));
    EXPECT_EQ(frame.BuildSnapshot().geometrySerial, serial) << "the view is not sent anywhere else";
    // Moved: where it was placed.
    ASSERT_TRUE(frame.Report({1, 61, 425, 999}, {2, 80, 424, 998}));
    plat::Gui::ProcessPending();
    EXPECT_EQ(frame.GetWindowRect(), (plat::Rect{1, 61, 425, 999}));
    EXPECT_EQ(frame.GetClientScreenRect(), (plat::Rect{2, 80, 424, 998}));
    EXPECT_EQ(frame.BuildSnapshot().geometrySerial, serial);
}

// A window the user maximises or minimises through the window system
// stands where the window system puts it, also one kept inside an area
// (AdjustPlacement): corrected like a move, a maximised window would lose
// its state, and with it the window system's way back to where it stood.
// Restored, it is where the window system put it back. Its owner's own
// placement brings it back to the normal state, and only a correction of
// a user's move tells the view so.
TEST_F(WindowTest, AWindowTheUserMaximisesOrMinimisesStandsWhereTheWindowSystemPutsIt)
{
    class KeptFrame : public PlacedFrame {
    protected:
        plat::Rect AdjustPlacement(const plat::Rect& proposed) override
        {
            return plat::ClampToArea(proposed, {0, 60, 1280, 1000});
        }
    };
    KeptFrame frame; // owned by the GUI thread
    ASSERT_TRUE(frame.Create("2D Plots", {110, 180, 440, 760}, plat::wstyle::Resizable | plat::wstyle::MinMaxBoxes));
    frame.ShowWindow(true);
    plat::Gui::ProcessPending();
    // Shown with a 1-pixel border, a 19-pixel title bar and a 5-pixel
    // bottom edge.
    const plat::Rect normal{110, 180, 440, 760};
    const plat::Rect normalClient{111, 199, 439, 755};
    ASSERT_TRUE(frame.Report(normal, normalClient));
    plat::Gui::ProcessPending();
    ASSERT_EQ(frame.GetWindowRect(), normal);
    const std::uint32_t serial = frame.BuildSnapshot().geometrySerial;

    // Maximised over the whole 1280 x 1024 screen: no borders, the title bar
    // at the top.
    const plat::Rect screen{0, 0, 1280, 1024};
    const plat::Rect screenClient{0, 19, 1280, 1024};
    struct Step {
        const char* what;
        plat::Rect window, client;
        plat::ShowState state;
    };
    const Step steps[] = {
        {"maximised", screen, screenClient, plat::ShowState::Maximized},
        {"restored", normal, normalClient, plat::ShowState::Normal},
        {"minimised", normal, normalClient, plat::ShowState::Minimized},
        {"brought back", normal, normalClient, plat::ShowState::Normal},
        {"maximised again", screen, screenClient, plat::ShowState::Maximized},
        // Minimised while maximised: it keeps the screen.
        {"minimised while maximised", screen, screenClient, plat::ShowState::Minimized},
        {"brought back maximised", screen, screenClient, plat::ShowState::Maximized},
        {"restored again", normal, normalClient, plat::ShowState::Normal},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(frame.Report(step.window, step.client, step.state));
        plat::Gui::ProcessPending();
        EXPECT_EQ(frame.GetWindowRect(), step.window);
        EXPECT_EQ(frame.GetClientScreenRect(), step.client);
        EXPECT_EQ(frame.GetShowState(), step.state);
        EXPECT_EQ(frame.IsZoomed(), step.state == plat::ShowState::Maximized);
        EXPECT_EQ(frame.IsIconic(), step.state == plat::ShowState::Minimized);
        EXPECT_EQ(frame.BuildSnapshot().geometrySerial, serial) << "the view is not sent anywhere else";
        EXPECT_EQ(frame.sizes.back(), std::make_pair(step.client.Width(), step.client.Height()));
    }

    // The user drags the restored frame above the area: put back into it,
    // a correction.
    ASSERT_TRUE(frame.Report({110, 20, 440, 600}, {111, 39, 439, 595}));
    plat::Gui::ProcessPending();
    EXPECT_EQ(frame.GetWindowRect(), (plat::Rect{110, 60, 440, 640}));
    plat::WindowSnapshot shown = frame.BuildSnapshot();
    EXPECT_NE(shown.geometrySerial, serial);
    EXPECT_TRUE(shown.geometryCorrects);
    EXPECT_EQ(shown.windowRect, (plat::Rect{110, 60, 440, 640}));

    // Maximised, then placed by its owner: normal again where it was placed,
    // with the frame of the normal state, and the view is told to place it.
    ASSERT_TRUE(frame.Report(screen, screenClient, plat::ShowState::Maximized));
    plat::Gui::ProcessPending();
    ASSERT_TRUE(frame.IsZoomed());
    frame.MoveWindow({1, 61, 425, 999});
    EXPECT_EQ(frame.GetShowState(), plat::ShowState::Normal);
    EXPECT_EQ(frame.GetWindowRect(), (plat::Rect{1, 61, 425, 999}));
    EXPECT_EQ(frame.GetClientScreenRect(), (plat::Rect{2, 80, 424, 994}));
    shown = frame.BuildSnapshot();
    EXPECT_FALSE(shown.geometryCorrects);
    EXPECT_EQ(shown.windowRect, (plat::Rect{1, 61, 425, 999}));
}

// A dialog that centres itself each time it is shown, as the program's
// modeless dialogs do, and whose view reports where the window system put it.
class CentringDialog : public plat::Dialog {
public:
    static constexpr int kWidth = 375;
    static constexpr int kHeight = 198;
    static plat::DialogTemplate Template()
    {
        plat::DialogTemplate t;
        t.title = "Pulse Search";
        t.pixelUnits = true;
        t.cx = kWidth;
        t.cy = kHeight;
        t.controls = {{plat::IdOk, ControlKind::DefaultButton, 300, 170, 60, 20, "OK"}};
        return t;
    }
    CentringDialog() : Dialog(Template()) {}
    bool Report(const plat::Rect& window, const plat::Rect& client)
    {
        plat::ViewEvent e;
        e.type = plat::ViewEvent::Geometry;
        e.geometrySerial = BuildSnapshot().geometrySerial;
        e.windowRect = window;
        e.clientRect = client;
        return PostEvent(std::move(e));
    }

protected:
    void OnShowWindow(bool show) override
    {
        if (show)
            CenterWindow();
    }
};

// A dialog opens at its own size, the client area its template gives, with
// the window manager's frame around it, however the manager places the frame.
// And under X11 the toolkit may measure the frame while the manager is still
// building it, and report a frame that does not enclose the window (seen:
// 1x1 at the client area's corner, the frame window as the manager first
// made it). Whatever the view reported as the dialog first showed, the
// dialog closed and opened again comes back at its own size, on the screen.
TEST_F(WindowTest, ADialogOpensAndReopensAtItsOwnSizeWhateverFrameWasMeasured)
{
    // Where the window system puts the client area (of the size the view
    // gave) and its frame (a 1-pixel border and an 18-pixel title bar), for
    // the window rectangle and client area the view asked for.
    struct Manager {
        const char* what;
        std::function<std::pair<plat::Rect, plat::Rect>(const plat::Rect& window, const plat::Rect& client)> place;
    };
    const Manager managers[] = {
        {"the client area where the view put it",
         [](const plat::Rect&, const plat::Rect& c) {
             return std::make_pair(plat::Rect{c.left - 1, c.top - 19, c.right + 1, c.bottom + 1}, c);
         }},
        {"the frame where the view put the window",
         [](const plat::Rect& w, const plat::Rect& c) {
             const plat::Rect client{w.left + 1, w.top + 19, w.left + 1 + c.Width(), w.top + 19 + c.Height()};
             return std::make_pair(plat::Rect{w.left, w.top, client.right + 1, client.bottom + 1}, client);
         }},
    };
    struct Measure {
        const char* what;
        // The frame measured around client area `c` as the dialog first
        // showed, else the frame the manager drew.
        std::function<plat::Rect(const plat::Rect& frame, const plat::Rect& c)> measured;
    };
    const Measure measures[] = {
        {"the frame drawn", [](const plat::Rect& f, const plat::Rect&) { return f; }},
        {"a 1x1 frame at the client's corner",
         [](const plat::Rect&, const plat::Rect& c) { return plat::Rect{c.left, c.top, c.left + 1, c.top + 1}; }},
        {"a frame narrower than the client",
         [](const plat::Rect& f, const plat::Rect& c) { return plat::Rect{f.left, f.top, c.left + 100, f.bottom}; }},
        {"a frame cut off at the client's top",
         [](const plat::Rect& f, const plat::Rect& c) { return plat::Rect{f.left, c.top + 40, f.right, f.bottom}; }},
    };
    const plat::Rect screen = plat::Gui::ScreenArea();
    for (const Manager& m : managers) {
        for (const Measure& c : measures) {
            const std::string what = std::string(m.what) + ", " + c.what;
            CentringDialog dlg; // owned by the GUI thread
            ASSERT_TRUE(dlg.Create()) << what;
            for (int round = 0; round < 4; ++round) {
                dlg.ShowWindow(true);
                plat::Gui::ProcessPending();
                auto [frame, client] = m.place(dlg.BuildSnapshot().windowRect, dlg.BuildSnapshot().clientRect);
                ASSERT_TRUE(dlg.Report(round == 0 ? c.measured(frame, client) : frame, client)) << what;
                plat::Gui::ProcessPending();
                // The view applies whatever the model made of that, and the
                // window system reports again.
                std::tie(frame, client) = m.place(dlg.BuildSnapshot().windowRect, dlg.BuildSnapshot().clientRect);
                ASSERT_TRUE(dlg.Report(frame, client)) << what;
                plat::Gui::ProcessPending();

                const plat::Rect shown = dlg.GetClientScreenRect();
                const plat::Rect window = dlg.GetWindowRect();
                EXPECT_EQ(shown.Width(), CentringDialog::kWidth) << what << ", shown " << round + 1 << " times";
                EXPECT_EQ(shown.Height(), CentringDialog::kHeight) << what << ", shown " << round + 1 << " times";
                EXPECT_TRUE(window.left >= screen.left && window.top >= screen.top &&
                            window.right <= screen.right && window.bottom <= screen.bottom)
                    << what << ", shown " << round + 1 << " times: " << window.left << " " << window.top << " "
                    << window.right << " " << window.bottom;
                ASSERT_TRUE(dlg.SimulateClose());
                plat::Gui::ProcessPending();
                EXPECT_FALSE(dlg.IsWindowVisible()) << what;
            }
        }
    }
}

// A dialog that centres itself as it is shown is centred the first time
// only: closed and opened again it comes back where it stood, where the
// user moved it, and where the window manager reported its frame, with the
// frame's thickness it had. A child window is centred each time.
TEST_F(WindowTest, ADialogOpenedAgainStandsWhereItLastStood)
{
    CentringDialog dlg; // owned by the GUI thread
    ASSERT_TRUE(dlg.Create());
    dlg.ShowWindow(true);
    plat::Gui::ProcessPending();
    const plat::Rect screen = plat::Gui::ScreenArea();
    const plat::Rect first = dlg.GetWindowRect();
    EXPECT_EQ(first.left, screen.left + (screen.Width() - CentringDialog::kWidth) / 2);
    EXPECT_EQ(first.top, screen.top + (screen.Height() - CentringDialog::kHeight) / 2);

    // The window manager frames it: a 1-pixel border, a 20-pixel title bar.
    const plat::Rect client = dlg.GetClientScreenRect();
    const plat::Rect framed{client.left - 1, client.top - 20, client.right + 1, client.bottom + 1};
    ASSERT_TRUE(dlg.Report(framed, client));
    plat::Gui::ProcessPending();
    ASSERT_TRUE(dlg.SimulateClose());
    plat::Gui::ProcessPending();
    dlg.ShowWindow(true);
    plat::Gui::ProcessPending();
    EXPECT_EQ(dlg.GetWindowRect(), framed);
    EXPECT_EQ(dlg.GetClientScreenRect(), client);

    // Dragged by the user, then closed and opened twice.
    const plat::Rect moved = framed.Offset(-137, 83);
    ASSERT_TRUE(dlg.SimulateMove(moved));
    plat::Gui::ProcessPending();
    ASSERT_EQ(dlg.GetWindowRect(), moved);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(dlg.SimulateClose());
        plat::Gui::ProcessPending();
        dlg.ShowWindow(true);
        plat::Gui::ProcessPending();
        EXPECT_EQ(dlg.GetWindowRect(), moved) << "opened again " << round + 1 << " times";
        EXPECT_EQ(dlg.GetClientScreenRect(), client.Offset(-137, 83)) << "opened again " << round + 1 << " times";
    }

    // Made anew (as a modal dialog is each time), it is centred again.
    dlg.DestroyWindow();
    ASSERT_TRUE(dlg.Create());
    dlg.ShowWindow(true);
    plat::Gui::ProcessPending();
    EXPECT_EQ(dlg.GetWindowRect(), first);
}

// The program makes its dialogs and property sheets hidden as it starts,
// while the main window is still at the size it was made with; the window
// manager maximises it later. A centred dialog or sheet that does not centre
// itself is centred on its parent as the parent stands when it is first
// shown, by its frame as far as it is known; one its owner has placed
// stays where it was placed.
// A window whose view reports where the window system has it.
template <class Base>
class Reported : public Base {
public:
    using Base::Base;
    bool Report(const plat::Rect& window, const plat::Rect& client)
    {
        plat::ViewEvent e;
        e.type = plat::ViewEvent::Geometry;
        e.geometrySerial = this->BuildSnapshot().geometrySerial;
        e.windowRect = window;
        e.clientRect = client;
        return this->PostEvent(std::move(e));
    }
};

TEST_F(WindowTest, ACentredDialogOrSheetFirstShownIsCentredOnItsParentAsItStandsThen)
{
    plat::Window parent; // owned by the GUI thread, as the main window is
    ASSERT_TRUE(parent.Create("Main", {0, 0, 912, 600}, 0));
    std::vector<std::string> log;
    Page page("One", log);
    Reported<plat::PropertySheet> sheet("Settings");
    sheet.AddPage(&page);
    ASSERT_TRUE(sheet.Create(&parent));
    SampleDialog dlg;
    ASSERT_TRUE(dlg.Create(&parent));
    SampleDialog placed;
    ASSERT_TRUE(placed.Create(&parent));
    const plat::Rect placedAt{40, 50, 40 + 300, 50 + 195};
    placed.MoveWindow(placedAt);
    // The window manager tells the sheet's frame before it is first shown,
    // and its layout makes it larger than its pages alone.
    const plat::Rect sheetClient = sheet.GetClientScreenRect();
    const plat::Rect sheetClientThen{sheetClient.left + 1, sheetClient.top + 20, sheetClient.left + 1 + 340,
                                     sheetClient.top + 20 + 260};
    ASSERT_TRUE(sheet.Report({sheetClient.left, sheetClient.top, sheetClientThen.right + 1,
                              sheetClientThen.bottom + 1},
                             sheetClientThen));
    plat::Gui::ProcessPending();

    parent.MoveWindow({0, 0, 1600, 1000}); // maximised meanwhile
    for (plat::Window* w : {static_cast<plat::Window*>(&sheet), static_cast<plat::Window*>(&dlg)}) {
        SCOPED_TRACE(w->GetWindowText());
        w->ShowWindow(true);
        plat::Gui::ProcessPending();
        const plat::Rect r = w->GetWindowRect();
        EXPECT_LE(std::abs(r.left + r.right - 1600), 1);
        EXPECT_LE(std::abs(r.top + r.bottom - 1000), 1);
    }
    EXPECT_EQ(sheet.GetWindowRect().Width(), 342) << "by the frame the window manager told";
    placed.ShowWindow(true);
    plat::Gui::ProcessPending();
    EXPECT_EQ(placed.GetWindowRect(), placedAt);
}

// A file or print dialog opens over the window whose event asked for it: a
// plot's menu command, a sheet's page's button. Between events there is
// none.
TEST_F(WindowTest, TheWindowWhoseEventIsServedIsKnownToWhatItAsks)
{
    class Asking : public plat::Window {
    public:
        std::atomic<std::uint64_t> served{1};

    protected:
        void OnMouse(const plat::MouseEvent&) override { served = plat::ServedWindow(); }
    };
    std::unique_ptr<plat::FrameWindow> frame;
    std::unique_ptr<Asking> plot;
    std::vector<std::string> log;
    std::unique_ptr<Page> page;
    std::unique_ptr<plat::PropertySheet> sheet;
    std::atomic<std::uint64_t> fromPage{1};
    std::atomic<std::uint64_t> between{1};
    OnOwner([&] {
        frame = std::make_unique<plat::FrameWindow>();
        ASSERT_TRUE(frame->Create("2D Plots", {100, 100, 600, 500}, plat::wstyle::ChildArea));
        plot = std::make_unique<Asking>();
        ASSERT_TRUE(plot->Create("Spectrum", {0, 0, 300, 200}, plat::wstyle::Child, frame.get()));
        page = std::make_unique<Page>("One", log);
        sheet = std::make_unique<plat::PropertySheet>("Settings");
        sheet->AddPage(page.get());
        ASSERT_TRUE(sheet->Create(frame.get()));
        page->Bind(IdEdit, Notify::Changed, [&] { fromPage = plat::ServedWindow(); });
        between = plat::ServedWindow();
    });
    plat::MouseEvent click;
    click.type = plat::MouseEvent::Down;
    click.button = plat::mouse::Right;
    plot->SimulateMouse(click);
    page->SimulateText(IdEdit, "2");
    Settle();
    EXPECT_EQ(between.load(), 0u);
    EXPECT_EQ(plot->served.load(), plot->Handle());
    EXPECT_EQ(fromPage.load(), sheet->Handle());
    OnOwner([&] {
        EXPECT_EQ(plat::ServedWindow(), 0u) << "after the events";
        sheet.reset();
        page.reset();
        plot.reset();
        frame.reset();
    });
}

TEST(WindowGeometryTest, DialogUnitConversionRounds)
{
    const plat::BaseUnits u{7, 15};
    EXPECT_EQ(plat::DluToPixelsX(4, u), 7);
    EXPECT_EQ(plat::DluToPixelsX(2, u), 4); // 3.5 rounds up
    EXPECT_EQ(plat::DluToPixelsY(8, u), 15);
    EXPECT_EQ(plat::DluToPixelsY(3, u), 6); // 5.625
    EXPECT_EQ(plat::NominalBaseUnits(8), (plat::BaseUnits{6, 13}));
    EXPECT_EQ(plat::DluRectToPixels(12, 6, 20, 20, {6, 13}), (plat::Rect{18, 10, 48, 42}));
}

} // namespace

namespace {

enum : int { IdScroll = 120, IdLines = 121 };

// A scroll bar beside a list; the owner records what the bar told it.
class ScrollDialog : public plat::Dialog {
public:
    static plat::DialogTemplate Template()
    {
        plat::DialogTemplate t;
        t.title = "Scroll";
        t.cx = 120;
        t.cy = 100;
        t.controls = {
            {IdLines, ControlKind::ListBox, 5, 5, 90, 80, ""},
            {IdScroll, ControlKind::ScrollBar, 97, 5, 10, 80, ""},
        };
        return t;
    }
    ScrollDialog() : Dialog(Template()) {}
    std::vector<std::tuple<int, plat::ScrollCode, int, std::thread::id>> seen;

protected:
    void OnVScroll(int id, plat::ScrollCode code, int position) override
    {
        seen.emplace_back(id, code, position, std::this_thread::get_id());
    }
};

} // namespace

TEST_F(WindowTest, ScrollBarsReportTheirUseToTheOwnerAndMoveOnlyWhenTold)
{
    std::unique_ptr<ScrollDialog> dlg;
    OnOwner([&] {
        dlg = std::make_unique<ScrollDialog>();
        dlg->Create();
        EXPECT_TRUE(dlg->SetRange(IdScroll, 1, 1000));
        EXPECT_TRUE(dlg->SetPos(IdScroll, 2000));
        EXPECT_EQ(dlg->GetPos(IdScroll), 1000) << "kept in the range";
        EXPECT_TRUE(dlg->SetPos(IdScroll, 10));
        // 80 dialog units high, less the frame, in lines of the font.
        const int height = dlg->GetItemRect(IdLines).Height();
        EXPECT_EQ(dlg->GetListBoxLines(IdLines), (height - 4) / plat::NominalBaseUnits(8).y);
        EXPECT_EQ(dlg->GetListBoxLines(IdScroll), 0);
    });
    ASSERT_TRUE(dlg->SimulateScroll(IdScroll, plat::ScrollCode::LineDown));
    ASSERT_TRUE(dlg->SimulateScroll(IdScroll, plat::ScrollCode::ThumbTrack, 500));
    Settle();
    OnOwner([&] {
        ASSERT_EQ(dlg->seen.size(), 2u);
        EXPECT_EQ(std::get<1>(dlg->seen[0]), plat::ScrollCode::LineDown);
        EXPECT_EQ(std::get<1>(dlg->seen[1]), plat::ScrollCode::ThumbTrack);
        EXPECT_EQ(std::get<2>(dlg->seen[1]), 500);
        EXPECT_EQ(std::get<3>(dlg->seen[1]), workerId);
        EXPECT_EQ(dlg->GetPos(IdScroll), 10) << "the owner did not move it";
        dlg->seen.clear();
        dlg->EnableItem(IdScroll, false);
    });
    // A disabled bar tells nothing.
    ASSERT_TRUE(dlg->SimulateScroll(IdScroll, plat::ScrollCode::PageDown));
    Settle();
    OnOwner([&] {
        EXPECT_TRUE(dlg->seen.empty());
        dlg.reset();
    });
}
