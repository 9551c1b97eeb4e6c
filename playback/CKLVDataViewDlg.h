#pragma once
// "Active Plots": which playback plots exist. On being shown it asks the plot
// and spectrogram managers which of their plots are active; Apply posts, for
// each of the seven boxes, Create (ticked) or Destroy (clear) with the plot's
// type to the manager that owns it, without waiting, then hides. The UI
// manager thread creates it hidden at start-up and runs it.

#include "recording/CKLVModelessDlg.h"

class CKLVDataViewDlg : public CKLVModelessDlg {
public:
    CKLVDataViewDlg();

    // Both report their own errors.
    void OnApplyButton();

    // The boxes in the order of the posts, with their PlotType; the first
    // five are the plot manager's, the last two the spectrogram manager's.
    struct Box {
        int id;
        int plot;
    };
    static const Box kBoxes[7];
    static constexpr int kPlotMgrBoxes = 5;

protected:
    bool OnInitDialog() override;
    void OnShowWindow(bool show) override;
    void OnOK() override { OnApplyButton(); }
};
