/*
 * Routes posting, thread checks and modal loops to the held UiThread, or to Gui when the pointer
 * is null.
 */
#include "platform/Owner.h"

#include "platform/Gui.h"
#include "platform/UiThread.h"

namespace plat {

Owner Owner::Current()
{
    return Owner(UiThread::Current());
}

bool Owner::Post(std::function<void()> fn) const
{
    return thread_ ? thread_->Post(std::move(fn)) : Gui::Post(std::move(fn));
}

bool Owner::IsCurrent() const
{
    return thread_ ? thread_->IsCurrent() : Gui::IsGuiThread();
}

bool Owner::RunModalLoop(const std::function<bool()>& done) const
{
    // Off the owner thread no loop starts and `done` is not called.
    if (!IsCurrent())
        return false;
    return thread_ ? thread_->RunModalLoop(done) : Gui::RunUntil(done);
}

} // namespace plat
