#include "platform/Window.h"

#include "platform/Arrange.h"
#include "platform/FrameWindow.h"
#include "platform/Gui.h"
#include "platform/Picture.h"
#include "platform/Prompter.h"
#include "platform/ScopeExit.h"
#include "platform/View.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace plat {

namespace {

std::atomic<std::uint64_t> gNextHandle{1};

bool IsList(ControlKind k)
{
    return k == ControlKind::ListBox || k == ControlKind::ComboBox || k == ControlKind::DropDownList;
}

bool IsRanged(ControlKind k)
{
    return k == ControlKind::ProgressBar || k == ControlKind::ScrollBar;
}

bool IsButtonLike(ControlKind k)
{
    return k == ControlKind::PushButton || k == ControlKind::DefaultButton ||
           k == ControlKind::CheckBox || k == ControlKind::RadioButton ||
           k == ControlKind::UnitsButton;
}

// List comparisons ignore case, as the desktop's lists do.
int CompareNoCase(const std::string& a, const std::string& b)
{
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        int ca = std::tolower(static_cast<unsigned char>(a[i]));
        int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

void ApplyOnGui(const std::shared_ptr<ViewLink>& link, const WindowSnapshot& snapshot)
{
    if (link->destroyed)
        return;
    if (!link->view) {
        Backend* backend = Gui::GetBackend();
        if (!backend)
            return;
        link->view = backend->CreateView(link, snapshot);
        if (!link->view)
            return;
    }
    link->view->Apply(snapshot);
}

// Whether the frame around `client` in `window` is as thick on every side as
// the one around `otherClient` in `otherWindow`.
bool SameFrame(const Rect& window, const Rect& client, const Rect& otherWindow, const Rect& otherClient)
{
    return window.left - client.left == otherWindow.left - otherClient.left &&
           window.top - client.top == otherWindow.top - otherClient.top &&
           window.right - client.right == otherWindow.right - otherClient.right &&
           window.bottom - client.bottom == otherWindow.bottom - otherClient.bottom;
}

void DestroyLink(const std::shared_ptr<ViewLink>& link)
{
    link->model = nullptr;
    auto destroy = [link] {
        link->destroyed = true;
        link->view.reset();
    };
    if (Gui::IsGuiThread())
        destroy();
    else
        Gui::Post(destroy);
}

} // namespace

// Lets the free delivery function reach the model's private entry point.
struct WindowAccess {
    static void Deliver(Window& w, const ViewEvent& e) { w.Deliver(e); }
};

bool DeliverToOwner(const std::shared_ptr<ViewLink>& link, ViewEvent event)
{
    return DeliverToOwner(link, std::move(event), nullptr);
}

namespace {

std::atomic<std::uint64_t> gUserActions{0};

bool IsUserAction(const ViewEvent& event)
{
    switch (event.type) {
    case ViewEvent::Text:
    case ViewEvent::Click:
    case ViewEvent::Select:
    case ViewEvent::DoubleClick:
    case ViewEvent::Command:
    case ViewEvent::Menu:
    case ViewEvent::Close:
    case ViewEvent::Page:
    case ViewEvent::Scroll:
        return true;
    case ViewEvent::Mouse:
        return event.mouse.type == MouseEvent::Down || event.mouse.type == MouseEvent::DoubleClick ||
               event.mouse.type == MouseEvent::Wheel;
    case ViewEvent::Key:
        return event.key.down;
    default:
        return false;
    }
}

} // namespace

std::uint64_t UserActionCount()
{
    return gUserActions.load();
}

bool DeliverToOwner(const std::shared_ptr<ViewLink>& link, ViewEvent event,
                    std::function<void(ViewEvent&)> atDelivery)
{
    if (!link)
        return false;
    if (IsUserAction(event))
        gUserActions.fetch_add(1);
    if (event.target == 0)
        event.target = link->handle;
    return link->owner.Post([link, event = std::move(event), atDelivery = std::move(atDelivery)]() mutable {
        if (atDelivery)
            atDelivery(event);
        std::shared_ptr<void> alive = link->alive.lock();
        if (alive && link->model)
            WindowAccess::Deliver(*link->model, event);
    });
}

Window::Window() : Window(Owner::Current()) {}

Window::Window(Owner owner)
    : handle_(gNextHandle.fetch_add(1)), owner_(owner), alive_(std::make_shared<bool>(true))
{
}

Window::~Window()
{
    alive_.reset();
    if (link_)
        DestroyLink(link_);
}

// ---- creation ----

bool Window::Create(const std::string& title, const Rect& windowRect, std::uint32_t style,
                    Window* parent)
{
    return CreateCore(title, windowRect, style, parent, nullptr);
}

bool Window::CreateCore(const std::string& title, const Rect& windowRect, std::uint32_t style,
                        Window* parent, const DialogTemplate* tpl)
{
    if (created_)
        return false;
    title_ = title;
    style_ = style;
    parent_ = parent;
    dialogUnits_ = false;
    units_ = BaseUnits{4, 8}; // one unit per pixel
    if (tpl) {
        fontFace_ = tpl->fontFace;
        pointSize_ = tpl->pointSize;
        if (!tpl->pixelUnits) {
            dialogUnits_ = true;
            units_ = Gui::DialogBaseUnits(fontFace_, pointSize_);
        }
    }
    controls_.clear();
    focusId_ = kNoId;
    created_ = true;
    if (tpl) {
        for (const ControlTemplate& c : tpl->controls)
            AddControl(c);
    }
    SetGeometry(windowRect, windowRect);
    ++geometrySerial_;
    visible_ = (style & wstyle::Visible) != 0;
    placedByOwner_ = false;
    if (!host_) {
        link_ = std::make_shared<ViewLink>();
        link_->owner = owner_;
        link_->handle = handle_;
        link_->alive = alive_;
        link_->model = this;
    }
    MarkDirty();
    return true;
}

void Window::DestroyWindow()
{
    if (!created_)
        return;
    if (link_) {
        DestroyLink(link_);
        link_.reset();
    }
    created_ = false;
    visible_ = false;
    hasBeenShown_ = false;
    maximized_ = false;
    showState_ = ShowState::Normal;
    geometryCorrects_ = false;
    modal_ = false;
    dirty_ = false;
    controls_.clear();
    focusId_ = kNoId;
    rubberBand_ = Rect{};
    captured_ = false;
    windowFocus_ = false;
}

// ---- geometry ----

void Window::SetGeometry(const Rect& windowRect, const Rect& clientScreen)
{
    std::lock_guard<std::mutex> hold(geometryLock_);
    windowRect_ = windowRect;
    clientScreen_ = clientScreen;
}

Rect Window::GetWindowRect() const
{
    std::lock_guard<std::mutex> hold(geometryLock_);
    return windowRect_;
}

Rect Window::GetClientRect() const
{
    std::lock_guard<std::mutex> hold(geometryLock_);
    return {0, 0, clientScreen_.Width(), clientScreen_.Height()};
}

Rect Window::GetClientScreenRect() const
{
    std::lock_guard<std::mutex> hold(geometryLock_);
    return clientScreen_;
}

Point Window::ClientToScreen(Point p) const
{
    std::lock_guard<std::mutex> hold(geometryLock_);
    return {clientScreen_.left + p.x, clientScreen_.top + p.y};
}

Point Window::ChildOrigin() const
{
    // A child shares its parent's owner, who alone reads both here.
    if (!parent_ || !owner_.IsCurrent() || !(style_ & wstyle::Child))
        return {0, 0};
    // A frame holds its children in the area between its bars.
    const auto* frame = dynamic_cast<const FrameWindow*>(parent_);
    const Rect area = frame ? frame->GetCentralRect() : parent_->GetClientScreenRect();
    const Point further = parent_->ChildOrigin();
    return {area.left + further.x, area.top + further.y};
}

Rect Window::GetWindowRectOnScreen() const
{
    const Point origin = ChildOrigin();
    return GetWindowRect().Offset(origin.x, origin.y);
}

Rect Window::GetClientRectOnScreen() const
{
    const Point origin = ChildOrigin();
    return GetClientScreenRect().Offset(origin.x, origin.y);
}

void Window::MoveWindow(const Rect& windowRect)
{
    placedByOwner_ = true;
    MoveTo(AdjustPlacement(windowRect));
}

void Window::MoveTo(const Rect& windowRect, bool corrects)
{
    Rect oldWindow, oldClient;
    {
        std::lock_guard<std::mutex> hold(geometryLock_);
        oldWindow = windowRect_;
        oldClient = clientScreen_;
    }
    // The frame keeps its thickness, the one of the normal state: a window
    // manager may draw a maximised window without borders.
    const bool wasNormal = showState_.load() == ShowState::Normal;
    const Rect& frameOf = wasNormal ? oldWindow : normalWindow_;
    const Rect& clientOf = wasNormal ? oldClient : normalClient_;
    Rect client{windowRect.left + (clientOf.left - frameOf.left), windowRect.top + (clientOf.top - frameOf.top),
                windowRect.right - (frameOf.right - clientOf.right),
                windowRect.bottom - (frameOf.bottom - clientOf.bottom)};
    SetGeometry(windowRect, client);
    ++geometrySerial_;
    geometryCorrects_ = corrects;
    showState_ = ShowState::Normal;
    maximized_ = false;
    MarkDirty();
    if (client.Width() != oldClient.Width() || client.Height() != oldClient.Height())
        OnSize(client.Width(), client.Height());
    if (client.left != oldClient.left || client.top != oldClient.top)
        OnMove(client.left, client.top);
}

// ---- visibility and title ----

void Window::ShowWindow(bool show)
{
    if (visible_ == show)
        return;
    // A centred window is made hidden when the program starts, while its
    // parent may not yet stand at the size the window manager gives it: it
    // is centred on the parent as the parent stands when the user first
    // opens it, unless its owner has placed it since.
    if (show && !hasBeenShown_ && (style_ & wstyle::Centered) && !placedByOwner_)
        CenterWindow();
    visible_ = show;
    MarkDirty();
    OnShowWindow(show);
    // Shown now, or hidden after it was shown.
    hasBeenShown_ = true;
}

void Window::ShowMaximized()
{
    visible_ = true;
    maximized_ = true;
    MarkDirty();
}

void Window::BringToTop()
{
    ++raiseSerial_;
    MarkDirty();
}

bool Window::RequestBringToTop()
{
    std::weak_ptr<bool> alive = alive_;
    return owner_.Post([this, alive] {
        if (alive.lock())
            BringToTop();
    });
}

void Window::CenterWindow()
{
    // Shown before, a window comes back where it last stood: where it was
    // first centred, or where the user has moved it since.
    if (hasBeenShown_ && !(style_ & wstyle::Child))
        return;
    const Rect own = GetWindowRect();
    if (style_ & wstyle::Child) {
        // In the parent's pixels, as the child stands.
        const auto* frame = dynamic_cast<const FrameWindow*>(parent_);
        const Rect area = frame ? frame->GetChildAreaRect() : parent_ ? parent_->GetClientRect() : Rect{};
        const int left = (area.Width() - own.Width()) / 2;
        const int top = (area.Height() - own.Height()) / 2;
        MoveWindow({left, top, left + own.Width(), top + own.Height()});
        return;
    }
    MoveWindow(CentredPlace(parent_, own, GetClientScreenRect()));
}

Rect Window::CentredPlace(const Window* parent, const Rect& window, const Rect& client)
{
    const Rect area = Gui::ScreenArea();
    const Rect over = parent ? parent->GetWindowRectOnScreen() : area;
    if (window != client || !parent)
        return CentreOn(over, window.Width(), window.Height(), area);
    // The window manager has not told the window's frame yet: it will get
    // what the top-level window it opens over has, and the frame is what
    // stands centred.
    const Window* top = parent;
    while (top->parent_ && top->owner_.IsCurrent() && (top->style_ & wstyle::Child))
        top = top->parent_;
    const Rect topWindow = top->GetWindowRect();
    const Rect topClient = top->GetClientScreenRect();
    const int left = topClient.left - topWindow.left, up = topClient.top - topWindow.top;
    const int right = topWindow.right - topClient.right, down = topWindow.bottom - topClient.bottom;
    if (left < 0 || up < 0 || right < 0 || down < 0)
        return CentreOn(over, window.Width(), window.Height(), area);
    const Rect framed = CentreOn(over, window.Width() + left + right, window.Height() + up + down, area);
    return {framed.left + left, framed.top + up, framed.right - right, framed.bottom - down};
}

void Window::SetWindowText(const std::string& title)
{
    title_ = title;
    MarkDirty();
}

void Window::SetIcon(std::shared_ptr<const Picture> icon)
{
    icon_ = std::move(icon);
    MarkDirty();
}

void Window::SetModalState(bool modal)
{
    modal_ = modal;
    MarkDirty();
}

// ---- controls ----

Rect Window::ToPixels(int x, int y, int cx, int cy) const
{
    return DluRectToPixels(x, y, cx, cy, units_);
}

bool Window::AddControl(const ControlTemplate& t)
{
    if (!created_)
        return false;
    Control c;
    ControlState& s = c.state;
    s.id = t.id;
    s.kind = t.kind;
    s.rect = ToPixels(t.x, t.y, t.cx, t.cy);
    s.text = t.text;
    s.style = t.style;
    s.enabled = (t.style & style::Disabled) == 0;
    s.visible = (t.style & style::Hidden) == 0;
    if (t.kind == ControlKind::DropDownList)
        s.text.clear();
    controls_.push_back(std::move(c));
    MarkDirty();
    return true;
}

Window::Control* Window::Find(int id)
{
    if (id == kNoId)
        return nullptr;
    for (Control& c : controls_)
        if (c.state.id == id)
            return &c;
    return nullptr;
}

const Window::Control* Window::Find(int id) const
{
    return const_cast<Window*>(this)->Find(id);
}

bool Window::HasControl(int id) const { return Find(id) != nullptr; }

ControlKind Window::GetControlKind(int id) const
{
    const Control* c = Find(id);
    return c ? c->state.kind : ControlKind::StaticText;
}

Rect Window::GetItemRect(int id) const
{
    const Control* c = Find(id);
    return c ? c->state.rect : Rect{};
}

bool Window::MoveItem(int id, const Rect& pixels)
{
    Control* c = Find(id);
    if (!c)
        return false;
    c->state.rect = pixels;
    MarkDirty();
    return true;
}

std::string Window::GetItemText(int id) const
{
    const Control* c = Find(id);
    if (!c)
        return std::string();
    const ControlState& s = c->state;
    if (s.kind == ControlKind::DropDownList || s.kind == ControlKind::ListBox) {
        if (s.selection >= 0 && s.selection < static_cast<int>(s.items.size()))
            return s.items[s.selection];
        return std::string();
    }
    return s.text;
}

bool Window::SetItemText(int id, const std::string& text)
{
    Control* c = Find(id);
    if (!c)
        return false;
    ControlState& s = c->state;
    if (s.kind == ControlKind::ListBox)
        return false;
    if (s.kind == ControlKind::DropDownList) {
        int index = FindStringExact(id, text);
        if (index < 0)
            return false;
        s.selection = index;
        MarkDirty();
        return true;
    }
    s.text = text;
    MarkDirty();
    if (s.kind == ControlKind::Edit)
        RaiseNotify(id, plat::Notify::Changed, false);
    return true;
}

int Window::GetCheck(int id) const
{
    const Control* c = Find(id);
    return c ? c->state.check : 0;
}

bool Window::SetCheck(int id, int state)
{
    Control* c = Find(id);
    if (!c || (c->state.kind != ControlKind::CheckBox && c->state.kind != ControlKind::RadioButton))
        return false;
    c->state.check = std::clamp(state, 0, 2);
    MarkDirty();
    return true;
}

bool Window::CheckRadioButton(int first, int last, int id)
{
    bool any = false;
    for (Control& c : controls_) {
        if (c.state.kind != ControlKind::RadioButton || c.state.id < first || c.state.id > last)
            continue;
        c.state.check = c.state.id == id ? 1 : 0;
        any = true;
    }
    if (any)
        MarkDirty();
    return any;
}

bool Window::EnableItem(int id, bool enable)
{
    Control* c = Find(id);
    if (!c)
        return false;
    c->state.enabled = enable;
    MarkDirty();
    return true;
}

bool Window::IsItemEnabled(int id) const
{
    const Control* c = Find(id);
    return c && c->state.enabled;
}

bool Window::ShowItem(int id, bool show)
{
    Control* c = Find(id);
    if (!c)
        return false;
    c->state.visible = show;
    MarkDirty();
    return true;
}

bool Window::IsItemVisible(int id) const
{
    const Control* c = Find(id);
    return c && c->state.visible;
}

bool Window::SetFocus(int id)
{
    if (!Find(id))
        return false;
    int old = focusId_;
    focusId_ = id;
    ++focusSerial_;
    MarkDirty();
    if (old != id) {
        if (old != kNoId && Find(old))
            RaiseNotify(old, plat::Notify::KillFocus, false);
        RaiseNotify(id, plat::Notify::SetFocus, false);
    }
    return true;
}

bool Window::SetEditSel(int id, int start, int end)
{
    Control* c = Find(id);
    if (!c)
        return false;
    int n = static_cast<int>(c->state.text.size());
    // -1 as the end means "to the end", as on the desktop.
    c->state.selStart = std::clamp(start, 0, n);
    c->state.selEnd = end < 0 ? n : std::clamp(end, 0, n);
    c->state.selSerial = ++selSerial_;
    MarkDirty();
    return true;
}

std::pair<int, int> Window::GetEditSel(int id) const
{
    const Control* c = Find(id);
    return c ? std::make_pair(c->state.selStart, c->state.selEnd) : std::make_pair(0, 0);
}

// ---- lists ----

int Window::AddString(int id, const std::string& text)
{
    Control* c = Find(id);
    if (!c || !IsList(c->state.kind))
        return -1;
    std::vector<std::string>& items = c->state.items;
    int index = static_cast<int>(items.size());
    if (c->state.style & style::Sort) {
        auto at = std::upper_bound(items.begin(), items.end(), text,
                                   [](const std::string& a, const std::string& b) {
                                       return CompareNoCase(a, b) < 0;
                                   });
        index = static_cast<int>(at - items.begin());
        if (c->state.selection >= index)
            ++c->state.selection;
    }
    items.insert(items.begin() + index, text);
    MarkDirty();
    return index;
}

int Window::InsertString(int id, int index, const std::string& text)
{
    Control* c = Find(id);
    if (!c || !IsList(c->state.kind))
        return -1;
    std::vector<std::string>& items = c->state.items;
    if (index < 0)
        index = static_cast<int>(items.size());
    if (index > static_cast<int>(items.size()))
        return -1;
    items.insert(items.begin() + index, text);
    if (c->state.selection >= index)
        ++c->state.selection;
    MarkDirty();
    return index;
}

bool Window::DeleteString(int id, int index)
{
    Control* c = Find(id);
    if (!c || !IsList(c->state.kind) || index < 0 ||
        index >= static_cast<int>(c->state.items.size()))
        return false;
    c->state.items.erase(c->state.items.begin() + index);
    int& sel = c->state.selection;
    if (sel == index)
        sel = -1;
    else if (sel > index)
        --sel;
    MarkDirty();
    return true;
}

bool Window::ResetContent(int id)
{
    Control* c = Find(id);
    if (!c || !IsList(c->state.kind))
        return false;
    c->state.items.clear();
    c->state.selection = -1;
    if (c->state.kind == ControlKind::ComboBox)
        c->state.text.clear();
    MarkDirty();
    return true;
}

int Window::GetCount(int id) const
{
    const Control* c = Find(id);
    return c ? static_cast<int>(c->state.items.size()) : 0;
}

std::string Window::GetString(int id, int index) const
{
    const Control* c = Find(id);
    if (!c || index < 0 || index >= static_cast<int>(c->state.items.size()))
        return std::string();
    return c->state.items[index];
}

std::vector<std::string> Window::GetItems(int id) const
{
    const Control* c = Find(id);
    return c ? c->state.items : std::vector<std::string>();
}

int Window::GetCurSel(int id) const
{
    const Control* c = Find(id);
    return c ? c->state.selection : -1;
}

bool Window::SetCurSel(int id, int index)
{
    Control* c = Find(id);
    if (!c || !IsList(c->state.kind))
        return false;
    bool valid = index >= 0 && index < static_cast<int>(c->state.items.size());
    c->state.selection = valid ? index : -1;
    if (c->state.kind == ControlKind::ComboBox)
        c->state.text = valid ? c->state.items[index] : std::string();
    MarkDirty();
    return valid || index == -1;
}

int Window::FindStringExact(int id, const std::string& text) const
{
    const Control* c = Find(id);
    if (!c)
        return -1;
    for (std::size_t i = 0; i < c->state.items.size(); ++i)
        if (CompareNoCase(c->state.items[i], text) == 0)
            return static_cast<int>(i);
    return -1;
}

bool Window::SetTabStops(int id, const std::vector<int>& stops)
{
    Control* c = Find(id);
    if (!c || c->state.kind != ControlKind::ListBox)
        return false;
    c->state.tabStops.clear();
    for (int stop : stops)
        c->state.tabStops.push_back(DluToPixelsX(stop, units_));
    MarkDirty();
    return true;
}

// ---- progress bars and pictures ----

int Window::GetListBoxLines(int id) const
{
    const Control* c = Find(id);
    if (!c || c->state.kind != ControlKind::ListBox || units_.y <= 0)
        return 0;
    // The client area lies inside a 2-pixel frame.
    return std::max(0, c->state.rect.Height() - 4) / units_.y;
}

bool Window::SetRange(int id, int minimum, int maximum)
{
    Control* c = Find(id);
    if (!c || !IsRanged(c->state.kind))
        return false;
    c->state.rangeMin = minimum;
    c->state.rangeMax = std::max(minimum, maximum);
    c->state.position = std::clamp(c->state.position, c->state.rangeMin, c->state.rangeMax);
    MarkDirty();
    return true;
}

bool Window::SetPos(int id, int position)
{
    Control* c = Find(id);
    if (!c || !IsRanged(c->state.kind))
        return false;
    c->state.position = std::clamp(position, c->state.rangeMin, c->state.rangeMax);
    MarkDirty();
    return true;
}

int Window::GetPos(int id) const
{
    const Control* c = Find(id);
    return c ? c->state.position : 0;
}

std::pair<int, int> Window::GetRange(int id) const
{
    const Control* c = Find(id);
    return c ? std::make_pair(c->state.rangeMin, c->state.rangeMax) : std::make_pair(0, 0);
}

bool Window::SetBarColour(int id, Rgb colour)
{
    Control* c = Find(id);
    if (!c || c->state.kind != ControlKind::ProgressBar)
        return false;
    c->state.hasBarColour = true;
    c->state.barColour = colour;
    MarkDirty();
    return true;
}

bool Window::SetItemPicture(int id, std::shared_ptr<const Picture> picture)
{
    Control* c = Find(id);
    if (!c || c->state.kind != ControlKind::Picture)
        return false;
    c->state.picture = std::move(picture);
    MarkDirty();
    return true;
}

void Window::Present(std::shared_ptr<const Picture> picture)
{
    picture_ = std::move(picture);
    MarkDirty();
}

// ---- plot window services ----

void Window::SetRubberBand(const Rect& r)
{
    if (r == rubberBand_)
        return;
    rubberBand_ = r;
    MarkDirty();
}

void Window::ClearRubberBand()
{
    SetRubberBand(Rect{});
}

void Window::SetCursor(Cursor cursor)
{
    if (cursor == cursor_)
        return;
    cursor_ = cursor;
    MarkDirty();
}

void Window::SetCursorZones(std::vector<CursorZone> zones)
{
    if (zones == cursorZones_)
        return;
    cursorZones_ = std::move(zones);
    MarkDirty();
}

void Window::TakeFocus()
{
    focusId_ = kNoId;
    ++focusSerial_;
    MarkDirty();
}

std::optional<int> Window::TrackPopupMenu(const std::vector<MenuItem>& items, Point at)
{
    PopupMenuRequest request;
    request.items = items;
    request.at = at;
    request.window = handle_;
    std::optional<int> chosen = Prompter::Current().PopupMenu(request);
    OnMenuClosed();
    if (chosen) {
        // Queued behind whatever the caller still does after the menu.
        ViewEvent e;
        e.type = ViewEvent::Menu;
        e.id = *chosen;
        PostEvent(std::move(e));
    }
    return chosen;
}

// ---- notifications ----

void Window::Bind(int id, plat::Notify code, Handler handler)
{
    auto key = std::make_pair(id, static_cast<int>(code));
    if (handler)
        bindings_[key] = std::move(handler);
    else
        bindings_.erase(key);
}

void Window::SetClickFollowUp(int id, Handler handler)
{
    if (Control* c = Find(id))
        c->followUp = std::move(handler);
}

void Window::SendNotify(int id, plat::Notify code)
{
    RaiseNotify(id, code, false);
}

bool Window::RunBinding(int id, plat::Notify code)
{
    auto it = bindings_.find(std::make_pair(id, static_cast<int>(code)));
    if (it == bindings_.end())
        return false;
    // A copy: the handler may rebind itself.
    Handler handler = it->second;
    handler();
    return true;
}

void Window::OnCommand(int id, plat::Notify code)
{
    RunBinding(id, code);
}

void Window::OnMenuCommand(int id)
{
    OnCommand(id, plat::Notify::Menu);
}

void Window::OnClose()
{
    ShowWindow(false);
}

void Window::RaiseNotify(int id, plat::Notify code, bool followUp)
{
    OnCommand(id, code);
    if (!followUp || code != plat::Notify::Clicked)
        return;
    // Looked up again: the handler may have changed the controls.
    if (Control* c = Find(id)) {
        Handler after = c->followUp;
        if (after)
            after();
    }
}

void Window::ClickControl(Control& c)
{
    ControlState& s = c.state;
    if (s.kind == ControlKind::CheckBox) {
        s.check = s.check == 1 ? 0 : 1;
        MarkDirty();
    } else if (s.kind == ControlKind::RadioButton) {
        // The group runs from the nearest control marked as its first up to
        // the next such control.
        std::size_t self = static_cast<std::size_t>(&c - controls_.data());
        std::size_t first = self;
        while (first > 0 && !(controls_[first].state.style & style::Group))
            --first;
        std::size_t end = self + 1;
        while (end < controls_.size() && !(controls_[end].state.style & style::Group))
            ++end;
        for (std::size_t i = first; i < end; ++i)
            if (controls_[i].state.kind == ControlKind::RadioButton)
                controls_[i].state.check = i == self ? 1 : 0;
        MarkDirty();
    }
}

// ---- input ----

bool Window::PostEvent(ViewEvent event)
{
    Window* root = Root();
    if (!root->link_)
        return false;
    if (event.target == 0)
        event.target = handle_;
    return DeliverToOwner(root->link_, std::move(event));
}

bool Window::SimulateText(int id, const std::string& text)
{
    ViewEvent e;
    e.type = ViewEvent::Text;
    e.id = id;
    e.text = text;
    return PostEvent(std::move(e));
}

bool Window::SimulateClick(int id)
{
    ViewEvent e;
    e.type = ViewEvent::Click;
    e.id = id;
    return PostEvent(std::move(e));
}

bool Window::SimulateSelect(int id, int index)
{
    ViewEvent e;
    e.type = ViewEvent::Select;
    e.id = id;
    e.index = index;
    return PostEvent(std::move(e));
}

bool Window::SimulateScroll(int id, ScrollCode code, int position)
{
    ViewEvent e;
    e.type = ViewEvent::Scroll;
    e.id = id;
    e.index = static_cast<int>(code);
    e.position = position;
    return PostEvent(std::move(e));
}

bool Window::SimulateDoubleClick(int id, int index)
{
    ViewEvent e;
    e.type = ViewEvent::DoubleClick;
    e.id = id;
    e.index = index;
    return PostEvent(std::move(e));
}

bool Window::SimulateDialogCommand(int id)
{
    ViewEvent e;
    e.type = ViewEvent::Command;
    e.id = id;
    return PostEvent(std::move(e));
}

bool Window::SimulateCommand(int menuId)
{
    ViewEvent e;
    e.type = ViewEvent::Menu;
    e.id = menuId;
    return PostEvent(std::move(e));
}

bool Window::SimulateClose()
{
    ViewEvent e;
    e.type = ViewEvent::Close;
    return PostEvent(std::move(e));
}

bool Window::SimulateFocus(int id)
{
    ViewEvent e;
    e.type = ViewEvent::Focus;
    e.id = id;
    return PostEvent(std::move(e));
}

bool Window::SimulateMove(const Rect& windowRect, ShowState state)
{
    Rect oldWindow, oldClient;
    {
        std::lock_guard<std::mutex> hold(geometryLock_);
        oldWindow = windowRect_;
        oldClient = clientScreen_;
    }
    ViewEvent e;
    e.type = ViewEvent::Geometry;
    e.geometrySerial = geometrySerial_.load();
    e.showState = state;
    e.windowRect = windowRect;
    e.clientRect = {windowRect.left + (oldClient.left - oldWindow.left),
                    windowRect.top + (oldClient.top - oldWindow.top),
                    windowRect.right - (oldWindow.right - oldClient.right),
                    windowRect.bottom - (oldWindow.bottom - oldClient.bottom)};
    return PostEvent(std::move(e));
}

bool Window::SimulateMouse(const MouseEvent& event)
{
    ViewEvent e;
    e.type = ViewEvent::Mouse;
    e.mouse = event;
    return PostEvent(std::move(e));
}

bool Window::SimulateKey(const KeyEvent& event)
{
    ViewEvent e;
    e.type = ViewEvent::Key;
    e.key = event;
    return PostEvent(std::move(e));
}

bool Window::SimulateCancelMode()
{
    ViewEvent e;
    e.type = ViewEvent::CancelMode;
    return PostEvent(std::move(e));
}

bool Window::SimulateWindowFocus(bool gained)
{
    ViewEvent e;
    e.type = ViewEvent::WindowFocus;
    e.index = gained ? 1 : 0;
    return PostEvent(std::move(e));
}

Window* Window::FindTarget(std::uint64_t target)
{
    return target == handle_ ? this : nullptr;
}

namespace {

thread_local std::uint64_t tServed = 0;

} // namespace

std::uint64_t ServedWindow()
{
    return tServed;
}

void Window::Deliver(const ViewEvent& event)
{
    if (!created_)
        return;
    Window* target = FindTarget(event.target);
    if (!target)
        return;
    // A page shows inside its sheet's view.
    const std::uint64_t served = std::exchange(tServed, (target->host_ ? target->host_ : target)->Handle());
    ScopeExit restore([served] { tServed = served; });
    target->DispatchEvent(event);
}

void Window::DispatchEvent(const ViewEvent& e)
{
    switch (e.type) {
    case ViewEvent::Text: {
        Control* c = Find(e.id);
        if (!c || !c->state.enabled ||
            (c->state.kind != ControlKind::Edit && c->state.kind != ControlKind::ComboBox))
            return;
        // The view shows the text already; nothing goes back to it.
        c->state.text = e.text;
        RaiseNotify(e.id, plat::Notify::Changed, false);
        return;
    }
    case ViewEvent::Click: {
        Control* c = Find(e.id);
        if (!c || !c->state.enabled || !IsButtonLike(c->state.kind))
            return;
        ClickControl(*c);
        RaiseNotify(e.id, plat::Notify::Clicked, true);
        return;
    }
    case ViewEvent::Select:
    case ViewEvent::DoubleClick: {
        Control* c = Find(e.id);
        if (!c || !c->state.enabled || !IsList(c->state.kind))
            return;
        bool valid = e.index >= 0 && e.index < static_cast<int>(c->state.items.size());
        c->state.selection = valid ? e.index : -1;
        if (c->state.kind == ControlKind::ComboBox && valid)
            c->state.text = c->state.items[e.index];
        RaiseNotify(e.id,
                    e.type == ViewEvent::Select ? plat::Notify::SelChanged
                                                : plat::Notify::DoubleClicked,
                    false);
        return;
    }
    case ViewEvent::Command:
        OnCommand(e.id, plat::Notify::Clicked);
        return;
    case ViewEvent::Menu:
        OnMenuCommand(e.id);
        return;
    case ViewEvent::Close:
        OnClose();
        return;
    case ViewEvent::Focus: {
        int old = focusId_;
        if (old == e.id || !Find(e.id))
            return;
        focusId_ = e.id;
        if (old != kNoId && Find(old))
            RaiseNotify(old, plat::Notify::KillFocus, false);
        RaiseNotify(e.id, plat::Notify::SetFocus, false);
        return;
    }
    case ViewEvent::Geometry: {
        if (e.geometrySerial != geometrySerial_.load())
            return;
        Rect oldWindow, oldClient;
        {
            std::lock_guard<std::mutex> hold(geometryLock_);
            oldWindow = windowRect_;
            oldClient = clientScreen_;
        }
        // A frame that does not enclose its client area is no frame: the
        // window system measured it while it was still being built (under
        // X11 the window manager's frame window starts as a dot). Taken as
        // it is, its negative thickness would grow the client area by the
        // whole window on the next placement. The window keeps the
        // thickness it had until a whole frame is reported.
        Rect window = e.windowRect;
        const Rect& client = e.clientRect;
        const bool encloses = window.left <= client.left && window.top <= client.top &&
                              window.right >= client.right && window.bottom >= client.bottom;
        // Maximised or minimised by the window system: the window stands
        // where it was put. Corrected like a move, it would lose that state
        // (a window manager takes a maximised window that is placed for a
        // normal one), and the window system's way back to where it stood
        // before with it.
        const bool normal = e.showState == ShowState::Normal;
        const ShowState was = showState_.load();
        if (!normal && was == ShowState::Normal) {
            normalWindow_ = oldWindow;
            normalClient_ = oldClient;
        }
        // Restored: the window system takes the window back where it stood.
        if (normal != (was == ShowState::Normal))
            restoring_ = normal;
        showState_ = e.showState;
        // A frame just where the window was placed around a client area
        // elsewhere: the window system is still carrying the placement out
        // (under X11 the toolkit measures the frame where it asked the
        // window manager to put it, the client area where the window still
        // is). Taken as the user's move, the window would go back where it
        // stood and stay there; the report that ends the placement tells
        // where it is.
        if (!encloses && window == oldWindow)
            return;
        if (!encloses) {
            window = {client.left - std::max(0, oldClient.left - oldWindow.left),
                      client.top - std::max(0, oldClient.top - oldWindow.top),
                      client.right + std::max(0, oldWindow.right - oldClient.right),
                      client.bottom + std::max(0, oldWindow.bottom - oldClient.bottom)};
        }
        // The window stands where the window system put it: the owner hears
        // of a new size and a new place.
        const auto take = [&] {
            SetGeometry(window, client);
            if (client.Width() != oldClient.Width() || client.Height() != oldClient.Height())
                OnSize(client.Width(), client.Height());
            if (client.left != oldClient.left || client.top != oldClient.top)
                OnMove(client.left, client.top);
        };
        if (!normal) {
            fittedOnScreen_ = false;
            take();
            return;
        }
        // Back at its normal size, but not wholly on the screen's free area:
        // the window system has put it back where it was first placed (its
        // frame's extents may not be known yet, so its outer corner need not
        // be the one it stood at).
        const bool offTheScreen = !Inside(client, Gui::ScreenArea());
        if (restoring_ && client.Width() == normalClient_.Width() && client.Height() == normalClient_.Height() &&
            ((window.left == normalWindow_.left && window.top == normalWindow_.top) || offTheScreen)) {
            restoring_ = false;
            if (Kind() != WindowKind::Dialog &&
                (offTheScreen || !SameFrame(window, client, normalWindow_, normalClient_))) {
                // Back where it stood, around the client area it had, in a
                // frame the window had never shown in the normal state (it
                // was maximised as it was first shown): as when first shown,
                // the window keeps the outer rectangle it had, and its client
                // area yields to the frame; on a screen too small for it, it
                // keeps within the screen's free area.
                SetGeometry(window, client);
                MoveTo(AdjustPlacement(FitInto(normalWindow_, Gui::ScreenArea())), true);
                fittedOnScreen_ = true;
                return;
            }
        }
        const bool thicknessLearnt = SameFrame(window, client, oldWindow, oldClient);
        // Fitted with a frame the window system had not told yet (the
        // toolkit first reports what it asked for), and framed thicker:
        // fitted again with the frame it has.
        if (fittedOnScreen_ && !thicknessLearnt && std::exchange(fittedOnScreen_, false) &&
            Kind() != WindowKind::Dialog && client.Width() == oldClient.Width() &&
            client.Height() == oldClient.Height() && !Inside(window, Gui::ScreenArea())) {
            SetGeometry(window, client);
            MoveTo(AdjustPlacement(FitInto(oldWindow, Gui::ScreenArea())), true);
            return;
        }
        // A dialog's size is its client area's, as its template gives it:
        // the frame adds to it (else the frame's title bar would cut off the
        // dialog's bottom row of buttons).
        if (!thicknessLearnt && !maximized_ && Kind() != WindowKind::Dialog && window.left == oldWindow.left &&
            window.top == oldWindow.top && client.Width() == oldClient.Width() &&
            client.Height() == oldClient.Height()) {
            // The view placed the window where it was asked and gave the
            // client area the size asked, but the window system's frame is
            // not as thick as the model guessed: the window keeps the outer
            // rectangle it was given, its client area yields to the frame.
            // (Taking the frame's size as the window's would grow it by the
            // frame's thickness with each placement.)
            SetGeometry(window, client);
            MoveTo(AdjustPlacement(oldWindow), true);
            return;
        }
        const Rect allowed = AdjustPlacement(window);
        if (allowed != window) {
            // The view moves back to where the window may be, with the
            // frame's thickness as the view reports it.
            SetGeometry(window, client);
            MoveTo(allowed, true);
            return;
        }
        take();
        return;
    }
    case ViewEvent::Mouse:
        OnMouse(e.mouse);
        return;
    case ViewEvent::Key:
        OnKey(e.key);
        return;
    case ViewEvent::CancelMode:
        captured_ = false;
        OnCancelMode();
        return;
    case ViewEvent::WindowFocus:
        if (windowFocus_ == (e.index != 0))
            return;
        windowFocus_ = e.index != 0;
        OnWindowFocus(windowFocus_);
        return;
    case ViewEvent::Scroll: {
        Control* c = Find(e.id);
        if (!c || !c->state.enabled || c->state.kind != ControlKind::ScrollBar)
            return;
        OnVScroll(e.id, static_cast<ScrollCode>(e.index), e.position);
        // The view's bar may have moved itself: it shows the owner's
        // position again, whether the handler moved it or not.
        MarkDirty();
        return;
    }
    case ViewEvent::Page:
        return;
    }
}

// ---- snapshots ----

Window* Window::Root()
{
    return host_ ? host_->Root() : this;
}

void Window::MarkDirty()
{
    Window* root = Root();
    if (!root->created_ || !root->link_)
        return;
    root->dirty_ = true;
    if (root->flushPosted_)
        return;
    root->flushPosted_ = true;
    std::weak_ptr<bool> alive = root->alive_;
    // After the owner's current event, so a handler's many changes travel as
    // one snapshot. An owner that does not serve gets it at once.
    if (!root->owner_.Post([alive, root] {
            if (alive.lock())
                root->Flush();
        }))
        root->Flush();
}

void Window::Flush()
{
    flushPosted_ = false;
    if (!dirty_ || !link_)
        return;
    dirty_ = false;
    auto snapshot = std::make_shared<const WindowSnapshot>(BuildSnapshot());
    std::shared_ptr<ViewLink> link = link_;
    Gui::Post([link, snapshot] { ApplyOnGui(link, *snapshot); });
}

WindowSnapshot Window::BuildSnapshot() const
{
    WindowSnapshot s;
    s.handle = handle_;
    s.kind = Kind();
    s.parent = parent_ ? parent_->Handle() : 0;
    s.title = title_;
    s.style = style_;
    s.fontFace = fontFace_;
    s.pointSize = pointSize_;
    {
        std::lock_guard<std::mutex> hold(geometryLock_);
        s.windowRect = windowRect_;
        s.clientRect = clientScreen_;
    }
    s.geometrySerial = geometrySerial_;
    s.geometryCorrects = geometryCorrects_;
    s.visible = visible_;
    s.maximized = maximized_;
    s.modal = modal_;
    s.raiseSerial = raiseSerial_;
    s.focusId = focusId_;
    s.focusSerial = focusSerial_;
    s.controls.reserve(controls_.size());
    for (const Control& c : controls_)
        s.controls.push_back(c.state);
    s.picture = picture_;
    s.rubberBand = rubberBand_;
    s.cursorZones = cursorZones_;
    s.cursor = cursor_;
    s.icon = icon_;
    FillSnapshot(s);
    return s;
}

} // namespace plat
