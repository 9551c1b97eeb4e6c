#pragma once
// The recording tests of the data manager and its dialogs.
//
// - RecordingWorker (common/RecordingWorker.h) in the places of the other
//   threads.
// - DataMgrRig: the real data manager thread and recording workers in the
//   places of the playback session, search session, spectrogram manager,
//   plot manager, view-spectrogram manager and export session (the receivers
//   of its broadcast), all installed as the process-wide worker pointers.
//   Typed request helpers go through the real get/set exchange.
// - DialogHost: a worker that owns the Input, Markers and Export dialogs, as
//   the UI manager does; it is the UI manager pointer while it lives and
//   records the messages it is sent.

#include "common/RecordingWorker.h"
#include "common/ShellHarness.h"
#include "common/TempFolder.h"

#include "framework/CKUIThread.h"
#include "platform/Gui.h"
#include "platform/Window.h"
#include "recording/CKLVDataMgr.h"
#include "recording/CKLVDataMgrThread.h"
#include "recording/CKLVExportSessionThread.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CKFileInfo;
class CKFileMarkerList;
class CKLVExportDlg;
class CKLVExportSessionThread;
class CKLVInputDlg;
class CKLVMarkerDlg;
namespace plat {
class Window;
}

namespace lvtest {

// Exports the whole input to `name` through the export session thread, as
// Export in its dialog does, and waits until the session is idle again (at
// most `waitMs`) and has served what it was sent.
void ExportWholeInput(CKLVExportSessionThread& exporter, const std::string& name, bool agilent, int waitMs);

class DataMgrRig {
public:
    explicit DataMgrRig(const char* inputFile = nullptr);
    ~DataMgrRig();
    DataMgrRig(const DataMgrRig&) = delete;
    DataMgrRig& operator=(const DataMgrRig&) = delete;

    // The receivers of MsgResetForNewFile with its parameter 1, in the order
    // the messages were put, since the last call: "Playback:0", ...
    std::vector<std::string> Broadcasts();
    // How many of the MsgResetForNewFile messages put since the last call
    // were put while the data manager told other threads that there is no
    // input: a receiver that serves one at once (the playback session does)
    // would find no recording.
    int BroadcastsBeforeTheInput();
    // The requests put to the data manager since the last call, in order:
    // "set <id> <value>" ("b:1", "i:4", "d:1", "s:text", "p") or "get <id>".
    std::vector<std::string> Requests();
    // Every receiver has served what it was sent.
    void SyncReceivers();
    // `hook` (null: none) runs for every get or set request put to the data
    // manager, on the sender's thread just before the request is queued and
    // outside the rig's lock: a test may have the data manager serve a
    // request of its own there, between two of the sender's.
    void BeforeEachRequest(std::function<void(int paramType)> hook);

    CKLVDataMgr& Mgr() { return *data.GetDataMgr(); }

    // Requests through the data manager thread.
    void Set(DataMgrParam id, bool value);
    void Set(DataMgrParam id, int value);
    void Set(DataMgrParam id, double value);
    void Set(DataMgrParam id, const std::string& value);
    bool GetBool(DataMgrParam id);
    int GetInt(DataMgrParam id);
    double GetDouble(DataMgrParam id);
    std::string GetText(DataMgrParam id);
    std::unique_ptr<CKFileInfo> FileInfo();
    std::unique_ptr<CKFileMarkerList> Markers();
    // A single input name (separate files off), as the Input dialog sets it.
    void SelectFile(const std::string& name);
    // A separate pair.
    void SelectPair(const std::string& iName, const std::string& qName);
    // What the user opens, through the one request that opens it
    // (DataMgrParam::OpenInputChoice): a choice, one name alone or a separate
    // pair (the keep flag in force for both).
    void Open(CKInputChoice& choice);
    void Open(const std::string& name);
    void OpenPair(const std::string& iName, const std::string& qName);

    CKLVDataMgrThread data;
    RecordingWorker playback{"Playback"};
    RecordingWorker searchSession{"SearchSession"};
    RecordingWorker spgmMgr{"SpgmMgr"};
    RecordingWorker plotMgr{"PlotMgr"};
    RecordingWorker viewSpgmMgr{"ViewSpgmMgr"};
    RecordingWorker exporter{"Export"};

private:
    std::mutex lock_;
    std::vector<std::string> broadcasts_;
    int broadcastsBeforeTheInput_ = 0;
    std::vector<std::string> requests_;
    std::shared_ptr<std::function<void(int)>> beforeRequest_;
};

class DialogHost : public RecordingWorker {
public:
    // `parent` (may be null) becomes the dialogs' parent, as the main window.
    explicit DialogHost(plat::Window* parent = nullptr);
    ~DialogHost() override;

    // Runs `fn` on the host thread and waits (serving the GUI meanwhile).
    void Run(const std::function<void()>& fn);

    // Made on the host thread when it starts; null until then.
    CKLVInputDlg* input = nullptr;
    CKLVMarkerDlg* markers = nullptr;
    CKLVExportDlg* exportDlg = nullptr;

protected:
    bool InitInstance() override;
    void ExitInstance() override;

private:
    plat::Window* parent_;
};

// Tests that export through a real export session thread while the data
// manager rig serves the input.
class ExportRigTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        rig = std::make_unique<DataMgrRig>();
        gExportSessionThread = &exporter;
        ASSERT_TRUE(exporter.StartThread());
    }
    void TearDown() override
    {
        exporter.StopThread();
        gExportSessionThread = &rig->exporter;
        rig.reset();
        ShellTest::TearDown();
    }

    std::unique_ptr<DataMgrRig> rig;
    CKLVExportSessionThread exporter;
};

// The dialogs' tests: a headless GUI on the test thread with a plain window
// in the place of the main window, the data manager rig, and the dialog host.
class DialogTest : public ShellTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs on the dialogs' thread and waits.
    void OnDlg(const std::function<void()>& fn) { host->Run(fn); }
    // "<caption>: <text>" of every box so far.
    std::vector<std::string> Boxes() const;
    // The set requests to the data manager since the last call to
    // rig->Requests() (or Sets()).
    std::vector<std::string> Sets();

    plat::TestBackend backend;
    TempFolder dir;
    plat::Window frame;
    std::unique_ptr<DataMgrRig> rig;
    std::unique_ptr<DialogHost> host;
};

} // namespace lvtest
