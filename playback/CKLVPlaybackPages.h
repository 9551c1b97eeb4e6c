#pragma once
// "Playback Control Settings": the modeless property sheet of Playback >
// Control... with its pages Frequency Settings, Time Settings and Magnitude
// Scale Settings. The UI manager thread creates it hidden at start-up, owns
// it and runs all of it.
//
// The pages never touch the playback session object: they read its settings
// records, hand them back and run its checks through waiting requests to the
// playback thread (CKLVPlaybackRequests), which serves them between steps.
// The checks return their codes, corrected values and warning texts; the
// pages show the boxes. While the sheet is open a running playback is paused
// through the main window's Pause command, and resumed when it closes (unless
// the user resumed it meanwhile).
//
// Apply applies the pages in order (Frequency, Time, Magnitude Scale),
// stopping at the first that refuses, then has the session compute its
// settings for the file, and shows the values as the session stored them. OK
// does the same and closes; Close (and the close box) only closes.

#include "framework/CKUnitsButton.h"
#include "platform/Dialog.h"
#include "playback/CKLVPlaybackSession.h"

#include <memory>

class CKLVPlaybackFreqDlg : public plat::PropertyPage {
public:
    CKLVPlaybackFreqDlg();
    ~CKLVPlaybackFreqDlg() override;

    // From the session's record; nothing without the window or the playback
    // thread. Errors are reported.
    void RefreshSettings();
    // Checks the page's values and hands them to the session; false (nothing
    // applied, the corrected values shown) when a check replaced one. True
    // without a window.
    bool ApplyButton();

    std::unique_ptr<CKUnitsButton> startUnits, stopUnits, centerUnits, spanUnits, referenceUnits, rbwUnits;

    // Working values, absolute frequencies in Hz.
    double startFreq = 0.0;
    double stopFreq = 0.0;
    double centerFreq = 0.0;
    double span = 0.0;
    double referenceFreq = 0.0;
    // Which pair was typed last: 1 start, 2 stop, 4 centre, 5 span.
    int lastEdited = 4;
    bool spanEdited = false;
    bool referenceEdited = false;
    bool centerEdited = false;
    bool startEdited = false;
    bool stopEdited = false;
    FreqSettings record;

protected:
    bool OnInitDialog() override;

private:
    void ReadFreqEdits();
    // Runs the session's limits check on the working values and shows them;
    // beeps when it replaced any. Returns the check's code.
    int ValidateFreqs();
    void UpdateFreqEdits();
    void ShowFreq(int editId, CKUnitsButton& units, double value);
    void OnFreqEdited(int editId, CKUnitsButton* units, int which);
    void OnAutoLimitsClicked();
    void OnDisplayClicked();
    void EnableReference();
    bool IsAbsolute() const;
};

class CKLVPlaybackTimeDlg : public plat::PropertyPage {
public:
    static constexpr const char* kCaption = "CKLVPlaybackTimeDlg";

    CKLVPlaybackTimeDlg();
    ~CKLVPlaybackTimeDlg() override;

    void RefreshSettings();
    bool ApplyButton();

    std::unique_ptr<CKUnitsButton> startUnits, stopUnits, overviewStartUnits, overviewStopUnits;
    std::unique_ptr<CKUnitsButton> incrementUnits, jumpUnits, widthUnits, spacingUnits;
    TimeSettings record;

protected:
    bool OnInitDialog() override;

private:
    // False (box shown, focus moved) when the time origin typed is not one.
    bool ReadTimeOrigin();
    // Runs one of the session's time checks on `value`; a replaced value is
    // shown in `editId`. False when the check did not pass.
    bool CheckTime(PlaybackCheck::Kind kind, double& value, int editId, CKUnitsButton& units);
    void ShowTime(int editId, CKUnitsButton& units, double value);
    void ShowDuration(int editId, CKUnitsButton& units, double value);
    double ReadTime(int editId, const CKUnitsButton& units) const;
    void Refuse(const std::string& text);
};

class CKLVPlaybackScaleDlg : public plat::PropertyPage {
public:
    CKLVPlaybackScaleDlg();

    void RefreshSettings();
    bool ApplyButton();

    ScaleSettings record;

protected:
    bool OnInitDialog() override;

private:
    // "Also apply to Spectrograms": ticked, the spectrogram edits follow the
    // frequency-domain ones and are disabled.
    void FollowFrequencyDomain();
};

class CKLVPlaybackPages : public plat::PropertySheet {
public:
    CKLVPlaybackPages();
    ~CKLVPlaybackPages() override;

    // Creates the sheet hidden under `parent` with its three pages; Apply is
    // always enabled.
    bool Create(plat::Window* parent);

    // Pauses a running playback (once) and refreshes the three pages from
    // the session.
    void RefreshSettings();
    // Apply: the pages in order, then the session's settings for the file.
    // False when a page refused or an error was reported.
    bool ApplyPages();

    CKLVPlaybackFreqDlg& Freq() { return *freqPage; }
    CKLVPlaybackTimeDlg& Time() { return *timePage; }
    CKLVPlaybackScaleDlg& Scale() { return *scalePage; }

    // The sheet paused a running playback and resumes it when it closes.
    bool pausedBySheet = false;

protected:
    void OnCommand(int id, plat::Notify code) override;
    void OnClose() override { CloseSheet(); }

private:
    void RefreshPages();
    void CloseSheet();

    std::unique_ptr<CKLVPlaybackFreqDlg> freqPage;
    std::unique_ptr<CKLVPlaybackTimeDlg> timePage;
    std::unique_ptr<CKLVPlaybackScaleDlg> scalePage;
};
