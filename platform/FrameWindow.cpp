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
    {
        std::lock_guard<std::mutex> hold(centralLock_);
        if (centralReported_)
            return central_;
    }
    Rect r = GetClientScreenRect();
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
        std::lock_guard<std::mutex> hold(centralLock_);
        central_ = e.centralRect;
        centralReported_ = true;
    }
    Window::DispatchEvent(e);
}

} // namespace plat

