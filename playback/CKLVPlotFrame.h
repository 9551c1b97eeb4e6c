#pragma once
// The frame window of a plot manager ("2D Plots", "3D Plots"): a top-level
// frame whose child area holds the manager's plot windows, with the menu
// "Plots" ("Tile Vertical", "Tile Horizontal", "Cascade") that chooses how
// they are laid out. It belongs to the manager's thread.
//
// While the frame overlaps the main window's plot area, every move and size
// keeps it within that area vertically (plat::ClampToArea); closing it only
// hides it. Maximised or minimised by the user, it is the window manager's
// to place until the user restores it, as any window is.

#include "framework/CKGeometry.h"
#include "platform/FrameWindow.h"

#include <functional>
#include <string>

class CKLVPlotFrame : public plat::FrameWindow {
public:
    // Called with the arrangement a menu command chose: 1 "Tile Vertical"
    // (stacked), 3 "Tile Horizontal" (side by side), 2 "Cascade".
    using ArrangeHandler = std::function<void(int arrangement)>;

    explicit CKLVPlotFrame(ArrangeHandler onArrange);

    // The hidden frame at `rect` (screen pixels), with its icon and menu.
    bool Create(const std::string& title, const CKRect& rect);

    static plat::Rect ToRect(const CKRect& r) { return {r.left, r.top, r.right, r.bottom}; }

    // Runs on the frame's thread after a move or size of the frame, and after
    // the platform has reported the frame's real geometry (the size of the
    // child area may change only then).
    std::function<void()> onResized;
    // Runs on the frame's thread whenever the frame may have moved, changed
    // size, or been shown or hidden, whoever did it.
    std::function<void()> onPlaced;
    static CKRect ToCKRect(const plat::Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

protected:
    void OnMenuCommand(int id) override;
    void OnClose() override;
    void OnSize(int width, int height) override;
    void OnMove(int x, int y) override;
    void OnShowWindow(bool show) override;
    void DispatchEvent(const plat::ViewEvent& event) override;
    plat::Rect AdjustPlacement(const plat::Rect& proposed) override;

private:
    ArrangeHandler onArrange_;
};
