#pragma once
// The parameter ids that CKUIThread's requests bound to one worker send by
// themselves (the time-array set to the plot manager, the file-information and
// marker gets to the data manager, the zoom-mode no-wait set to the playback
// session). Each id belongs to its receiving engine's enum, which takes the
// value from here: the framework sits below those engines and cannot include
// their headers, and each number is written once.
//
//     PlotMgrParam   (playback/CKLVPlotMgrWndw.h)     PlotMgrParamNewData
//     DataMgrParam   (recording/CKLVDataMgr.h)        FileInfo, FileMarkers
//     PlaybackParam  (playback/CKLVPlaybackSession.h) ZoomMode

namespace CKBoundParamId {

inline constexpr int kPlotMgrNewData = 1;
inline constexpr int kDataMgrFileInfo = 7;
inline constexpr int kDataMgrFileMarkers = 8;
inline constexpr int kPlaybackZoomMode = 51;

} // namespace CKBoundParamId
