/*
 * Keeps the texts and progress bars of a bar's panes under one mutex, so threads can set them
 * while others read copies. SetPanes comes first, as it sizes the parallel lists that pane indexes
 * are checked against. Each successful change ends in ChangedLocked, which queues a notice for the
 * listener unless one is already pending. Notices arrive only while a shared_ptr owns the object.
 */
#include "platform/StatusPanes.h"

#include "platform/Gui.h"

#include <algorithm>

namespace plat {

void StatusPanes::SetPanes(std::vector<int> rightEdges)
{
    std::lock_guard<std::mutex> hold(lock_);
    // Old texts and bars are dropped, even when the number of panes stays the same.
    state_.texts.assign(rightEdges.size(), std::string());
    state_.bars.assign(rightEdges.size(), Bar());
    state_.rightEdges = std::move(rightEdges);
    ChangedLocked();
}

int StatusPanes::PaneCount() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return static_cast<int>(state_.rightEdges.size());
}

bool StatusPanes::SetText(int pane, const std::string& text)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (pane < 0 || pane >= static_cast<int>(state_.texts.size()))
        return false;
    state_.texts[pane] = text;
    ChangedLocked();
    return true;
}

std::string StatusPanes::Text(int pane) const
{
    std::lock_guard<std::mutex> hold(lock_);
    if (pane < 0 || pane >= static_cast<int>(state_.texts.size()))
        return std::string();
    return state_.texts[pane];
}

bool StatusPanes::AddProgress(int pane, Rgb colour)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (pane < 0 || pane >= static_cast<int>(state_.bars.size()))
        return false;
    Bar bar;
    bar.exists = true;
    bar.colour = colour;
    state_.bars[pane] = bar;
    ChangedLocked();
    return true;
}

bool StatusPanes::HasProgress(int pane) const
{
    std::lock_guard<std::mutex> hold(lock_);
    return pane >= 0 && pane < static_cast<int>(state_.bars.size()) && state_.bars[pane].exists;
}

bool StatusPanes::SetProgressRange(int pane, int minimum, int maximum)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (pane < 0 || pane >= static_cast<int>(state_.bars.size()) || !state_.bars[pane].exists)
        return false;
    Bar& bar = state_.bars[pane];
    bar.minimum = minimum;
    // A maximum below the minimum is raised to it, since std::clamp needs ordered bounds: 10 and 5
    // give the range 10 to 10.
    bar.maximum = std::max(minimum, maximum);
    bar.position = std::clamp(bar.position, bar.minimum, bar.maximum);
    ChangedLocked();
    return true;
}

bool StatusPanes::SetProgressPos(int pane, int position)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (pane < 0 || pane >= static_cast<int>(state_.bars.size()) || !state_.bars[pane].exists)
        return false;
    Bar& bar = state_.bars[pane];
    bar.position = std::clamp(position, bar.minimum, bar.maximum);
    // Counts every accepted call, even one that leaves the position unchanged.
    ++bar.updates;
    ChangedLocked();
    return true;
}

StatusPanes::Bar StatusPanes::Progress(int pane) const
{
    std::lock_guard<std::mutex> hold(lock_);
    if (pane < 0 || pane >= static_cast<int>(state_.bars.size()))
        return Bar();
    return state_.bars[pane];
}

StatusPanes::State StatusPanes::Snapshot() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return state_;
}

Rect StatusPanes::PaneRect(const std::vector<int>& rightEdges, int pane, int barWidth,
                           int barHeight)
{
    if (pane < 0 || pane >= static_cast<int>(rightEdges.size()))
        return Rect{};
    int left = pane == 0 ? 0 : rightEdges[pane - 1];
    // A negative edge reaches to the bar's end. Edges 100, 200, -1 in a bar 150 wide give 0-100,
    // 100-150 and an empty 150-150.
    int right = rightEdges[pane] < 0 ? barWidth : rightEdges[pane];
    left = std::min(left, barWidth);
    right = std::clamp(right, left, barWidth);
    return {left, 0, right, barHeight};
}

void StatusPanes::SetListener(std::function<void()> onChange)
{
    std::lock_guard<std::mutex> hold(lock_);
    listener_ = onChange ? std::make_shared<std::function<void()>>(std::move(onChange)) : nullptr;
    // A notice still queued for the old listener will do nothing, so the next change must be free
    // to post one for the new.
    noticePosted_ = false;
}

void StatusPanes::ChangedLocked()
{
    if (!listener_ || noticePosted_)
        return;
    // Held weakly, so a queued notice does not keep the object alive.
    std::weak_ptr<StatusPanes> weak = weak_from_this();
    std::shared_ptr<std::function<void()>> listener = listener_;
    // Posting only queues the notice: no wait for the GUI thread.
    noticePosted_ = Gui::Post([weak, listener] {
        std::shared_ptr<StatusPanes> self = weak.lock();
        if (!self)
            return;
        {
            std::lock_guard<std::mutex> hold(self->lock_);
            // A listener replaced meanwhile gets its own notice.
            if (self->listener_ != listener)
                return;
            // Cleared before the call, so a change made while the listener runs posts a new
            // notice. The lock is released first too, so the listener may call the getters.
            self->noticePosted_ = false;
        }
        (*listener)();
    });
}

} // namespace plat
