#pragma once
// Parameter ids that code below a receiving engine's layer has to send: the
// requests CKUIThread binds to one worker (the time-array set to the plot
// manager, the file-information and marker gets to the data manager, the
// zoom-mode no-wait set to the playback session), and the no-wait records
// that the plot windows (plots/, below playback/) send to the playback
// session. Each id belongs to its receiving engine's enum, which takes the
// value from here: the framework sits below those engines and cannot include
// their headers, and each number is written once.
//
//     PlotMgrParam   (playback/CKLVPlotMgrWndw.h)     PlotMgrParamNewData
//     DataMgrParam   (recording/CKLVDataMgr.h)        FileInfo, FileMarkers
//     PlaybackParam  (playback/CKLVPlaybackSession.h) ZoomMode and the
//                                                     kPlayback... ids below

namespace CKBoundParamId {

inline constexpr int kPlotMgrNewData = 1;
inline constexpr int kDataMgrFileInfo = 7;
inline constexpr int kDataMgrFileMarkers = 8;
inline constexpr int kPlaybackZoomMode = 51;

// What the time-domain and spectrum windows tell the playback session.
inline constexpr int kPlaybackOverviewAutoSamples = 24;
inline constexpr int kPlaybackOverviewStartTime = 25;
inline constexpr int kPlaybackOverviewStopTime = 26;
inline constexpr int kPlaybackReplayTime = 28;
inline constexpr int kPlaybackReplay = 32;
inline constexpr int kPlaybackRestartForward = 33;
inline constexpr int kPlaybackStopTimeOverview = 34;
inline constexpr int kPlaybackStartTime = 36;
inline constexpr int kPlaybackStopTime = 38;
inline constexpr int kPlaybackZoomStartFreq = 52;
inline constexpr int kPlaybackZoomStopFreq = 53;
inline constexpr int kPlaybackFdMagnitudeMin = 54;
inline constexpr int kPlaybackFdMagnitudeMax = 55;
inline constexpr int kPlaybackTdMagnitudeMin = 56;
inline constexpr int kPlaybackTdMagnitudeMax = 57;

} // namespace CKBoundParamId
