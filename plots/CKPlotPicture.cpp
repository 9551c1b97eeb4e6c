#include "plots/CKPlotPicture.h"

#include "platform/Painter.h"
#include "platform/Window.h"

#include <algorithm>
#include <atomic>

namespace {

// Nobody but the ring holds the picture. The acquire fence pairs with the
// release of the view's last reference, so its reads of the pixels are over
// before the owner writes them.
bool IsFree(const std::shared_ptr<plat::Picture>& p)
{
    if (p.use_count() != 1)
        return false;
    std::atomic_thread_fence(std::memory_order_acquire);
    return true;
}

} // namespace

void CKPlotPicture::Resize(int width, int height, plat::Rgb fill)
{
    frames_.clear();
    frames_.push_back(
        std::make_shared<plat::Picture>(std::max(width, 1), std::max(height, 1), fill));
    current_ = 0;
}

int CKPlotPicture::Width() const
{
    return frames_.empty() ? 0 : frames_[current_]->Width();
}

int CKPlotPicture::Height() const
{
    return frames_.empty() ? 0 : frames_[current_]->Height();
}

plat::Picture& CKPlotPicture::Canvas(bool keepLatest)
{
    if (frames_.empty())
        Resize(1, 1, plat::MakeRgb(0, 0, 0));
    if (IsFree(frames_[current_]))
        return *frames_[current_];
    const plat::Picture& latest = *frames_[current_];
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        if (i == current_ || !IsFree(frames_[i]))
            continue;
        if (keepLatest) {
            plat::Painter copy(*frames_[i]);
            copy.DrawPicture({0, 0}, latest, {0, 0, latest.Width(), latest.Height()});
        }
        current_ = i;
        return *frames_[i];
    }
    // Every picture is in a view's hands (a slow view): a new one, while the
    // ring has room; otherwise the busy ones leave the ring, and the views
    // free them once they are done.
    if (frames_.size() >= kMaxFrames) {
        std::shared_ptr<plat::Picture> keep = frames_[current_];
        frames_.assign(1, keep);
        current_ = 0;
    }
    frames_.push_back(std::make_shared<plat::Picture>(*frames_[current_]));
    current_ = frames_.size() - 1;
    return *frames_[current_];
}

std::shared_ptr<const plat::Picture> CKPlotPicture::Latest()
{
    if (frames_.empty())
        Resize(1, 1, plat::MakeRgb(0, 0, 0));
    return frames_[current_];
}

void CKPlotPicture::PresentTo(plat::Window& window)
{
    window.Present(Latest());
}
