#pragma once
// The modal dialog in which the user confirms a time selection of the time
// overview before it plays: the start and stop times and whether to play all
// samples without spacing. It runs on the plot window's owner thread:
//   CKTdInputDlg dlg(window);
//   dlg.startTime = ...; dlg.stopTime = ...;
//   if (dlg.DoModal(window) == CKTdInputDlg::kAccepted) ... dlg.playAll ...
//
// "ACCEPT" (and Enter) reads the box and ends with kAccepted; "Cancel",
// Escape and the close box end with kCancelled. Either way the window that
// holds the plot comes to the front.

#include "platform/Dialog.h"

#include <string>

// A time for the dialog: "%3.3f" with the unit by the value, "secs" for 1 s
// and above and for anything below 1e-12 s (zero and negative times
// included), else "psecs", "nsecs", "usecs" or "msecs".
std::string FormatTimeText(double seconds);

class CKTdInputDlg : public plat::Dialog {
public:
    static constexpr int kCancelled = 0;
    static constexpr int kAccepted = 1;

    // `parent`: the window the selection belongs to; the window that holds
    // it comes to the front on ACCEPT. May be null.
    explicit CKTdInputDlg(plat::Window* parent = nullptr);

    double startTime = 0.0; // seconds
    double stopTime = 0.0;
    bool playAll = true;    // "Play All Samples- No Spacing"

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void Accept();
    void RaiseHolder();
    plat::Window* parent_;
};
