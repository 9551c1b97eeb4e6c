/*
 * Lets tests look at and drive the windows behind window handles. A handle is resolved to its Qt
 * widget first, and the answer is then read from that widget, from a grab of the primary screen,
 * or from the X server. Input goes in two ways: straight to a widget or action, which Qt handles
 * within the call, or as XTest events and window manager messages over an X connection opened for
 * that one call, whose effect shows once the event loop has run. The X calls are looked up at run
 * time, and where they cannot be had the functions that need them return false.
 */
#include "platform/testsupport/QtProbe.h"

#include "platform/QtWidgets.h"
#include "platform/StatusPanes.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <algorithm>
#include <sstream>
#include <vector>

#include <dlfcn.h>

namespace plat::probe {

namespace {

// Visible is Qt's own flag, set as soon as the widget is shown; exposed comes later, when the
// window system has the window on display. A child widget without a native window has no
// windowHandle() and counts as not exposed.
bool Exposed(QWidget* w)
{
    return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

void DescribeMenu(std::ostringstream& out, QMenu* menu)
{
    // The number written after the text is the action's data as an int, 0 when it holds none. A
    // submenu appears as a plain item; its own entries are not listed.
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            out << "  -\n";
        else
            out << "  " << a->text().toStdString() << " " << a->data().toInt() << "\n";
    }
}

} // namespace

// The timer belongs to the calling thread, so fn runs there, once that thread's event loop turns.
// The nested loop of a modal dialog will do, which is how a test gets control while a dialog is
// up.
void After(int ms, std::function<void()> fn)
{
    QTimer::singleShot(ms, std::move(fn));
}

void PollUntil(int intervalMs, std::function<bool()> ready, std::function<void()> then)
{
    // Owned by the application, so a poll still waiting when the program
    // ends goes with it.
    auto* poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(intervalMs);
    // The timer is also the connection's context object, so the lambda and the two functions moved
    // into it go when the timer does.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, ready = std::move(ready), then = std::move(then)] {
        if (!ready())
            return;
        // Stopped before then() is called: then() may open something that runs its own event loop,
        // and a timer still ticking there would call it a second time. The deletion is deferred
        // because the lambda now running is held by the timer's connection.
        poll->stop();
        poll->deleteLater();
        then();
    });
    poll->start();
}

bool IsVisible(std::uint64_t handle)
{
    QWidget* top = QtViewWidget(handle);
    return top && top->isVisible();
}

bool IsExposed(std::uint64_t handle)
{
    return Exposed(QtViewWidget(handle));
}

// Hidden boxes are passed over, and with no visible box at all the answer is true, so this cannot
// tell a caller that a box has come up.
bool MessageBoxesExposed()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(w) && w->isVisible() && !Exposed(w))
            return false;
    return true;
}

void Close(std::uint64_t handle)
{
    // close() sends a close event, which the window may refuse, so it can still be open
    // afterwards.
    if (QWidget* top = QtViewWidget(handle))
        top->close();
}

bool Raise(std::uint64_t handle)
{
    QWidget* view = QtViewWidget(handle);
    // The view may be a child inside a frame. window() climbs to the top-level window that holds
    // it; raising the child would merely reorder it among its siblings.
    QWidget* top = view ? view->window() : nullptr;
    if (!top || !top->isVisible())
        return false;
    top->raise();
    return true;
}

bool SaveScreen(const std::string& pngPath)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // Window id 0 stands for the whole screen. The result is false without a screen and also when
    // the image cannot be written.
    return screen && screen->grabWindow(0).toImage().save(QString::fromStdString(pngPath), "PNG");
}

Picture GrabScreen()
{
    Picture picture;
    // Converted to RGB32, the format LoadPng and GrabStatusBar use too, so that pictures from
    // these sources have the same pixel layout. Without a screen the picture stays as constructed.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        picture.Native() = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    return picture;
}

bool ClientOnScreen(std::uint64_t handle, Rect& rect)
{
    QWidget* surface = QtSurfaceWidget(handle);
    if (!surface || !surface->isVisible())
        return false;
    const QPoint at = surface->mapToGlobal(QPoint(0, 0));
    // Right and bottom lie one past the last pixel: a surface at x 100 that is 50 wide gives 100
    // and 150.
    rect = {at.x(), at.y(), at.x() + surface->width(), at.y() + surface->height()};
    return true;
}

bool WindowOnScreen(std::uint64_t handle, Rect& rect)
{
    QWidget* top = QtViewWidget(handle);
    // A view that lives inside another window has no frame of its own and is refused here;
    // PaneOnScreen takes those and refuses top-level ones.
    if (!top || !top->isVisible() || !top->isWindow())
        return false;
    const QRect r = FrameOnScreen(*top);
    // Built from the width and height because QRect::right() is left + width - 1: for left 100 and
    // width 50 it gives 149 where this rectangle needs 150.
    rect = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return true;
}

bool PaneOnScreen(std::uint64_t handle, Rect& rect)
{
    QWidget* pane = QtViewWidget(handle);
    if (!pane || !pane->isVisible() || pane->isWindow())
        return false;
    const QPoint at = pane->mapToGlobal(QPoint(0, 0));
    rect = {at.x(), at.y(), at.x() + pane->width(), at.y() + pane->height()};
    return true;
}

namespace {

// The display calls of Xlib every probe on X11 needs.
struct XDisplayCalls {
    // The pointers are filled by casts from dlsym, so the compiler cannot check them against the
    // library: a parameter list that differs from Xlib's would still compile and go wrong at the
    // call.
    void* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(void*) = nullptr;
    int (*sync)(void*, int) = nullptr;

    // Null when the library is not there.
    void* LoadX11()
    {
        // The library is not closed again, since the pointers taken from it stay in use until the
        // program ends.
        void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!x11)
            return nullptr;
        openDisplay = reinterpret_cast<decltype(openDisplay)>(dlsym(x11, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<decltype(closeDisplay)>(dlsym(x11, "XCloseDisplay"));
        sync = reinterpret_cast<decltype(sync)>(dlsym(x11, "XSync"));
        return x11;
    }
    // dlsym gives null for a symbol it does not find, so the pointers are tested together before
    // one is called.
    bool DisplayUsable() const { return openDisplay && closeDisplay && sync; }
};

// The two X libraries of XTest, loaded once when first needed; the program
// itself never needs them.
struct XTestCalls : XDisplayCalls {
    // The arguments are the display, a screen number, x, y and a delay in milliseconds. The button
    // and key calls take the code, then 1 for press or 0 for release, then the delay.
    int (*fakeMotion)(void*, int, int, int, unsigned long) = nullptr;
    int (*fakeButton)(void*, unsigned, int, unsigned long) = nullptr;
    int (*fakeKey)(void*, unsigned, int, unsigned long) = nullptr;
    unsigned char (*keysymToKeycode)(void*, unsigned long) = nullptr;

    XTestCalls()
    {
        void* x11 = LoadX11();
        void* xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        // With either library missing the pointers below stay null, and Usable() then reports
        // false.
        if (!x11 || !xtst)
            return;
        fakeMotion = reinterpret_cast<decltype(fakeMotion)>(dlsym(xtst, "XTestFakeMotionEvent"));
        fakeButton = reinterpret_cast<decltype(fakeButton)>(dlsym(xtst, "XTestFakeButtonEvent"));
        fakeKey = reinterpret_cast<decltype(fakeKey)>(dlsym(xtst, "XTestFakeKeyEvent"));
        keysymToKeycode = reinterpret_cast<decltype(keysymToKeycode)>(dlsym(x11, "XKeysymToKeycode"));
    }
    bool Usable() const
    {
        return DisplayUsable() && fakeMotion && fakeButton && fakeKey && keysymToKeycode;
    }
};

// The XTest calls on X11; null elsewhere or without the libraries.
const XTestCalls* XTest()
{
    // Qt names its X11 platform "xcb". Testing this first keeps the libraries from being loaded on
    // other platforms.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    // Built on the first call that gets here, and a failed load is remembered too: later calls do
    // not try again.
    static const XTestCalls calls;
    return calls.Usable() ? &calls : nullptr;
}

// The pop-up menu open now, else the modal window on top.
QWidget* TopModal()
{
    // An open menu lies above the dialog it was opened from, while that dialog remains the active
    // modal widget, so the pop-up has to be asked for first.
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    return QApplication::activeModalWidget();
}

} // namespace

bool ClickOnScreen(int x, int y, int button)
{
    const XTestCalls* xtest = XTest();
    // X numbers the left, middle and right buttons 1, 2 and 3; from 4 on they stand for the wheel.
    if (!xtest || button < 1 || button > 3)
        return false;
    const XTestCalls& calls = *xtest;
    // A connection of its own: the server takes the events as input from
    // the keyboard and mouse, whoever sends them.
    void* display = calls.openDisplay(nullptr);
    if (!display)
        return false;
    // The pointer moves first, because a button event carries no position and lands wherever the
    // pointer is. Screen -1 means the screen the pointer is on now.
    calls.fakeMotion(display, -1, x, y, 0);
    calls.fakeButton(display, static_cast<unsigned>(button), 1, 0);
    calls.fakeButton(display, static_cast<unsigned>(button), 0, 0);
    // Waits until the server has taken the requests, which would otherwise still sit in the
    // connection's buffer. It does not wait for the program: its windows get the click when the
    // event loop next runs.
    calls.sync(display, 0);
    calls.closeDisplay(display);
    return true;
}

bool ClickToolOnScreen(std::uint64_t handle, const std::string& toolTip)
{
    auto* frame = qobject_cast<QMainWindow*>(QtViewWidget(handle));
    if (!frame)
        return false;
    for (QToolBar* bar : frame->findChildren<QToolBar*>()) {
        for (QAction* a : bar->actions()) {
            if (a->isSeparator() || a->toolTip().toStdString() != toolTip)
                continue;
            QWidget* button = bar->widgetForAction(a);
            // A button the toolbar has no room for is hidden. Its coordinates would lead the click
            // to something else, so the search ends with false.
            if (!button || !button->isVisible())
                return false;
            const QPoint centre = button->mapToGlobal(button->rect().center());
            return ClickOnScreen(centre.x(), centre.y());
        }
    }
    return false;
}

bool DoubleClickOnScreen(int x, int y)
{
    const XTestCalls* xtest = XTest();
    if (!xtest)
        return false;
    void* display = xtest->openDisplay(nullptr);
    if (!display)
        return false;
    xtest->fakeMotion(display, -1, x, y, 0);
    // Both clicks go out without a delay or a move between them, so they stay within the time and
    // distance that make a double click.
    for (int i = 0; i < 2; ++i) {
        xtest->fakeButton(display, 1, 1, 0);
        xtest->fakeButton(display, 1, 0, 0);
    }
    xtest->sync(display, 0);
    xtest->closeDisplay(display);
    return true;
}

bool DragOnScreen(Point from, Point to)
{
    const XTestCalls* xtest = XTest();
    if (!xtest)
        return false;
    void* display = xtest->openDisplay(nullptr);
    if (!display)
        return false;
    xtest->fakeMotion(display, -1, from.x, from.y, 0);
    xtest->fakeButton(display, 1, 1, 0);
    xtest->sync(display, 0);
    // In steps, each reaching the window manager before the next: it starts
    // a move only once the pointer has gone a few pixels with the button down.
    constexpr int kSteps = 12;
    // Multiplying before dividing spreads the rounding and ends exactly on the target: over a
    // distance of 100 the first step is at 8, the sixth at 50 and the twelfth at 100.
    for (int i = 1; i <= kSteps; ++i) {
        xtest->fakeMotion(display, -1, from.x + (to.x - from.x) * i / kSteps, from.y + (to.y - from.y) * i / kSteps,
                          0);
        xtest->sync(display, 0);
        // Blocks the calling thread, for at least 180 ms over the twelve steps. When that is the
        // GUI thread, the program handles the drag after this function has returned.
        QThread::msleep(15);
    }
    xtest->fakeButton(display, 1, 0, 0);
    xtest->sync(display, 0);
    xtest->closeDisplay(display);
    return true;
}

bool TitleBarOnScreen(std::uint64_t handle, Point& at)
{
    QWidget* view = QtViewWidget(handle);
    QWidget* top = view ? view->window() : nullptr;
    if (!top || !top->isVisible())
        return false;
    const QRect frame = FrameOnScreen(*top);
    // geometry() leaves the window manager's frame out, so the gap between the two tops is the
    // height of the title bar with the border above it.
    const QRect inner = top->geometry();
    // A gap under 8 pixels is taken for a bare border or no frame at all. With the frame's top at
    // 100 and the inner top at 130, the point lies at y 115.
    if (inner.top() - frame.top() < 8)
        return false;
    at = {frame.left() + frame.width() / 2, (frame.top() + inner.top()) / 2};
    return true;
}

namespace {

// What the window manager requests need of Xlib, loaded once when first
// needed, like the XTest calls.
struct XlibCalls : XDisplayCalls {
    unsigned long (*internAtom)(void*, const char*, int) = nullptr;
    unsigned long (*defaultRootWindow)(void*) = nullptr;
    int (*sendEvent)(void*, unsigned long, int, long, void*) = nullptr;
    // Hands back the root, the parent and an array of children. Xlib allocates the array, and it
    // has to be returned through `free`.
    int (*queryTree)(void*, unsigned long, unsigned long*, unsigned long*, unsigned long**, unsigned*) = nullptr;
    int (*getGeometry)(void*, unsigned long, unsigned long*, int*, int*, unsigned*, unsigned*, unsigned*,
                       unsigned*) = nullptr;
    int (*translateCoordinates)(void*, unsigned long, unsigned long, int, int, int*, int*, unsigned long*) = nullptr;
    int (*free)(void*) = nullptr;

    XlibCalls()
    {
        void* x11 = LoadX11();
        if (!x11)
            return;
        internAtom = reinterpret_cast<decltype(internAtom)>(dlsym(x11, "XInternAtom"));
        defaultRootWindow = reinterpret_cast<decltype(defaultRootWindow)>(dlsym(x11, "XDefaultRootWindow"));
        sendEvent = reinterpret_cast<decltype(sendEvent)>(dlsym(x11, "XSendEvent"));
        queryTree = reinterpret_cast<decltype(queryTree)>(dlsym(x11, "XQueryTree"));
        getGeometry = reinterpret_cast<decltype(getGeometry)>(dlsym(x11, "XGetGeometry"));
        translateCoordinates =
            reinterpret_cast<decltype(translateCoordinates)>(dlsym(x11, "XTranslateCoordinates"));
        free = reinterpret_cast<decltype(free)>(dlsym(x11, "XFree"));
    }
    bool Usable() const
    {
        return DisplayUsable() && internAtom && defaultRootWindow && sendEvent && queryTree && getGeometry &&
               translateCoordinates && free;
    }
};

const XlibCalls* Xlib()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    // As in XTest(), one load serves the whole run, and its failure is kept as well.
    static const XlibCalls calls;
    return calls.Usable() ? &calls : nullptr;
}

// Xlib's XClientMessageEvent, inside the room of an XEvent (24 longs).
union ClientMessageEvent {
    // The order and types of the fields must match Xlib's struct, since the library reads the
    // event through its own definition.
    struct {
        int type;
        unsigned long serial;
        int sendEvent;
        void* display;
        unsigned long window;
        unsigned long messageType;
        int format;
        // For format 32 Xlib takes the five values as longs, even where a long has 64 bits.
        long data[5];
    } message;
    // Xlib expects a pointer to a whole XEvent. With 8-byte longs the message takes 96 bytes and
    // an XEvent 192, so this member gives the union its full size.
    long room[24];
};

// Sends the window manager an EWMH message about top-level window `handle`
// through the root window, as task bars and pagers do.
bool SendToWindowManager(std::uint64_t handle, const char* messageType, const long (&data)[5])
{
    // All conditions are checked before the display is opened, so the early returns have no
    // connection to close.
    const XlibCalls* xlib = Xlib();
    QWidget* view = QtViewWidget(handle);
    QWidget* top = view ? view->window() : nullptr;
    if (!xlib || !top || !top->isVisible())
        return false;
    void* display = xlib->openDisplay(nullptr);
    if (!display)
        return false;
    ClientMessageEvent event{};
    constexpr int kClientMessage = 33;
    constexpr long kSubstructureNotifyMask = 1L << 19;
    constexpr long kSubstructureRedirectMask = 1L << 20;
    event.message.type = kClientMessage;
    event.message.sendEvent = 1;
    event.message.display = display;
    event.message.window = static_cast<unsigned long>(top->winId());
    // The last argument, 0, has the server create the atom if nobody has used the name yet, so the
    // result is a usable atom either way.
    event.message.messageType = xlib->internAtom(display, messageType, 0);
    event.message.format = 32;
    for (int i = 0; i < 5; ++i)
        event.message.data[i] = data[i];
    // Addressed to the root window with these two masks, the event reaches the client that manages
    // the root's children, which is the window manager. The window meant is named inside the
    // message.
    const int sent = xlib->sendEvent(display, xlib->defaultRootWindow(display), 0,
                                     kSubstructureNotifyMask | kSubstructureRedirectMask, &event);
    xlib->sync(display, 0);
    xlib->closeDisplay(display);
    // True says that the message went out, not that it was obeyed: the window manager may act
    // later or ignore it, so a caller has to poll for the effect.
    return sent != 0;
}

// The source of the EWMH requests: a pager, which stands for the user.
constexpr long kSourcePager = 2;

} // namespace

namespace {

// The children of X window `window`, and its parent; false when the server
// does not know it.
bool Children(const XlibCalls& xlib, void* display, unsigned long window, std::vector<unsigned long>& children,
              unsigned long& parent)
{
    unsigned long root = 0;
    unsigned long* list = nullptr;
    unsigned count = 0;
    if (!xlib.queryTree(display, window, &root, &parent, &list, &count))
        return false;
    // The ids are copied before the array is freed. A window without children gives a null array
    // and a count of 0, hence an empty vector, and XFree must not be handed null.
    children.assign(list, list + count);
    if (list)
        xlib.free(list);
    return true;
}

// A window's place as the X server gives it: x and y count from the parent's origin, so boxes can
// be compared between siblings but not across levels.
struct XBox {
    unsigned long window = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

bool Box(const XlibCalls& xlib, void* display, unsigned long window, XBox& box)
{
    unsigned long root = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    box.window = window;
    if (!xlib.getGeometry(display, window, &root, &box.x, &box.y, &width, &height, &border, &depth))
        return false;
    box.width = static_cast<int>(width);
    box.height = static_cast<int>(height);
    return true;
}

// The window manager's frame around top-level window `top`: its ancestor
// just below the root (the window itself without a window manager).
unsigned long ManagerFrame(const XlibCalls& xlib, void* display, const QWidget& top)
{
    const unsigned long root = xlib.defaultRootWindow(display);
    unsigned long frame = static_cast<unsigned long>(top.winId());
    std::vector<unsigned long> children;
    // Window managers may wrap a window in more than one layer. For a window inside a wrapper
    // inside a frame, the first two rounds climb to the frame and the third finds the root as
    // parent and stops. The limit of 8 bounds the round trips to the server.
    for (int depth = 0; depth < 8; ++depth) {
        unsigned long parent = 0;
        if (!Children(xlib, display, frame, children, parent) || parent == 0 || parent == root)
            break;
        frame = parent;
    }
    return frame;
}

} // namespace

namespace {

// The window manager's frame around top-level `top`, as the X server has it.
bool ManagerFrameOf(QWidget* top, Rect& rect)
{
    const XlibCalls* xlib = Xlib();
    if (!xlib || !top || !top->isVisible())
        return false;
    void* display = xlib->openDisplay(nullptr);
    if (!display)
        return false;
    XBox box;
    const bool known = Box(*xlib, display, ManagerFrame(*xlib, display, *top), box);
    xlib->closeDisplay(display);
    // The frame sits directly below the root, so its position relative to the parent is already
    // its position on the screen. rect is written even when the result is false, so its old value
    // is lost then.
    rect = {box.x, box.y, box.x + box.width, box.y + box.height};
    return known;
}

} // namespace

bool ManagerFrameOnScreen(std::uint64_t handle, Rect& rect)
{
    QWidget* view = QtViewWidget(handle);
    // A handle without a view becomes a null widget here, which ManagerFrameOf answers with false.
    return ManagerFrameOf(view ? view->window() : nullptr, rect);
}

bool ModalManagerFrameOnScreen(Rect& rect)
{
    return ManagerFrameOf(QApplication::activeModalWidget(), rect);
}

// Finds a title button by the shape of the windows in the frame, so it depends on a window manager
// that gives each button an X window of its own. Where the title bar is painted as one piece no
// squares are found and the result is false.
bool TitleButtonOnScreen(std::uint64_t handle, TitleButton button, Point& at)
{
    const XlibCalls* xlib = Xlib();
    QWidget* view = QtViewWidget(handle);
    QWidget* top = view ? view->window() : nullptr;
    if (!xlib || !top || !top->isVisible())
        return false;
    void* display = xlib->openDisplay(nullptr);
    if (!display)
        return false;
    const unsigned long root = xlib->defaultRootWindow(display);
    const unsigned long frame = ManagerFrame(*xlib, display, *top);
    std::vector<unsigned long> children;
    // The title bar: the frame's part that holds the most small square
    // windows (the buttons) in its right half; those, from the right.
    std::vector<XBox> buttons;
    unsigned long parent = 0;
    if (Children(*xlib, display, frame, children, parent)) {
        for (unsigned long part : children) {
            std::vector<unsigned long> inside;
            XBox partBox;
            // `parent` is just a place for the unused output here; the loop does not need it.
            if (!Box(*xlib, display, part, partBox) || !Children(*xlib, display, part, inside, parent))
                continue;
            std::vector<XBox> squares;
            for (unsigned long w : inside) {
                XBox b;
                // Positions are relative to the title bar part. In a part 400 wide a square at x
                // 201 counts and one at x 200 does not, which leaves out a menu button at the left
                // end.
                if (Box(*xlib, display, w, b) && b.width == b.height && b.width >= 8 && b.width <= 40 &&
                    b.x > partBox.width / 2)
                    squares.push_back(b);
            }
            // Strictly greater, so the first of two equal parts is kept, and a part without
            // squares cannot replace the empty start value.
            if (squares.size() > buttons.size())
                buttons = squares;
        }
    }
    // Rightmost first: squares at x 310, 340 and 370 become 370, 340, 310.
    std::sort(buttons.begin(), buttons.end(), [](const XBox& a, const XBox& b) { return a.x > b.x; });
    // Relies on the order close, maximise, minimise counted from the right. If fewer squares were
    // found than the index needs, the result is false.
    const std::size_t index = button == TitleButton::Close ? 0 : button == TitleButton::Maximize ? 1 : 2;
    bool found = false;
    if (index < buttons.size()) {
        const XBox& b = buttons[index];
        int x = 0, y = 0;
        unsigned long child = 0;
        // Turns the button's centre from its own coordinates into the root's, which are the
        // screen's. It asks the server, so it has to come before the display is closed.
        found = xlib->translateCoordinates(display, b.window, root, b.width / 2, b.height / 2, &x, &y, &child) != 0;
        at = {x, y};
    }
    xlib->closeDisplay(display);
    return found;
}

ShowState ShownState(std::uint64_t handle)
{
    QWidget* view = QtViewWidget(handle);
    QWidget* top = view ? view->window() : nullptr;
    // A handle without a window gives Normal too, so the answer does not show whether the window
    // exists.
    if (!top)
        return ShowState::Normal;
    // Tested before the maximised state, because a window minimised while maximised carries both
    // flags.
    if (top->windowState() & Qt::WindowMinimized)
        return ShowState::Minimized;
    // Full screen is reported as maximised, as ShowState has no value of its own for it.
    if (top->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return ShowState::Maximized;
    return ShowState::Normal;
}

bool RequestActivate(std::uint64_t handle)
{
    // The two values after the source are a timestamp and the requester's own active window; both
    // are left at 0.
    return SendToWindowManager(handle, "_NET_ACTIVE_WINDOW", {kSourcePager, 0, 0, 0, 0});
}

bool RequestMaximized(std::uint64_t handle, bool maximized)
{
    const XlibCalls* xlib = Xlib();
    if (!xlib)
        return false;
    void* display = xlib->openDisplay(nullptr);
    if (!display)
        return false;
    // Atoms belong to the server, not to a connection, so these stay valid on the second
    // connection that SendToWindowManager opens after this one is closed.
    const long vert = static_cast<long>(xlib->internAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", 0));
    const long horz = static_cast<long>(xlib->internAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", 0));
    xlib->closeDisplay(display);
    // In this message 1 adds the named states and 0 removes them. Both directions travel in one
    // message, so the window does not pass through a half-maximised state between two requests.
    const long add = maximized ? 1 : 0;
    return SendToWindowManager(handle, "_NET_WM_STATE", {add, vert, horz, kSourcePager, 0});
}

bool RequestMoveResize(std::uint64_t handle, int x, int y, int width, int height)
{
    // North-west gravity: (x, y) is where the frame's top-left corner goes;
    // bits 8 to 11: x, y, width and height are given.
    constexpr long kNorthWestGravity = 1;
    // The source goes in from bit 12 up, so the parts do not overlap: 0x1, 0xf00 and 0x2000 make
    // 0x2f01.
    const long flags = kNorthWestGravity | (0xfL << 8) | (kSourcePager << 12);
    return SendToWindowManager(handle, "_NET_MOVERESIZE_WINDOW", {flags, x, y, width, height});
}

bool SaveWindow(std::uint64_t handle, int margin, const std::string& pngPath)
{
    QWidget* top = QtViewWidget(handle);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!top || !screen)
        return false;
    // Paints at once instead of leaving it to a later paint event; sync() then brings Qt and the
    // window system level before the screen is read.
    top->repaint();
    QApplication::sync();
    QImage shot = screen->grabWindow(0).toImage();
    QRect frame = FrameOnScreen(*top).adjusted(-margin, -margin, margin, margin);
    // Clipped to the screen, since QImage::copy fills what lies outside the image with blank
    // pixels. A frame at x 4 with margin 10 would start at -6 and is cut to 0.
    return shot.copy(frame.intersected(shot.rect())).save(QString::fromStdString(pngPath), "PNG");
}

bool ModalExposed()
{
    return Exposed(TopModal());
}

bool SaveModal(int margin, const std::string& pngPath, std::uint64_t around)
{
    QWidget* modal = TopModal();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!modal || !screen)
        return false;
    QRect area = FrameOnScreen(*modal);
    // A handle of 0 means the modal window alone. Otherwise the area is the smallest rectangle
    // around both frames, with whatever lies between them.
    if (QWidget* view = around ? QtViewWidget(around) : nullptr)
        area = area.united(FrameOnScreen(*view->window()));
    QApplication::sync();
    QImage shot = screen->grabWindow(0).toImage();
    area.adjust(-margin, -margin, margin, margin);
    return shot.copy(area.intersected(shot.rect())).save(QString::fromStdString(pngPath), "PNG");
}

bool IsPopupOpen()
{
    return QApplication::activePopupWidget() != nullptr;
}

bool ClipboardHoldsPictureAndDrawing()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // The clipboard may announce an image it cannot deliver, so the image is fetched and tested as
    // well. Both forms have to be there at the same time.
    return data && data->hasImage() && !qvariant_cast<QImage>(data->imageData()).isNull() &&
           data->hasFormat(QStringLiteral("image/svg+xml"));
}

bool ModalOnScreen(Rect& frame, Rect& client)
{
    // Asks for the modal widget and not TopModal(), so a menu open over the dialog does not take
    // its place here.
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return false;
    const QRect f = FrameOnScreen(*modal);
    const QRect c = modal->geometry();
    frame = {f.left(), f.top(), f.left() + f.width(), f.top() + f.height()};
    client = {c.left(), c.top(), c.left() + c.width(), c.top() + c.height()};
    return true;
}

bool CloseModal()
{
    // An open menu is closed before the dialog beneath it, so closing both takes two calls. True
    // means that close() was called, not that the window agreed.
    QWidget* modal = TopModal();
    if (!modal)
        return false;
    modal->close();
    return true;
}

bool CloseMessageBox(const std::string& text)
{
    const QString wanted = QString::fromStdString(text);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        // The text has to match in full. A box that is up but not yet exposed is passed over, so a
        // caller can try again until it is.
        if (box && Exposed(box) && box->text() == wanted) {
            box->close();
            return true;
        }
    }
    return false;
}

bool PressEscapeOnScreen()
{
    const XTestCalls* xtest = XTest();
    if (!xtest)
        return false;
    void* display = xtest->openDisplay(nullptr);
    if (!display)
        return false;
    constexpr unsigned long kEscape = 0xff1b; // XK_Escape
    // XTest sends key codes, which depend on the server's keyboard map, so the code is looked up
    // for the symbol. 0 means that no key produces it, and nothing is sent then.
    const unsigned code = xtest->keysymToKeycode(display, kEscape);
    if (code != 0) {
        xtest->fakeKey(display, code, 1, 0);
        // Without the release the server would regard the key as held down and go on repeating it.
        xtest->fakeKey(display, code, 0, 0);
    }
    xtest->sync(display, 0);
    xtest->closeDisplay(display);
    return code != 0;
}

bool ClickMenuItemOnScreen(const std::string& text)
{
    // The active pop-up is the one opened last, so while a submenu is open its items are found and
    // those of the menu behind it are not.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu)
        return false;
    for (QAction* a : menu->actions()) {
        // text() returns a copy, so removing the mnemonic mark leaves the menu's own text alone. A
        // disabled item is skipped and the search goes on.
        if (a->isSeparator() || !a->isEnabled() || a->text().remove(QLatin1Char('&')).toStdString() != text)
            continue;
        // The rectangle is in the menu's coordinates, and empty for an item that is not laid out;
        // there is no place to click then.
        const QRect r = menu->actionGeometry(a);
        if (r.isEmpty())
            return false;
        const QPoint centre = menu->mapToGlobal(r.center());
        return ClickOnScreen(centre.x(), centre.y());
    }
    return false;
}

bool ClickMenuBarOnScreen(std::uint64_t handle, const std::string& title)
{
    auto* frame = qobject_cast<QMainWindow*>(QtViewWidget(handle));
    // findChild looks for a bar that exists, while QMainWindow::menuBar() would create an empty
    // one on a frame without it.
    QMenuBar* bar = frame ? frame->findChild<QMenuBar*>() : nullptr;
    if (!bar || !bar->isVisible())
        return false;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator() || a->text().remove(QLatin1Char('&')).toStdString() != title)
            continue;
        const QRect r = bar->actionGeometry(a);
        if (r.isEmpty())
            return false;
        const QPoint centre = bar->mapToGlobal(r.center());
        return ClickOnScreen(centre.x(), centre.y());
    }
    return false;
}

std::string ControlText(std::uint64_t handle, int id)
{
    // Button texts keep their '&'. An unknown id, a control of another kind and an empty text give
    // the same empty string.
    QWidget* control = QtControlWidget(handle, id);
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->text().toStdString();
    return {};
}

bool Click(std::uint64_t handle, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(QtControlWidget(handle, id));
    if (!button)
        return false;
    // The button's handlers run inside this call, so if one opens a modal dialog the call returns
    // after that dialog has closed. A disabled button ignores the click, and the result is still
    // true.
    button->click();
    return true;
}

bool SelectRow(std::uint64_t handle, int id, int row)
{
    auto* list = qobject_cast<QListWidget*>(QtControlWidget(handle, id));
    if (!list || row < 0 || row >= list->count())
        return false;
    // The list signals a change when the row differs from the current one; selecting the current
    // row again signals nothing.
    list->setCurrentRow(row);
    return true;
}

bool ChooseComboRow(std::uint64_t handle, int id, int row)
{
    auto* combo = qobject_cast<QComboBox*>(QtControlWidget(handle, id));
    if (!combo || row < 0 || row >= combo->count())
        return false;
    combo->setCurrentIndex(row);
    // Qt emits activated for a user's choice but not for setCurrentIndex, so it is emitted by
    // hand. It comes after the index is set, so handlers that read the box see the new row, and it
    // also comes when the row was current already.
    emit combo->activated(row);
    return true;
}

bool ScrollBarState(std::uint64_t handle, int id, int& position, bool& enabled)
{
    auto* bar = qobject_cast<QScrollBar*>(QtControlWidget(handle, id));
    // On false, position and enabled keep the values the caller gave them.
    if (!bar)
        return false;
    position = bar->value();
    enabled = bar->isEnabled();
    return true;
}

bool TypeText(std::uint64_t handle, int id, const std::string& text)
{
    auto* edit = qobject_cast<QLineEdit*>(QtControlWidget(handle, id));
    if (!edit)
        return false;
    edit->setFocus();
    // The first insert replaces the selection, so the new text takes the old one's place: typing
    // "12" over "old" gives "1" and then "12". With an empty text nothing is inserted and the old
    // text stays, selected.
    edit->selectAll();
    // One character at a time, each an edit of the user's (textEdited
    // fires); key events made here would leave Qt a keyboard device that its
    // teardown trips over.
    for (QChar c : QString::fromStdString(text))
        edit->insert(QString(c));
    return true;
}

bool ClickTool(std::uint64_t handle, const std::string& toolTip)
{
    auto* frame = qobject_cast<QMainWindow*>(QtViewWidget(handle));
    if (!frame)
        return false;
    for (QToolBar* bar : frame->findChildren<QToolBar*>()) {
        for (QAction* a : bar->actions()) {
            if (!a->isSeparator() && a->toolTip().toStdString() == toolTip) {
                // Works on the action, not on a button, so unlike ClickToolOnScreen it needs no
                // visible button and does not move the pointer. A disabled action does not fire,
                // though the result is still true.
                a->trigger();
                return true;
            }
        }
    }
    return false;
}

std::vector<std::string> ListItems(std::uint64_t handle, int id)
{
    std::vector<std::string> items;
    // A control that is not a list gives an empty result, just as a list without items does.
    if (auto* list = qobject_cast<QListWidget*>(QtControlWidget(handle, id)))
        for (int i = 0; i < list->count(); ++i)
            items.push_back(list->item(i)->text().toStdString());
    return items;
}

Picture GrabStatusBar(std::uint64_t handle)
{
    Picture picture;
    auto* frame = qobject_cast<QMainWindow*>(QtViewWidget(handle));
    if (frame && frame->statusBar())
        picture.Native() = frame->statusBar()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return picture;
}

// Writes one fact per line in a fixed order, so that a test can search the text or compare it
// whole. Passing null for panes leaves the pane count out.
std::string DescribeFrame(std::uint64_t handle, const StatusPanes* panes)
{
    std::ostringstream out;
    auto* frame = qobject_cast<QMainWindow*>(QtViewWidget(handle));
    if (!frame)
        return "no main window\n";
    out << "title: " << frame->windowTitle().toStdString() << "\n";
    out << "maximized: " << (frame->isMaximized() ? 1 : 0) << "\n";
    out << "visible: " << (frame->isVisible() ? 1 : 0) << "\n";
    for (QAction* m : frame->menuBar()->actions()) {
        out << "menu: " << m->text().toStdString() << "\n";
        if (m->menu())
            DescribeMenu(out, m->menu());
    }
    for (QToolBar* bar : frame->findChildren<QToolBar*>()) {
        for (QAction* a : bar->actions()) {
            if (a->isSeparator())
                out << "tool: -\n";
            else
                out << "tool: " << a->toolTip().toStdString() << (a->icon().isNull() ? " (no image)" : "") << "\n";
        }
    }
    if (panes)
        out << "status panes: " << panes->PaneCount() << "\n";
    // findChildren looks through all levels below the status bar, so a progress bar nested in
    // another widget is counted too.
    out << "status progress bars: " << frame->statusBar()->findChildren<QProgressBar*>().size() << "\n";
    // Message boxes are looked for in the whole application, so boxes that belong to other windows
    // are listed here as well.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible())
            continue;
        out << "message box: " << box->windowTitle().toStdString() << ": " << box->text().toStdString()
            << (Exposed(box) ? " exposed" : " unexposed") << " at " << box->x() << "," << box->y() << " "
            << box->width() << "x" << box->height() << "\n";
    }
    return out.str();
}

Picture LoadPng(const std::string& path)
{
    QImage image(QString::fromStdString(path));
    Picture picture;
    // A file that cannot be read gives a null image, and the picture is then returned as
    // constructed, without an error of its own.
    if (!image.isNull())
        picture.Native() = image.convertToFormat(QImage::Format_RGB32);
    return picture;
}

} // namespace plat::probe
