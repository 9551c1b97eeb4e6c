#pragma once

#include "platform/Geometry.h"
#include "platform/Painter.h"
#include "platform/Picture.h"

#include <cstdint>

// The light face colour of the desktop's 3-D controls, which an off-screen
// surface is cleared to.
inline constexpr plat::Rgb kColor3DLight = plat::MakeRgb(227, 227, 227);

// A memory drawing surface in which a display composes a whole frame before
// copying it to its picture, so the frame appears at once. Draw on it with a
// plat::Painter on `bitmap`.
class CKOffScreenDC {
public:
    int32_t width = 0;
    int32_t height = 0;
    plat::Picture bitmap;

    // A 10 x 10 surface, cleared. Code 1 when it cannot be made.
    void Initialize();
    // A new size replaces the surface with a cleared one; the current size
    // keeps it. "Invalid width.", "Invalid height.", code 1.
    void SetSize(int newHeight, int newWidth);
    // Fills the surface with kColor3DLight.
    void Clear();
    // Copies the surface from its origin to (x, y) of the target, unscaled; a
    // width or height of 0 means the surface's own. Nothing while the surface
    // is empty.
    void BlitTo(plat::Painter& target, int x, int y, int w, int h) const;
};
