#pragma once
// "View Spectrogram Settings": the modal dialog of the view spectrogram's
// context menu ("Settings..."), in which the user sets the frequencies (or
// lets them follow the recording's span), the frequency points, the RBW (or
// lets it follow the sample rate), the time start, range, padding and points,
// and the power scale. It runs on the view-spectrogram manager's thread:
//
//     CKLVViewSpgmSettingsDlg dlg(current);
//     if (dlg.DoModal(window) == CKLVViewSpgmSettingsDlg::kAccepted) ... dlg.values ...
//
// The frequency, RBW and time edits carry units buttons; a unit letter typed
// into one of them switches its unit. Typing a frequency (or choosing its
// unit) clears "Automatically choose frequencies", typing an RBW clears
// "Automatically choose RBW". "Accept" (and Enter) checks the values in order
// and reports the first fault, the dialog staying open; "Cancel", Escape and
// the close box end it with kCancelled.

#include "framework/CKUnitsButton.h"
#include "platform/Dialog.h"

#include <memory>

// The values the dialog shows and the view spectrogram applies.
struct CKViewSpgmSettings {
    bool autoRBW = true;
    bool autoFreq = true;
    int freqPoints = 501;
    double startFreq = -1e6; // Hz
    double stopFreq = 1e6;   // Hz
    double rbw = 1e4;        // Hz
    int timePoints = 501;
    double timeStart = 0.0;  // seconds from the start of the recording
    double timeRange = 0.0001;
    double padding = 0.0;
    float powerMin = -75.0f; // dBm
    float powerMax = 0.0f;
    friend bool operator==(const CKViewSpgmSettings&, const CKViewSpgmSettings&) = default;
};

class CKLVViewSpgmSettingsDlg : public plat::Dialog {
public:
    static constexpr int kCancelled = 0;
    static constexpr int kAccepted = 1;

    explicit CKLVViewSpgmSettingsDlg(const CKViewSpgmSettings& current);
    ~CKLVViewSpgmSettingsDlg() override;

    // In: what the dialog shows. Out, after kAccepted: what the user set.
    CKViewSpgmSettings values;

    // Start and stop frequency (MHz at first), RBW (kHz), time start, range
    // and padding (msec); each picks the unit that suits its value when the
    // dialog opens.
    std::unique_ptr<CKUnitsButton> startFreqUnits, stopFreqUnits, rbwUnits;
    std::unique_ptr<CKUnitsButton> timeStartUnits, timeRangeUnits, paddingUnits;

    // The decimals of the time start's edit for a unit factor: those of a
    // microsecond, at least 3.
    static int TimeStartDecimals(double unitsFactor);

    // Accept: reads and checks the values; the first fault is reported.
    void OnAcceptButton();

protected:
    bool OnInitDialog() override;
    void OnOK() override { OnAcceptButton(); }
    void OnCancel() override { EndDialog(kCancelled); }
    void OnClose() override { EndDialog(kCancelled); }

private:
    void Fill(int editId, CKUnitsButton& units, double value);
};
