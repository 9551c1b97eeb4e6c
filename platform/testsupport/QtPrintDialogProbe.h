#pragma once
// For tests on a QtBackend: the print dialog that is up and the dialogs it
// opens. GUI thread only; nothing in the program calls it.

namespace plat::probe {

// Whether the modal window on top is a print dialog.
bool PrintDialogShown();
// Presses the Properties button of that print dialog, as the user does (the
// printer's properties open over it, in a loop of their own); false without
// a print dialog or with the button disabled.
bool PrintDialogOpenProperties();
// Whether the modal window on top is a dialog that a print dialog opened
// (its printer's properties).
bool PrintSubDialogShown();

} // namespace plat::probe
