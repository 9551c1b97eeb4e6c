#include "platform/FrameWindow.h"

namespace plat {

namespace {
ToolButton* FindButton(std::vector<ToolButton>& buttons, int id)
{
    for (ToolButton& b : buttons)
        if (!b.separator && b.id == id)
            return &b;
    return nullptr;
}
} // namespace

void FrameWindow::SetMenuBar(std::vector<MenuItem> menus)
{
    menuBar_ = std::move(menus);
    MarkDirty();
}

bool FrameWindow::CheckMenuItem(int id, bool checked)
{
    MenuItem* item = FindMenuItem(menuBar_, id);
    if (!item)
        return false;
    if (item->checked != checked) {
        item->checked = checked;
        MarkDirty();
    }
    return true;
}

bool FrameWindow::EnableMenuItem(int id, bool enabled)
{
    MenuItem* item = FindMenuItem(menuBar_, id);
    if (!item)
        return false;
    if (item->enabled != enabled) {
        item->enabled = enabled;
        MarkDirty();
    }
    return true;
}

bool FrameWindow::IsMenuItemChecked(int id) const
{
    const MenuItem* item = FindMenuItem(menuBar_, id);
    return item && item->checked;
}

bool FrameWindow::IsMenuItemEnabled(int id) const
{
    const MenuItem* item = FindMenuItem(menuBar_, id);
    return item && item->enabled;
}

void FrameWindow::SetToolBar(std::vector<ToolButton> buttons)
{
    toolBar_ = std::move(buttons);
    MarkDirty();
}

bool FrameWindow::CheckToolButton(int id, bool checked)
{
    ToolButton* b = FindButton(toolBar_, id);
    if (!b)
        return false;
    b->checked = checked;
    MarkDirty();
    return true;
}

bool FrameWindow::EnableToolButton(int id, bool enabled)
{
    ToolButton* b = FindButton(toolBar_, id);
    if (!b)
        return false;
    b->enabled = enabled;
    MarkDirty();
    return true;
}

void FrameWindow::SetStatusPanes(std::shared_ptr<StatusPanes> panes)
{
    statusPanes_ = std::move(panes);
    MarkDirty();
}

Rect FrameWindow::GetCentralRect() const
{
    Rect r = GetClientScreenRect();
    {
        // The bars keep their heights when the window moves or changes
        // size, by the user's hand or the program's: the area follows the
        // client area at once, before the view reports where it ended.
        std::lock_guard<std::mutex> hold(centralLock_);
        if (centralReported_)
            return {r.left + centralInsets_.left, r.top + centralInsets_.top, r.right - centralInsets_.right,
                    r.bottom - centralInsets_.bottom};
    }
    // Written by the owner only; a reader on another thread may see the
    // state just before a change.
    if (!toolBar_.empty())
        r.top += kNominalToolBarHeight;
    if (statusPanes_)
        r.bottom -= kNominalStatusBarHeight;
    return r;
}

Rect FrameWindow::GetChildAreaRect() const
{
    const Rect central = GetCentralRect();
    return {0, 0, central.Width(), central.Height()};
}

void FrameWindow::FillSnapshot(WindowSnapshot& s) const
{
    s.menuBar = menuBar_;
    s.toolBar = toolBar_;
    s.statusPanes = statusPanes_;
}

void FrameWindow::DispatchEvent(const ViewEvent& e)
{
    if (e.type == ViewEvent::Menu) {
        // A disabled command is not delivered, wherever it comes from.
        const MenuItem* item = FindMenuItem(menuBar_, e.id);
        const ToolButton* button = FindButton(const_cast<std::vector<ToolButton>&>(toolBar_), e.id);
        if ((item && !item->enabled) || (!item && button && !button->enabled))
            return;
    }
    if (e.type == ViewEvent::Geometry && !e.centralRect.IsEmpty()) {
        const Rect& c = e.centralRect;
        const Rect& client = e.clientRect;
        const Rect insets{c.left - client.left, c.top - client.top, client.right - c.right, client.bottom - c.bottom};
        // Measured inside the client area, or not at all.
        if (insets.left >= 0 && insets.top >= 0 && insets.right >= 0 && insets.bottom >= 0) {
            std::lock_guard<std::mutex> hold(centralLock_);
            centralInsets_ = insets;
            centralReported_ = true;
        }
    }
    Window::DispatchEvent(e);
}

} // namespace plat

