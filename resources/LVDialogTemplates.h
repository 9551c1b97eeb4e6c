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

// "Search Results": the "Search Type" and "Parameter" choosers, the result
// lines in a list with its own scroll bar beside it, the count, the sort
// direction, Sort, Undo and Save To File. Both result dialogs use it.
const plat::DialogTemplate& SearchResultsTemplate();

// "Read a Search Results File": the file's path, Browse and Read File.
const plat::DialogTemplate& ReadSearchFileTemplate();

// "Axes Limits" (template AxesLimitsDialog): per axis its title, an "Auto
// Scale" / "Manual Scale" radio pair and "Min" and "Max" edits; the bar
// width with its unit in a frame of its own; "Accept" and "Cancel".
const plat::DialogTemplate& AxesLimitsTemplate();

// "New Playback Time Overview Start/Stop Dialog" (template TdInputDialog):
// the start and stop times, "Play All Samples- No Spacing", "ACCEPT" and
// "Cancel".
const plat::DialogTemplate& TdInputTemplate();

// "Remote Connection": whether remote clients may connect, this computer's
// host name and first IPv4 address, the TCP port, and Apply.
const plat::DialogTemplate& RemoteDlgTemplate();

// "View Spectrogram Settings" (template 113): the frequencies with their
// automatic choice and points, the RBW with its automatic choice, the time
// start, range, padding and points, the power scale, "Accept" and "Cancel";
// six units buttons beside the frequency, RBW and time edits.
const plat::DialogTemplate& ViewSpgmSettingsTemplate();

// "Time Domain Power Histogram Options" (template TDPwrHistDialog): the two
// level exclusions (a check box and an edit each), "Accept" and "Cancel".
const plat::DialogTemplate& TDPwrHistTemplate();

// "Frequency Domain Power Histogram Options" (template FDPwrHistDialog): the
// level exclusions as above, the three band radios, the band's start and stop
// edits with their units buttons, "Accept" and "Cancel".
const plat::DialogTemplate& FDPwrHistTemplate();

// "Persistence Spectrum Trace Marker" (template PersSpecMarkerDialog): the
// "Marker on" box, the frequency edit with its units button (created over a
// hidden frame), "Accept" and "Cancel".
const plat::DialogTemplate& PersSpecMarkerTemplate();

} // namespace res
