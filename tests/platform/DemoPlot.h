/*
 * Mouse, key, focus and menu handlers turn what they get into short texts and pass them to Record,
 * which adds the calling thread's id; a test collects them in order through Take. A left press
 * takes the capture and opens the band, moves stretch it while the capture lasts, and the release
 * ends both. The list of texts is shared between threads under one lock.
 */
#pragma once
// A worker's plot window in small, for the tests of what plot windows ask of
// the platform: a zoom drag with a rubber band, a context menu on the right
// button, keys and focus. It writes down what reaches it and on which thread.

#include "platform/Prompter.h"
#include "platform/Window.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lvtest {

constexpr int kCopy = 36100, kMarker = 36107, kDelta = 36111;

inline plat::MouseEvent Mouse(plat::MouseEvent::Type type, unsigned button, int x, int y)
{
    plat::MouseEvent e;
    e.type = type;
    e.button = button;
    e.at = {x, y};
    return e;
}

class DemoPlot : public plat::Window {
public:
    struct Seen {
        std::string what;
        std::thread::id thread;
    };
    // Empties the list, so an event is reported once. An entry from a thread other than `owner`
    // gets a suffix, as in "down 5,7 (on another thread)", and no longer equals the plain text.
    std::vector<std::string> Take(std::thread::id owner)
    {
        std::lock_guard<std::mutex> hold(lock_);
        std::vector<std::string> out;
        for (const Seen& s : seen_)
            out.push_back(s.thread == owner ? s.what : s.what + " (on another thread)");
        seen_.clear();
        return out;
    }
    std::vector<plat::MenuItem> menu = {
        plat::MenuItem::Command(kCopy, "Copy Image"), plat::MenuItem::Separator(),
        plat::MenuItem::Command(kMarker, "Marker 1"), plat::MenuItem::Command(kDelta, "Marker Delta")};

protected:
    void OnMouse(const plat::MouseEvent& e) override
    {
        const std::string at = std::to_string(e.at.x) + "," + std::to_string(e.at.y);
        if (e.type == plat::MouseEvent::Down && e.button == plat::mouse::Left) {
            Record("down " + at);
            SetCapture();
            start_ = e.at;
            SetRubberBand({e.at.x, e.at.y, e.at.x + 1, e.at.y + 1});
        } else if (e.type == plat::MouseEvent::Move) {
            Record("move " + at);
            // Ordered corners for a drag in any direction: from 10,10 to 4,12 gives {4, 10, 11,
            // 13}.
            if (HasCapture())
                SetRubberBand({std::min(start_.x, e.at.x), std::min(start_.y, e.at.y),
                               std::max(start_.x, e.at.x) + 1, std::max(start_.y, e.at.y) + 1});
        } else if (e.type == plat::MouseEvent::Up && e.button == plat::mouse::Left) {
            // The capture must be asked about before it is released, or a finished drag would read
            // "up".
            Record(HasCapture() ? "zoom to " + at : "up " + at);
            ReleaseCapture();
            ClearRubberBand();
        } else if (e.type == plat::MouseEvent::Down && e.button == plat::mouse::Right) {
            Record("right " + at);
            TrackPopupMenu(menu, e.at);
            Record("after the menu");
        }
    }
    void OnKey(const plat::KeyEvent& e) override
    {
        Record("key " + std::to_string(e.key) + " x" + std::to_string(e.repeat));
    }
    void OnCancelMode() override
    {
        Record("cancel");
        ClearRubberBand();
    }
    void OnWindowFocus(bool gained) override { Record(gained ? "focus" : "focus lost"); }
    void OnMenuClosed() override { Record("menu closed"); }
    void OnMenuCommand(int id) override { Record("command " + std::to_string(id)); }

private:
    // Locks for the push alone: the mutex is not recursive, so a handler holding it across
    // TrackPopupMenu would deadlock on an event recorded meanwhile on its thread.
    void Record(std::string what)
    {
        std::lock_guard<std::mutex> hold(lock_);
        seen_.push_back({std::move(what), std::this_thread::get_id()});
    }
    std::mutex lock_;
    std::vector<Seen> seen_;
    plat::Point start_;
};

} // namespace lvtest
