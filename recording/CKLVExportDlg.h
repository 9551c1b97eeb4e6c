#pragma once
// "Export IQ Data to a File": the user chooses the output file (its name, with
// the extension of the chosen filter, picks the format), the Agilent layout of
// text and MAT output, and either the whole recording or a start and stop
// time, and starts the export.
//
// The UI manager thread creates it once, modeless and hidden, and shows it for
// File > Export IQ Data... (the session's own times) and for the scrolling
// spectrogram's "Export Marker Delimited Data..." (the span between its two
// markers). It talks to the export session only by blocking get and set
// requests to the export thread and by posting MsgSessionStart; all handlers
// run on the UI manager thread and report their own errors.

#include "recording/CKLVModelessDlg.h"

#include <memory>
#include <string>
#include <vector>

class CKUnitsButton;

class CKLVExportDlg : public CKLVModelessDlg {
public:
    static constexpr const char* kCaption = "CKLVExportDlg";
    // The Browse filters; the index the file dialog reports (from 1) picks the
    // extension appended (kFilterExtensions).
    static constexpr const char* kFilter =
        "All Files (*.kiq;*.tiq;*.mat;*.wdf;*.bin;*.txt)|*.kiq;*.tiq;*.mat;*.wdf;*.bin;*.txt|"
        "KIQ Files (*.kiq)|*.kiq|TIQ Files (*.tiq)|*.tiq|MAT Files (*.mat)|*.mat|WARP Files (*.wdf)|*.wdf|"
        "Agilent bin Files (*.bin)|*.bin|Text Files (*.txt)|*.txt||";
    static constexpr const char* kNoOutputFile = "No output file selected. Please browse to create a file name.";
    static constexpr const char* kStopNotAfterStart = "Stop time must be greater than start time.";

    CKLVExportDlg();
    ~CKLVExportDlg() override;

    // Set by the UI manager before each showing: the start and stop times come
    // from the scrolling spectrogram's markers (when it can give them).
    bool useMarkerTimes = false;
    // The name chosen with Browse, with its filter's extension.
    std::string outputFileName;

    // `name` with the extension of filter `filterIndex` (1 to 7) appended,
    // unless the name holds it already in lower or upper case. The "All Files"
    // filter appends nothing.
    static std::string WithFilterExtension(const std::string& name, int filterIndex);

    // The session's settings shown again (its new recording's span after a
    // new input), the markers' span no longer.
    void RefreshSettings();

    // Handlers (UI manager thread).
    void OnBrowseButton();
    void OnExportButton();
    void OnStartTimeChange();
    void OnStopTimeChange();

    CKUnitsButton* GetStartUnitsButton() const { return startUnitsButton.get(); }
    CKUnitsButton* GetStopUnitsButton() const { return stopUnitsButton.get(); }

protected:
    bool OnInitDialog() override;
    void OnShowWindow(bool show) override;
    // Enter: the default button, Export.
    void OnOK() override { OnExportButton(); }

private:
    // The Agilent switch, the times (the markers' when asked for and to be
    // had) and "All time" from the session; errors reported as from `where`.
    void ShowSessionSettings(const char* where);
    void ShowTime(int editId, CKUnitsButton& button, double seconds);
    // The edit's number times its button's unit factor; a text that does not
    // read as a finite number raises `invalid`.
    double ReadTime(int editId, const CKUnitsButton& button, const char* invalid) const;
    // The spectrogram markers' times, or false when the spectrogram manager
    // cannot give them.
    bool MarkerTimes(double& start, double& stop) const;
    // False when the user declined to replace one of `files`.
    bool MayReplace(const std::vector<std::string>& files) const;

    std::unique_ptr<CKUnitsButton> startUnitsButton;
    std::unique_ptr<CKUnitsButton> stopUnitsButton;
};
