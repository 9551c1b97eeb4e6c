#pragma once
// The scrolling spectrogram as the program shows it: the plot window of
// plots/ joined to the other workers. Its context menu gains "Export Marker
// Delimited Data...", which opens the Export dialog with the span between
// the two markers; "Playback Control..." runs the main window's command; a
// zoom asks the playback session for the new frequency range, time increment
// and replay time and resumes it. Nothing it sends waits: the playback
// session may itself be waiting for the spectrogram manager.

#include "plots/CKScrollingSpgmWndw.h"

#include <functional>

class CKLVScrollingSpgmWndw : public CKScrollingSpgmWndw {
public:
    // Runs after the close box has made the spectrogram inactive.
    std::function<void()> onDeactivated;
    // Runs after the client area has changed size, by a layout or as the
    // window system reports the frame it put around the window.
    std::function<void()> onResized;

protected:
    void OnClose() override;
    void OnSize(int width, int height) override;
    bool OnCreate() override;
    void OnMenuCommand(int id) override;
    void OnPlaybackControl() override;
    void OnStopPlayback() override;
    void OnZoom(double start, double stop, float timeRatio, double replayTime) override;
};
