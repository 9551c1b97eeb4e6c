/*
 * Turns the window events of the plot frame into callbacks for the plot manager. Size events and
 * the platform's geometry reports run onResized and then onPlaced, while moves and shows run
 * onPlaced alone. Menu commands become arrangement numbers for the handler given at construction.
 * Each callback is tested before the call, so an unset one is skipped.
 */
#include "playback/CKLVPlotFrame.h"

#include "framework/CKMainWndwLink.h"
#include "platform/Arrange.h"
#include "platform/WindowState.h"
#include "resources/LVImages.h"
#include "resources/LVResourceIds.h"

#include <memory>

CKLVPlotFrame::CKLVPlotFrame(ArrangeHandler onArrange) : onArrange_(std::move(onArrange)) {}

bool CKLVPlotFrame::Create(const std::string& title, const CKRect& rect)
{
    const std::uint32_t style = plat::wstyle::ChildArea | plat::wstyle::Resizable | plat::wstyle::MinMaxBoxes;
    // Owned by the main window: a click on it, or a dialog that brings it
    // to the front as it closes, never covers the plots.
    if (!FrameWindow::Create(title, ToRect(rect), style, CKMainWndwLink::MainWindow()))
        return false;
    SetIcon(std::make_shared<const plat::Picture>(res::DrawProductIcon(32)));
    using plat::MenuItem;
    SetMenuBar({MenuItem::Popup("Plots", {MenuItem::Command(res::ID_PLOTS_TILE_VERTICAL, "Tile Vertical"),
                                          MenuItem::Command(res::ID_PLOTS_TILE_HORIZONTAL, "Tile Horizontal"),
                                          MenuItem::Command(res::ID_PLOTS_CASCADE, "Cascade")})});
    return true;
}

void CKLVPlotFrame::OnMenuCommand(int id)
{
    // Any other id goes to the base class and returns early, so the handler sees 1, 2 or 3 and
    // never this starting 0.
    int arrangement = 0;
    switch (id) {
    case res::ID_PLOTS_TILE_VERTICAL: arrangement = 1; break;
    case res::ID_PLOTS_TILE_HORIZONTAL: arrangement = 3; break;
    case res::ID_PLOTS_CASCADE: arrangement = 2; break;
    default: FrameWindow::OnMenuCommand(id); return;
    }
    if (onArrange_)
        onArrange_(arrangement);
}

void CKLVPlotFrame::OnSize(int, int)
{
    if (onResized)
        onResized();
    if (onPlaced)
        onPlaced();
}

void CKLVPlotFrame::OnMove(int, int)
{
    if (onPlaced)
        onPlaced();
}

void CKLVPlotFrame::OnShowWindow(bool)
{
    if (onPlaced)
        onPlaced();
}

void CKLVPlotFrame::DispatchEvent(const plat::ViewEvent& event)
{
    // The base class acts first, so the callbacks find the frame as the event left it.
    FrameWindow::DispatchEvent(event);
    if (event.type != plat::ViewEvent::Geometry)
        return;
    if (onResized)
        onResized();
    // The window system's frame may have changed the outer rectangle alone.
    if (onPlaced)
        onPlaced();
}

void CKLVPlotFrame::OnClose()
{
    // The base OnClose is not called, so the window outlives its close box and can be shown again.
    ShowWindow(false);
}

plat::Rect CKLVPlotFrame::AdjustPlacement(const plat::Rect& proposed)
{
    CKRect area;
    if (!CKMainWndwLink::GetPlotArea(area))
        return proposed;
    return plat::ClampToArea(proposed, ToRect(area));
}
