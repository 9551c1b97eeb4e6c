#pragma once
// Drawing shared by the playback spectrogram displays: the frequency scale
// below a picture, the scale beside it and the symbol of a fixed marker.

#include "plots/CKPlot2D.h"

#include "platform/Geometry.h"
#include "platform/Painter.h"

#include <optional>
#include <vector>

// The texts of a frequency scale where PaintSpgmFreqScale draws them, in the
// display's upright font.
struct CKSpgmFreqScaleText {
    CKPlotLabel title;
    // Each centred below its tick, from the left.
    std::vector<CKPlotLabel> labels;
    // The "0" of a centred relative axis below the middle, where no label
    // of the others stands; it has no tick.
    std::optional<CKPlotLabel> middleZero;
};

// The frequency scale below `picture`, in `font` (the display's upright
// one): its title 20 pixels below the picture's bottom, labels at tenths of
// the span: at most 2 for a picture up to 100 pixels wide, 3 up to 300, 6 up
// to 500, else 11, and fewer (every second, fifth or tenth division) where
// that many would meet; where even the two ends would meet, the first only.
// Axis mode 1 labels absolute frequencies; otherwise frequencies relative to
// the reference, or -span/2..+span/2 with centreRelative (then also a "0"
// below the middle when that is not a division shown and there is room).
CKSpgmFreqScaleText SpgmFreqScaleText(const plat::Rect& picture, double start, double stop, double reference,
                                      int axisMode, bool centreRelative, const plat::Font& font);

// Ticks and texts of that scale.
void PaintSpgmFreqScale(plat::Painter& dc, const plat::Rect& picture, double start, double stop,
                        double reference, int axisMode, bool centreRelative, const plat::Font& font);

// A scale left of `picture`: labels[0], its title, in `verticalFont`; each
// label after it in `font`, with a black tick at its height from
// `tickFrom` to `tickTo` pixels left of the picture.
void PaintSpgmSideScale(plat::Painter& dc, const plat::Rect& picture, const std::vector<CKPlotLabel>& labels,
                        const plat::Font& font, const plat::Font& verticalFont, int tickFrom, int tickTo);

// A marker at (x, y): a 7 x 7 square, filled black (white when the marker is
// held at an edge), and a 13-pixel cross, both in `colour`.
void PaintSpgmMarker(plat::Painter& dc, int x, int y, plat::Rgb colour, bool heldAtEdge);
