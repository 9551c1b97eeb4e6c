#pragma once
// The Qt view of a window model (GUI thread only).

#include "platform/Cursor.h"
#include "platform/View.h"

#include <memory>
#include <optional>

class QWidget;
class QProgressBar;

namespace plat {

class QtView final : public WindowView {
public:
    QtView(std::shared_ptr<ViewLink> link, const WindowSnapshot& first);
    ~QtView() override;

    void Apply(const WindowSnapshot& snapshot) override;

    QWidget* Top() const;
    // The widget of control `id` of this window (target = its handle) or of
    // one of its pages (target = the page's handle).
    QWidget* Control(std::uint64_t target, int id) const;
    // The widget that shows the picture of this window or of one of its
    // pages, and takes its mouse and keys.
    QWidget* Surface(std::uint64_t target) const;
    std::optional<Cursor> ShownCursor() const;
    // The progress bar embedded in a status-bar pane of a frame.
    QProgressBar* StatusBar(int pane) const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace plat
