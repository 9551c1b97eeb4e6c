#include "app/CKLVUIMgr.h"

#include "framework/CKAppState.h"
#include "framework/CKError.h"
#include "framework/CKGetSetData.h"
#include "framework/CKSaveFileDialog.h"
#include "framework/CKSettingsSave.h"
#include "framework/CKSettingsMessage.h"
#include "framework/CKSettingsRecall.h"
#include "framework/CKUIThread.h"
#include "framework/CKUserMessage.h"
#include "platform/Prompter.h"
#include "platform/ScopeExit.h"
#include "platform/Window.h"
#include "recording/CKLVDataMgrThread.h"
#include "recording/CKLVExportDlg.h"
#include "recording/CKLVInputDlg.h"
#include "recording/CKLVMarkerDlg.h"
#include "playback/CKLVDataViewDlg.h"
#include "playback/CKLVPlaybackPages.h"
#include "playback/CKLVSavePlaybackFilesDlg.h"
#include "search/CKLVSearchFileDlg.h"
#include "search/CKLVSearchPruningDlgs.h"
#include "search/CKLVSearchSetupDlgs.h"
#include "remote/CKLVRemoteDlg.h"

#include <new>

CKLVUIMgr::~CKLVUIMgr()
{
    DestroyDialogs();
}

namespace {

// A new modeless dialog, created hidden with its parent; an allocation that
// fails raises code 1.
template <class Dlg>
Dlg* MakeDialog(plat::Window* parent)
{
    Dlg* dialog = new (std::nothrow) Dlg;
    if (!dialog)
        throw new CKError(ErrorCode::AllocatingMemory);
    if (!dialog->Create(parent)) {
        delete dialog;
        throw new CKError("Unable to create a dialog window.");
    }
    return dialog;
}

template <class Dlg>
void Destroy(Dlg*& dialog)
{
    if (dialog) {
        dialog->DestroyWindow();
        delete dialog;
        dialog = nullptr;
    }
}

} // namespace

void CKLVUIMgr::CreateDialogs(plat::Window* parent)
{
    // As their subsystems build them: Input, Markers and Export with the
    // recording files; the playback pages, Save Playback Files and Active
    // Plots with playback; the search dialogs (Read a Search Results File
    // first) with the searches; Remote Connection with remote control. One
    // that cannot be made is reported and leaves the rest uncreated; the
    // thread goes on and answers "Dialog not available." for them.
    try {
        inputDlg = MakeDialog<CKLVInputDlg>(parent);
        markerDlg = MakeDialog<CKLVMarkerDlg>(parent);
        searchFileDlg = MakeDialog<CKLVSearchFileDlg>(parent);
        exportDlg = MakeDialog<CKLVExportDlg>(parent);
        // The search set-up and pruning dialogs.
        carrierSearchDlg = MakeDialog<CKLVCarrierSearchDlg>(parent);
        standardSearchDlg = MakeDialog<CKLVStandardSearchDlg>(parent);
        waveformSearchDlg = MakeDialog<CKLVWaveformSearchDlg>(parent);
        pulseSearchDlg = MakeDialog<CKLVPulseSearchDlg>(parent);
        carrierSearchPruningDlg = MakeDialog<CKLVCarrierSearchPruningDlg>(parent);
        pulseSearchPruningDlg = MakeDialog<CKLVPulseSearchPruningDlg>(parent);
        remoteDlg = MakeDialog<CKLVRemoteDlg>(parent);
        playbackPages = MakeDialog<CKLVPlaybackPages>(parent);
        savePlaybackFilesDlg = MakeDialog<CKLVSavePlaybackFilesDlg>(parent);
        dataViewDlg = MakeDialog<CKLVDataViewDlg>(parent);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVUIMgr::CreateDialogs");
        e->ReportAndDelete();
    }
}

void CKLVUIMgr::DestroyDialogs()
{
    Destroy(inputDlg);
    Destroy(playbackPages);
    Destroy(savePlaybackFilesDlg);
    Destroy(dataViewDlg);
    Destroy(remoteDlg);
    Destroy(searchFileDlg);
    Destroy(carrierSearchDlg);
    Destroy(standardSearchDlg);
    Destroy(waveformSearchDlg);
    Destroy(pulseSearchDlg);
    Destroy(carrierSearchPruningDlg);
    Destroy(pulseSearchPruningDlg);
    Destroy(exportDlg);
    Destroy(markerDlg);
}

plat::Window* CKLVUIMgr::DialogFor(int dialogType) const
{
    switch (static_cast<DialogType>(dialogType)) {
    case DialogType::ActivePlots: return dataViewDlg;
    case DialogType::InputFile: return inputDlg;
    case DialogType::ReadSearchResults: return searchFileDlg;
    case DialogType::PlaybackControl: return playbackPages;
    case DialogType::SavePlaybackFiles: return savePlaybackFilesDlg;
    case DialogType::CarrierSearch: return carrierSearchDlg;
    case DialogType::StandardSearch: return standardSearchDlg;
    case DialogType::WaveformSearch: return waveformSearchDlg;
    case DialogType::PulseSearch: return pulseSearchDlg;
    case DialogType::CarrierSearchPruning: return carrierSearchPruningDlg;
    case DialogType::PulseSearchPruning: return pulseSearchPruningDlg;
    case DialogType::RemoteConnection: return remoteDlg;
    case DialogType::ExportIQData: return exportDlg;
    case DialogType::Markers: return markerDlg;
    default: return nullptr;
    }
}

void CKLVUIMgr::Show(plat::Window* dialog)
{
    if (!dialog)
        throw new CKError("Dialog not available.");
    dialog->ShowWindow(true);
    dialog->BringToTop();
}

void CKLVUIMgr::ShowDialog(int dialogType, int argument)
{
    try {
        switch (static_cast<DialogType>(dialogType)) {
        case DialogType::ActivePlots:
        case DialogType::InputFile:
        case DialogType::ReadSearchResults:
        case DialogType::SavePlaybackFiles:
        case DialogType::CarrierSearch:
        case DialogType::StandardSearch:
        case DialogType::WaveformSearch:
        case DialogType::PulseSearch:
        case DialogType::CarrierSearchPruning:
        case DialogType::PulseSearchPruning:
        case DialogType::RemoteConnection:
        case DialogType::Markers:
            Show(DialogFor(dialogType));
            return;
        case DialogType::PlaybackControl:
            // Shown, the pages pause a running playback and refresh from
            // the session.
            Show(playbackPages);
            playbackPages->RefreshSettings();
            return;
        case DialogType::ExportIQData:
            // Argument 1: the start and stop times come from the scrolling
            // spectrogram's markers, else from the export session.
            if (exportDlg)
                exportDlg->useMarkerTimes = argument == 1;
            Show(exportDlg);
            return;
        case DialogType::SaveSettings:
            DoSaveSettingsDialog();
            return;
        case DialogType::RecallSettings:
            DoRecallSettingsDialog();
            return;
        default:
            throw new CKError("Unknown dialog type.");
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKLVUIMgr::ShowDialog");
        throw;
    }
}

CKLVSearchDlg* CKLVUIMgr::SearchSetupDlg(DialogType type) const
{
    switch (type) {
    case DialogType::CarrierSearch: return carrierSearchDlg;
    case DialogType::StandardSearch: return standardSearchDlg;
    case DialogType::WaveformSearch: return waveformSearchDlg;
    case DialogType::PulseSearch: return pulseSearchDlg;
    default: return nullptr;
    }
}

void CKLVUIMgr::RefreshDialog(int dialogType)
{
    switch (static_cast<DialogType>(dialogType)) {
    case DialogType::PlaybackControl:
        // A hidden sheet refreshes itself when next shown.
        if (playbackPages && playbackPages->IsWindowVisible())
            playbackPages->RefreshSettings();
        return;
    case DialogType::Markers:
        if (markerDlg && markerDlg->IsWindowVisible())
            markerDlg->RefreshSettings();
        return;
    case DialogType::ExportIQData:
        // A hidden dialog reads the session when next shown.
        if (exportDlg && exportDlg->IsWindowVisible())
            exportDlg->RefreshSettings();
        return;
    case DialogType::CarrierSearch:
    case DialogType::StandardSearch:
    case DialogType::WaveformSearch:
    case DialogType::PulseSearch:
        // The times of a new recording; a hidden dialog reads them when
        // next shown.
        if (CKLVSearchDlg* dlg = SearchSetupDlg(static_cast<DialogType>(dialogType)))
            dlg->RefreshTimes();
        return;
    default:
        throw new CKError("Dialog does not handle the Refresh message.", "CKLVUIMgr::RefreshDialog");
    }
}

void CKLVUIMgr::SetParam(CKGetSetData* record)
{
    if (!record)
        throw new CKError("Null pointer to input data.", "CKLVUIMgr::SetParam");
}

void CKLVUIMgr::GetParam(CKGetSetData* record)
{
    if (!record)
        throw new CKError("Null pointer to input data.", "CKLVUIMgr::GetParam");
}

std::string CKLVUIMgr::WithSettingsExtension(const std::string& path)
{
    const std::string ext = kSettingsExtension;
    if (path.size() >= ext.size() && path.compare(path.size() - ext.size(), ext.size(), ext) == 0)
        return path;
    return path + ext;
}

void CKLVUIMgr::DoSaveSettingsDialog()
{
    try {
        plat::FileDialogRequest request;
        request.defaultName = kDefaultSettingsFileName;
        request.filter = kSettingsFilter;
        request.filterIndex = 1;
        request.pathMustExist = true;
        // The overwrite question is asked about the name with ".config".
        std::optional<std::string> file =
            ChooseSaveFile(request, [](const plat::FileChoice& c) { return WithSettingsExtension(c.path); });
        if (!file)
            return;
        CKAppState::SetFileName(file->c_str());
        DoSaveSettings(*file);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVUIMgr::DoSaveSettingsDialog");
        throw;
    }
}

void CKLVUIMgr::DoRecallSettingsDialog()
{
    try {
        plat::FileDialogRequest request;
        request.save = false;
        request.defaultName = kDefaultSettingsFileName;
        request.filter = kSettingsFilter;
        request.filterIndex = 1;
        request.pathMustExist = true;
        request.fileMustExist = true;
        std::optional<std::string> chosen = plat::Prompter::Current().FileDialog(request);
        if (!chosen)
            return;
        CKAppState::SetFileName(chosen->c_str());
        DoRecallSettings(*chosen);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVUIMgr::DoRecallSettingsDialog");
        throw;
    }
}

const std::vector<std::string>& CKLVUIMgr::SettingsKeyPrefixes()
{
    return CKSettingsRecall::KeyPrefixes();
}

bool CKLVUIMgr::RefuseForeignSettingsFile(const std::string& fileName)
{
    return CKSettingsRecall::RefuseForeignFile(fileName);
}

void CKLVUIMgr::DoSaveSettings(const std::string& fileName)
{
    try {
        // The file is replaced once every thread has written its lines;
        // nobody here waits for that.
        CKSettingsSave(fileName).Post(CKSettingsSave::Receivers());
    } catch (CKError* e) {
        e->AddFunctionName("CKLVUIMgr::DoSaveSettings");
        throw;
    }
}

void CKLVUIMgr::DoRecallSettings(const std::string& fileName)
{
    try {
        RecallDataMgrFirst(MsgRecallSettings, fileName);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVUIMgr::DoRecallSettings");
        throw;
    }
}

// The data manager goes first, alone: a recall that names an input makes it
// post the new-input reset to the other threads, and that reset (which puts
// the view spectrogram's start time and markers back, and makes playback take
// the new file's information) has to be served before their own recall, or it
// takes back what they recalled. Once it has served the recall its resets are
// queued, so a recall posted now comes behind them. A preset recalls the
// factory file the same way. This thread is not the GUI thread: it may wait.
namespace {

// The recording named on the command line, opened as when the user opens one
// right after start-up: once the threads that hear of a new recording have
// served what the recall gave them (the reset for the startup file's input
// and their own recall). Its reset then comes after their recall, and what
// they did for the file's input (playback hands the data manager that
// recording's frequency origin) cannot land once the new one is open.
void OpenStartupInputBehindRecall()
{
    if (CKLVDataMgrThread::HasStartupInput(gDataMgrThread))
        CKLVDataMgrThread::PostOpenStartupInput(gDataMgrThread);
}

} // namespace

void CKLVUIMgr::RecallDataMgrFirst(int messageId, const std::string& fileName, intptr_t param2)
{
    // After the recall at start-up, however it ends.
    const bool startupInputDue = messageId == MsgRecallSettings && param2 == CKSettingsMessage::kRecallAtStartup;
    // However it ends, the next message this thread serves (a Save Settings
    // right behind) comes after every thread has taken the recall: without
    // the wait, a display could save the scale playback sent it for the
    // reset while playback's own recall was still on its way. A thread that
    // does not serve (the program ends) is not waited for.
    const plat::ScopeExit settled([startupInputDue] {
        try {
            CKSettingsRecall::WaitUntilTaken();
        } catch (CKError* e) {
            delete e;
        }
        if (startupInputDue)
            OpenStartupInputBehindRecall();
    });
    try {
        CKSettingsRecall::DataMgrFirst(messageId, fileName, param2);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVUIMgr::RecallDataMgrFirst");
        throw;
    }
}
