#pragma once
// The toolbar's button pictures, 16 x 15 pixels. Play, stop, pause and the
// two seeks are the platform style's media symbols (play reverse is the play
// symbol mirrored); the rest are drawn here. Without a style (headless runs)
// every picture is drawn here.

#include "platform/Picture.h"

namespace res {

constexpr int kToolButtonWidth = 16;
constexpr int kToolButtonHeight = 15;

// The picture of toolbar command `commandId`; a null picture for an id that
// has no button. GUI thread (the style's pictures are made there).
plat::Picture ToolBarImage(int commandId);

// The picture drawn in code, whatever the style offers.
plat::Picture DrawToolBarImage(int commandId);

} // namespace res
