#pragma once
// The data manager: owner of the input recording, served in the data manager
// thread. It keeps the input file names and the status bar that its readers
// drive. The recording readers and block reads join it later; until then it
// answers the status-bar hand-over, serves save, recall and preset with no
// keys of its own, and raises "Unknown parameter type." for every other
// request.

#include "framework/CKBoundParamIds.h"

#include <atomic>
#include <string>

class CKGetSetData;
class CKStatusBar;

// Parameter ids of the data manager's get/set requests. The two that the
// framework's bound gets send come from CKBoundParamIds.h.
enum class DataMgrParam : int {
    StatusBar = 1,
    UseSeparateIQFiles = 3,
    InputFile = 6,
    FileInfo = CKBoundParamId::kDataMgrFileInfo,
    FileMarkers = CKBoundParamId::kDataMgrFileMarkers,
    ReadData = 9,
    ReadWaveformData = 16,
};

class CKLVDataMgr {
public:
    // `inputFileName` (may be null) becomes the input file name unchanged.
    explicit CKLVDataMgr(const char* inputFileName);
    CKLVDataMgr(const CKLVDataMgr&) = delete;
    CKLVDataMgr& operator=(const CKLVDataMgr&) = delete;

    // Any thread, without a message or a lock: whether an input is set. With
    // separate I and Q files both names must be non-empty, otherwise the
    // single input name. The flag is kept with every change of the names, so
    // another thread sees the state before or after a change, never a torn
    // name.
    bool IsFileSelected() const { return fileSelected.load(); }

    // Data manager thread.
    void SetParam(CKGetSetData* record);
    void GetParam(CKGetSetData* record);
    void SaveSettings();
    void RecallSettings();
    void Preset();

    void SetInputFileName(const char* name);
    void SetSeparateIQFiles(bool separate, const char* iName, const char* qName);
    std::string GetInputFileName() const { return inputFileName; }
    bool UsesSeparateIQFiles() const { return useSeparateIQFiles; }
    // The status bar handed over by the main window; null until then.
    CKStatusBar* GetStatusBar() const { return statusBar.load(); }

private:
    void UpdateFileSelected();

    std::string inputFileName;
    std::string iFileName;
    std::string qFileName;
    bool useSeparateIQFiles = false;
    std::atomic<CKStatusBar*> statusBar{nullptr};
    std::atomic<bool> fileSelected{false};
};
