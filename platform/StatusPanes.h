#pragma once
// The state of a status bar: panes with fixed right edges, their texts and the
// progress bars embedded in some of them. Any thread may change it; a change
// takes a short lock and never waits for the GUI: the view is told by one
// coalesced post and then reads the whole state.

#include "platform/Geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

class StatusPanes : public std::enable_shared_from_this<StatusPanes> {
public:
    struct Bar {
        bool exists = false;
        int minimum = 0;
        int maximum = 100;
        int position = 0;
        Rgb colour = MakeRgb(0, 120, 215);
        // Every position sent to the bar counts, changed or not.
        int updates = 0;
    };
    struct State {
        // Right edges in pixels from the bar's left; -1 runs to the right end.
        std::vector<int> rightEdges;
        std::vector<std::string> texts;
        std::vector<Bar> bars;
    };

    static std::shared_ptr<StatusPanes> Make() { return std::shared_ptr<StatusPanes>(new StatusPanes); }

    // Replaces the panes; their texts start empty and no bar is embedded.
    void SetPanes(std::vector<int> rightEdges);
    int PaneCount() const;

    // False for a pane that does not exist.
    bool SetText(int pane, const std::string& text);
    std::string Text(int pane) const;

    // Embeds a progress bar (range 0..100, position 0) in a pane.
    bool AddProgress(int pane, Rgb colour);
    bool HasProgress(int pane) const;
    // False without a bar in the pane. The position is kept within the range.
    bool SetProgressRange(int pane, int minimum, int maximum);
    bool SetProgressPos(int pane, int position);
    Bar Progress(int pane) const;

    State Snapshot() const;

    // The pane's rectangle in a bar of the given size: from the previous
    // pane's right edge to its own (the last one to the bar's end), cut at
    // the bar's end.
    static Rect PaneRect(const std::vector<int>& rightEdges, int pane, int barWidth, int barHeight);
    // Where an embedded bar sits: its pane less 2 pixels on every side.
    static Rect ProgressRect(const Rect& pane) { return pane.Deflate(2); }

    // GUI thread: `onChange` runs on the GUI thread after changes, once for
    // any number of them. Null stops the notices.
    void SetListener(std::function<void()> onChange);

private:
    StatusPanes() = default;
    // With the lock held: asks for one notice unless one is on its way.
    void ChangedLocked();

    mutable std::mutex lock_;
    State state_;
    std::shared_ptr<std::function<void()>> listener_;
    bool noticePosted_ = false;
};

} // namespace plat
