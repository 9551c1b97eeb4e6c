// What plot windows ask of the platform, on the headless back-end: a worker
// owns the window, the test thread is the GUI thread, and the Simulate*
// drivers post what a view would.
#include "platform/Arrange.h"
#include "platform/Cursor.h"
#include "platform/Dialog.h"
#include "platform/FrameWindow.h"
#include "platform/Gui.h"
#include "platform/Prompter.h"
#include "platform/UiThread.h"

#include "DemoPlot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>

namespace {

using lvtest::DemoPlot;
using lvtest::Mouse;
using lvtest::kCopy;
using lvtest::kDelta;
using lvtest::kMarker;

class PlotWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::Gui::Install(&backend);
        plat::Prompter::Install(&prompter);
        ASSERT_TRUE(worker.Start({}));
        ASSERT_TRUE(worker.Call([&] { owner = std::this_thread::get_id(); }));
        OnOwner([&] {
            plot = std::make_unique<DemoPlot>();
            ASSERT_TRUE(plot->Create("Playback Spectrum", {10, 10, 410, 310}, plat::wstyle::Visible));
        });
    }
    void TearDown() override
    {
        OnOwner([&] { plot.reset(); });
        worker.PostQuit();
        worker.Join();
        plat::Gui::ProcessPending();
        plat::Prompter::Install(nullptr);
        plat::Gui::Uninstall();
    }
    void OnOwner(const std::function<void()>& fn) { ASSERT_TRUE(worker.Call(fn)); }
    // Lets the owner serve what was posted (the GUI thread answering the
    // prompter meanwhile), then lets the view apply the snapshots.
    void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            plat::Event served;
            worker.Post([&] { served.Set(); });
            plat::Gui::Wait(served);
        }
        plat::Gui::ProcessPending();
    }
    const plat::WindowSnapshot& Shown()
    {
        const plat::WindowSnapshot* s = backend.Shown(plot->Handle());
        EXPECT_NE(s, nullptr);
        static const plat::WindowSnapshot none;
        return s ? *s : none;
    }

    plat::TestBackend backend;
    plat::ScriptedPrompter prompter{true};
    plat::UiThread worker;
    std::thread::id owner;
    std::unique_ptr<DemoPlot> plot;
};

TEST_F(PlotWindowTest, MouseKeysAndFocusReachTheOwnerThreadInOrder)
{
    plot->SimulateWindowFocus(true);
    plot->SimulateMouse(Mouse(plat::MouseEvent::Down, plat::mouse::Left, 30, 40));
    for (int x : {31, 35, 50})
        plot->SimulateMouse(Mouse(plat::MouseEvent::Move, 0, x, 45));
    plot->SimulateMouse(Mouse(plat::MouseEvent::Up, plat::mouse::Left, 50, 45));
    plat::KeyEvent left;
    left.key = plat::key::Left;
    left.repeat = 3;
    plot->SimulateKey(left);
    plot->SimulateWindowFocus(true); // no change, no news
    plot->SimulateWindowFocus(false);
    Settle();
    EXPECT_EQ(plot->Take(owner),
              (std::vector<std::string>{"focus", "down 30,40", "move 31,45", "move 35,45", "move 50,45",
                                        "zoom to 50,45", "key 37 x3", "focus lost"}));
    OnOwner([&] { EXPECT_FALSE(plot->HasFocus()); });
}

TEST_F(PlotWindowTest, ADragThatLosesTheMouseErasesItsBandAndAppliesNothing)
{
    plot->SimulateMouse(Mouse(plat::MouseEvent::Down, plat::mouse::Left, 30, 40));
    plot->SimulateMouse(Mouse(plat::MouseEvent::Move, 0, 10, 60));
    Settle();
    EXPECT_EQ(Shown().rubberBand, (plat::Rect{10, 40, 31, 61}));
    const int applied = backend.AppliedCount(plot->Handle());

    plot->SimulateCancelMode();
    plot->SimulateMouse(Mouse(plat::MouseEvent::Up, plat::mouse::Left, 10, 60));
    Settle();
    EXPECT_TRUE(Shown().rubberBand.IsEmpty());
    EXPECT_EQ(backend.AppliedCount(plot->Handle()), applied + 1) << "one snapshot takes the band away";
    EXPECT_EQ(plot->Take(owner),
              (std::vector<std::string>{"down 30,40", "move 10,60", "cancel", "up 10,60"}));
    OnOwner([&] {
        EXPECT_FALSE(plot->HasCapture());
        EXPECT_TRUE(plot->GetRubberBand().IsEmpty());
    });
}

TEST_F(PlotWindowTest, AMenuCommandArrivesAfterTheMenuHasClosedAndTheCallerIsDone)
{
    // Items are ticked, disabled and renamed while the program runs.
    OnOwner([&] {
        EXPECT_TRUE(plat::CheckMenuItem(plot->menu, kMarker, true));
        EXPECT_TRUE(plat::EnableMenuItem(plot->menu, kDelta, false));
        EXPECT_TRUE(plat::SetMenuItemText(plot->menu, kCopy, "Copy Picture"));
        EXPECT_FALSE(plat::CheckMenuItem(plot->menu, 1, true));
    });
    prompter.PushMenuChoice(kMarker);
    prompter.PushMenuChoice(kDelta); // disabled: the menu is dismissed
    plot->SimulateMouse(Mouse(plat::MouseEvent::Down, plat::mouse::Right, 120, 80));
    Settle();
    plot->SimulateMouse(Mouse(plat::MouseEvent::Down, plat::mouse::Right, 5, 6));
    Settle();
    EXPECT_EQ(plot->Take(owner),
              (std::vector<std::string>{"right 120,80", "menu closed", "after the menu", "command 36107",
                                        "right 5,6", "menu closed", "after the menu"}));
    const std::vector<plat::ScriptedPrompter::Call> calls = prompter.Calls();
    ASSERT_EQ(calls.size(), 2u);
    const plat::PopupMenuRequest& shown = calls[0].menu;
    EXPECT_EQ(shown.window, plot->Handle());
    EXPECT_EQ(shown.at, std::optional<plat::Point>(plat::Point{120, 80})) << "in the window's pixels";
    ASSERT_EQ(shown.items.size(), 4u);
    EXPECT_EQ(shown.items[0].text, "Copy Picture");
    EXPECT_TRUE(shown.items[2].checked);
    EXPECT_FALSE(shown.items[3].enabled);
    EXPECT_NE(calls[0].thread, owner) << "the menu is shown on the GUI thread";
}

TEST_F(PlotWindowTest, CursorsBandAndFocusTravelToTheView)
{
    OnOwner([&] {
        plot->SetCursor(plat::Cursor::Arrow);
        plot->SetCursorZones({{{60, 10, 571, 300}, plat::Cursor::ZoomIn}, {{0, 0, 400, 300}, plat::Cursor::Wait}});
        plot->TakeFocus();
    });
    Settle();
    const plat::WindowSnapshot& s = Shown();
    EXPECT_EQ(plat::CursorAt(s.cursorZones, s.cursor, {60, 10}), plat::Cursor::ZoomIn);
    EXPECT_EQ(plat::CursorAt(s.cursorZones, s.cursor, {59, 10}), plat::Cursor::Wait) << "the first zone wins";
    EXPECT_EQ(plat::CursorAt(s.cursorZones, s.cursor, {400, 5}), plat::Cursor::Arrow);
    EXPECT_EQ(s.focusId, plat::kNoId);
    EXPECT_GT(s.focusSerial, 0u);
}

TEST(CursorShapeTest, OwnCursorsAre32By32WithTheirHotSpotOnInk)
{
    const struct {
        plat::Cursor cursor;
        plat::Point hotSpot;
    } cases[] = {{plat::Cursor::CrossHair, {15, 15}}, {plat::Cursor::Marker, {15, 15}},
                 {plat::Cursor::ZoomIn, {11, 11}},    {plat::Cursor::ZoomOut, {11, 11}},
                 {plat::Cursor::TimeSelect, {12, 12}}};
    for (const auto& c : cases) {
        const plat::CursorShape shape = plat::ShapeOf(c.cursor);
        ASSERT_NE(shape.rows, nullptr);
        EXPECT_EQ(shape.hotSpot, c.hotSpot);
        int ink = 0;
        for (int y = 0; y < plat::kCursorSize; ++y) {
            ASSERT_EQ(shape.rows[y].size(), static_cast<std::size_t>(plat::kCursorSize)) << y;
            for (char ch : shape.rows[y]) {
                EXPECT_TRUE(ch == 'X' || ch == '.' || ch == ' ') << ch;
                ink += ch == 'X';
            }
        }
        EXPECT_GT(ink, 20);
        EXPECT_EQ(shape.rows[c.hotSpot.y][c.hotSpot.x], 'X');
    }
    EXPECT_EQ(plat::ShapeOf(plat::Cursor::Arrow).rows, nullptr);
    EXPECT_EQ(plat::ShapeOf(plat::Cursor::Wait).rows, nullptr);
}

// ---- frames with child windows ----

// A frame kept within a plot area, as the plot frames keep to the main
// window's.
class ClampedFrame : public plat::FrameWindow {
public:
    plat::Rect area{0, 100, 1280, 900};

protected:
    plat::Rect AdjustPlacement(const plat::Rect& proposed) override
    {
        return plat::ClampToArea(proposed, area);
    }
};

TEST_F(PlotWindowTest, ChildWindowsLiveInTheirFramesPixelsAndFramesKeepToTheirArea)
{
    ClampedFrame* frame = nullptr;
    std::vector<std::unique_ptr<plat::Window>> children;
    std::unique_ptr<ClampedFrame> owned;
    OnOwner([&] {
        owned = std::make_unique<ClampedFrame>();
        frame = owned.get();
        ASSERT_TRUE(frame->Create("2D Plots", {10, 100, 510, 750},
                                  plat::wstyle::ChildArea | plat::wstyle::Visible));
        frame->SetMenuBar({plat::MenuItem::Popup("Plots", {plat::MenuItem::Command(32843, "Tile Vertical")})});
        for (const char* title : {"Playback Time Overview", "Current Time Domain", "Current Spectrum"}) {
            children.push_back(std::make_unique<plat::Window>());
            ASSERT_TRUE(children.back()->Create(title, {10, 10, 400, 400},
                                                plat::wstyle::Child | plat::wstyle::Visible, frame));
        }
        EXPECT_EQ(frame->GetChildAreaRect(), (plat::Rect{0, 0, 500, 650}));
        const std::vector<plat::Rect> tiles = plat::TileStacked(frame->GetChildAreaRect(), 3);
        for (std::size_t i = 0; i < children.size(); ++i)
            children[i]->MoveWindow(tiles[i]);
    });
    Settle();
    for (std::size_t i = 0; i < children.size(); ++i) {
        const plat::WindowSnapshot* s = backend.Shown(children[i]->Handle());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->parent, frame->Handle());
        EXPECT_TRUE(s->style & plat::wstyle::Child);
        const int h = 650 / 3;
        EXPECT_EQ(s->windowRect, (plat::Rect{0, static_cast<int>(i) * h, 500, static_cast<int>(i + 1) * h}));
    }

    // The program's moves and the user's are both kept to the area.
    OnOwner([&] { frame->MoveWindow({10, 50, 510, 700}); });
    EXPECT_EQ(frame->GetWindowRect(), (plat::Rect{10, 100, 510, 750}));
    frame->SimulateMove({40, 300, 540, 1100});
    Settle();
    EXPECT_EQ(frame->GetWindowRect(), (plat::Rect{40, 100, 540, 900})) << "cut to the area's height";
    EXPECT_EQ(backend.Shown(frame->Handle())->windowRect, (plat::Rect{40, 100, 540, 900}));
    frame->SimulateMove({1300, 0, 1500, 50}); // beside the area: as the user put it
    Settle();
    EXPECT_EQ(frame->GetWindowRect(), (plat::Rect{1300, 0, 1500, 50}));
    OnOwner([&] {
        children.clear();
        owned.reset();
    });
}

TEST(ArrangeTest, TilesCascadesAndTheClampToThePlotArea)
{
    // Three plots on a 601-pixel-high area: 200 each, the last row left over.
    EXPECT_EQ(plat::TileStacked({0, 0, 500, 601}, 3),
              (std::vector<plat::Rect>{{0, 0, 500, 200}, {0, 200, 500, 400}, {0, 400, 500, 600}}));
    EXPECT_EQ(plat::TileSideBySide({10, 20, 111, 70}, 2),
              (std::vector<plat::Rect>{{10, 20, 60, 70}, {60, 20, 110, 70}}));
    EXPECT_EQ(plat::Cascade({0, 0, 500, 650}, 3),
              (std::vector<plat::Rect>{{0, 0, 350, 500}, {50, 50, 400, 550}, {100, 100, 450, 600}}));
    EXPECT_EQ(plat::Cascade({0, 0, 100, 100}, 3)[0], (plat::Rect{0, 0, 0, 0})) << "never negative";
    EXPECT_TRUE(plat::TileStacked({0, 0, 10, 10}, 0).empty());

    const plat::Rect area{0, 100, 1000, 700};
    const struct {
        plat::Rect frame, want;
    } cases[] = {
        {{10, 50, 510, 400}, {10, 100, 510, 450}},   // above the top: moved down
        {{10, 500, 510, 900}, {10, 300, 510, 700}},  // past the bottom: moved up
        {{10, 0, 510, 1000}, {10, 100, 510, 700}},   // too high: cut and moved
        {{10, 200, 510, 400}, {10, 200, 510, 400}},  // inside: kept
        {{1100, 0, 1300, 900}, {1100, 0, 1300, 900}}, // beside the area: kept
        {{10, 700, 510, 800}, {10, 700, 510, 800}},  // just below, touching: kept
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::ClampToArea(c.frame, area), c.want)
            << c.frame.left << "," << c.frame.top << "," << c.frame.right << "," << c.frame.bottom;

    // Fitted into a 640 x 480 screen: cut to its size, then moved the least
    // way inside.
    const plat::Rect screen{0, 0, 640, 480};
    const struct {
        plat::Rect r, want;
        bool inside;
    } fits[] = {
        {{100, 100, 800, 700}, {0, 0, 640, 480}, false},    // larger both ways
        {{100, 100, 400, 300}, {100, 100, 400, 300}, true}, // inside: kept
        {{500, -30, 700, 70}, {440, 0, 640, 100}, false},   // over two edges
        {{-50, 400, 50, 500}, {0, 380, 100, 480}, false},   // over the other two
        {{0, 0, 640, 480}, {0, 0, 640, 480}, true},         // the whole screen
    };
    for (const auto& f : fits) {
        EXPECT_EQ(plat::FitInto(f.r, screen), f.want) << f.r.left << "," << f.r.top;
        EXPECT_EQ(plat::Inside(f.r, screen), f.inside) << f.r.left << "," << f.r.top;
    }
}

// A plot's dialog (its options, a marker) opens over the plot: a plot in a
// frame's area has its rectangle in the area's pixels, below the frame's
// toolbar, not on the screen. It stands there as it is made and as it is
// shown (a modal dialog at once, one made hidden later), moved only as far
// as keeps it on the screen's free area (the test back-end's 0, 0 - 1280,
// 1024).
TEST_F(PlotWindowTest, ACentredDialogOpensOverThePlotThatOwnsItAlsoInAFramesArea)
{
    plat::DialogTemplate t;
    t.title = "Options";
    t.style = plat::wstyle::Centered;
    t.pixelUnits = true;
    t.cx = 200;
    t.cy = 100;
    std::unique_ptr<plat::FrameWindow> frame, cornerFrame;
    std::unique_ptr<plat::Window> inArea, inCorner;
    plat::ToolButton open;
    open.id = 57601;
    open.toolTip = "Open";
    OnOwner([&] {
        frame = std::make_unique<plat::FrameWindow>();
        ASSERT_TRUE(frame->Create("2D Plots", {10, 100, 510, 750}, plat::wstyle::ChildArea | plat::wstyle::Visible));
        frame->SetToolBar({open});
        inArea = std::make_unique<plat::Window>();
        ASSERT_TRUE(inArea->Create("Current Spectrum", {100, 50, 400, 350},
                                   plat::wstyle::Child | plat::wstyle::Visible, frame.get()));
        cornerFrame = std::make_unique<plat::FrameWindow>();
        ASSERT_TRUE(cornerFrame->Create("3D Plots", {900, 700, 1300, 1000},
                                        plat::wstyle::ChildArea | plat::wstyle::Visible));
        cornerFrame->SetToolBar({open});
        inCorner = std::make_unique<plat::Window>();
        ASSERT_TRUE(inCorner->Create("Persistence Spectrum", {250, 230, 380, 270},
                                     plat::wstyle::Child | plat::wstyle::Visible, cornerFrame.get()));
    });
    struct Case {
        const char* name;
        plat::Window* owner;
        plat::Rect want;
    };
    const Case cases[] = {
        // On the screen at (10, 10), 400 x 300.
        {"a plot of its own", plot.get(), {110, 110, 310, 210}},
        // At (100, 50) in the area, which starts at (10, 100) on the screen
        // below a 28-pixel toolbar: (110, 178), 300 x 300.
        {"a plot in the frame's area", inArea.get(), {160, 278, 360, 378}},
        // At (1150, 958), 130 x 40 on the screen: centred, the dialog would
        // stand at (1115, 928) - (1315, 1028).
        {"a plot at the screen's corner", inCorner.get(), {1080, 924, 1280, 1024}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnOwner([&] {
            plat::Dialog dlg(t);
            ASSERT_TRUE(dlg.Create(c.owner));
            EXPECT_EQ(dlg.GetWindowRect(), c.want) << "made";
            dlg.ShowWindow(true);
            EXPECT_EQ(dlg.GetWindowRect(), c.want) << "shown";
        });
    }
    OnOwner([&] {
        inCorner.reset();
        cornerFrame.reset();
        inArea.reset();
        frame.reset();
    });
    Settle();
}

} // namespace
