// Plot windows on the real Qt views (offscreen): worker-owned windows in a
// frame's child area, the picture and rubber band the view paints, real mouse
// and keys, cursors, value pop-ups, pop-up menus and the clipboard.
#include "common/RunCommand.h"
#include "common/RunFolder.h"
#include "common/TempFolder.h"
#include "common/XvfbRun.h"
#include "platform/Arrange.h"
#include "platform/FrameWindow.h"
#include "platform/Gui.h"
#include "platform/Painter.h"
#include "platform/Picture.h"
#include "platform/QtPrompter.h"
#include "platform/QtWidgets.h"
#include "platform/Sleep.h"
#include "platform/UiThread.h"
#include "platform/VectorDrawing.h"

#include "DemoPlot.h"
#include "OffscreenApp.h"
#include "TestPattern.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QWindow>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <filesystem>

namespace {

using lvtest::DemoPlot;
using lvtest::Mouse;

// A plat::Rect gives its right and bottom edges as the first column and row outside, while QRect
// is built from a size: {150, 150, 325, 193} becomes QRect(150, 150, 175, 43). Going through
// Width() and Height() avoids QRect's right(), which names the last column inside.
QRect ToQt(const plat::Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

std::shared_ptr<const plat::Picture> PatternPicture()
{
    return std::make_shared<const plat::Picture>(pattern::Make());
}

// QWidget::grab paints the widget and its child widgets into a pixmap on the spot, so a pop-up
// lying over the surface is in the result. The fixed format lets shots be compared with pictures;
// its top byte is no colour, hence the 0xffffff masks at the callers.
QImage Grab(QWidget* w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Two threads take part in each test: the test's own thread runs Qt's event loop and looks at the
// widgets, while the worker owns the plat windows and makes, changes and destroys them. What one
// side does becomes visible to the other after pumping, so the checks mostly wait for a state.
class PlotViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The back end is one static object for the whole process, so each test installs and
        // uninstalls the same one. It has to be in place before the worker starts, as the worker's
        // windows get their views through it.
        plat::Gui::Install(&lvtest::OffscreenBackend());
        plat::Prompter::Install(&prompter);
        ASSERT_TRUE(worker.Start({}));
        // The id is written inside the call and read by the tests later, when they ask a plot for
        // the events it recorded.
        ASSERT_TRUE(worker.Call([&] { owner = std::this_thread::get_id(); }));
    }
    void TearDown() override
    {
        // The worker ends first, so no owner code is running when the prompter and the back end
        // are taken away. Pumping after the join handles what the worker still left in the queue.
        worker.PostQuit();
        worker.Join();
        plat::Gui::ProcessPending();
        plat::Prompter::Install(nullptr);
        plat::Gui::Uninstall();
    }
    // A failed ASSERT leaves only the function it stands in. One inside fn ends that lambda and
    // one here ends OnOwner; the test body goes on in both cases, with the failure recorded.
    void OnOwner(const std::function<void()>& fn) { ASSERT_TRUE(worker.Call(fn)); }
    // A demo plot owned by the worker, shown with the test pattern.
    std::unique_ptr<DemoPlot> ShownPlot(const plat::Rect& at = {40, 40, 400, 300})
    {
        std::unique_ptr<DemoPlot> plot;
        OnOwner([&] {
            plot = std::make_unique<DemoPlot>();
            EXPECT_TRUE(plot->Create("Current Spectrum", at, plat::wstyle::Visible));
            plot->Present(PatternPicture());
        });
        const std::uint64_t h = plot->Handle();
        // Create has returned on the worker, but the Qt widget is made on this thread while it
        // pumps. Until then the lookup can give null, so the pointer is tested before its
        // visibility.
        EXPECT_TRUE(plat::Gui::PumpUntil([&] {
            QWidget* top = plat::QtViewWidget(h);
            return top && top->isVisible();
        }));
        return plot;
    }
    void Drop(std::unique_ptr<DemoPlot>& plot)
    {
        // The window is destroyed on the thread that owns it. The caller's pointer is empty
        // afterwards, so nothing is left to be destroyed on the test's thread at the end of the
        // scope; the pumping then lets Qt follow.
        OnOwner([&] { plot.reset(); });
        plat::Gui::ProcessPending();
    }

    plat::QtPrompter prompter;
    plat::UiThread worker;
    std::thread::id owner;
};

TEST_F(PlotViewsTest, AFrameWithThreeChildWindowsTilesAndCascades)
{
    // The frame object is built on this thread but is given the worker as its owner, so the calls
    // that create, change and destroy it below go through OnOwner.
    plat::FrameWindow frame(plat::Owner::Of(worker));
    std::vector<std::unique_ptr<plat::Window>> plots;
    OnOwner([&] {
        ASSERT_TRUE(frame.Create("2D Plots", {10, 100, 510, 750}, plat::wstyle::ChildArea | plat::wstyle::Resizable));
        frame.SetMenuBar({plat::MenuItem::Popup(
            "Plots", {plat::MenuItem::Command(32843, "Tile Vertical"), plat::MenuItem::Command(32842, "Tile Horizontal"),
                      plat::MenuItem::Command(32771, "Cascade")})});
        for (const char* title : {"Playback Time Overview", "Current Time Domain", "Current Spectrum"}) {
            plots.push_back(std::make_unique<plat::Window>());
            ASSERT_TRUE(plots.back()->Create(title, {10, 10, 400, 400}, plat::wstyle::Child, &frame));
            plots.back()->Present(PatternPicture());
            plots.back()->ShowWindow(true);
        }
        frame.ShowWindow(true);
    });
    // Looked up afresh at each use, because the frame's widget and the area inside it appear only
    // while the loop is pumped. Null means not there yet.
    auto area = [&]() -> QMdiArea* {
        QWidget* top = plat::QtViewWidget(frame.Handle());
        return top ? top->findChild<QMdiArea*>() : nullptr;
    };
    // The area's real size reaches the owner, and every plot's view is made.
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        for (auto& plot : plots)
            if (!qobject_cast<QMdiSubWindow*>(plat::QtViewWidget(plot->Handle())))
                return false;
        return area() && area()->isVisible() &&
               frame.GetChildAreaRect() == plat::Rect{0, 0, area()->width(), area()->height()};
    }));
    for (auto& plot : plots) {
        auto* sub = qobject_cast<QMdiSubWindow*>(plat::QtViewWidget(plot->Handle()));
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->mdiArea(), area());
        EXPECT_TRUE(sub->isVisible());
    }

    // The same three windows are tiled first and cascaded next, so the second pass also shows that
    // windows already placed can be moved again. The rectangles are worked out from the area size
    // the owner knows, and kept in want to be compared with Qt's geometry.
    for (bool cascade : {false, true}) {
        std::vector<plat::Rect> want;
        OnOwner([&] {
            const plat::Rect r = frame.GetChildAreaRect();
            want = cascade ? plat::Cascade(r, 3) : plat::TileStacked(r, 3);
            for (std::size_t i = 0; i < plots.size(); ++i)
                plots[i]->MoveWindow(want[i]);
        });
        for (std::size_t i = 0; i < plots.size(); ++i) {
            QWidget* sub = plat::QtViewWidget(plots[i]->Handle());
            ASSERT_TRUE(plat::Gui::PumpUntil([&] { return sub->geometry() == ToQt(want[i]); }))
                << (cascade ? "cascade " : "tile ") << i;
            // The client area lies inside, under the caption.
            const plat::Rect client = plots[i]->GetClientScreenRect();
            EXPECT_GE(client.left, want[i].left);
            EXPECT_GT(client.top, want[i].top);
            EXPECT_LE(client.bottom, want[i].bottom);
        }
        // Each shows its picture.
        QWidget* surface = plat::QtSurfaceWidget(plots[2]->Handle());
        // The pattern's red fill covers columns 10 to 59 and rows 10 to 39, so (20, 20) is well
        // inside it.
        EXPECT_EQ(Grab(surface).pixel(20, 20) & 0xffffffu, pattern::kRed);
    }

    // The user moves a child: its owner learns where, in the area's pixels.
    QWidget* first = plat::QtViewWidget(plots[0]->Handle());
    // Moving the Qt widget directly stands in for a drag by the user. Only left and top are
    // compared, as the move leaves the size alone.
    first->move(30, 40);
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        const plat::Rect r = plots[0]->GetWindowRect();
        return r.left == 30 && r.top == 40;
    }));
    OnOwner([&] {
        // The plots were created with the frame as their parent, so they go first, and all of it
        // happens on the owner's thread.
        plots.clear();
        frame.DestroyWindow();
    });
}

TEST_F(PlotViewsTest, AWorkerWindowKeepsPaintingItsLastPictureAndBandWhileItsOwnerSleeps)
{
    std::unique_ptr<DemoPlot> plot = ShownPlot();
    const plat::Rect band{20, 20, 120, 80};
    OnOwner([&] { plot->SetRubberBand(band); });
    QWidget* surface = plat::QtSurfaceWidget(plot->Handle());
    const plat::Picture made = pattern::Make();
    // This is a reference into made, which therefore has to stay alive as long as bandShown is
    // used.
    const QImage& picture = made.Native();
    // The band inverts every other pixel of a 3-pixel frame and nothing else.
    auto bandShown = [&](const QImage& shot) {
        int inverted = 0, kept = 0, wrong = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 150; ++x) {
                const QRgb was = picture.pixel(x, y) & 0xffffffu, now = shot.pixel(x, y) & 0xffffffu;
                const bool inFrame = band.Contains({x, y}) && !band.Deflate(3).Contains({x, y});
                if (inFrame && now == (was ^ 0xffffffu))
                    ++inverted;
                else if (now == was)
                    ++kept;
                else
                    ++wrong;
            }
        // The band is 100 x 60 and the part inside its frame 94 x 54, so the frame has 6000 - 5076
        // = 924 pixels, of which 462 must be inverted. The scan of 150 x 100 reaches beyond the
        // band, so a stray change just outside it counts as wrong.
        const int frameArea = band.Width() * band.Height() - band.Deflate(3).Width() * band.Deflate(3).Height();
        return wrong == 0 && inverted == frameArea / 2;
    };
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return bandShown(Grab(surface)); }));

    // The owner stays asleep until the surface has been painted ten times, so
    // a slow machine takes longer rather than looking fewer times.
    plat::Event asleep, wake;
    std::atomic<bool> woke{false};
    worker.Post([&] {
        asleep.Set();
        // The wait has a limit so that a test that fails before wake is set does not hang in
        // TearDown's join. If the limit is reached, woke ends the paint loop early and the check
        // of stillAsleep fails.
        wake.WaitFor(120000);
        woke = true;
    });
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return asleep.IsSet(); }));
    int paints = 0, shown = 0;
    while (paints < 10 && !woke.load()) {
        // Each grab paints the surface anew, as an expose would.
        surface->resize(surface->width(), surface->height());
        if (bandShown(Grab(surface)))
            ++shown;
        ++paints;
        plat::Gui::ProcessPending();
        plat::SleepMs(20);
    }
    // Read before wake is set, since afterwards woke turns true in any case and would say nothing
    // about the paints.
    const bool stillAsleep = !woke.load();
    wake.Set();
    // The task uses the events and the flag on this stack, so it must be through its wait before
    // the test moves on.
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return woke.load(); }));
    EXPECT_TRUE(stillAsleep) << "the owner woke before ten paints";
    EXPECT_EQ(shown, paints) << "paints that showed the picture and band while the owner slept";
    OnOwner([&] { plot->ClearRubberBand(); });
    // QImage equality compares sizes as well, so the grab, which may be larger than the picture,
    // is first cut to 320 x 240.
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return Grab(surface).copy(0, 0, 320, 240) == picture; }));
    Drop(plot);
}

TEST_F(PlotViewsTest, RealMouseAndKeysReachTheOwnerInOrderWithCancelAndRepeatCounts)
{
    std::unique_ptr<DemoPlot> plot = ShownPlot();
    QWidget* surface = plat::QtSurfaceWidget(plot->Handle());
    // sendEvent delivers at once and straight to the surface, with no search for the widget under
    // the pointer. The buttons held follow from the event: none at a release, and none for the
    // move, which is sent with NoButton.
    auto send = [&](QEvent::Type type, Qt::MouseButton button, QPoint at) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(type, QPointF(at), QPointF(surface->mapToGlobal(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(surface, &e);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton, {30, 40});
    send(QEvent::MouseMove, Qt::NoButton, {60, 70});
    send(QEvent::MouseButtonRelease, Qt::LeftButton, {60, 70});
    // A press whose release never comes: something else took the focus.
    send(QEvent::MouseButtonPress, Qt::LeftButton, {10, 10});
    // Losing the focus with the button down must reach the owner as the "cancel" that follows
    // "down 10,10" in the expected list.
    QFocusEvent lost(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(surface, &lost);

    // Repeats of a held key pile up while the owner is busy.
    plat::Event busy, release;
    worker.Post([&] {
        busy.Set();
        release.Wait();
    });
    // Blocks until the worker is inside its task, so that every key below is sent while the owner
    // cannot take any.
    busy.Wait();
    auto key = [&](bool repeat) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(surface, &e);
    };
    // Seven key events become four entries. The first press stands alone as "key 37 x1", the four
    // repeats merge into "key 37 x4", the Up key gives "key 38 x1", and the last Left starts a new
    // entry because merging across Up would change the order.
    key(false);
    for (int i = 0; i < 4; ++i)
        key(true);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(surface, &up);
    key(true);
    release.Set();

    std::vector<std::string> seen;
    const std::vector<std::string> want = {"down 30,40", "move 60,70", "zoom to 60,70", "down 10,10",
                                           "cancel", "key 37 x1", "key 37 x4", "key 38 x1", "key 37 x1"};
    // Events arrive over several rounds of the loop, so each round adds what it took to seen.
    // Focus entries are dropped by their prefix, as their number is not what is tested. Stopping
    // at "at least" the wanted size leaves any surplus entry for the comparison below to catch.
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        for (std::string& s : plot->Take(owner))
            if (s.rfind("focus", 0) != 0)
                seen.push_back(std::move(s));
        return seen.size() >= want.size();
    }));
    EXPECT_EQ(seen, want);
    Drop(plot);
}

TEST_F(PlotViewsTest, TheCursorFollowsTheZonesUnderThePointer)
{
    std::unique_ptr<DemoPlot> plot = ShownPlot();
    const std::uint64_t h = plot->Handle();
    OnOwner([&] {
        // The zone spans columns 60 to 299 and rows 10 to 199: (100, 100) lies in it, (20, 100) to
        // its left, where the window's own cursor applies.
        plot->SetCursorZones({{{60, 10, 300, 200}, plat::Cursor::ZoomIn}});
        plot->SetCursor(plat::Cursor::Arrow);
    });
    QWidget* surface = plat::QtSurfaceWidget(h);
    auto moveTo = [&](QPoint at) {
        QMouseEvent e(QEvent::MouseMove, QPointF(at), QPointF(surface->mapToGlobal(at)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &e);
    };
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        // The move is repeated in each round, because the first ones may reach the surface before
        // the owner's zones do.
        moveTo({100, 100});
        return plat::QtShownCursor(h) == plat::Cursor::ZoomIn;
    }));
    EXPECT_EQ(surface->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(surface->cursor().hotSpot(), QPoint(11, 11));
    moveTo({20, 100});
    EXPECT_EQ(plat::QtShownCursor(h), plat::Cursor::Arrow);
    EXPECT_EQ(surface->cursor().shape(), Qt::ArrowCursor);
    // The owner changes its mind while the pointer rests.
    OnOwner([&] { plot->SetCursor(plat::Cursor::Wait); });
    // No move is sent here: the pointer still rests at (20, 100), outside the zone, and the new
    // cursor has to show without one.
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return surface->cursor().shape() == Qt::WaitCursor; }));
    Drop(plot);
}

TEST_F(PlotViewsTest, AValuePopUpSitsOverItsParentWithoutTakingTheFocusOrTheMouse)
{
    std::unique_ptr<DemoPlot> plot = ShownPlot();
    QWidget* surface = plat::QtSurfaceWidget(plot->Handle());
    // The surface gets the focus before the pop-up exists, so that the later hasFocus check shows
    // the pop-up did not take it.
    surface->activateWindow();
    surface->setFocus();
    std::unique_ptr<plat::Window> popup;
    OnOwner([&] {
        popup = std::make_unique<plat::Window>();
        ASSERT_TRUE(popup->Create("", {100, 100, 275, 143}, plat::wstyle::Child, plot.get()));
        auto picture = std::make_shared<plat::Picture>(175, 43, plat::syscolour::Window);
        {
            plat::Painter p(*picture);
            p.SetFont(pattern::LabelFont());
            p.DrawTextAt({10, 4}, "Power = -42.000000");
        }
        popup->Present(picture);
        // The move keeps the size of 175 x 43, the same as the picture's, and changes only the
        // place. The numbers are pixels of the parent's surface.
        popup->MoveWindow({150, 150, 325, 193});
        popup->ShowWindow(true);
    });
    QWidget* shown = nullptr;
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        shown = plat::QtViewWidget(popup->Handle());
        return shown && shown->isVisible();
    }));
    EXPECT_EQ(shown->parentWidget(), surface);
    EXPECT_EQ(shown->geometry(), QRect(150, 150, 175, 43));
    EXPECT_TRUE(shown->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(shown->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(surface->hasFocus());
    // Painted over the parent's picture (the raster lies below it).
    const QImage shot = Grab(surface);
    // (230, 175) on the surface is (80, 25) in the pop-up. Its text starts at row 4 in a cell 14
    // pixels high and so ends at row 17, which leaves plain background there.
    EXPECT_EQ(shot.pixel(230, 175) & 0xffffffu, plat::syscolour::Window);
    EXPECT_EQ(shot.pixel(20, 20) & 0xffffffu, pattern::kRed);
    OnOwner([&] { popup->ShowWindow(false); });
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return !shown->isVisible(); }));
    OnOwner([&] { popup.reset(); });
    Drop(plot);
}

TEST_F(PlotViewsTest, AContextMenuOpensAtTheWindowsPointAndItsCommandComesAfterIt)
{
    std::unique_ptr<DemoPlot> plot = ShownPlot();
    QWidget* surface = plat::QtSurfaceWidget(plot->Handle());
    QPoint menuAt;
    QTimer user;
    user.setInterval(5);
    // The timer plays the user, since the menu runs while this thread is busy in the event loop.
    // It finds no popup until the menu is up, then notes its place, selects the marker entry by
    // its command number and presses Return.
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        menuAt = menu->pos();
        for (QAction* a : menu->actions())
            if (a->data().toInt() == lvtest::kMarker)
                menu->setActiveAction(a);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(menu, &enter);
    });
    user.start();
    plot->SimulateMouse(Mouse(plat::MouseEvent::Down, plat::mouse::Right, 50, 30));
    std::vector<std::string> seen;
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        // The menu takes the focus while it is up.
        for (std::string& s : plot->Take(owner))
            if (s.rfind("focus", 0) != 0)
                seen.push_back(std::move(s));
        return seen.size() >= 4;
    }));
    user.stop();
    // The order is the point: the code that opened the menu goes on first ("after the menu"), and
    // the chosen command comes later as an event of its own.
    EXPECT_EQ(seen, (std::vector<std::string>{"right 50,30", "menu closed", "after the menu", "command 36107"}));
    EXPECT_EQ(menuAt, surface->mapToGlobal(QPoint(50, 30)));
    Drop(plot);
}

TEST_F(PlotViewsTest, TheClipboardReadsBackThePictureAndItsScalableDrawing)
{
    lvtest::TempFolder dir;
    std::string svg;
    bool put = false;
    std::atomic<bool> done{false};
    // Posted and not called, so that this thread keeps serving the event loop while the worker
    // sets the clipboard, which Qt handles on its GUI thread. The flag is set last, so svg and put
    // are complete once it reads true.
    worker.Post([&] {
        plat::VectorDrawing drawing(pattern::kWidth, pattern::kHeight, "Lumivra Plot");
        {
            plat::Painter p(drawing);
            pattern::Draw(p);
        }
        svg = drawing.Svg();
        put = prompter.SetClipboard({PatternPicture(), svg});
        done = true;
    });
    ASSERT_TRUE(plat::Gui::PumpUntil([&] { return done.load(); }));
    ASSERT_TRUE(put);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    const QImage image = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(image, pattern::Make().Native());
    const QByteArray vector = data->data("image/svg+xml");
    EXPECT_EQ(vector.toStdString(), svg);
    // A drawing another reader takes: well-formed, with the pattern's text
    // and fills.
    lvtest::WriteWholeFile(dir.File("copy.svg"), svg);
    std::string output;
    EXPECT_EQ(lvtest::RunCommand("xmllint --noout " + lvtest::ShellQuote(dir.File("copy.svg")), output), 0)
        << output;
    EXPECT_NE(svg.find("Time Origin"), std::string::npos);
    EXPECT_NE(svg.find("#ff0000"), std::string::npos);
    // With neither a picture nor a drawing there is nothing to put, and the call must report that.
    EXPECT_FALSE(prompter.SetClipboard({}));
}

// ---- a frame with its plots on a real X display ----

int RedPixels(const QImage& image)
{
    // Only the exact colour counts, so blended or inverted pixels are left out.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xffffffu) == pattern::kRed;
    return n;
}

// Run under Xvfb by the test below: a worker's "2D Plots" frame with three
// plots side by side, one dragging a zoom band and showing a value pop-up;
// the screen is grabbed once all three are painted.
TEST(PlotFrameShot, Capture)
{
    // The variable carries the path of the picture to write. In an ordinary run of the test
    // program it is unset and the test skips itself.
    const char* out = std::getenv("LV_PLOT_FRAME_SHOT");
    if (!out)
        GTEST_SKIP() << "run by PlotFrameScreenshot under Xvfb";
    // The helper sets the offscreen platform only if the environment names none, so the xcb given
    // on the command line stays in force.
    plat::Gui::Install(&lvtest::OffscreenBackend());
    plat::UiThread worker;
    ASSERT_TRUE(worker.Start({}));
    plat::FrameWindow frame(plat::Owner::Of(worker));
    std::vector<std::unique_ptr<plat::Window>> plots;
    std::unique_ptr<plat::Window> popup;
    ASSERT_TRUE(worker.Call([&] {
        frame.Create("2D Plots", {10, 10, 1014, 740}, plat::wstyle::ChildArea | plat::wstyle::Resizable);
        frame.SetMenuBar({plat::MenuItem::Popup(
            "Plots", {plat::MenuItem::Command(32843, "Tile Vertical"), plat::MenuItem::Command(32842, "Tile Horizontal"),
                      plat::MenuItem::Command(32771, "Cascade")})});
        for (const char* title : {"Playback Time Overview", "Current Time Domain", "Current Spectrum"}) {
            plots.push_back(std::make_unique<plat::Window>());
            plots.back()->Create(title, {0, 0, 300, 300}, plat::wstyle::Child, &frame);
            plots.back()->Present(PatternPicture());
            plots.back()->ShowWindow(true);
        }
        // The band begins at column 150, well right of the red fill that ends at column 59, so
        // inverting its frame takes no red pixel from the count.
        plots[1]->SetRubberBand({150, 60, 280, 140});
        popup = std::make_unique<plat::Window>();
        popup->Create("", {120, 150, 295, 193}, plat::wstyle::Child, plots[2].get());
        auto picture = std::make_shared<plat::Picture>(175, 43, plat::syscolour::Window);
        {
            plat::Painter p(*picture);
            p.SetFont(pattern::LabelFont());
            p.DrawTextAt({10, 4}, "Power (dBm) = -42.000000");
            p.DrawTextAt({10, 21}, "Freq (MHz) = 1.250000");
        }
        popup->Present(picture);
        popup->ShowWindow(true);
        frame.ShowWindow(true);
    }));
    // Once the area's size is known, the plots go side by side.
    ASSERT_TRUE(plat::Gui::PumpUntil([&] {
        QWidget* top = plat::QtViewWidget(frame.Handle());
        return top && top->isVisible() && frame.GetChildAreaRect().Width() > 900;
    }));
    ASSERT_TRUE(worker.Call([&] {
        const std::vector<plat::Rect> tiles = plat::TileSideBySide(frame.GetChildAreaRect(), 3);
        for (std::size_t i = 0; i < plots.size(); ++i)
            plots[i]->MoveWindow(tiles[i]);
    }));
    QImage shot;
    QWidget* top = nullptr;
    // The result is kept and not asserted, so the picture is saved even if the wait fails and can
    // show what went wrong. The goal of 4500 red pixels is three whole fills of 50 x 30, which a
    // half-painted screen does not reach.
    const bool painted = plat::Gui::PumpUntil([&] {
        top = plat::QtViewWidget(frame.Handle());
        if (!top->windowHandle() || !top->windowHandle()->isExposed())
            return false;
        top->repaint();
        shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        return RedPixels(shot) >= 3 * 50 * 30;
    });
    EXPECT_TRUE(painted);
    // A margin of 10 pixels is added around the frame and then clipped to the screen, as the part
    // of it outside the shot would come out empty.
    shot.copy(top->frameGeometry().adjusted(-10, -10, 10, 10).intersected(shot.rect()))
        .save(QString::fromUtf8(out), "PNG");
    ASSERT_TRUE(worker.Call([&] {
        // Children go before their parents: the pop-up belongs to the third plot, and the plots to
        // the frame.
        popup.reset();
        plots.clear();
        frame.DestroyWindow();
    }));
    worker.PostQuit();
    worker.Join();
    plat::Gui::ProcessPending();
    plat::Gui::Uninstall();
}

TEST(PlotFrameScreenshot, AFrameWithItsPlotsOnXvfb)
{
    if (!lvtest::HaveXvfbRun())
        GTEST_SKIP() << "Xvfb is not installed";
    const lvtest::RunFolder folder("plot_frame");
    const std::string png = folder.File("plot_frame.png");
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // Leak checks stay out: the X libraries keep their allocations to the end.
    std::string output;
    // The program runs itself again in a process of its own, as the platform is chosen once per
    // process. With -a xvfb-run looks for a free display number, and the 1024 x 768 screen has
    // room for the frame, which reaches to 1014 x 740.
    const int status = lvtest::RunCommand(
        "LV_PLOT_FRAME_SHOT=" + lvtest::ShellQuote(png) +
            " QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 " + lvtest::XvfbRun() +
            " -a -s '-screen 0 1024x768x24' " +
            lvtest::ShellQuote(self) + " --gtest_filter=PlotFrameShot.Capture",
        output);
    // A skipped test also ends with status 0, so success is not enough: the picture must load and
    // hold the plots as well.
    ASSERT_EQ(status, 0) << output;
    const QImage shot(QString::fromStdString(png));
    ASSERT_FALSE(shot.isNull()) << output;
    // Three plots, each with its red fill of 50 x 30 pixels.
    EXPECT_GE(RedPixels(shot.convertToFormat(QImage::Format_RGB32)), 3 * 50 * 30);
    EXPECT_GT(shot.width(), 900);
}

} // namespace
