#pragma once
// A window model: the plain C++ half of a window, owned by one thread (a
// worker's UiThread or the GUI thread). It holds the window's geometry, its
// controls' state, its menus and the latest presented picture; its virtual
// handlers run only on the owner thread. The view (GUI thread) mirrors it and
// posts user input back as events.
//
// Rules:
// - Create, destroy and change a model on its owner thread only. The
//   geometry getters, Handle() and the Simulate* drivers work from any thread.
// - A user edit arrives as an event that updates the control's state and then
//   fires its notification. SetItemText on an edit updates the state and fires
//   the same Changed notification at once, on the owner. Other setters
//   (SetCheck, SetCurSel, ...) notify nobody, as on the desktop.
// - Every change marks the view dirty; one coalesced post carries a snapshot
//   to the view after the owner's current event.
// - Simulate* post exactly what a view posts, so tests drive the same path.
//
// Controls are addressed by id; an unknown id makes setters return false and
// getters return empty values.
//
// Plot windows: the owner paints a Picture and presents it; the view blits it
// and draws the rubber band over it, picks the cursor from the zones the owner
// set, and posts mouse and keys to the owner in the order they came.

#include "platform/Cursor.h"
#include "platform/Geometry.h"
#include "platform/Owner.h"
#include "platform/WindowState.h"
#include "platform/WindowTemplate.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace plat {

class Picture;
struct ViewLink;

class Window {
public:
    // Owned by the thread that constructs it (see Owner::Current).
    Window();
    explicit Window(Owner owner);
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Any thread: an id for the window's whole life, never 0.
    std::uint64_t Handle() const { return handle_; }
    const Owner& GetOwner() const { return owner_; }
    bool IsCreated() const { return created_; }
    Window* GetParent() const { return parent_; }

    // A plain window (plot windows and the like), hidden unless `style` has
    // wstyle::Visible. `windowRect` is in screen pixels, or in the parent's
    // client pixels for a wstyle::Child (create the parent first, on the same
    // owner). False when created already.
    bool Create(const std::string& title, const Rect& windowRect, std::uint32_t style = 0,
                Window* parent = nullptr);
    // Removes the view and the controls; the model can be created again.
    void DestroyWindow();

    // ---- geometry: the getters work from any thread ----
    // "Screen" below means the parent's client pixels for a child window.
    // The outer rectangle in screen pixels.
    Rect GetWindowRect() const;
    // The client area: (0, 0, width, height).
    Rect GetClientRect() const;
    // The client area in screen pixels.
    Rect GetClientScreenRect() const;
    Point ClientToScreen(Point p) const;
    // Owner thread: the outer rectangle and the client area on the screen
    // itself, also for a child window (a plot inside a frame), whose own
    // rectangles are in its parent's pixels: through the parents that hold
    // it, as they stand now.
    Rect GetWindowRectOnScreen() const;
    Rect GetClientRectOnScreen() const;
    // Moves and sizes the window to what AdjustPlacement makes of `windowRect`;
    // a window the user has maximised or minimised comes back to its normal
    // state there.
    void MoveWindow(const Rect& windowRect);
    // Any thread: how the window system shows the window, as the view last
    // reported it; Normal until then and once the owner has placed it. While
    // maximised or minimised the window stands where the window system put
    // it, whatever AdjustPlacement would make of that.
    ShowState GetShowState() const { return showState_.load(); }
    bool IsZoomed() const { return GetShowState() == ShowState::Maximized; }
    bool IsIconic() const { return GetShowState() == ShowState::Minimized; }

    // ---- visibility and title ----
    void ShowWindow(bool show = true);
    bool IsWindowVisible() const { return visible_; }
    void ShowMaximized();
    // Brings the window to the top of the others (and shows it).
    void BringToTop();
    // Any thread: BringToTop, run later on the owner thread (not at all when
    // the window is gone by then). False when the owner does not serve.
    bool RequestBringToTop();
    // Centres the window on its parent's window as it stands on the screen
    // (a plot inside a frame too), or on the screen without a parent, kept
    // inside the screen's free area. Only once: a window that has been shown since it was created
    // keeps where it stood (a dialog opened again comes back where the user
    // left it); a child window is centred each time.
    void CenterWindow();
    void SetWindowText(const std::string& title);
    const std::string& GetWindowText() const { return title_; }
    void SetIcon(std::shared_ptr<const Picture> icon);

    // ---- controls ----
    // Adds a control; its rectangle is in the window's template units (dialog
    // units for a dialog built from dialog units, else pixels).
    bool AddControl(const ControlTemplate& control);
    bool HasControl(int id) const;
    ControlKind GetControlKind(int id) const;
    // Pixels, client coordinates; empty for an unknown id.
    Rect GetItemRect(int id) const;
    bool MoveItem(int id, const Rect& pixels);

    // The text of an edit, static, button or combo box; a drop-down list
    // gives its selected item.
    std::string GetItemText(int id) const;
    bool SetItemText(int id, const std::string& text);
    // 0 clear, 1 checked, 2 indeterminate.
    int GetCheck(int id) const;
    bool SetCheck(int id, int state);
    // Checks `id` and clears the other radio buttons whose ids lie in first..last.
    bool CheckRadioButton(int first, int last, int id);
    bool EnableItem(int id, bool enable = true);
    bool IsItemEnabled(int id) const;
    bool ShowItem(int id, bool show = true);
    bool IsItemVisible(int id) const;
    bool SetFocus(int id);
    int GetFocus() const { return focusId_; }
    // Edit selection; (n, n) puts the caret after character n.
    bool SetEditSel(int id, int start, int end);
    std::pair<int, int> GetEditSel(int id) const;

    // Lists and combo boxes. Indexes count from 0; -1 is "none".
    int AddString(int id, const std::string& text);
    int InsertString(int id, int index, const std::string& text);
    bool DeleteString(int id, int index);
    bool ResetContent(int id);
    int GetCount(int id) const;
    std::string GetString(int id, int index) const;
    std::vector<std::string> GetItems(int id) const;
    int GetCurSel(int id) const;
    bool SetCurSel(int id, int index);
    int FindStringExact(int id, const std::string& text) const;
    // Tab stops of a list box, in the window's template units. A single stop
    // repeats at every multiple of it.
    bool SetTabStops(int id, const std::vector<int>& stops);

    // Whole lines of `id`'s items that fit in a list box's client area, one
    // line being the height of the window's font; 0 for anything else.
    int GetListBoxLines(int id) const;

    // Progress bars and scroll bars. A scroll bar's position moves only when
    // its owner sets it, also while the user drags its thumb.
    bool SetRange(int id, int minimum, int maximum);
    bool SetPos(int id, int position);
    int GetPos(int id) const;
    std::pair<int, int> GetRange(int id) const;
    bool SetBarColour(int id, Rgb colour);

    // Picture controls, and the picture of the whole client area.
    bool SetItemPicture(int id, std::shared_ptr<const Picture> picture);
    void Present(std::shared_ptr<const Picture> picture);
    std::shared_ptr<const Picture> Presented() const { return picture_; }

    // ---- plot window services (owner thread) ----
    // The rubber band the view draws over the picture (a 3-pixel halftone
    // frame inside `r`, inverting what lies below); the picture itself is not
    // touched, so removing the band needs no redraw.
    void SetRubberBand(const Rect& r);
    void ClearRubberBand();
    const Rect& GetRubberBand() const { return rubberBand_; }
    // The cursor over the whole client area, and zones that override it.
    void SetCursor(Cursor cursor);
    void SetCursorZones(std::vector<CursorZone> zones);
    Cursor GetCursor() const { return cursor_; }
    // Mouse capture as the owner keeps it: set on a button press that starts a
    // drag and released at its end. A capture lost to something else (a
    // window that came up, the focus taken away) reaches the owner as
    // OnCancelMode and ends the capture.
    void SetCapture() { captured_ = true; }
    void ReleaseCapture() { captured_ = false; }
    bool HasCapture() const { return captured_; }
    // Gives the keyboard focus to the window itself (not to a control).
    void TakeFocus();
    bool HasFocus() const { return windowFocus_; }
    // Shows a pop-up menu at `at` (client pixels) through the Prompter and
    // returns once it has closed: OnMenuClosed has run by then, and a chosen
    // command is posted to this window, so OnMenuCommand runs after whatever
    // the caller does once the menu is gone. Returns the chosen command.
    std::optional<int> TrackPopupMenu(const std::vector<MenuItem>& items, Point at);

    // ---- handlers ----
    using Handler = std::function<void()>;
    // Runs `handler` on the owner for the notification (the default OnCommand).
    void Bind(int id, Notify code, Handler handler);
    // The control's own behaviour after its click notification has run.
    void SetClickFollowUp(int id, Handler handler);
    // Fires a notification now, on the owner (a control telling its window).
    void SendNotify(int id, Notify code);

    // ---- input as a view posts it; any thread; false when not delivered ----
    bool SimulateText(int id, const std::string& text);
    bool SimulateClick(int id);
    bool SimulateSelect(int id, int index);
    // A scroll bar used; `position` matters for the thumb codes.
    bool SimulateScroll(int id, ScrollCode code, int position = 0);
    bool SimulateDoubleClick(int id, int index);
    // Enter (IdOk) or Escape (IdCancel) in a dialog.
    bool SimulateDialogCommand(int id);
    bool SimulateCommand(int menuId);
    bool SimulateClose();
    bool SimulateFocus(int id);
    // The user moved or sized the window to `windowRect`, or had the window
    // system show it there maximised or minimised, or restore it (`state`).
    bool SimulateMove(const Rect& windowRect, ShowState state = ShowState::Normal);
    bool SimulateMouse(const MouseEvent& event);
    bool SimulateKey(const KeyEvent& event);
    bool SimulateCancelMode();
    bool SimulateWindowFocus(bool gained);

    // The state a view would show now (owner thread).
    WindowSnapshot BuildSnapshot() const;

protected:
    // Handlers, on the owner thread.
    // The default runs the bound handler, if any.
    virtual void OnCommand(int id, Notify code);
    // The default is OnCommand(id, Notify::Menu).
    virtual void OnMenuCommand(int id);
    // The close box; the default hides the window.
    virtual void OnClose();
    // The window is being shown (true) or hidden (false) by ShowWindow; it is
    // visible during the call when being shown.
    virtual void OnShowWindow(bool show) {}
    virtual void OnSize(int width, int height) {}
    // A vertical scroll bar control was used (enabled ones only).
    virtual void OnVScroll(int id, ScrollCode code, int position) {}
    virtual void OnMove(int x, int y) {}
    virtual void OnMouse(const MouseEvent& event) {}
    virtual void OnKey(const KeyEvent& event) {}
    // A drag was broken off; the capture has ended already.
    virtual void OnCancelMode() {}
    virtual void OnWindowFocus(bool gained) {}
    // The pop-up menu of TrackPopupMenu has closed.
    virtual void OnMenuClosed() {}
    // Where the window may go when moved to `proposed` (by MoveWindow or by
    // the user); the default keeps it. A user's move is corrected right after
    // it, since the desktop does not ask first.
    virtual Rect AdjustPlacement(const Rect& proposed) { return proposed; }

    virtual WindowKind Kind() const { return WindowKind::Plain; }
    // Adds what a subclass shows to the snapshot.
    virtual void FillSnapshot(WindowSnapshot& snapshot) const {}
    // Serves one event; subclasses handle their own kinds first.
    virtual void DispatchEvent(const ViewEvent& event);
    // Delivers an event aimed at `target` (this window or one of its pages).
    virtual Window* FindTarget(std::uint64_t target);

    // The view shows the model again after the current event.
    void MarkDirty();
    // Runs the handler bound to (id, code); false when none is bound.
    bool RunBinding(int id, plat::Notify code);

    // Where a window with outer rectangle `window` and client area `client`
    // goes centred on `parent` as it stands on the screen (or on the screen
    // without one), kept inside the screen's free area. One whose frame is
    // not known yet (the two the same) is placed so that the frame of the
    // parent's top-level window around it would stand centred.
    static Rect CentredPlace(const Window* parent, const Rect& window, const Rect& client);
    // For subclasses that build from templates.
    bool CreateCore(const std::string& title, const Rect& windowRect, std::uint32_t style,
                    Window* parent, const DialogTemplate* tpl);
    BaseUnits Units() const { return units_; }
    bool UsesDialogUnits() const { return dialogUnits_; }
    Rect ToPixels(int x, int y, int cx, int cy) const;
    // Makes this model a page shown inside `host`'s view.
    void EmbedIn(Window* host) { host_ = host; }
    void SetModalState(bool modal);
    bool PostEvent(ViewEvent event);

private:
    friend struct WindowAccess;
    friend class PropertySheet;
    struct Control {
        ControlState state;
        Handler followUp;
    };

    Control* Find(int id);
    const Control* Find(int id) const;
    void Deliver(const ViewEvent& event);
    void RaiseNotify(int id, plat::Notify code, bool followUp);
    void ClickControl(Control& c);
    void Flush();
    Window* Root();
    // Where a child window's pixels start on the screen; (0, 0) for a
    // top-level window.
    Point ChildOrigin() const;
    void SortItems(Control& c);
    void SetGeometry(const Rect& windowRect, const Rect& clientScreen);
    // `corrects`: puts a window the user moved or sized where it may stand.
    void MoveTo(const Rect& windowRect, bool corrects = false);

    const std::uint64_t handle_;
    const Owner owner_;
    std::shared_ptr<bool> alive_;
    std::shared_ptr<ViewLink> link_;
    Window* parent_ = nullptr;
    Window* host_ = nullptr;
    bool created_ = false;

    std::string title_;
    std::uint32_t style_ = 0;
    std::string fontFace_ = "MS Shell Dlg";
    int pointSize_ = 8;
    BaseUnits units_;
    bool dialogUnits_ = false;

    mutable std::mutex geometryLock_;
    Rect windowRect_;
    Rect clientScreen_;
    std::atomic<std::uint32_t> geometrySerial_{0};
    bool geometryCorrects_ = false;
    std::atomic<ShowState> showState_{ShowState::Normal};
    // Where the window stood, and its client area, before the window system
    // maximised or minimised it: the frame's thickness in the normal state.
    Rect normalWindow_;
    Rect normalClient_;
    // Restored by the window system and not yet back where it stood.
    bool restoring_ = false;
    // Just fitted into the screen's free area around a frame whose
    // thickness was a guess: the next report tells the frame's own.
    bool fittedOnScreen_ = false;

    bool visible_ = false;
    // Shown at least once since it was created.
    bool hasBeenShown_ = false;
    // Placed by its owner (MoveWindow) since it was created.
    bool placedByOwner_ = false;
    bool maximized_ = false;
    bool modal_ = false;
    std::uint32_t raiseSerial_ = 0;
    int focusId_ = kNoId;
    std::uint32_t focusSerial_ = 0;
    std::uint32_t selSerial_ = 0;
    std::vector<Control> controls_;
    std::shared_ptr<const Picture> picture_;
    std::shared_ptr<const Picture> icon_;
    Rect rubberBand_;
    Cursor cursor_ = Cursor::Arrow;
    std::vector<CursorZone> cursorZones_;
    bool captured_ = false;
    bool windowFocus_ = false;
    std::map<std::pair<int, int>, Handler> bindings_;

    bool dirty_ = false;
    bool flushPosted_ = false;
};

// How many times the user has acted on the program's windows: a click, a
// key pressed, a choice, a menu command, text typed, a window closed, a page
// or a scroll bar used. Mouse moves, focus and the window system's own
// changes do not count. Code that tells a failure which every attempt
// repeats once per action compares it. Any thread.
std::uint64_t UserActionCount();

// The window whose event the calling thread is serving now (a property
// page's sheet for the page), 0 between events; inside a modal dialog's
// loop, the dialog while it serves the dialog's events. A file or print
// dialog asked from a handler opens centred over that window.
std::uint64_t ServedWindow();

} // namespace plat
