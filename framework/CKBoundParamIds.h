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

} // namespace CKBoundParamId
