#pragma once
// The export session: writes all or part of the input recording in another
// format, as a step machine in the export thread. The export engine joins it
// later; until then it takes the status bar the main window hands it, serves
// save, recall and preset with no keys of its own, and raises "Unknown
// parameter type." for every other request.

#include <atomic>

class CKGetSetData;
class CKStatusBar;

enum class ExportParam : int {
    StatusBar = 2,
    StartTime = 5,
    StopTime = 6,
};

class CKLVExportSession {
public:
    CKLVExportSession() = default;
    CKLVExportSession(const CKLVExportSession&) = delete;
    CKLVExportSession& operator=(const CKLVExportSession&) = delete;

    // Export thread.
    void SetParam(CKGetSetData* record);
    void GetParam(CKGetSetData* record);
    void SaveSettings();
    void RecallSettings();
    void Preset();

    CKStatusBar* GetStatusBar() const { return statusBar.load(); }

private:
    std::atomic<CKStatusBar*> statusBar{nullptr};
};
