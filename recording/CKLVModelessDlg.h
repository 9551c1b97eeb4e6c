#pragma once
// What the modeless dialogs of the recording subsystem share (Input,
// Markers): they are created once by the UI manager thread, owned by it, and
// only shown and hidden. Cancel and the close box bring the main window (the
// dialog's parent) to the front and hide the dialog; nothing is sent.

#include "platform/Dialog.h"

#include <string>

class CKLVModelessDlg : public plat::Dialog {
public:
    using plat::Dialog::Dialog;

protected:
    // Cancel, Escape and the close box.
    void OnCancel() override;
    // Brings the main window to the front and hides the dialog.
    void HideDialog();
    // A warning box with `caption`, set to the foreground.
    static void WarningBox(const std::string& text, const char* caption);
};
