// A modeless dialog closed and opened again, again and again, on a real X
// server with a window manager, as a user does with the program's dialogs:
// each time it comes back at its own size, whole on the screen, inside the
// frame the window manager draws, and the model learns where it is. It
// comes back where it stood, to the pixel, as the X server has the window
// manager's frame: first centred on the screen, then, once the user has
// dragged it by its title bar, where the user left it.
#include "common/RunCommand.h"
#include "common/XvfbRun.h"
#include "platform/Dialog.h"
#include "platform/Gui.h"
#include "platform/QtWidgets.h"
#include "platform/UiThread.h"
#include "platform/testsupport/QtProbe.h"
#include "OffscreenApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kWidth = 375;
constexpr int kHeight = 198;
constexpr int kRounds = 25;
// The round after which the user drags the dialog, and by how much.
constexpr int kDragRound = 12;
constexpr int kDragX = 150;
constexpr int kDragY = -90;

// Centres itself each time it is shown, as the program's modeless dialogs do.
class CentringDialog : public plat::Dialog {
public:
    static plat::DialogTemplate Template()
    {
        plat::DialogTemplate t;
        t.title = "Pulse Search";
        t.pixelUnits = true;
        t.cx = kWidth;
        t.cy = kHeight;
        t.style = plat::wstyle::Centered;
        t.controls = {
            {100, plat::ControlKind::StaticText, 10, 10, 120, 16, "Minimum width:"},
            {101, plat::ControlKind::Edit, 140, 8, 100, 20, "1.0"},
            {plat::IdOk, plat::ControlKind::DefaultButton, 290, 165, 75, 23, "OK"},
        };
        return t;
    }
    explicit CentringDialog(plat::Owner owner) : Dialog(Template(), owner) {}

protected:
    void OnShowWindow(bool show) override
    {
        if (show)
            CenterWindow();
    }
};

std::string Text(const plat::Rect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.Width()) + "x" +
           std::to_string(r.Height());
}

std::string Text(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// Run under Xvfb and a window manager by the test below.
TEST(DialogReopenOnX, Rounds)
{
    if (!std::getenv("LV_DIALOG_REOPEN"))
        GTEST_SKIP() << "run by DialogReopen under Xvfb";
    plat::Gui::Install(&lvtest::OffscreenBackend());
    plat::UiThread worker;
    ASSERT_TRUE(worker.Start({}));
    CentringDialog dlg(plat::Owner::Of(worker));
    ASSERT_TRUE(worker.Call([&] { dlg.Create(); }));
    // Made hidden, as the program makes its dialogs when it starts: the
    // window manager tells the frame it will draw before the user first
    // opens the dialog.
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return dlg.GetWindowRect() != dlg.GetClientScreenRect(); }));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Where the window manager's frame stands on the X server once it has
    // stood still for a while.
    const auto frameStandsAt = [&](plat::Rect& at) {
        plat::Rect last;
        QElapsedTimer still;
        still.start();
        return plat::Gui::PumpUntil([&] {
            plat::Rect now;
            if (!plat::probe::ManagerFrameOnScreen(dlg.Handle(), now) || now != last) {
                last = now;
                still.restart();
                return false;
            }
            at = now;
            return still.elapsed() > 500;
        });
    };
    plat::Rect stood;
    for (int round = 1; round <= kRounds; ++round) {
        ASSERT_TRUE(worker.Call([&] {
            dlg.ShowWindow(true);
            dlg.BringToTop();
        }));
        // Mapped, framed by the window manager, and the model told where.
        QWidget* top = nullptr;
        const bool shown = plat::Gui::PumpUntil([&] {
            top = plat::QtViewWidget(dlg.Handle());
            if (!top || !top->isVisible() || !top->windowHandle() || !top->windowHandle()->isExposed())
                return false;
            const plat::Rect client = dlg.GetClientScreenRect();
            const QPoint at = top->mapToGlobal(QPoint(0, 0));
            return client.left == at.x() && client.top == at.y() && client.Width() == top->width() &&
                   client.Height() == top->height();
        });
        ASSERT_TRUE(shown) << "round " << round;
        // Whatever the window manager still does to it settles.
        plat::Gui::PumpUntil([] { return false; }, 150);
        const QRect inner = top->geometry();
        const QRect frame = plat::FrameOnScreen(*top);
        EXPECT_EQ(inner.size(), QSize(kWidth, kHeight)) << "round " << round << ": " << Text(inner);
        EXPECT_TRUE(frame.contains(inner)) << "round " << round << ": frame " << Text(frame) << ", window "
                                           << Text(inner);
        EXPECT_TRUE(screen.contains(frame)) << "round " << round << ": frame " << Text(frame);
        const plat::Rect client = dlg.GetClientScreenRect();
        EXPECT_EQ(client.Width(), kWidth) << "round " << round;
        EXPECT_EQ(client.Height(), kHeight) << "round " << round;
        const plat::Rect window = dlg.GetWindowRect();
        EXPECT_TRUE(window.left <= client.left && window.top <= client.top && window.right >= client.right &&
                    window.bottom >= client.bottom)
            << "round " << round;

        plat::Rect at;
        ASSERT_TRUE(frameStandsAt(at)) << "round " << round;
        if (round == 1) {
            // Centred on the screen's free area with its frame, counted once.
            const plat::Rect area = plat::Gui::ScreenArea();
            EXPECT_LE(std::abs(at.left + at.right - (area.left + area.right)), 1) << Text(at);
            EXPECT_LE(std::abs(at.top + at.bottom - (area.top + area.bottom)), 1) << Text(at);
            stood = at;
        }
        EXPECT_EQ(at, stood) << "round " << round << ": " << Text(at) << ", stood at " << Text(stood);
        EXPECT_EQ(dlg.GetWindowRect(), at) << "round " << round;
        if (round == kDragRound) {
            // The user drags it by its title bar; the window manager moves it.
            plat::Point button;
            ASSERT_TRUE(plat::probe::TitleButtonOnScreen(dlg.Handle(), plat::probe::TitleButton::Close, button));
            const plat::Point grab{(at.left + at.right) / 2, button.y};
            ASSERT_TRUE(plat::probe::DragOnScreen(grab, {grab.x + kDragX, grab.y + kDragY}));
            ASSERT_TRUE(frameStandsAt(at));
            EXPECT_EQ(at, stood.Offset(kDragX, kDragY)) << Text(at) << ", stood at " << Text(stood);
            stood = at;
        }

        // Closed with its close box, as the user does.
        ASSERT_TRUE(dlg.SimulateClose());
        ASSERT_TRUE(plat::Gui::PumpUntil([&] { return !top->isVisible(); })) << "round " << round;
    }
    ASSERT_TRUE(worker.Call([&] { dlg.DestroyWindow(); }));
    worker.PostQuit();
    worker.Join();
    plat::Gui::ProcessPending();
    plat::Gui::Uninstall();
}

TEST(DialogReopen, KeepsItsSizeOnTheScreenUnderAWindowManager)
{
    if (!lvtest::HaveXvfbRun() ||
        std::system("command -v openbox >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb or openbox is not installed";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // Leak checks stay out: the X libraries keep their allocations to the end.
    std::string output;
    const int status = lvtest::RunCommand(
        "LV_DIALOG_REOPEN=1 QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 " + lvtest::XvfbRun() +
            " -a --window-manager -s '-screen 0 1280x1024x24' " +
            lvtest::ShellQuote(self) + " --gtest_filter=DialogReopenOnX.Rounds",
        output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

} // namespace
