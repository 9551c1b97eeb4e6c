#pragma once
// The UI manager: owner of the application's modeless dialogs, in the UI
// manager thread. Other threads never touch the dialogs: they put
// MsgShowDialog or MsgRefreshDialog into its queue. It also runs the Save
// Settings and Recall Settings file dialogs of the File menu and the
// broadcasts that follow them. It keeps no settings of its own.
//
// Each dialog belongs to the subsystem whose engine it drives and is created
// here once that subsystem builds it. A dialog type whose dialog does not
// exist raises "Dialog not available.".

#include "framework/CKDialogType.h"

#include <cstdint>
#include <string>
#include <vector>

class CKGetSetData;
class CKLVExportDlg;
class CKLVInputDlg;
class CKLVMarkerDlg;
class CKLVSearchFileDlg;
class CKLVCarrierSearchDlg;
class CKLVSearchDlg;
class CKLVStandardSearchDlg;
class CKLVWaveformSearchDlg;
class CKLVPulseSearchDlg;
class CKLVCarrierSearchPruningDlg;
class CKLVPulseSearchPruningDlg;
class CKLVRemoteDlg;
class CKLVPlaybackPages;
class CKLVSavePlaybackFilesDlg;
class CKLVDataViewDlg;

namespace plat {
class Window;
}

class CKLVUIMgr {
public:
    static constexpr const char* kSettingsFilter =
        "Settings Files (*.config)|*.config|All Files (*.*)|*.*||";
    static constexpr const char* kDefaultSettingsFileName = "Lumivra Settings.config";
    static constexpr const char* kSettingsExtension = ".config";

    CKLVUIMgr() = default;
    // Destroys the dialogs still there.
    ~CKLVUIMgr();
    CKLVUIMgr(const CKLVUIMgr&) = delete;
    CKLVUIMgr& operator=(const CKLVUIMgr&) = delete;

    // UI manager thread: creates the dialogs, hidden, with `parent` (the main
    // window) as their parent. A failure is reported here.
    void CreateDialogs(plat::Window* parent);
    // UI manager thread: destroys each dialog's window and deletes it, in
    // the order of the fields.
    void DestroyDialogs();

    // Shows one dialog and brings it to the top, or runs a settings-file
    // dialog (types 13 and 14).
    void ShowDialog(int dialogType, int argument);
    // Refreshes the playback control pages (5), the Markers dialog (17),
    // the Export dialog (16) or the times of a search set-up dialog (7-10)
    // when visible; a hidden one refreshes itself when next shown.
    void RefreshDialog(int dialogType);

    // The UI manager has no parameters: a request completes without a value.
    void SetParam(CKGetSetData* record);
    void GetParam(CKGetSetData* record);

    // File > Save Settings... and File > Recall Settings...
    void DoSaveSettingsDialog();
    void DoRecallSettingsDialog();
    // The broadcasts, each message carrying `fileName`: playback, data
    // manager, remote manager, search session, spectrogram manager, plot
    // manager, view-spectrogram manager, export session. A save replaces the
    // file whole once they have all written their lines (CKSettingsSave);
    // the recall goes through RecallDataMgrFirst.
    void DoSaveSettings(const std::string& fileName);
    void DoRecallSettings(const std::string& fileName);
    // Every recall of settings (File > Recall Settings..., Recall Startup
    // Settings, also the one at start-up, and the remote System:Recall) and
    // Preset: `messageId` (MsgRecallSettings or MsgPreset) with `fileName` and
    // `param2` (0, or CKSettingsMessage::kRecallAtStartup) goes to the data
    // manager first and, once it has served it, to playback, the remote
    // manager (not for a preset), search session, spectrogram manager, plot
    // manager, view-spectrogram manager and export session. So the reset for
    // the input it selects reaches each of them before its own message and
    // does not take back what they recall. However it ends, it returns once
    // they have taken it (CKSettingsRecall::WaitUntilTaken), so a message
    // this thread serves next finds the recalled values. After the recall
    // at start-up, however it ends (a refused file too), the data manager is
    // then asked to open the recording named on the command line. Waits for
    // the data manager and for those: only on the UI manager's thread, never
    // the GUI thread. Another id is a coding error.
    void RecallDataMgrFirst(int messageId, const std::string& fileName, intptr_t param2 = 0);

    // The component prefixes of the keys that the settings threads keep.
    static const std::vector<std::string>& SettingsKeyPrefixes();
    // A file that holds no key of this program (a picture renamed ".config")
    // would have every thread take each of its settings as missing, and a
    // missing "plot active" turns that plot off. Such a file is refused with
    // a message that names it, before any thread recalls from it: true when
    // refused. A file that cannot be read raises the store's open error.
    static bool RefuseForeignSettingsFile(const std::string& fileName);

    // `path` with ".config" appended unless it already ends in exactly that
    // (the comparison is case-sensitive).
    static std::string WithSettingsExtension(const std::string& path);

    // The dialog shown for a type; null when none exists (yet).
    plat::Window* DialogFor(int dialogType) const;

    // The dialogs, null until created; each is typed as its subsystem's class
    // once that class exists.
    CKLVInputDlg* inputDlg = nullptr;                // 2  "Input"
    CKLVPlaybackPages* playbackPages = nullptr;               // 5  "Playback Control Settings"
    CKLVSavePlaybackFilesDlg* savePlaybackFilesDlg = nullptr; // 6  "Save Playback Files"
    CKLVDataViewDlg* dataViewDlg = nullptr;                   // 1  "Active Plots"
    CKLVCarrierSearchDlg* carrierSearchDlg = nullptr;               // 7  "Carrier Search"
    CKLVStandardSearchDlg* standardSearchDlg = nullptr;             // 8  "Standard Search"
    CKLVWaveformSearchDlg* waveformSearchDlg = nullptr;             // 9  "Waveform Search"
    CKLVPulseSearchDlg* pulseSearchDlg = nullptr;                   // 10 "Pulse Search"
    CKLVCarrierSearchPruningDlg* carrierSearchPruningDlg = nullptr; // 11 "Carrier Search Pruning"
    CKLVPulseSearchPruningDlg* pulseSearchPruningDlg = nullptr;     // 12 "Pulse Search Pruning"
    CKLVSearchFileDlg* searchFileDlg = nullptr;                     // 4  "Read a Search Results File"
    CKLVRemoteDlg* remoteDlg = nullptr;                             // 15 "Remote Connection"
    CKLVExportDlg* exportDlg = nullptr;              // 16 "Export IQ Data to a File"
    CKLVMarkerDlg* markerDlg = nullptr;              // 17 "Markers"

private:
    // Makes the dialog visible and brings it to the top.
    static void Show(plat::Window* dialog);
    // The set-up dialog of a search kind (7-10), else null.
    CKLVSearchDlg* SearchSetupDlg(DialogType type) const;
};
