#pragma once
// "Input": where the user chooses the recording: a pair of separately named I
// and Q kiq files, one file of any supported format (a kiq name stands for
// its pair), or a WARP recording. It shows what it can read from the chosen
// file's header at once (sample rate, total time, number of points, file time
// origin). On Apply the data manager opens the choice: it reads it before it
// gives up the recording in use, and one that cannot be read is refused with
// one box ("Input file cannot be loaded." and why) while the dialog stays and
// the recording in use stays open; otherwise the dialog warns about missing
// header values after a trial read and closes. For a text or CSV file it
// first asks for the column layout in the modal Text File Format dialog.
//
// The UI manager thread creates it, modeless, owned by the main window, and
// shows it for File > Input File...; all handlers run on that thread. The
// header read-outs use reader objects of the dialog's own; every other file
// access (the trial read, the text scan) is the data manager thread's.

#include "recording/CKLVModelessDlg.h"

#include <atomic>
#include <optional>
#include <string>

class CKLVTextFileDlg;
struct CKInputChoice;

class CKLVInputDlg : public CKLVModelessDlg {
public:
    static constexpr const char* kCaption = "CKLVInputDlg";
    static constexpr const char* kSingleFileFilter =
        "IQ Files (*.kiq;*.tiq;*.bin)|*.kiq;*.tiq;*.bin|All Files (*.*)|*.*||";
    static constexpr const char* kKIQFilter = "IQ Files (*.kiq)|*.kiq||";
    static constexpr const char* kWARPFilter = "WARP Files (*.wdf)|*.wdf||";
    static constexpr const char* kQFolderName = "no need to select a file name";

    CKLVInputDlg();
    ~CKLVInputDlg() override;

    // The names Apply hands over (not the edits, which only show them); they
    // persist between showings until a handler replaces them.
    std::string iFileName;
    std::string qFileName;
    std::string fileName;
    std::string warpFileName;

    // Any thread: the Text File Format dialog while Apply runs it, else null.
    CKLVTextFileDlg* GetTextFileDlg() const { return textFileDlg.load(); }

    // Handlers (UI manager thread); each reports its own errors.
    void OnApplyButton();
    // Shows what the header of `name` says; nothing for an empty name.
    void SetFileParameters(const std::string& name);
    void OnBrowseFile();
    void OnBrowseIFile();
    void OnBrowseQFile();
    void OnBrowseWARPFile();
    void OnBrowseQFolder();
    // Checks option 1371, 1372 or 1373 and fills the fields it shows.
    void SelectOption(int optionId);

protected:
    void OnShowWindow(bool show) override;
    // Enter: the default button, Apply.
    void OnOK() override { OnApplyButton(); }

private:
    void ClearFields(bool keepIQ);
    // A file-open dialog starting in the folder of `current`; nothing when
    // the user cancelled.
    std::optional<std::string> Browse(const char* filter, const std::string& current, const char* proposed,
                                      bool fileMustExist);
    // Runs the Text File Format dialog and puts its layout and rate into
    // `choice`; false when the user closed it.
    bool AskTextFormat(CKInputChoice& choice);
    void ApplyChoice();

    std::atomic<CKLVTextFileDlg*> textFileDlg{nullptr};
};
