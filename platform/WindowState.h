#pragma once
// What travels between a window model (owner thread) and its view (GUI
// thread): snapshots of the model's state one way, user input the other way.

#include "platform/Cursor.h"
#include "platform/Geometry.h"
#include "platform/Menu.h"
#include "platform/WindowTemplate.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

class Picture;
class StatusPanes;

enum class WindowKind { Plain, Dialog, Frame, Sheet, Page };

// How the window system shows a window: as it was placed, maximised, or
// minimised (iconified). The window system maximises and minimises a window
// (at the user's request, or at Window::ShowMaximized), and while it is so
// the window stands where the window system put it.
enum class ShowState { Normal, Maximized, Minimized };

// Control notifications, as a dialog's handlers receive them.
enum class Notify {
    Clicked,       // button, check box, radio button, units button
    Changed,       // the text of an edit or combo box changed
    SelChanged,    // the selection of a list or combo changed
    DoubleClicked, // list item
    SetFocus,
    KillFocus,
    Menu,          // a menu or toolbar command (OnCommand only)
};

// What the user did to a scroll bar, as its owner's OnVScroll receives it.
enum class ScrollCode {
    LineUp,
    LineDown,
    PageUp,
    PageDown,
    ThumbPosition, // the thumb was let go at `position`
    ThumbTrack,    // the thumb is being dragged; `position` is where it is
    Top,
    Bottom,
    EndScroll,
};

struct ControlState {
    int id = kNoId;
    ControlKind kind = ControlKind::StaticText;
    Rect rect; // pixels, client coordinates
    std::string text;
    std::uint32_t style = 0;
    bool enabled = true;
    bool visible = true;
    int check = 0; // 0 clear, 1 checked, 2 indeterminate
    std::vector<std::string> items;
    int selection = -1;
    std::vector<int> tabStops; // pixels from the item's left
    int rangeMin = 0;
    int rangeMax = 100;
    int position = 0;
    bool hasBarColour = false;
    Rgb barColour = 0;
    std::shared_ptr<const Picture> picture;
    // Edit selection set by the owner; applied when `selSerial` changes.
    int selStart = 0;
    int selEnd = 0;
    std::uint32_t selSerial = 0;
};

struct WindowSnapshot {
    std::uint64_t handle = 0;
    WindowKind kind = WindowKind::Plain;
    // The parent's handle; a child window (wstyle::Child) lives in its view.
    std::uint64_t parent = 0;
    std::string title;
    std::uint32_t style = 0;
    std::string fontFace;
    int pointSize = 8;
    // Screen coordinates; applied by the view when `geometrySerial` changes.
    Rect windowRect;
    Rect clientRect;
    std::uint32_t geometrySerial = 0;
    // The latest placement only puts a window the user moved or sized where
    // it may stand (see Window::AdjustPlacement). A view whose window the
    // window system has maximised or minimised since keeps it so: the
    // correction was of a place the window has left. Any other placement
    // is the owner's own, and brings a maximised or minimised window back
    // to its normal state first.
    bool geometryCorrects = false;
    bool visible = false;
    bool maximized = false;
    bool modal = false;
    // Each increment brings the window to the top.
    std::uint32_t raiseSerial = 0;
    // Control that gets the keyboard focus when `focusSerial` changes; kNoId
    // gives it to the window itself.
    int focusId = kNoId;
    std::uint32_t focusSerial = 0;
    std::vector<ControlState> controls;
    // The latest picture presented by the owner (plot windows).
    std::shared_ptr<const Picture> picture;
    // Drawn by the view over the picture; empty for none.
    Rect rubberBand;
    std::vector<CursorZone> cursorZones;
    Cursor cursor = Cursor::Arrow;
    std::shared_ptr<const Picture> icon;
    // Frame windows.
    std::vector<MenuItem> menuBar;
    std::vector<ToolButton> toolBar;
    std::shared_ptr<StatusPanes> statusPanes;
    // Property sheets: one page snapshot per tab.
    std::vector<WindowSnapshot> pages;
    int activePage = 0;
    bool applyEnabled = false;
};

// Key codes are the desktop's virtual keys ('A'..'Z', '0'..'9', and these).
namespace key {
constexpr int Back = 0x08, Tab = 0x09, Return = 0x0D, Shift = 0x10, Control = 0x11,
              Escape = 0x1B, Space = 0x20, PageUp = 0x21, PageDown = 0x22, End = 0x23,
              Home = 0x24, Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28, Insert = 0x2D,
              Delete = 0x2E, F1 = 0x70;
} // namespace key

namespace modifier {
constexpr unsigned Shift = 1, Control = 2, Alt = 4;
} // namespace modifier

namespace mouse {
constexpr unsigned Left = 1, Right = 2, Middle = 4;
} // namespace mouse

struct MouseEvent {
    enum Type { Down, Up, Move, DoubleClick, Wheel } type = Move;
    unsigned button = 0;  // the button that changed (mouse::Left ...)
    unsigned buttons = 0; // buttons held after the event
    unsigned modifiers = 0;
    Point at; // client coordinates
    int wheelDelta = 0; // 120 per notch, positive away from the user
};

struct KeyEvent {
    bool down = true;
    int key = 0;
    unsigned modifiers = 0;
    std::string text;
    // Key presses this event stands for: a held key repeats, and repeats that
    // pile up while the owner is busy arrive as one event with their count.
    int repeat = 1;
};

// User input, posted by a view (or a Simulate* driver) to the owner thread.
struct ViewEvent {
    enum Type {
        Text,      // id, text: the user changed a control's text
        Click,     // id: a button was clicked (check boxes toggle)
        Select,    // id, index: a list or combo selection
        DoubleClick, // id, index: a list item
        Command,   // id: a dialog command not tied to a control (Enter, Escape)
        Menu,      // id: a menu or toolbar command
        Close,     // the close box
        Focus,     // id: the control now has the focus
        Geometry,  // windowRect, clientRect, showState: moved, resized, maximised,
                   // minimised or restored by the user
        Mouse,
        Key,
        Page,      // index: a property sheet tab was chosen
        CancelMode, // the mouse was taken away in the middle of a drag
        WindowFocus, // index 1: the window took the keyboard focus, 0: lost it
        Scroll,    // id, index (a ScrollCode), position: a scroll bar was used
    } type = Click;
    // The window or page the event belongs to (its handle).
    std::uint64_t target = 0;
    int id = kNoId;
    int index = -1;
    // Scroll: the thumb's position for ThumbTrack and ThumbPosition.
    int position = 0;
    std::string text;
    Rect windowRect;
    Rect clientRect;
    // Frame windows: the area between the toolbar and the status bar.
    Rect centralRect;
    // Geometry: how the window system shows the window.
    ShowState showState = ShowState::Normal;
    // The geometry the view had applied when it reported; a report from
    // before the owner's latest move is stale and dropped.
    std::uint32_t geometrySerial = 0;
    MouseEvent mouse;
    KeyEvent key;
};

} // namespace plat
