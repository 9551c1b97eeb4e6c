#pragma once
// For tests of the real program and its windows on a QtBackend (offscreen or
// under Xvfb): timers and polls on the GUI thread, screenshots, and what the
// real widgets behind a window's view show. GUI thread only. Nothing in the
// program itself calls it; the test build of the program and the tests do.

#include "platform/Geometry.h"
#include "platform/Picture.h"
#include "platform/WindowState.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {

class StatusPanes;

namespace probe {

// Runs `fn` on the GUI thread after `ms` milliseconds.
void After(int ms, std::function<void()> fn);
// Tests `ready` on the GUI thread every `intervalMs`; once it holds, runs
// `then` once and stops.
void PollUntil(int intervalMs, std::function<bool()> ready, std::function<void()> then);

// The view of window `handle` is visible.
bool IsVisible(std::uint64_t handle);
// The view of window `handle` is visible and drawn on the screen.
bool IsExposed(std::uint64_t handle);
// Every visible message box is drawn on the screen.
bool MessageBoxesExposed();
// Closes the view's top-level window as its close box does.
void Close(std::uint64_t handle);
// Brings the view's top-level window over the others at once, as a click
// on it does on a bare X server; false when there is none or it is hidden.
bool Raise(std::uint64_t handle);

// Writes the whole screen as a PNG; false when it cannot.
bool SaveScreen(const std::string& pngPath);
// The whole screen as the X server shows it now (which window covers
// which); an empty picture when it cannot be read.
Picture GrabScreen();
// Where the client area of window `handle` (a plot inside a frame too) is
// on the screen, in screen pixels; false when its view is not visible.
bool ClientOnScreen(std::uint64_t handle, Rect& rect);
// Where top-level window `handle` is on the screen with the window system's
// frame around it; false when it is not visible or not a top-level window.
bool WindowOnScreen(std::uint64_t handle, Rect& rect);
// Where window `handle` inside a frame (a plot) stands on the screen, its
// own caption and border included; false when its view is not visible or
// it is a top-level window.
bool PaneOnScreen(std::uint64_t handle, Rect& rect);
// Clicks mouse button `button` (1 left, 2 middle, 3 right) at (x, y) on
// the screen through the X server (XTest), as a user's hand does: the
// window manager sees the click and acts on it (raising the window under
// it). False off X11 or without
// the XTest library (libXtst.so.6).
bool ClickOnScreen(int x, int y, int button = 1);
// The same on the toolbar button of frame window `handle` whose tool tip is
// `toolTip`; false when there is none or it cannot be clicked.
bool ClickToolOnScreen(std::uint64_t handle, const std::string& toolTip);
// Two quick clicks of the left button at (x, y) through the X server
// (XTest): a double click, as the window manager takes one. False off X11
// or without the XTest library.
bool DoubleClickOnScreen(int x, int y);
// Presses the left button at `from`, moves the pointer to `to` in steps and
// releases it there, through the X server (XTest), as a hand drags. False
// off X11 or without the XTest library.
bool DragOnScreen(Point from, Point to);
// The middle of the title bar that the window manager gave top-level
// window `handle`; false when it is hidden or has no title bar of the
// window manager's (no window manager runs).
bool TitleBarOnScreen(std::uint64_t handle, Point& at);
// The buttons that the window manager puts on a title bar.
enum class TitleButton { Minimize, Maximize, Close };
// The middle of title-bar button `button` of top-level window `handle`, as
// the window manager shows it; false when it is hidden or the window
// manager shows no such button. Read from the window manager's frame
// windows (openbox's: the buttons are windows of their own in the title
// bar, from the right close, maximise/restore and minimise, as the
// packaged configuration lays them out).
bool TitleButtonOnScreen(std::uint64_t handle, TitleButton button, Point& at);
// Where the window manager's frame around top-level window `handle` stands,
// as the X server has it (the toolkit's own idea of the frame may be a
// step behind just after the window manager has changed it); false off
// X11 or when the window is hidden.
bool ManagerFrameOnScreen(std::uint64_t handle, Rect& rect);
// The same for the modal window on top (a dialog of the program's own, a
// file or print dialog); false when there is none.
bool ModalManagerFrameOnScreen(Rect& rect);
// How the window system shows top-level window `handle` now (maximised,
// minimised), as the toolkit has learnt it; Normal when there is none.
ShowState ShownState(std::uint64_t handle);
// Asks the window manager to activate top-level window `handle`, as a task
// bar does when the user clicks the window's entry: a minimised window
// comes back. An EWMH _NET_ACTIVE_WINDOW message to the root window. False
// off X11.
bool RequestActivate(std::uint64_t handle);
// Asks the window manager to maximise top-level window `handle` (or to
// take its maximised state away) as a task bar or pager does: an EWMH
// _NET_WM_STATE message to the root window. False off X11.
bool RequestMaximized(std::uint64_t handle, bool maximized);
// Asks the window manager to put top-level window `handle` with the
// top-left corner of its frame at (x, y) and a client area of `width` x
// `height` pixels, as a pager does: an EWMH _NET_MOVERESIZE_WINDOW message
// to the root window. False off X11.
bool RequestMoveResize(std::uint64_t handle, int x, int y, int width, int height);
// Writes the part of the screen that the frame of `handle` covers, with
// `margin` pixels around it, after repainting it; false when it cannot.
bool SaveWindow(std::uint64_t handle, int margin, const std::string& pngPath);
// The pop-up menu open now, else the modal dialog or message box on top:
// whether there is one and it is drawn on the screen.
bool ModalExposed();
// Writes the part of the screen that the open pop-up menu (else the modal
// window on top) covers, with the frame of window `around` too when it is
// not 0, and `margin` pixels around; false when there is none.
bool SaveModal(int margin, const std::string& pngPath, std::uint64_t around = 0);
// Whether a pop-up menu is open.
bool IsPopupOpen();
// Whether the program's clipboard holds a picture with an SVG drawing
// beside it.
bool ClipboardHoldsPictureAndDrawing();
// Where the modal window on top is on the screen with the window system's
// frame around it (`frame`) and without (`client`); false when there is
// none. The two are the same until the toolkit has learnt the frame.
bool ModalOnScreen(Rect& frame, Rect& client);
// Closes the open pop-up menu, else the modal window on top, as its close
// box does (a dialog is rejected); false when there is none.
bool CloseModal();
// Closes the message box that shows `text` and is drawn on the screen, as
// its close box does, whichever modal window is on top; false when none is.
bool CloseMessageBox(const std::string& text);
// Presses and releases Escape through the X server (XTest), as the user's
// hand does: it goes to the window with the keyboard focus (an open pop-up
// menu takes it). False off X11 or without the XTest library.
bool PressEscapeOnScreen();
// Clicks the item `text` (as the menu shows it, without its mnemonic '&')
// of the pop-up menu open now through the X server; false when there is no
// such menu or item.
bool ClickMenuItemOnScreen(const std::string& text);
// Clicks the title `title` (without its mnemonic '&') on the menu bar of
// frame window `handle` through the X server, as the user opens a menu;
// false when there is no such title on the screen.
bool ClickMenuBarOnScreen(std::uint64_t handle, const std::string& title);

// The text that control `id` of the view of `handle` shows (a label, an
// edit, a button); empty when there is none.
std::string ControlText(std::uint64_t handle, int id);

// Clicks the button `id` of the view of `handle` as the user does (its
// signals fire); false when there is no such button.
bool Click(std::uint64_t handle, int id);
// Selects row `row` of list box `id` of the view of `handle` as a click on
// it does (its signals fire); false when there is no such list or row.
bool SelectRow(std::uint64_t handle, int id, int row);
// Chooses row `row` of combo box `id` of the view of `handle` as the user's
// pick in its list does (its signals fire); false when there is no such
// combo box or row.
bool ChooseComboRow(std::uint64_t handle, int id, int row);
// The position and enabled state of scroll bar `id` of the view of `handle`;
// false when there is none.
bool ScrollBarState(std::uint64_t handle, int id, int& position, bool& enabled);
// Types `text` into edit `id` of the view of `handle` as the user does: the
// edit's text is selected and replaced, one character at a time (its edit
// signals fire); false when there is no such edit.
bool TypeText(std::uint64_t handle, int id, const std::string& text);
// Triggers the toolbar button of frame window `handle` whose tool tip is
// `toolTip`, as a click on it does; false when there is none.
bool ClickTool(std::uint64_t handle, const std::string& toolTip);
// The rows that list box `id` of the view of `handle` shows.
std::vector<std::string> ListItems(std::uint64_t handle, int id);
// The status bar of frame window `handle` as it paints itself now; an empty
// picture without one.
Picture GrabStatusBar(std::uint64_t handle);

// What frame window `handle` shows, read from its widgets, a line each:
// "title: ", "maximized: ", "visible: ", each "menu: " with its items
// ("  <text> <command>", "  -"), each "tool: <tip>" ("tool: -"),
// "status panes: " (of `panes`, when given), "status progress bars: ", then
// each visible "message box: <caption>: <text> exposed|unexposed at x,y wxh".
std::string DescribeFrame(std::uint64_t handle, const StatusPanes* panes);

// A PNG file as a picture; an empty picture when it cannot be read.
Picture LoadPng(const std::string& path);

} // namespace probe
} // namespace plat
