#pragma once
// The persistence spectrum as the program shows it: the plot window of
// plots/ joined to the other workers. "Playback Control..." and the stop
// before "Recall Data..." run the main window's commands; a zoom asks the
// playback session for the new frequency span and magnitude range and
// resumes it; AutoscalePower sends the new magnitude range. Nothing it sends
// waits: the playback session may itself be waiting for the spectrogram
// manager.

#include "plots/CKPersSpecWndw.h"

#include <functional>

class CKLVPersSpecWndw : public CKPersSpecWndw {
public:
    // Runs after the close box has made the persistence spectrum inactive.
    std::function<void()> onDeactivated;
    // Runs after the client area has changed size, by a layout or as the
    // window system reports the frame it put around the window.
    std::function<void()> onResized;

protected:
    void OnClose() override;
    void OnSize(int width, int height) override;
    void OnPlaybackControl() override;
    void OnStopPlayback() override;
    void OnZoom(double start, double stop, float minDbm, float maxDbm) override;
    void OnAutoscale(float minDbm, float maxDbm) override;
};
