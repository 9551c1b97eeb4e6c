#pragma once
// The options dialogs of the power histogram windows ("Exclude..."), modal on
// the window's owner thread:
//   CKPlotFDPwrHistDlg dlg(current);
//   if (dlg.DoModal(window) == CKPlotFDPwrHistDlg::kAccepted) ... dlg.values ...
//
// Both set the level exclusions: a check box and a level edit (dBm, shown
// with two decimals) for "less than" and for "greater than"; typing in an
// edit ticks its box. The spectrum window's dialog adds the frequency band:
// none, include only, or exclude, with start and stop edits whose units
// buttons pick the unit that suits the value (a unit letter typed in an edit
// switches it). "Accept" (and Enter) reads a level only while its box is
// ticked and the band only while a band radio is on; a level or frequency
// that is not a finite number, or a band whose stop is not above its start,
// is refused: the error is shown and the dialog stays open. "Cancel", Escape
// and the close box end it with kCancelled and change nothing.

#include "framework/CKUnitsButton.h"
#include "platform/Dialog.h"

#include <memory>
#include <string>

// The options the dialogs show and the windows apply.
struct CKPwrHistOptions {
    bool excludeLess = false;
    float lessLevel = 0.0f; // dBm
    bool excludeGreater = false;
    float greaterLevel = 0.0f; // dBm
    // Spectrum window only.
    bool bandActive = false;
    bool bandExclude = false;
    double bandStart = 0.0; // Hz
    double bandStop = 0.0;  // Hz
    friend bool operator==(const CKPwrHistOptions&, const CKPwrHistOptions&) = default;
};

class CKPlotPwrHistDlg : public plat::Dialog {
public:
    static constexpr int kCancelled = 0;
    static constexpr int kAccepted = 1;

    // In: what the dialog shows. Out, after kAccepted: what the user set.
    CKPwrHistOptions values;

    void OnAcceptButton();

protected:
    // The controls of the level part and the buttons.
    struct LevelIds {
        int lessBox, lessEdit, greaterBox, greaterEdit, accept, cancel;
    };
    CKPlotPwrHistDlg(const plat::DialogTemplate& tpl, const CKPwrHistOptions& current, LevelIds ids,
                     const char* className);

    bool OnInitDialog() override;
    void OnOK() override { OnAcceptButton(); }
    void OnCancel() override { EndDialog(kCancelled); }
    void OnClose() override { EndDialog(kCancelled); }

    // The spectrum dialog's band: filled after the levels, read after them.
    virtual void InitBand() {}
    virtual void ReadBand(CKPwrHistOptions&) {}

private:
    LevelIds ids_;
    const char* className_;
};

class CKPlotTDPwrHistDlg : public CKPlotPwrHistDlg {
public:
    explicit CKPlotTDPwrHistDlg(const CKPwrHistOptions& current);
};

class CKPlotFDPwrHistDlg : public CKPlotPwrHistDlg {
public:
    explicit CKPlotFDPwrHistDlg(const CKPwrHistOptions& current);
    ~CKPlotFDPwrHistDlg() override;

    // Start and stop frequency, MHz at first.
    std::unique_ptr<CKUnitsButton> startUnits, stopUnits;

protected:
    void InitBand() override;
    void ReadBand(CKPwrHistOptions& v) override;
};
