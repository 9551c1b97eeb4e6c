#pragma once
// Dialog templates: controls, their ids, kinds, rectangles in dialog units,
// texts and styles.

#include "platform/WindowTemplate.h"

namespace res {

// "About Lumivra": icon, picture, the product-and-version line (set at run
// time), a three-line notice and OK.
const plat::DialogTemplate& AboutBoxTemplate();

// "Axes Limits" (template AxesLimitsDialog): per axis its title, an "Auto
// Scale" / "Manual Scale" radio pair and "Min" and "Max" edits; the bar
// width with its unit in a frame of its own; "Accept" and "Cancel".
const plat::DialogTemplate& AxesLimitsTemplate();

// "New Playback Time Overview Start/Stop Dialog" (template TdInputDialog):
// the start and stop times, "Play All Samples- No Spacing", "ACCEPT" and
// "Cancel".
const plat::DialogTemplate& TdInputTemplate();

} // namespace res
