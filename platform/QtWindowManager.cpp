// Whether a window manager runs on the X server the toolkit talks to, asked
// the way EWMH tells: the root window names the manager's check window, and
// that window names itself (a name left by a manager that has gone names a
// window that is gone, or another one).

#include "platform/QtWidgets.h"

#include <QGuiApplication>
#include <QMargins>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <dlfcn.h>
#include <xcb/xcb.h>

namespace plat {

namespace {

// The few calls of the X connection's library, which the toolkit's X11
// back-end has loaded already; the program links no X library itself.
struct XcbCalls {
    // decltype only takes the type of the function and never refers to the symbol, so nothing here
    // needs linking. A pointer stays null where the library or its symbol was not found, so test
    // it before calling.
    decltype(&xcb_get_setup) getSetup = nullptr;
    decltype(&xcb_setup_roots_iterator) rootsIterator = nullptr;
    decltype(&xcb_intern_atom) internAtom = nullptr;
    decltype(&xcb_intern_atom_reply) internAtomReply = nullptr;
    decltype(&xcb_get_property) getProperty = nullptr;
    decltype(&xcb_get_property_reply) getPropertyReply = nullptr;
    decltype(&xcb_get_property_value) propertyValue = nullptr;
    decltype(&xcb_get_property_value_length) propertyValueLength = nullptr;
    decltype(&xcb_get_geometry) getGeometry = nullptr;
    decltype(&xcb_get_geometry_reply) getGeometryReply = nullptr;
    decltype(&xcb_configure_window) configureWindow = nullptr;
    decltype(&xcb_flush) flush = nullptr;
    decltype(&xcb_send_event) sendEvent = nullptr;

    // Takes the library only if the process has it loaded already; otherwise each pointer keeps
    // its null default and Usable() is false.
    XcbCalls()
    {
        // RTLD_NOLOAD yields a handle without loading anything. The handle is never closed, which
        // keeps the library, and so the pointers below, valid until the process ends.
        void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_NOLOAD);
        if (!xcb)
            return;
        getSetup = reinterpret_cast<decltype(getSetup)>(dlsym(xcb, "xcb_get_setup"));
        rootsIterator = reinterpret_cast<decltype(rootsIterator)>(dlsym(xcb, "xcb_setup_roots_iterator"));
        internAtom = reinterpret_cast<decltype(internAtom)>(dlsym(xcb, "xcb_intern_atom"));
        internAtomReply = reinterpret_cast<decltype(internAtomReply)>(dlsym(xcb, "xcb_intern_atom_reply"));
        getProperty = reinterpret_cast<decltype(getProperty)>(dlsym(xcb, "xcb_get_property"));
        getPropertyReply = reinterpret_cast<decltype(getPropertyReply)>(dlsym(xcb, "xcb_get_property_reply"));
        propertyValue = reinterpret_cast<decltype(propertyValue)>(dlsym(xcb, "xcb_get_property_value"));
        propertyValueLength =
            reinterpret_cast<decltype(propertyValueLength)>(dlsym(xcb, "xcb_get_property_value_length"));
        getGeometry = reinterpret_cast<decltype(getGeometry)>(dlsym(xcb, "xcb_get_geometry"));
        getGeometryReply = reinterpret_cast<decltype(getGeometryReply)>(dlsym(xcb, "xcb_get_geometry_reply"));
        configureWindow = reinterpret_cast<decltype(configureWindow)>(dlsym(xcb, "xcb_configure_window"));
        flush = reinterpret_cast<decltype(flush)>(dlsym(xcb, "xcb_flush"));
        sendEvent = reinterpret_cast<decltype(sendEvent)>(dlsym(xcb, "xcb_send_event"));
    }
    // Covers just what finding the root and reading a property take. The geometry, configure,
    // flush and send-event pointers are not included: whoever calls those tests them as well.
    bool Usable() const
    {
        return getSetup && rootsIterator && internAtom && internAtomReply && getProperty && getPropertyReply &&
               propertyValue && propertyValueLength;
    }

    // The window that `property` (of type WINDOW) of `window` names; 0 for
    // none, also when `window` is gone.
    xcb_window_t NamedWindow(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) const
    {
        // Reads one 32-bit unit from offset 0 and does not delete the property. With no place
        // given for an error, a failed request, such as one on a window that is gone, simply gives
        // a null reply.
        xcb_get_property_reply_t* reply =
            getPropertyReply(c, getProperty(c, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr);
        xcb_window_t named = 0;
        // A missing property comes back as a reply of type None, so the type test rejects it. The
        // value length is in bytes: one window id is 4.
        if (reply && reply->type == XCB_ATOM_WINDOW && reply->format == 32 && propertyValueLength(reply) >= 4)
            named = *static_cast<const xcb_window_t*>(propertyValue(reply));
        std::free(reply);
        return named;
    }

    // Unlike the lookup in WindowManagerRuns, this creates the atom when the server has none by
    // that name, so 0 means that the request itself failed.
    xcb_atom_t Atom(xcb_connection_t* c, const char* name, std::size_t length) const
    {
        xcb_intern_atom_reply_t* reply =
            internAtomReply(c, internAtom(c, 0, static_cast<std::uint16_t>(length), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : 0;
        std::free(reply);
        return atom;
    }
};

const XcbCalls& Calls()
{
    // Looked up once, at the first call, and kept: a first call made before the library is loaded
    // would leave the pointers null for good.
    static const XcbCalls calls;
    return calls;
}

// The toolkit's connection to the X server; null on another platform.
xcb_connection_t* Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    // The application object may not exist yet, or may offer no X11 interface; both end as a null
    // connection.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The toolkit's X window of top-level `top`, with the connection; false
// off X11 or before the window exists.
bool TopWindow(const QWidget& top, xcb_connection_t*& c, xcb_window_t& window)
{
    // The created test must come before winId() below, which would otherwise make the native
    // window as a side effect. A null `c` also ends the next test before Calls() does its lookup.
    c = top.isWindow() && top.testAttribute(Qt::WA_WState_Created) ? Connection() : nullptr;
    if (!c || !Calls().Usable())
        return false;
    window = static_cast<xcb_window_t>(top.winId());
    return window != 0;
}

constexpr char kFrameExtents[] = "_NET_FRAME_EXTENTS";

} // namespace

bool WindowManagerRuns()
{
    // Elsewhere the platform itself shows a window maximised.
    xcb_connection_t* c = Connection();
    const XcbCalls& calls = Calls();
    if (!c || !calls.Usable())
        return true;
    static const char kName[] = "_NET_SUPPORTING_WM_CHECK";
    // The 1 asks for the atom only if it exists already. If nobody has ever used the name on this
    // server the answer is 0, and no manager can have set the property.
    xcb_intern_atom_reply_t* atom = calls.internAtomReply(c, calls.internAtom(c, 1, sizeof kName - 1, kName), nullptr);
    const xcb_atom_t check = atom ? atom->atom : 0;
    std::free(atom);
    if (check == 0)
        return false;
    // The iterator starts at the first screen, so it is that screen's root that is asked.
    const xcb_window_t root = calls.rootsIterator(calls.getSetup(c)).data->root;
    const xcb_window_t manager = calls.NamedWindow(c, root, check);
    // For example, root names 0x400001 and 0x400001 names itself: true. If that window is gone,
    // the second read gives 0, which differs from 0x400001: false.
    return manager != 0 && calls.NamedWindow(c, manager, check) == manager;
}

// Compares the size the server holds with `letGo`, and only on an exact match of both sides sends
// the widget's present size, past the toolkit.
bool AskAgainForSizeNotHeld(const QWidget& top, QSize letGo)
{
    xcb_connection_t* c = top.isVisible() && top.isWindow() ? Connection() : nullptr;
    const XcbCalls& calls = Calls();
    if (!c || !calls.getGeometry || !calls.getGeometryReply || !calls.configureWindow || !calls.flush)
        return false;
    const auto window = static_cast<xcb_window_t>(top.winId());
    // Waits for the server's answer, so the size is what the server holds now and not what the
    // toolkit remembers.
    xcb_get_geometry_reply_t* reply = calls.getGeometryReply(c, calls.getGeometry(c, window), nullptr);
    if (!reply)
        return false;
    const qreal ratio = top.devicePixelRatioF();
    // Widget sizes are in the toolkit's units, the server's in pixels: at a ratio of 1.5, 301
    // becomes 451.5 and rounds to 452.
    const auto pixels = [ratio](int n) { return static_cast<std::uint32_t>(qRound(n * ratio)); };
    const bool letGone = reply->width == pixels(letGo.width()) && reply->height == pixels(letGo.height());
    std::free(reply);
    const std::uint32_t size[] = {pixels(top.width()), pixels(top.height())};
    // X takes no window of zero width or height, so such a size is not sent.
    if (!letGone || size[0] == 0 || size[1] == 0)
        return false;
    // The values must follow the order of the mask's bits, width before height. Without position
    // bits the window stays where it is.
    calls.configureWindow(c, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    // Requests wait in the connection's buffer; the flush sends this one now.
    calls.flush(c);
    return true;
}

bool RequestFrameExtents(const QWidget& top)
{
    // The library's calls are looked up only on X11 (elsewhere the lookup
    // would load what nothing else needs).
    xcb_connection_t* c = nullptr;
    xcb_window_t window = 0;
    if (!TopWindow(top, c, window))
        return false;
    const XcbCalls& calls = Calls();
    if (!calls.sendEvent || !calls.flush)
        return false;
    static const char kName[] = "_NET_REQUEST_FRAME_EXTENTS";
    const xcb_atom_t request = calls.Atom(c, kName, sizeof kName - 1);
    if (request == 0)
        return false;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    // The event names the window it asks about, although it is sent to the root.
    event.window = window;
    event.type = request;
    const xcb_window_t root = calls.rootsIterator(calls.getSetup(c)).data->root;
    // This mask delivers the event to the client that redirects the root's children, which is the
    // window manager. The result true says only that the message went out, not that a manager will
    // answer.
    calls.sendEvent(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                    reinterpret_cast<const char*>(&event));
    calls.flush(c);
    return true;
}

std::optional<QMargins> FrameExtents(const QWidget& top)
{
    xcb_connection_t* c = nullptr;
    xcb_window_t window = 0;
    if (!TopWindow(top, c, window))
        return std::nullopt;
    const XcbCalls& calls = Calls();
    const xcb_atom_t extents = calls.Atom(c, kFrameExtents, sizeof kFrameExtents - 1);
    if (extents == 0)
        return std::nullopt;
    // The length asked for counts 32-bit units: four of them make the 16 bytes tested below. A
    // shorter or differently typed value leaves `margins` empty.
    xcb_get_property_reply_t* reply =
        calls.getPropertyReply(c, calls.getProperty(c, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    std::optional<QMargins> margins;
    if (reply && reply->type == XCB_ATOM_CARDINAL && reply->format == 32 && calls.propertyValueLength(reply) >= 16) {
        // Left, right, top, bottom, in the server's pixels.
        const auto* v = static_cast<const std::uint32_t*>(calls.propertyValue(reply));
        const qreal ratio = top.devicePixelRatioF();
        const auto points = [ratio](std::uint32_t n) { return qRound(n / ratio); };
        // QMargins takes left, top, right, bottom, hence the swapped indices. At a ratio of 1.5,
        // the values 3, 3, 45, 3 become left 2, top 30, right 2, bottom 2.
        margins = QMargins(points(v[0]), points(v[2]), points(v[1]), points(v[3]));
    }
    std::free(reply);
    return margins;
}

} // namespace plat
