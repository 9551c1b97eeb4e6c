#pragma once
// Dialog templates: controls, their ids, kinds, rectangles in dialog units,
// texts and styles.

#include "platform/WindowTemplate.h"

namespace res {

// "Export IQ Data to a File": the output name with Browse, the Agilent
// layout switch, all time or a start and stop time with their units, and
// Export and Cancel.
const plat::DialogTemplate& ExportDlgTemplate();

// "About Lumivra": icon, picture, the product-and-version line (set at run
// time), a three-line notice and OK.
const plat::DialogTemplate& AboutBoxTemplate();

// "Input": the three kinds of input (a separately named I and Q pair, one
// file of any format, a WARP recording) with their names and browse buttons,
// what the chosen file's header says, and Apply and Cancel.
const plat::DialogTemplate& InputDlgTemplate();

// "Text File Format": the column layout of a text or CSV recording and, for
// layouts without a time column, its sample rate.
const plat::DialogTemplate& TextFileDlgTemplate();

// "Markers": the markers of the recording in a list with tab stops.
const plat::DialogTemplate& MarkerDlgTemplate();

// "Axes Limits" (template AxesLimitsDialog): per axis its title, an "Auto
// Scale" / "Manual Scale" radio pair and "Min" and "Max" edits; the bar
// width with its unit in a frame of its own; "Accept" and "Cancel".
const plat::DialogTemplate& AxesLimitsTemplate();

// "New Playback Time Overview Start/Stop Dialog" (template TdInputDialog):
// the start and stop times, "Play All Samples- No Spacing", "ACCEPT" and
// "Cancel".
const plat::DialogTemplate& TdInputTemplate();

} // namespace res
