// A shown frame window that its owner places again and again, as the program
// lays its plot frames out in the main window, on a real X server with a
// window manager: each time it ends where it was placed, on the screen and
// in its model, whatever steps the window manager takes on the way (asked
// for a taller window first, it keeps it on the screen by moving it up).
// And the same frame as the user maximises, restores and minimises it
// through the window manager's title bar: it goes where the window manager
// puts it and comes back where it stood, though its owner keeps it within
// rows of the screen when the user moves it.
#include "common/RunCommand.h"
#include "platform/Arrange.h"
#include "platform/FrameWindow.h"
#include "platform/Gui.h"
#include "platform/testsupport/QtProbe.h"
#include "platform/QtWidgets.h"
#include "platform/UiThread.h"
#include "OffscreenApp.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include "common/XvfbRun.h"

namespace {

// Keeps within the rows 150 to 1000 while it overlaps them, as the plot
// frames keep within the main window's plot area.
class KeptFrame : public plat::FrameWindow {
public:
    explicit KeptFrame(plat::Owner owner) : FrameWindow(owner) {}

protected:
    plat::Rect AdjustPlacement(const plat::Rect& proposed) override
    {
        return plat::ClampToArea(proposed, {0, 150, 1280, 1000});
    }
};

std::string Text(const plat::Rect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

plat::Rect OnScreen(const QWidget& top)
{
    const QRect f = plat::FrameOnScreen(top);
    return {f.left(), f.top(), f.left() + f.width(), f.top() + f.height()};
}

// Run under Xvfb and a window manager by the test below.
TEST(FramePlacementOnX, Rounds)
{
    if (!std::getenv("LV_FRAME_PLACEMENT"))
        GTEST_SKIP() << "run by FramePlacement under Xvfb";
    plat::Gui::Install(&lvtest::OffscreenBackend());
    plat::UiThread worker;
    ASSERT_TRUE(worker.Start({}));
    // The main window, which owns the frame: the window manager keeps an
    // owned window on the screen.
    plat::FrameWindow main(plat::Owner::GuiThread());
    ASSERT_TRUE(main.Create("Lumivra", {0, 0, 1280, 1024},
                            plat::wstyle::Visible | plat::wstyle::Resizable | plat::wstyle::MinMaxBoxes));
    plat::Gui::ProcessPending();
    KeptFrame frame(plat::Owner::Of(worker));
    // Low on the screen and small; then tall at the top, and back.
    const plat::Rect low{300, 560, 700, 800};
    const plat::Rect tall{10, 151, 430, 999};
    ASSERT_TRUE(worker.Call([&] {
        frame.Create("2D Plots", low, plat::wstyle::Resizable | plat::wstyle::MinMaxBoxes, &main);
        frame.ShowWindow(true);
    }));
    QWidget* top = nullptr;
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        top = plat::QtViewWidget(frame.Handle());
        return top && top->isVisible() && top->windowHandle() && top->windowHandle()->isExposed();
    }));
    // Placed where it stands, as the start layout places the plot frames:
    // the model learns the frame the window manager gave it (its client
    // area inside its window) and where it is.
    ASSERT_TRUE(worker.Call([&] { frame.MoveWindow(low); }));
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        const plat::Rect window = frame.GetWindowRect();
        const plat::Rect client = frame.GetClientScreenRect();
        return client.top > window.top && OnScreen(*top) == window;
    })) << "model " << Text(frame.GetWindowRect()) << " client " << Text(frame.GetClientScreenRect())
        << ", on the screen " << (top ? Text(OnScreen(*top)) : std::string("-"));
    for (int round = 1; round <= 8; ++round) {
        const plat::Rect target = round % 2 ? tall : low;
        ASSERT_TRUE(worker.Call([&] { frame.MoveWindow(target); }));
        const bool placed =
            plat::Gui::PumpUntil([&] { return OnScreen(*top) == target && frame.GetWindowRect() == target; }, 5000);
        // Whatever the window manager still reports of the steps it took is
        // in by then.
        plat::Gui::PumpUntil([] { return false; }, 2000);
        EXPECT_TRUE(placed) << "round " << round;
        EXPECT_EQ(Text(OnScreen(*top)), Text(target)) << "round " << round << ", on the screen";
        EXPECT_EQ(Text(frame.GetWindowRect()), Text(target)) << "round " << round << ", in the model";
    }
    ASSERT_TRUE(worker.Call([&] { frame.DestroyWindow(); }));
    worker.PostQuit();
    worker.Join();
    main.DestroyWindow();
    plat::Gui::ProcessPending();
    plat::Gui::Uninstall();
}

// Where the window manager's frame stands, as the X server has it.
plat::Rect ManagerFrame(const plat::Window& window)
{
    plat::Rect r;
    plat::probe::ManagerFrameOnScreen(window.Handle(), r);
    return r;
}

// Where the window stands on the screen and in its model, and how it is
// shown, for the messages of a failed wait.
std::string Where(const plat::Window& window, const QWidget& top)
{
    const char* states[] = {"normal", "maximised", "minimised"};
    return "on the screen " + Text(ManagerFrame(window)) + " " +
           states[static_cast<int>(plat::probe::ShownState(window.Handle()))] + " (the toolkit's frame " +
           Text(OnScreen(top)) + "), in the model " + Text(window.GetWindowRect()) + " " +
           states[static_cast<int>(window.GetShowState())];
}

// The window stands at `rect` on the screen, shown as `state` by the window
// manager, and its model knows: the state, the client area the screen has
// and the frame as the toolkit measures it (in the normal state, `rect`
// itself). Waited for, then once more after whatever the window manager
// still reports of its steps is in.
void ExpectStands(const plat::Window& window, const QWidget& top, const plat::Rect& rect, plat::ShowState state,
                  const std::string& step)
{
    auto stands = [&] {
        const QRect inner = top.geometry();
        const plat::Rect client{inner.left(), inner.top(), inner.left() + inner.width(), inner.top() + inner.height()};
        return plat::probe::ShownState(window.Handle()) == state && ManagerFrame(window) == rect &&
               window.GetShowState() == state && window.GetClientScreenRect() == client &&
               window.GetWindowRect() == OnScreen(top) &&
               (state != plat::ShowState::Normal || window.GetWindowRect() == rect);
    };
    EXPECT_TRUE(plat::Gui::PumpUntil(stands, 8000)) << step << ": " << Where(window, top);
    plat::Gui::PumpUntil([] { return false; }, 2000);
    EXPECT_TRUE(stands()) << step << ", a while later: " << Where(window, top);
}

// Run under Xvfb and a window manager by the test below.
TEST(FramePlacementOnX, MaximisedMinimisedAndRestoredByTheUser)
{
    if (!std::getenv("LV_FRAME_PLACEMENT"))
        GTEST_SKIP() << "run by FramePlacement under Xvfb";
    plat::Gui::Install(&lvtest::OffscreenBackend());
    plat::UiThread worker;
    ASSERT_TRUE(worker.Start({}));
    plat::FrameWindow main(plat::Owner::GuiThread());
    ASSERT_TRUE(main.Create("Lumivra", {0, 0, 1280, 1024},
                            plat::wstyle::Visible | plat::wstyle::Resizable | plat::wstyle::MinMaxBoxes));
    plat::Gui::ProcessPending();
    KeptFrame frame(plat::Owner::Of(worker));
    const plat::Rect low{300, 560, 700, 800};
    // The window manager maximises a window over the whole screen (openbox
    // keeps no room for panels here).
    const plat::Rect screen{0, 0, 1280, 1024};
    ASSERT_TRUE(worker.Call([&] {
        frame.Create("2D Plots", low, plat::wstyle::Resizable | plat::wstyle::MinMaxBoxes, &main);
        frame.ShowWindow(true);
    }));
    QWidget* top = nullptr;
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        top = plat::QtViewWidget(frame.Handle());
        return top && top->isVisible() && top->windowHandle() && top->windowHandle()->isExposed();
    }));
    ASSERT_TRUE(worker.Call([&] { frame.MoveWindow(low); }));
    ExpectStands(frame, *top, low, plat::ShowState::Normal, "placed");

    auto doubleClickTitle = [&] {
        plat::Point at;
        return plat::probe::TitleBarOnScreen(frame.Handle(), at) && plat::probe::DoubleClickOnScreen(at.x, at.y);
    };
    auto clickButton = [&](plat::probe::TitleButton button) {
        plat::Point at;
        return plat::probe::TitleButtonOnScreen(frame.Handle(), button, at) && plat::probe::ClickOnScreen(at.x, at.y);
    };
    auto maximiseButton = [&] { return clickButton(plat::probe::TitleButton::Maximize); };
    struct Way {
        const char* what;
        std::function<bool()> press;
    };
    // Maximised and restored twice each way: a frame that could not be
    // restored once stays at the screen's size from then on.
    for (const Way& way : {Way{"a double click on the title bar", doubleClickTitle},
                           Way{"the maximise button", maximiseButton}}) {
        for (int round = 1; round <= 2; ++round) {
            const std::string step = std::string(way.what) + ", round " + std::to_string(round);
            ASSERT_TRUE(way.press()) << step;
            ExpectStands(frame, *top, screen, plat::ShowState::Maximized, step + ": maximised");
            ASSERT_TRUE(way.press()) << step;
            ExpectStands(frame, *top, low, plat::ShowState::Normal, step + ": restored");
        }
    }

    // Minimised (openbox takes the main window, which owns the frame, with
    // it) and brought back as a task bar does: where it stood.
    ASSERT_TRUE(clickButton(plat::probe::TitleButton::Minimize));
    EXPECT_TRUE(plat::Gui::PumpUntil([&] {
        return plat::probe::ShownState(frame.Handle()) == plat::ShowState::Minimized && frame.IsIconic() &&
               !top->windowHandle()->isExposed();
    })) << "minimised: " << Where(frame, *top);
    EXPECT_EQ(Text(frame.GetWindowRect()), Text(low)) << "the model keeps where the frame stood";
    ASSERT_TRUE(plat::probe::RequestActivate(frame.Handle()));
    ExpectStands(frame, *top, low, plat::ShowState::Normal, "brought back");
    EXPECT_TRUE(plat::Gui::PumpUntil([&] { return top->windowHandle()->isExposed(); }));

    // The program places a maximised frame (Arrange Plots): it comes back
    // to the normal state, where it is placed.
    const plat::Rect tall{10, 151, 430, 999};
    ASSERT_TRUE(doubleClickTitle());
    ExpectStands(frame, *top, screen, plat::ShowState::Maximized, "maximised before the placement");
    ASSERT_TRUE(worker.Call([&] { frame.MoveWindow(tall); }));
    ExpectStands(frame, *top, tall, plat::ShowState::Normal, "placed while maximised");
    // From then on the window manager restores it to where it was placed.
    ASSERT_TRUE(doubleClickTitle());
    ExpectStands(frame, *top, screen, plat::ShowState::Maximized, "maximised after the placement");
    ASSERT_TRUE(doubleClickTitle());
    ExpectStands(frame, *top, tall, plat::ShowState::Normal, "restored after the placement");

    // A frame the user drags above the kept rows still comes back into them.
    plat::Point at;
    ASSERT_TRUE(plat::probe::TitleBarOnScreen(frame.Handle(), at));
    ASSERT_TRUE(plat::probe::DragOnScreen(at, {at.x + 100, at.y - 120}));
    EXPECT_TRUE(plat::Gui::PumpUntil([&] {
        const plat::Rect r = ManagerFrame(frame);
        return r.left == tall.left + 100 && r == frame.GetWindowRect() && r.top == 150;
    })) << "dragged: " << Where(frame, *top);

    ASSERT_TRUE(worker.Call([&] { frame.DestroyWindow(); }));
    worker.PostQuit();
    worker.Join();
    main.DestroyWindow();
    plat::Gui::ProcessPending();
    plat::Gui::Uninstall();
}

// Runs one of the tests above under Xvfb with openbox, the real xcb
// back-end; false with its output when it did not pass.
void RunUnderWindowManager(const std::string& test)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // Leak checks stay out: the X libraries keep their allocations to the end.
    std::string output;
    const int status = lvtest::RunCommand(
        "LV_FRAME_PLACEMENT=1 QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 " + lvtest::XvfbRun() +
            " -a --window-manager -s '-screen 0 1280x1024x24' " + lvtest::ShellQuote(self) +
            " --gtest_filter=FramePlacementOnX." + test,
        output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

bool HaveWindowManager()
{
    return lvtest::HaveXvfbRun() && std::system("command -v openbox >/dev/null 2>&1") == 0;
}

TEST(FramePlacement, MaximisedMinimisedAndRestoredUnderAWindowManager)
{
    if (!HaveWindowManager())
        GTEST_SKIP() << "Xvfb or openbox is not installed";
    RunUnderWindowManager("MaximisedMinimisedAndRestoredByTheUser");
}

TEST(FramePlacement, EndsWherePlacedUnderAWindowManager)
{
    if (!HaveWindowManager())
        GTEST_SKIP() << "Xvfb or openbox is not installed";
    RunUnderWindowManager("Rounds");
}

} // namespace
