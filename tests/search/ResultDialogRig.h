#pragma once
// The search result thread and the "Read a Search Results File" dialog on a
// headless GUI: the test thread is the GUI thread, a frame window stands for
// the main window, recording workers stand in for the view spectrogram and
// the data manager (whose base file name is `baseName`), and the real result
// thread is the process-wide one. Fixture files are written byte by byte in
// the layouts of the result files.

#include "common/RecordingWorker.h"
#include "common/ShellHarness.h"
#include "common/TempFolder.h"

#include "platform/FrameWindow.h"
#include "platform/Gui.h"
#include "search/CKLVSearchFileDlg.h"
#include "search/CKLVSearchResultThread.h"
#include "search/CKSearchResults.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lvtest {

// ---- fixture files, in the layouts of the result files ----
std::string CarrierBinary(int version, const std::vector<CarrierSearchResult>& records);
std::string PulseBinary(const std::vector<PulseSearchResult>& records);
void WriteFile(const std::string& path, const std::string& bytes);

// The records of the working files, as the search session leaves them.
void WriteCarrierResults(int type, const std::vector<CarrierSearchResult>& records);
void WritePulseResults(int type, const std::vector<PulseSearchResult>& records);
std::vector<CarrierSearchResult> ReadCarrierResults(int type);
std::vector<PulseSearchResult> ReadPulseResults(int type);

// A worker that owns the "Read a Search Results File" dialog, as the UI
// manager does.
class FileDlgHost : public RecordingWorker {
public:
    explicit FileDlgHost(plat::Window* parent) : RecordingWorker("UIMgr"), parent_(parent) {}
    ~FileDlgHost() override { StopThread(); }
    CKLVSearchFileDlg* dlg = nullptr;

protected:
    bool InitInstance() override;
    void ExitInstance() override;

private:
    plat::Window* parent_;
};

class ResultDialogTest : public ShellTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Puts a message to the result thread and waits until it (and what the
    // thread then asked of itself) has been served.
    void Put(int32_t id, intptr_t type, intptr_t param2 = 0);
    void Sync();
    // Runs `fn` on the result thread and waits.
    void OnResults(const std::function<void()>& fn);
    CKLVSearchResultDlg& Dlg() { return *results->GetResultDlg(); }
    CKLVPulseSearchResultDlg& PulseDlg() { return *results->GetPulseResultDlg(); }
    // What a dialog shows.
    std::vector<std::string> Lines(plat::Dialog& dlg);
    std::string Count(plat::Dialog& dlg);
    std::string Selected(plat::Dialog& dlg, int id);
    // The user selects line `line` of the list; waits until it was handled.
    void SelectLine(plat::Dialog& dlg, int line);
    void Click(plat::Dialog& dlg, int id);
    // The view spectrogram's requests and messages since the last call.
    std::vector<Served> ViewSpgm();
    // "<caption>: <text>" of the boxes, the error boxes without their offer.
    std::vector<std::string> Boxes() const;

    plat::TestBackend backend;
    TempFolder dir;
    plat::FrameWindow frame;
    RecordingWorker viewSpgm{"ViewSpgmMgr"};
    RecordingWorker data{"DataMgr"};
    std::unique_ptr<CKLVSearchResultThread> results;
};

} // namespace lvtest
