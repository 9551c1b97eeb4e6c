#pragma once
// The GUI-thread half of a window. A model never calls its view: it posts
// snapshots, which the GUI thread applies (creating the view on the first
// one); the view posts user input back through the link.

#include "platform/Owner.h"
#include "platform/WindowState.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace plat {

class Window;

class WindowView {
public:
    virtual ~WindowView() = default;
    // GUI thread: shows the state, without posting any input back.
    virtual void Apply(const WindowSnapshot& snapshot) = 0;
};

// Shared by a model and its view for as long as either needs it.
struct ViewLink {
    Owner owner = Owner::GuiThread();
    std::uint64_t handle = 0;
    // Owner thread only: the model, valid while `alive` can be locked.
    std::weak_ptr<void> alive;
    Window* model = nullptr;
    // GUI thread only.
    std::unique_ptr<WindowView> view;
    bool destroyed = false;
};

// Any thread: posts user input to the model's owner. False when the owner
// does not serve; the input is dropped, as a closed window drops it.
bool DeliverToOwner(const std::shared_ptr<ViewLink>& link, ViewEvent event);
// The same, with `atDelivery` run on the owner just before the event is
// dispatched (a view that keeps adding to an event until it is taken).
bool DeliverToOwner(const std::shared_ptr<ViewLink>& link, ViewEvent event,
                    std::function<void(ViewEvent&)> atDelivery);

} // namespace plat
