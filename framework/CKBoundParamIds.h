#pragma once
// The parameter ids that CKUIThread's requests bound to one worker send by
// themselves (the time-array set to the plot manager, the file-information and
// marker gets to the data manager, the zoom-mode no-wait set to the playback
// session), and those that a lower layer asks of an engine above it (the
// export dialog in recording/ reads the spectrogram manager's marker times).
// Each id belongs to its receiving engine's enum, which takes the value from
// here: the framework sits below those engines and cannot include their
// headers, and each number is written once.
//
//     PlotMgrParam   (playback/CKLVPlotMgrWndw.h)     PlotMgrParamNewData
//     DataMgrParam   (recording/CKLVDataMgr.h)        FileInfo, FileMarkers
//     PlaybackParam  (playback/CKLVPlaybackSession.h) ZoomMode, and the
//                    start and stop times the Markers dialog sets
//     SpgmMgrParam   (playback, the spectrogram manager) MarkerTime
//
// The plot windows (plots/, below playback/) send the playback session the
// no-wait records of their zooms, time selections and replays: the
// kPlayback... ids at the end.

namespace CKBoundParamId {

inline constexpr int kPlotMgrNewData = 1;
inline constexpr int kDataMgrFileInfo = 7;
inline constexpr int kDataMgrFileMarkers = 8;
inline constexpr int kPlaybackZoomMode = 51;
// set, bool / double: the playback range that the Markers dialog (recording/)
// sets from a marker.
inline constexpr int kPlaybackAutoStartTime = 35;
inline constexpr int kPlaybackStartTime = 36;
inline constexpr int kPlaybackAutoStopTime = 37;
inline constexpr int kPlaybackStopTime = 38;
// get, double, index 0 or 1: the time in seconds of the scrolling
// spectrogram's marker 1 or 2.
inline constexpr int kSpgmMgrMarkerTime = 26;

// What the time-domain and spectrum windows tell the playback session (with
// kPlaybackStartTime and kPlaybackStopTime above).
inline constexpr int kPlaybackOverviewAutoSamples = 24;
inline constexpr int kPlaybackOverviewStartTime = 25;
inline constexpr int kPlaybackOverviewStopTime = 26;
inline constexpr int kPlaybackReplayTime = 28;
inline constexpr int kPlaybackReplay = 32;
inline constexpr int kPlaybackRestartForward = 33;
inline constexpr int kPlaybackStopTimeOverview = 34;
inline constexpr int kPlaybackZoomStartFreq = 52;
inline constexpr int kPlaybackZoomStopFreq = 53;
inline constexpr int kPlaybackFdMagnitudeMin = 54;
inline constexpr int kPlaybackFdMagnitudeMax = 55;
inline constexpr int kPlaybackTdMagnitudeMin = 56;
inline constexpr int kPlaybackTdMagnitudeMax = 57;

} // namespace CKBoundParamId
