#pragma once
// A top-level frame: menu bar, toolbar, status bar and a central area. Menu
// and toolbar commands reach the owner as OnMenuCommand; a command whose item
// is disabled is not delivered. Created with wstyle::ChildArea, the central
// area holds child windows (wstyle::Child) with captions of their own, placed
// in the area's pixels whatever the window system does with top-level
// windows (see Arrange.h for tiling and cascading).

#include "platform/StatusPanes.h"
#include "platform/Window.h"

#include <memory>
#include <vector>

namespace plat {

class FrameWindow : public Window {
public:
    FrameWindow() = default;
    explicit FrameWindow(Owner owner) : Window(owner) {}

    void SetMenuBar(std::vector<MenuItem> menus);
    const std::vector<MenuItem>& GetMenuBar() const { return menuBar_; }
    // False for an id no menu item has.
    bool CheckMenuItem(int id, bool checked);
    bool EnableMenuItem(int id, bool enabled);
    bool IsMenuItemChecked(int id) const;
    bool IsMenuItemEnabled(int id) const;

    void SetToolBar(std::vector<ToolButton> buttons);
    const std::vector<ToolButton>& GetToolBar() const { return toolBar_; }
    bool CheckToolButton(int id, bool checked);
    bool EnableToolButton(int id, bool enabled);

    // The status bar's state; workers change it directly, from any thread.
    void SetStatusPanes(std::shared_ptr<StatusPanes> panes);
    std::shared_ptr<StatusPanes> GetStatusPanes() const { return statusPanes_; }

    // Any thread: the client area between the toolbar and the status bar, in
    // screen pixels. Until the view reports the bars' real heights, nominal
    // ones are taken; the bars stay as reported wherever the window goes.
    Rect GetCentralRect() const;
    // The area child windows are placed in: (0, 0, width, height) of the
    // central area.
    Rect GetChildAreaRect() const;

    static constexpr int kNominalToolBarHeight = 28;
    static constexpr int kNominalStatusBarHeight = 22;

protected:
    WindowKind Kind() const override { return WindowKind::Frame; }
    void FillSnapshot(WindowSnapshot& snapshot) const override;
    void DispatchEvent(const ViewEvent& event) override;

private:
    std::vector<MenuItem> menuBar_;
    std::vector<ToolButton> toolBar_;
    std::shared_ptr<StatusPanes> statusPanes_;
    mutable std::mutex centralLock_;
    bool centralReported_ = false;
    // How far the central area's edges lie inside the client area's, as
    // the view last reported them.
    Rect centralInsets_;
};

} // namespace plat
