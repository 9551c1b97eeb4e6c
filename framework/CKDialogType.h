#pragma once
// The dialogs the UI manager shows (param1 of MsgShowDialog and
// MsgRefreshDialog). Any thread may ask for one by putting the message into
// the UI manager's queue. 3 is not used; 0, 3 and values above 17 are unknown.

enum class DialogType : int {
    ActivePlots = 1,
    InputFile = 2,
    ReadSearchResults = 4,
    PlaybackControl = 5,
    SavePlaybackFiles = 6,
    CarrierSearch = 7,
    StandardSearch = 8,
    WaveformSearch = 9,
    PulseSearch = 10,
    CarrierSearchPruning = 11,
    PulseSearchPruning = 12,
    SaveSettings = 13,
    RecallSettings = 14,
    RemoteConnection = 15,
    ExportIQData = 16,
    Markers = 17,
};
