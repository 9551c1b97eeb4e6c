#pragma once
// The search set-up dialogs: "Carrier Search", "Pulse Search", "Standard
// Search" and "Waveform Search" (modeless, shown for the Search menu's
// commands) and the modal "LTE Parameters" of the Standard Search dialog.
// Apply turns the dialog's search on (the other kinds off) and sends its
// settings; the search itself starts with Search Start.
//
// The LTE parameters belong to the search session (its copy is what an LTE
// search builds its reference from): the Standard Search dialog reads them
// with its other values; "Accept" in "LTE Parameters" sends the two chosen
// types to the session at once, and Apply with LTE checked sends all three
// again, through the session's queue, where CKLTEInfo's checks refuse a bad
// type. No dialog writes CKLTEInfo.

#include "search/CKLVSearchDlg.h"

#include <atomic>
#include <memory>
#include <string>

class CKUnitsButton;

class CKLVCarrierSearchDlg : public CKLVSearchDlg {
public:
    CKLVCarrierSearchDlg();
    ~CKLVCarrierSearchDlg() override;

    void OnApplyButton();
    CKUnitsButton* GetRBWUnits() const { return rbwUnits.get(); }

protected:
    bool OnInitDialog() override;
    void OnShowWindow(bool show) override;
    std::optional<TimeFields> Times() const override;
    void OnOK() override { OnApplyButton(); }

private:
    void OnRBWChange();
    void OnTimeChange(CKUnitsButton* button, int editId);

    std::unique_ptr<CKUnitsButton> rbwUnits;
    std::unique_ptr<CKUnitsButton> startUnits;
    std::unique_ptr<CKUnitsButton> stopUnits;
};

class CKLVPulseSearchDlg : public CKLVSearchDlg {
public:
    CKLVPulseSearchDlg();
    ~CKLVPulseSearchDlg() override;

    void OnApplyButton();

protected:
    bool OnInitDialog() override;
    void OnShowWindow(bool show) override;
    std::optional<TimeFields> Times() const override;
    void OnOK() override { OnApplyButton(); }

private:
    void OnTimeChange(CKUnitsButton* button, int editId);

    std::unique_ptr<CKUnitsButton> startUnits;
    std::unique_ptr<CKUnitsButton> stopUnits;
};

// "LTE Parameters": the bandwidth type (1-6: "1.4 MHz" .. "20 MHz") and the
// cyclic prefix type (1 "Normal", 2 "Extended"). Set the two types before
// DoModal; Accept stores the selected positions + 1 (a list without a
// selection keeps its value) and ends with IdOk, Cancel ends with IdCancel.
class CKLVLTEParamsDlg : public plat::Dialog {
public:
    CKLVLTEParamsDlg();

    int bandwidthType = 3;
    int cyclicPrefixType = 1;

protected:
    bool OnInitDialog() override;
    void OnOK() override { OnAccept(); }

private:
    void OnAccept();
};

class CKLVStandardSearchDlg : public CKLVSearchDlg {
public:
    static constexpr const char* kNoStandard =
        "No communications standard selected. Please select at least one communications standard.";

    CKLVStandardSearchDlg();
    ~CKLVStandardSearchDlg() override;

    void OnApplyButton();
    void OnLTEParamsButton();
    // The LTE Parameters dialog while it runs, else null (any thread).
    CKLVLTEParamsDlg* GetLTEParamsDlg() const { return lteDlg.load(); }

    // The dialog's copy of the LTE parameters: read from the session when
    // shown, changed (and sent) by "LTE Parameters", sent by Apply.
    int lteBandwidthType = 3;
    int lteCyclicPrefixType = 1;
    int lteModulationType = 2;

protected:
    bool OnInitDialog() override;
    void OnShowWindow(bool show) override;
    std::optional<TimeFields> Times() const override;
    void OnOK() override { OnApplyButton(); }

private:
    void OnStepChange(CKUnitsButton* button, int editId);
    void OnTimeChange(CKUnitsButton* button, int editId);

    bool filling = false;
    std::atomic<CKLVLTEParamsDlg*> lteDlg{nullptr};
    std::unique_ptr<CKUnitsButton> carrierUnits;
    std::unique_ptr<CKUnitsButton> rangeUnits;
    std::unique_ptr<CKUnitsButton> incrementUnits;
    std::unique_ptr<CKUnitsButton> startUnits;
    std::unique_ptr<CKUnitsButton> stopUnits;
};

class CKLVWaveformSearchDlg : public CKLVSearchDlg {
public:
    static constexpr const char* kNoFile = "No waveform file selected. Please select a file.";
    // With "All Files", as the program's other Browse dialogs have.
    static constexpr const char* kFilter = "IQ Files (*.kiq;*.tiq)|*.kiq;*.tiq|All Files (*.*)|*.*||";

    CKLVWaveformSearchDlg();
    ~CKLVWaveformSearchDlg() override;

    void OnApplyButton();
    void OnBrowseButton();

    // The waveform recording to search for; empty until chosen or shown.
    std::string waveformFileName;

protected:
    bool OnInitDialog() override;
    void OnShowWindow(bool show) override;
    std::optional<TimeFields> Times() const override;
    void OnOK() override { OnApplyButton(); }

private:
    void OnTimeChange(CKUnitsButton* button, int editId);

    std::unique_ptr<CKUnitsButton> shiftUnits;
    std::unique_ptr<CKUnitsButton> startUnits;
    std::unique_ptr<CKUnitsButton> stopUnits;
};
