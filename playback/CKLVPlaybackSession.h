#pragma once
// The playback session: the step machine that reads, analyses and
// distributes each block, served in the playback thread. The engine joins it
// later; until then it takes the status bar the main window hands it, serves
// save, recall and preset with no keys of its own, and raises "Unknown
// parameter type." for every other request.

#include "framework/CKBoundParamIds.h"

#include <atomic>

class CKGetSetData;
class CKStatusBar;

// Parameter ids of the playback session's get/set requests; the zoom mode
// that the framework's bound no-wait set sends, and the ids the plot windows
// send, come from CKBoundParamIds.h.
enum class PlaybackParam : int {
    StatusBar = 2,
    TimeIncrementFactor = 19,
    OverviewAutoSamples = CKBoundParamId::kPlaybackOverviewAutoSamples,
    OverviewStartTime = CKBoundParamId::kPlaybackOverviewStartTime,
    OverviewStopTime = CKBoundParamId::kPlaybackOverviewStopTime,
    ReplayTime = CKBoundParamId::kPlaybackReplayTime,
    JumpForward = 30,
    JumpReverse = 31,
    Replay = CKBoundParamId::kPlaybackReplay,
    RestartForward = CKBoundParamId::kPlaybackRestartForward,
    StopTimeOverview = CKBoundParamId::kPlaybackStopTimeOverview,
    StartTime = CKBoundParamId::kPlaybackStartTime,
    StopTime = CKBoundParamId::kPlaybackStopTime,
    ZoomMode = CKBoundParamId::kPlaybackZoomMode,
    ZoomStartFreq = CKBoundParamId::kPlaybackZoomStartFreq,
    ZoomStopFreq = CKBoundParamId::kPlaybackZoomStopFreq,
    FdMagnitudeMin = CKBoundParamId::kPlaybackFdMagnitudeMin,
    FdMagnitudeMax = CKBoundParamId::kPlaybackFdMagnitudeMax,
    TdMagnitudeMin = CKBoundParamId::kPlaybackTdMagnitudeMin,
    TdMagnitudeMax = CKBoundParamId::kPlaybackTdMagnitudeMax,
    Autoscale = 67,
};

class CKLVPlaybackSession {
public:
    CKLVPlaybackSession() = default;
    CKLVPlaybackSession(const CKLVPlaybackSession&) = delete;
    CKLVPlaybackSession& operator=(const CKLVPlaybackSession&) = delete;

    // Playback thread.
    void SetParam(CKGetSetData* record);
    void GetParam(CKGetSetData* record);
    // A no-wait record; the thread frees it afterwards.
    void SetParamNoWait(CKGetSetData* record);
    void SaveSettings();
    void RecallSettings();
    void Preset();

    CKStatusBar* GetStatusBar() const { return statusBar.load(); }

private:
    std::atomic<CKStatusBar*> statusBar{nullptr};
};
