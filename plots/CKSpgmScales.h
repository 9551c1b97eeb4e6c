#pragma once
// Drawing shared by the playback spectrogram displays: the frequency scale
// below a picture and the symbol of a fixed marker.

#include "platform/Geometry.h"
#include "platform/Painter.h"

// Ticks and labels of the frequency scale below `picture` and its title 20
// pixels below the picture's bottom. The labels are tenths of the span: 2 for
// a picture up to 100 pixels wide, 3 up to 300, 6 up to 500, else 11. Axis
// mode 1 labels absolute frequencies; otherwise frequencies relative to the
// reference, or -span/2..+span/2 with centreRelative (then also a "0" below
// the middle when fewer than 11 labels are shown).
void PaintSpgmFreqScale(plat::Painter& dc, const plat::Rect& picture, double start, double stop,
                        double reference, int axisMode, bool centreRelative);

// A marker at (x, y): a 7 x 7 square, filled black (white when the marker is
// held at an edge), and a 13-pixel cross, both in `colour`.
void PaintSpgmMarker(plat::Painter& dc, int x, int y, plat::Rgb colour, bool heldAtEdge);
