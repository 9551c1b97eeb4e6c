#pragma once
// Qt helpers shared inside the platform layer, and the way tests reach the
// real widgets of a window's view. GUI thread only.

#include "platform/Cursor.h"
#include "platform/Menu.h"
#include "platform/Painter.h"

#include <cstdint>
#include <optional>

#include <QFont>
#include <QMargins>
#include <QMenu>

class QWidget;
class QProgressBar;
class QRect;

namespace plat {

QFont MakeQFont(const Font& font);
// Adds the items (with check marks, sub-menus, separators) to `menu`; each
// command's action carries its id as data.
void FillQMenu(QMenu& menu, const std::vector<MenuItem>& items);

// Where top-level `top` and the window system's frame around it are on the
// screen. Under X11 the toolkit measures the window manager's frame once and
// keeps the measure until the window is next configured; measured while the
// manager is still building the frame it is a dot (its frame window as first
// made) or the frame of an earlier size. A frame that does not enclose the
// window, or is thicker than any window manager draws, is not known yet: the
// window's own rectangle stands for it then.
QRect FrameOnScreen(const QWidget& top);
// Whether a window manager runs (under X11; elsewhere the platform places
// windows itself, and this is true): without one, nothing maximises a
// window or gives it a frame.
bool WindowManagerRuns();
// Under X11: when the X server still holds `letGo` for the top-level window
// while the toolkit believes it asked for and got its present size (a window
// manager busy placing the window can let a request of the program's go),
// that size is asked for again; true when it was. Elsewhere false.
bool AskAgainForSizeNotHeld(const QWidget& top, QSize letGo);
// Under X11: asks the window manager for the frame it will put around
// top-level `top` (EWMH _NET_REQUEST_FRAME_EXTENTS), before the window is
// first shown; the answer comes later, as FrameExtents. False elsewhere.
bool RequestFrameExtents(const QWidget& top);
// Under X11: the frame's title bar and borders that the window manager has
// told for top-level `top` (EWMH _NET_FRAME_EXTENTS), asked of the X server
// itself; none before it has told them, and none elsewhere.
std::optional<QMargins> FrameExtents(const QWidget& top);

// The top-level widget of the view of window `handle`; null without a view.
QWidget* QtViewWidget(std::uint64_t handle);
// Whether `widget` is the top-level widget of a window's view.
bool IsViewWindow(const QWidget* widget);
// The widget of control `id` in that view; for a property page, `handle` is
// the page's.
QWidget* QtControlWidget(std::uint64_t handle, int id);
// The widget showing the picture of window (or page) `handle`, which takes
// its mouse and keys; null without a view.
QWidget* QtSurfaceWidget(std::uint64_t handle);
// The cursor the view of window `handle` shows now.
std::optional<Cursor> QtShownCursor(std::uint64_t handle);
// The progress bar embedded in status-bar pane `pane` of frame `handle`.
QProgressBar* QtStatusBarProgress(std::uint64_t handle, int pane);

} // namespace plat
