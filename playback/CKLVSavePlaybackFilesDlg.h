#pragma once
// "Save Playback Files": whether the scrolling spectrogram and the
// persistence spectrum are saved to files periodically during playback, how
// often, and into which folder. It reads and sets the playback session's
// values by waiting requests to the playback thread. The session raises an
// interval shorter than one screen of spectrogram rows; Apply then shows the
// raised value, beeps and stays open. The folder is checked before anything
// is sent: a ticked box with no folder (or one that does not exist) sends
// nothing. The UI manager thread creates it hidden at start-up and runs it.

#include "framework/CKUnitsButton.h"
#include "recording/CKLVModelessDlg.h"

#include <memory>
#include <string>

class CKLVSavePlaybackFilesDlg : public CKLVModelessDlg {
public:
    static constexpr const char* kCaption = "CKLVSavePlaybackFilesDlg";
    static constexpr const char* kBrowseName = "no need to set file name";

    CKLVSavePlaybackFilesDlg();
    ~CKLVSavePlaybackFilesDlg() override;

    // Each reports its own errors.
    void OnApplyButton();
    void OnBrowse();

    // False while the dialog fills itself, so that its own texts tick no box.
    bool initialized = false;
    std::string folder;
    std::unique_ptr<CKUnitsButton> spgmUnits, persUnits;

protected:
    bool OnInitDialog() override;
    void OnShowWindow(bool show) override;
    void OnOK() override { OnApplyButton(); }

private:
    void ShowInterval(int editId, CKUnitsButton& units, double value);
};
