#pragma once
// The program's own images, drawn in code: the product icon and the About
// box's picture.

#include "platform/Picture.h"

namespace res {

// A rounded tile with an I/Q trace and a spectral peak; `size` pixels square.
plat::Picture DrawProductIcon(int size = 32);
// A small spectrum display: dark screen, grid, noise floor and a carrier.
plat::Picture DrawAboutPicture(int width = 72, int height = 64);

} // namespace res
