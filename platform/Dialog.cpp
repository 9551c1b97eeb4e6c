/*
 * Builds dialogs and tabbed sheets on Window from templates measured in dialog units.
 * Dialog::Create places the window, creates it and then lets OnInitDialog fill the controls;
 * DoModal wraps that in a nested event loop, and EndDialog talks to the loop through ended_ and
 * result_. A PropertySheet creates its pages as embedded windows, passes their snapshots on inside
 * its own and routes tab events to SetActivePage. Pages can veto being left or applied, and the
 * sheet then stays open.
 */
#include "platform/Dialog.h"

#include "platform/Arrange.h"
#include "platform/Gui.h"

#include <algorithm>

namespace plat {

// ---- Dialog ----

Dialog::Dialog(DialogTemplate tpl) : tpl_(std::move(tpl)) {}

Dialog::Dialog(DialogTemplate tpl, Owner owner) : Window(owner), tpl_(std::move(tpl)) {}

Rect Dialog::PlaceWindow(Window* parent) const
{
    // The base 4 by 8 makes one dialog unit one pixel, so a pixel template keeps its numbers.
    BaseUnits units = tpl_.pixelUnits ? BaseUnits{4, 8} : Gui::DialogBaseUnits(tpl_.fontFace,
                                                                                tpl_.pointSize);
    int width = DluToPixelsX(tpl_.cx, units);
    int height = DluToPixelsY(tpl_.cy, units);
    // Over a child window (a plot inside a frame), where it stands on the
    // screen.
    if (tpl_.style & wstyle::Centered)
        return CentredPlace(parent, {0, 0, width, height}, {0, 0, width, height});
    const Rect base = parent ? parent->GetClientRectOnScreen() : Gui::ScreenArea();
    const int left = base.left + DluToPixelsX(tpl_.x, units);
    const int top = base.top + DluToPixelsY(tpl_.y, units);
    return {left, top, left + width, top + height};
}

bool Dialog::Create(Window* parent)
{
    if (IsCreated())
        return false;
    if (!CreateCore(tpl_.title, PlaceWindow(parent), tpl_.style, parent, &tpl_))
        return false;
    // OnInitDialog runs first, so a focus it set itself is seen here and kept.
    if (OnInitDialog() && GetFocus() == kNoId)
        FocusFirstControl();
    return true;
}

void Dialog::FocusFirstControl()
{
    for (const ControlTemplate& t : tpl_.controls) {
        if (t.id == kNoId || t.kind == ControlKind::StaticText || t.kind == ControlKind::GroupBox ||
            t.kind == ControlKind::ProgressBar || t.kind == ControlKind::Picture)
            continue;
        // Asked of the live control, not the template, so one that OnInitDialog disabled or hid is
        // passed over.
        if (IsItemEnabled(t.id) && IsItemVisible(t.id)) {
            SetFocus(t.id);
            return;
        }
    }
}

// The dialog object must outlive the call, since the loop's condition reads its members.
int Dialog::DoModal(Window* parent)
{
    if (modalRunning_ || !GetOwner().IsCurrent())
        return -1;
    // A window left from a modeless Create would make the Create below fail.
    if (IsCreated())
        DestroyWindow();
    // Set before Create, because OnInitDialog may already call EndDialog, which records a result
    // only while modalRunning_ is true. The dialog is then never shown, and its result is still
    // returned.
    ended_ = false;
    result_ = -1;
    modalRunning_ = true;
    if (!Create(parent)) {
        modalRunning_ = false;
        return -1;
    }
    if (!ended_) {
        SetModalState(true);
        ShowWindow(true);
        BringToTop();
    }
    bool ended = GetOwner().RunModalLoop([this] { return ended_; });
    modalRunning_ = false;
    // A loop that stopped without EndDialog gives -1.
    int result = ended ? result_ : -1;
    DestroyWindow();
    return result;
}

// Only records the result and hides the window; DoModal destroys it after the loop has stopped, so
// the calling handler can still use the controls.
void Dialog::EndDialog(int result)
{
    if (modalRunning_) {
        result_ = result;
        ended_ = true;
    }
    ShowWindow(false);
}

// An override that finds bad input keeps the dialog open by returning without calling this.
void Dialog::OnOK()
{
    if (modalRunning_)
        EndDialog(IdOk);
    else
        ShowWindow(false);
}

void Dialog::OnCancel()
{
    if (modalRunning_)
        EndDialog(IdCancel);
    else
        ShowWindow(false);
}

// A handler bound to IdOk or IdCancel replaces OnOK or OnCancel, as RunBinding then ends the
// command here.
void Dialog::OnCommand(int id, plat::Notify code)
{
    if (RunBinding(id, code) || code != plat::Notify::Clicked)
        return;
    if (id == IdOk)
        OnOK();
    else if (id == IdCancel)
        OnCancel();
}

void Dialog::OnClose()
{
    OnCancel();
}

// ---- PropertyPage ----

void PropertyPage::SetModified(bool changed)
{
    // False changes nothing: Apply belongs to the whole sheet, and another page may have changes
    // of its own.
    if (changed && sheet_)
        sheet_->PageModified();
}

// ---- PropertySheet ----

PropertySheet::PropertySheet(std::string title, std::uint32_t style) : sheetStyle_(style)
{
    SetWindowText(title);
}

PropertySheet::PropertySheet(std::string title, std::uint32_t style, Owner owner)
    : Window(owner), sheetStyle_(style)
{
    SetWindowText(title);
}

// A null page, or one added once the window exists, is ignored, because only Create makes the page
// windows.
void PropertySheet::AddPage(PropertyPage* page)
{
    if (!page || IsCreated())
        return;
    page->sheet_ = this;
    pages_.push_back(page);
}

PropertyPage* PropertySheet::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? pages_[index] : nullptr;
}

bool PropertySheet::Create(Window* parent)
{
    if (IsCreated())
        return false;
    // The tabs take the largest page; the buttons sit below them.
    constexpr int kMargin = 7;
    // A largest page of 300 x 200 pixels gives a sheet of 318 x 268: 300 + 14 + 4 wide, 200 + 24 +
    // 7 + 37 high.
    constexpr int kTabHeader = 24;
    constexpr int kButtonRow = 23 + 2 * kMargin;
    int pageWidth = 0, pageHeight = 0;
    for (PropertyPage* page : pages_) {
        const DialogTemplate& t = page->tpl_;
        BaseUnits units = t.pixelUnits ? BaseUnits{4, 8} : Gui::DialogBaseUnits(t.fontFace, t.pointSize);
        int w = DluToPixelsX(t.cx, units), h = DluToPixelsY(t.cy, units);
        pageWidth = std::max(pageWidth, w);
        pageHeight = std::max(pageHeight, h);
        if (page->IsCreated())
            page->DestroyWindow();
        page->EmbedIn(this);
        // CreateCore, not the page's Create, so that OnInitDialog waits until the sheet's window
        // exists too.
        page->CreateCore(t.title, Rect{0, 0, w, h}, 0, this, &t);
    }
    int width = pageWidth + 2 * kMargin + 4;
    int height = pageHeight + kTabHeader + kMargin + kButtonRow;
    const Rect place = CentredPlace(parent, {0, 0, width, height}, {0, 0, width, height});
    if (!CreateCore(GetWindowText(), place, sheetStyle_, parent, nullptr))
        return false;
    for (PropertyPage* page : pages_)
        page->OnInitDialog();
    active_ = 0;
    // Cleared after the pages' OnInitDialog, so that a SetModified call made while filling
    // controls does not leave Apply enabled.
    applyEnabled_ = false;
    // Called directly, as SetActivePage(0) would return early with page 0 already active.
    if (PropertyPage* first = GetPage(0))
        first->OnSetActive();
    MarkDirty();
    return true;
}

bool PropertySheet::SetActivePage(int index)
{
    PropertyPage* next = GetPage(index);
    if (!next)
        return false;
    if (index == active_)
        return true;
    if (PropertyPage* current = GetActivePage(); current && !current->OnKillActive()) {
        MarkDirty(); // the view shows the tab it left; bring it back
        return false;
    }
    // Changed before OnSetActive, so the page finds itself active when it asks the sheet.
    active_ = index;
    next->OnSetActive();
    MarkDirty();
    return true;
}

// The result tells only whether the event was posted; SetActivePage checks the index and asks the
// pages later.
bool PropertySheet::SimulatePage(int index)
{
    ViewEvent e;
    e.type = ViewEvent::Page;
    e.index = index;
    return PostEvent(std::move(e));
}

void PropertySheet::PageModified()
{
    if (!applyEnabled_) {
        applyEnabled_ = true;
        MarkDirty();
    }
}

// Pages apply in tab order up to the first refusal. If the second of three refuses, the first
// stays applied, the third is not asked, and Apply stays enabled. Showing the refusing page can
// call OnKillActive on the current page again, so overrides must bear being asked twice.
bool PropertySheet::ApplyAll()
{
    if (PropertyPage* current = GetActivePage(); current && !current->OnKillActive())
        return false;
    for (int i = 0; i < GetPageCount(); ++i) {
        if (!pages_[i]->OnApply()) {
            SetActivePage(i);
            return false;
        }
    }
    applyEnabled_ = false;
    MarkDirty();
    return true;
}

void PropertySheet::OnOK()
{
    if (ApplyAll())
        ShowWindow(false);
}

void PropertySheet::OnCancel()
{
    // Every page is reset, visited or not, before Apply is cleared, so a SetModified call in
    // OnReset has no lasting effect.
    for (PropertyPage* page : pages_)
        page->OnReset();
    applyEnabled_ = false;
    ShowWindow(false);
}

void PropertySheet::OnApplyNow()
{
    ApplyAll();
}

// Apply is checked against applyEnabled_ here because a posted click can arrive while the button
// is disabled.
void PropertySheet::OnCommand(int id, plat::Notify code)
{
    if (RunBinding(id, code) || code != plat::Notify::Clicked)
        return;
    if (id == IdOk)
        OnOK();
    else if (id == IdCancel)
        OnCancel();
    else if (id == IdApply && applyEnabled_)
        OnApplyNow();
}

void PropertySheet::FillSnapshot(WindowSnapshot& s) const
{
    // Page snapshots go in tab order, so activePage is an index into them.
    s.pages.reserve(pages_.size());
    for (PropertyPage* page : pages_)
        s.pages.push_back(page->BuildSnapshot());
    s.activePage = active_;
    s.applyEnabled = applyEnabled_;
}

void PropertySheet::DispatchEvent(const ViewEvent& e)
{
    if (e.type == ViewEvent::Page) {
        SetActivePage(e.index);
        return;
    }
    Window::DispatchEvent(e);
}

// Finds which window a handle means, the sheet or one of its embedded pages; null when it is
// neither.
Window* PropertySheet::FindTarget(std::uint64_t target)
{
    if (target == Handle())
        return this;
    for (PropertyPage* page : pages_)
        if (page->Handle() == target)
            return page;
    return nullptr;
}

} // namespace plat
