#pragma once
// "Persistence Spectrum Trace Marker": whether the trace marker is on and the
// frequency it reads, in a unit the units button offers (MHz first, then the
// unit that suits the frequency). Typing in the edit ticks "Marker on", and a
// unit letter typed there switches the unit. It runs modally on the
// persistence window's owner thread:
//   CKPersSpecMarkerDlg dlg(on, freq);
//   if (dlg.DoModal(window) == CKPersSpecMarkerDlg::kAccepted) ... dlg.on, dlg.freq ...
//
// "Accept" (and Enter) takes the box and, while it is ticked, the number in
// the edit times the unit; a text that is not a number keeps the frequency.
// "Cancel", Escape and the close box end with kCancelled.

#include "framework/CKUnitsButton.h"
#include "platform/Dialog.h"

#include <memory>

class CKPersSpecMarkerDlg : public plat::Dialog {
public:
    static constexpr int kCancelled = 0;
    static constexpr int kAccepted = 1;

    CKPersSpecMarkerDlg(bool on, double freq);
    ~CKPersSpecMarkerDlg() override;

    // In: what the dialog shows; out after kAccepted: what the user chose.
    bool on;
    double freq; // Hz

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void Accept();

    std::unique_ptr<CKUnitsButton> units_;
};
