#pragma once
// The view-spectrogram manager: owner of the view spectrogram window, served
// in the view-spectrogram manager thread. The window and its computation
// join it later; until then it keeps the window's requested visibility and
// position and the stretch to show (start time, range, padding, the two time
// markers and the display values its requests carry), serves save, recall
// and preset with no keys of its own, and computes nothing.
//
// The result dialogs drive it: they set the range, the padding and the two
// markers, then the start time, then post MsgPlotShowPlot to show it.

#include "framework/CKGeometry.h"

class CKGetSetData;

// Parameter ids of the view-spectrogram manager's get and set requests.
enum ViewSpgmParam : int {
    ViewSpgmParamAutoRBW = 1,     // set/get, bool
    ViewSpgmParamTimeStart = 2,   // set/get, double s from the start of the recording
    ViewSpgmParamTimeRange = 3,   // set, double s (no get)
    ViewSpgmParamPaddingTime = 4, // set/get, double s, kept as a magnitude
    ViewSpgmParamRBW = 5,         // set/get, double Hz
    ViewSpgmParamPowerMin = 6,    // set/get, float dBm
    ViewSpgmParamPowerMax = 7,    // set/get, float dBm
    ViewSpgmParamMarkerOn = 8,    // set/get, bool; index 1 or 2
    ViewSpgmParamMarkerTime = 9,  // set/get, double s; index 1 or 2
};

class CKLVViewSpgmMgrWndw {
public:
    CKLVViewSpgmMgrWndw() = default;
    CKLVViewSpgmMgrWndw(const CKLVViewSpgmMgrWndw&) = delete;
    CKLVViewSpgmMgrWndw& operator=(const CKLVViewSpgmMgrWndw&) = delete;

    // View-spectrogram manager thread. Other ids raise "Unknown parameter
    // type."; marker requests with an index other than 1 or 2 are ignored
    // (a get then answers false or 0).
    void SetParam(CKGetSetData* record);
    void GetParam(CKGetSetData* record);
    // MsgPlotShowPlot with param1 0: the view spectrogram window.
    void ShowPlot(int plot, bool show);
    void SetWindowPosition(const CKRect& rect);
    void SaveSettings();
    void RecallSettings();
    void Preset();

    bool IsWindowShown() const { return windowShown; }
    const CKRect& GetWindowRect() const { return windowRect; }

    // The stretch last asked for.
    double GetTimeStart() const { return timeStart; }
    double GetTimeRange() const { return timeRange; }
    double GetPaddingTime() const { return paddingTime; }
    bool IsMarkerOn(int marker) const { return marker == 1 || marker == 2 ? markerOn[marker - 1] : false; }
    double GetMarkerTime(int marker) const { return marker == 1 || marker == 2 ? markerTime[marker - 1] : 0.0; }

private:
    bool windowShown = false;
    CKRect windowRect;
    bool autoRBW = true;
    double timeStart = 0.0;
    double timeRange = 0.0001;
    double paddingTime = 0.0;
    double rbw = 0.0;
    float powerMin = -100.0f;
    float powerMax = 0.0f;
    bool markerOn[2] = {false, false};
    double markerTime[2] = {0.0, 0.0};
};
