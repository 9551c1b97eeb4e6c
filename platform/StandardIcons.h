#pragma once
// The platform style's own small pictures (media transport symbols), for
// toolbars. GUI thread only.

#include "platform/Picture.h"

namespace plat {

enum class StandardIcon {
    MediaPlay,
    MediaStop,
    MediaPause,
    MediaSeekForward,
    MediaSeekBackward,
};

// The style's picture scaled into `width` x `height`, or a null picture when
// no style is at hand (no application object, as in headless tests).
Picture StandardIconPicture(StandardIcon icon, int width, int height);

} // namespace plat
