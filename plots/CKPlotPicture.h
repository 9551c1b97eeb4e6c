#pragma once
// The off-screen picture of a plot window. The owner draws each frame on
// Canvas() and then presents it; the view blits the presented frame on the
// GUI thread meanwhile. A frame the view may still be showing is never drawn
// on again: the next frame goes to another picture of a small ring, which
// first takes over the latest content (a drawing may add to the previous
// one). The ring's pictures are reused, so steady drawing allocates nothing.
// Owner thread only.

#include "platform/Geometry.h"
#include "platform/Picture.h"

#include <memory>
#include <vector>

namespace plat {
class Window;
}

class CKPlotPicture {
public:
    // Drops every frame and starts one of width x height (at least 1 x 1)
    // filled with `fill`.
    void Resize(int width, int height, plat::Rgb fill);
    int Width() const;
    int Height() const;

    // The picture to draw the next frame on, shown by no view. It holds the
    // latest frame, unless the caller is about to cover all of it anyway
    // (keepLatest false: what it holds is then left undefined). A picture of
    // 1 x 1 before the first Resize.
    plat::Picture& Canvas(bool keepLatest = true);
    // The latest frame, read-only (image files, the clipboard, tests).
    std::shared_ptr<const plat::Picture> Latest();
    // Shows the latest frame in `window`.
    void PresentTo(plat::Window& window);

    // How many pictures the ring holds (for the tests of its reuse).
    std::size_t RingSize() const { return frames_.size(); }

private:
    // The frame the window holds, one in a snapshot on its way to the view
    // and one the view shows, and one to draw on.
    static constexpr std::size_t kMaxFrames = 4;
    std::vector<std::shared_ptr<plat::Picture>> frames_;
    std::size_t current_ = 0;
};
