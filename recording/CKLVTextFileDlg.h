#pragma once
// "Text File Format": the modal dialog in which the user gives the column
// layout of a text or CSV recording ("Value", "I Q", "Time Value",
// "Time I Q") and, for the layouts without a time column, its sample rate.
// The Input dialog runs it inside its Apply, on the UI manager thread:
//
//     CKLVTextFileDlg dlg;
//     dlg.sampleRate = ...; dlg.dataFormat = ...;   // preset
//     if (dlg.DoModal(parent) == 1) { use dlg.sampleRate and dlg.dataFormat }
//
// It ends with 1 on Apply (Enter) and with 0 when it is closed (the close
// box, Escape). The sample-rate edit starts empty each time.

#include "framework/CKUnitsButton.h"
#include "platform/Dialog.h"

#include <memory>

class CKLVTextFileDlg : public plat::Dialog {
public:
    // The list's entries, in order, and the layouts they stand for.
    static constexpr const char* kFormatNames[4] = {"Value", "I Q", "Time Value", "Time I Q"};
    static constexpr int kFormatOfEntry[4] = {1, 3, 2, 4};

    CKLVTextFileDlg();
    ~CKLVTextFileDlg() override;

    // In Hz; set before DoModal, read after it ended with 1.
    double sampleRate = 0.0;
    // Column layout 1..4; another value preselects "Value".
    int dataFormat = 0;

    // The rate's unit button while the dialog is open.
    CKUnitsButton* GetUnitsButton() const { return unitsButton.get(); }

    // Apply: takes the layout and, without a time column, the rate; an
    // unusable rate is reported and the dialog stays open.
    void OnApplyButton();

protected:
    bool OnInitDialog() override;
    void OnOK() override { OnApplyButton(); }
    void OnCancel() override { EndDialog(0); }
    void OnClose() override { EndDialog(0); }

private:
    // The rate and its label are for the layouts without a time column.
    void EnableRate();

    std::unique_ptr<CKUnitsButton> unitsButton;
};
