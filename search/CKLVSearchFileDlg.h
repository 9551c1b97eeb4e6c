#pragma once
// "Read a Search Results File": loads a result file saved earlier (or made
// elsewhere) of any of the four search kinds and has the search result
// thread show it as if a search had just produced it. The kind and form are
// found from the file's content, not its name; the file is brought to where
// the result thread keeps that kind (the carrier and pulse working files,
// or a list handed over by a set request), and the result thread is told.
//
// The UI manager thread creates it, modeless, owned by the main window, and
// shows it for File > Read Search Results File...; all handlers run on that
// thread. The path typed or chosen stays in its field between showings.

#include "recording/CKLVModelessDlg.h"

#include <string>

class CKLVSearchFileDlg : public CKLVModelessDlg {
public:
    static constexpr const char* kCaption = "CKLVSearchFileDlg";
    static constexpr const char* kFilter =
        "All Search Files|*.carsrch;*.bincarsrch;*.stdsrch;*.wavsrch;*.pulsrch;*.binpulsrch|"
        "Carrier Search Files|*.carsrch;*.bincarsrch|Standard Search Files|*.stdsrch|"
        "Waveform Search Files|*.wavsrch|Pulse Search Files|*.pulsrch;*.binpulsrch||";
    static constexpr const char* kNoKindText = "File is not of the correct format for any of the search types.";

    // The kinds of result file, in the order they are tested.
    enum class FileKind { CarrierBinary, PulseBinary, CarrierText, Standard, Waveform, PulseText };

    CKLVSearchFileDlg();
    ~CKLVSearchFileDlg() override;

    // The kind of the file by its content: a carrier binary file that also
    // reads as a pulse binary file is a pulse file. Raises kNoKindText when
    // none fits, and the first test's error when the file cannot be opened.
    static FileKind FindKind(const char* path);

    // Handlers (UI manager thread); each reports its own errors.
    void OnBrowseButton();
    // Reads the file named in the field; on success the main window comes to
    // the front and the dialog hides, on failure it stays.
    void OnReadButton();

protected:
    bool OnInitDialog() override;
    void OnShowWindow(bool show) override;
    void OnOK() override { OnReadButton(); }
};
