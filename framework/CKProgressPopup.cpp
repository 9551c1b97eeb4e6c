/*
 * Shows a progress window with an Abort button for work that runs elsewhere. The setters of
 * CKProgressWnd store the wanted state under lock_ and ask for a refresh; a single posted Refresh
 * then carries the newest state to the controls on the GUI thread. CKProgressPopup owns that
 * window and forwards to it. Until Create has run its calls have no window to act on, and Close
 * must be the last call, since it deletes the popup.
 */
#include "framework/CKProgressPopup.h"

#include "framework/CKError.h"
#include "platform/Gui.h"

#include <algorithm>
#include <cmath>

namespace {

plat::DialogTemplate ProgressTemplate()
{
    plat::DialogTemplate t;
    t.title = "Progress";
    t.cx = 225;
    t.cy = 120;
    t.pixelUnits = true;
    t.style = plat::wstyle::NoCaption | plat::wstyle::Topmost;
    t.controls = {
        {CKProgressWnd::kMessageId, plat::ControlKind::StaticText, 10, 10, 200, 30, "",
         plat::style::Center | plat::style::NoPrefix},
        {CKProgressWnd::kBarId, plat::ControlKind::ProgressBar, 10, 50, 200, 20, ""},
        {CKProgressWnd::kAbortId, plat::ControlKind::DefaultButton, 70, 80, 80, 25, "Abort"},
    };
    return t;
}

} // namespace

// ---- CKProgressWnd ----

CKProgressWnd::CKProgressWnd() : Dialog(ProgressTemplate(), plat::Owner::GuiThread())
{
    Bind(kAbortId, plat::Notify::Clicked, [this] {
        // Nothing here stops the work: the flag is only reported through IsAborted, and whoever
        // runs the work has to ask.
        aborted_ = true;
        {
            std::lock_guard<std::mutex> hold(lock_);
            // Without this the next Refresh would show the window again.
            showWanted_ = false;
        }
        ShowWindow(false);
    });
}

CKProgressWnd::~CKProgressWnd()
{
    // A posted refresh holds a weak_ptr to this and returns without touching the window once it is
    // gone.
    alive_.reset();
}

plat::Rect CKProgressWnd::PlaceWindow(const plat::Window* parent)
{
    if (!parent)
        return {400, 200, 625, 320};
    plat::Rect r = parent->GetWindowRect();
    int x = (r.left + r.right) / 2;
    int y = (r.top + r.bottom) / 2;
    // Centred on the parent: 112 + 113 and 60 + 60 make the 225 by 120 of the template. The fixed
    // place above has the same size.
    return {x - 112, y - 60, x + 113, y + 60};
}

void CKProgressWnd::SetDisplayMessage(const char* text)
{
    if (!text)
        throw new CKError("Null pointer to input string.", "CKProgressWnd::SetDisplayMessage");
    {
        std::lock_guard<std::mutex> hold(lock_);
        message_ = text;
    }
    RequestRefresh();
}

void CKProgressWnd::SetProgressRange(int maximum)
{
    // A positive maximum keeps minValue_ below maxValue_; std::clamp in SetProgress needs them in
    // order.
    if (maximum <= 0)
        throw new CKError("Invalid range for progress values.", "CKProgressWnd::SetProgressRange");
    std::lock_guard<std::mutex> hold(lock_);
    minValue_ = 0;
    maxValue_ = maximum;
}

void CKProgressWnd::SetProgress(int position)
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        position = std::clamp(position, minValue_, maxValue_);
        value_ = position;
        // An empty range counts as finished, which also keeps the division below from meeting a
        // zero span.
        int percent = 100;
        if (minValue_ != maxValue_) {
            float done = static_cast<float>(position - minValue_);
            float span = static_cast<float>(maxValue_ - minValue_);
            // With a range of 3, position 1 gives 33.3 and so 33 percent, and position 2 gives
            // 66.7 and so 67.
            float ratio = done * 100.0f / span;
            percent = std::clamp(static_cast<int>(std::lround(ratio)), 0, 100);
        }
        // Steps that leave the whole percent unchanged end here with value_ already stored, so a
        // steady run of 100000 steps asks for about 100 refreshes.
        if (percent == percent_)
            return;
        percent_ = percent;
        ++percentUpdates_;
    }
    RequestRefresh();
}

void CKProgressWnd::Increment()
{
    int next;
    {
        // The lock is released before SetProgress, which takes it again; a std::mutex cannot be
        // locked twice by one thread.
        std::lock_guard<std::mutex> hold(lock_);
        next = value_ + 1;
    }
    SetProgress(next);
}

// Before the window exists only the wish is stored, and the Refresh in CreateAt carries it out.
void CKProgressWnd::RequestShow(bool show)
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        showWanted_ = show;
    }
    RequestRefresh();
}

int CKProgressWnd::GetValue() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return value_;
}

int CKProgressWnd::GetPercent() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return percent_;
}

int CKProgressWnd::GetMaxValue() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return maxValue_;
}

std::string CKProgressWnd::GetMessage() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return message_;
}

int CKProgressWnd::GetPercentUpdates() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return percentUpdates_;
}

bool CKProgressWnd::CreateAt(const plat::Rect& rect)
{
    if (!Create(nullptr))
        return false;
    MoveWindow(rect);
    // Set before Refresh so that no change is lost: one made earlier is read by Refresh, and a
    // later one finds the flag set and posts its own.
    created_ = true;
    Refresh();
    return true;
}

bool CKProgressWnd::OnInitDialog()
{
    // The bar runs in percent whatever range the caller chose, because Refresh gives it percent_.
    SetRange(kBarId, 0, 100);
    SetBarColour(kBarId, plat::MakeRgb(0, 200, 0));
    return false;
}

// Closing only hides the window. The object lives on for its popup and, unlike the Abort button,
// this leaves aborted_ alone.
void CKProgressWnd::OnClose()
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        showWanted_ = false;
    }
    ShowWindow(false);
}

void CKProgressWnd::OnCancel()
{
    OnClose();
}

void CKProgressWnd::RequestRefresh()
{
    // One waiting refresh is enough, as it reads the state when it runs; exchange lets only the
    // first caller post it.
    if (!created_.load() || refreshPosted_.exchange(true))
        return;
    std::weak_ptr<bool> alive = alive_;
    // If the post is refused the flag is taken back, so a later change can try again.
    if (!plat::Gui::Post([this, alive] {
            if (!alive.lock())
                return;
            // Cleared before Refresh reads the state: a change made during it then posts another
            // refresh instead of being missed.
            refreshPosted_ = false;
            Refresh();
        }))
        refreshPosted_ = false;
}

void CKProgressWnd::Refresh()
{
    std::string message;
    int percent;
    bool show;
    {
        // The state is copied out so that lock_ is free while the controls are changed, and the
        // setters need not wait for that.
        std::lock_guard<std::mutex> hold(lock_);
        message = message_;
        percent = percent_;
        show = showWanted_;
    }
    SetItemText(kMessageId, message);
    SetPos(kBarId, percent);
    ShowWindow(show);
}

// ---- CKProgressPopup ----

CKProgressPopup::CKProgressPopup() = default;

CKProgressPopup::~CKProgressPopup() = default;

void CKProgressPopup::Create(plat::Window* parent)
{
    try {
        if (window_)
            return;
        // The object is made in the caller's thread, so text, range and progress can be set before
        // the GUI thread has created the window.
        window_ = std::make_unique<CKProgressWnd>();
        // The posted call keeps this plain pointer. It relies on Close deleting the popup through
        // the same queue, after this call.
        CKProgressWnd* window = window_.get();
        plat::Rect rect = CKProgressWnd::PlaceWindow(parent);
        // Without a GUI the state still works; there is just nothing to see.
        plat::Gui::Post([window, rect] { window->CreateAt(rect); });
    } catch (...) {
        ReportCaught(std::current_exception(), "CKProgressPopup::Create");
    }
}

void CKProgressPopup::SetDisplayMessage(const char* text)
{
    try {
        if (window_)
            window_->SetDisplayMessage(text);
    } catch (CKError* e) {
        // The same error object goes on to the caller, who then sees both functions on its call
        // stack.
        e->AddFunctionName("CKProgressPopup::SetDisplayMessage");
        throw;
    }
}

void CKProgressPopup::SetProgressRange(int maximum)
{
    try {
        if (window_)
            window_->SetProgressRange(maximum);
    } catch (CKError* e) {
        e->AddFunctionName("CKProgressPopup::SetProgressRange");
        throw;
    }
}

void CKProgressPopup::Increment()
{
    if (window_)
        window_->Increment();
}

bool CKProgressPopup::IsAborted() const
{
    return window_ && window_->IsAborted();
}

void CKProgressPopup::Show()
{
    if (window_)
        window_->RequestShow(true);
}

// The popup must have been made with new, and the caller must not touch it after this call, as it
// may be deleted at once.
void CKProgressPopup::Close()
{
    if (window_)
        window_->RequestShow(false);
    // After every request posted before it, on the thread that owns the window.
    CKProgressPopup* self = this;
    // Without a GUI to take the post, nothing would ever run the deletion, so it is done here.
    if (!plat::Gui::Post([self] { delete self; }))
        delete this;
}
