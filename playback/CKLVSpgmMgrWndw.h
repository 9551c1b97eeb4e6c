#pragma once
// The spectrogram manager: owner of the scrolling spectrogram and persistence
// spectrum windows and of their "3D Plots" frame, served in the spectrogram
// manager thread. Until the windows join it, it is the frame alone
// (CKLVFrameMgrWndw): arrangement, plot-exists, visibility and position,
// settings with no keys of its own.

#include "playback/CKLVFrameMgrWndw.h"

// Parameter ids of the spectrogram manager's get/set requests.
enum SpgmMgrParam : int {
    SpgmMgrParamArrangement = FrameMgrParamArrangement,
    SpgmMgrParamPlotExists = FrameMgrParamPlotExists,
    SpgmMgrParamMarkerTime = 26,
};

class CKLVSpgmMgrWndw : public CKLVFrameMgrWndw {
public:
    // Where the frame first stands, screen pixels.
    static constexpr plat::Rect kFrameRect{520, 100, 1250, 750};

    CKLVSpgmMgrWndw();

    // The manager's thread: the frame, hidden until it has windows to show.
    bool Create(CKThreadQueue& ownQueue);
    void Destroy() { DestroyWindow(); }
    // The spectrogram windows' keys come with them.
    void SaveSettings() {}
    void RecallSettings() {}
    void Preset() {}

protected:
    std::vector<plat::Window*> ActivePlots() const override { return {}; }
};
