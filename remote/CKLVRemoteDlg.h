#pragma once
// "Remote Connection": shows and changes the remote manager's two settings,
// whether remote connections are allowed and the TCP port, beside this
// computer's host name and first IPv4 address (for the user to give to the
// client's operator).
//
// The UI manager thread creates it, modeless and hidden, owned by the main
// window, and shows it for File > Remote Connection...; all handlers run on
// that thread and reach the remote manager through blocking get and set
// requests. Apply (or Enter) sets the port, then the allow, so a first allow
// uses the new port; a port outside 1..65535 is refused with a warning and
// nothing is set. Apply, Escape and the close box bring the main window to
// the front and hide the dialog.

#include "platform/Dialog.h"

#include <optional>
#include <string>

class CKLVRemoteDlg : public plat::Dialog {
public:
    static constexpr const char* kInvalidPortText = "The IP port must be a whole number from 1 to 65535.";
    static constexpr const char* kCaption = "Remote Connection";
    static constexpr const char* kUnknownAddress = "unknown";

    CKLVRemoteDlg();

    // Handlers (UI manager thread); each reports its own errors.
    void OnApplyButton();

    // The port a text names: decimal digits with spaces around them, 1 to
    // 65535; nothing for any other text.
    static std::optional<int> ParsePort(const std::string& text);

protected:
    bool OnInitDialog() override;
    // Being shown: centres the dialog and reads the settings, the host name
    // and its address afresh.
    void OnShowWindow(bool show) override;
    void OnOK() override { OnApplyButton(); }
    void OnCancel() override { HideDialog(); }

private:
    void HideDialog();
};
