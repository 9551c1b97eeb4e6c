// A shown frame window that its owner places again and again, as the program
// lays its plot frames out in the main window, on a real X server with a
// window manager: each time it ends where it was placed, on the screen and
// in its model, whatever steps the window manager takes on the way (asked
// for a taller window first, it keeps it on the screen by moving it up).
#include "common/RunCommand.h"
#include "platform/Arrange.h"
#include "platform/FrameWindow.h"
#include "platform/Gui.h"
#include "platform/QtWidgets.h"
#include "platform/UiThread.h"
#include "OffscreenApp.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <filesystem>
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

TEST(FramePlacement, EndsWherePlacedUnderAWindowManager)
{
    if (!lvtest::HaveXvfbRun() || std::system("command -v openbox >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb or openbox is not installed";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // Leak checks stay out: the X libraries keep their allocations to the end.
    std::string output;
    const int status = lvtest::RunCommand(
        "LV_FRAME_PLACEMENT=1 QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 " + lvtest::XvfbRun() +
            " -a --window-manager -s '-screen 0 1280x1024x24' " +
            lvtest::ShellQuote(self) + " --gtest_filter=FramePlacementOnX.Rounds",
        output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

} // namespace
