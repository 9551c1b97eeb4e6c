#pragma once
// What the probes share beside parts.h: the log a probe writes and its steps
// (an act, a wait for what it brings, a failure written down with a picture
// of the screen), the way out, a window's client area as the screen shows
// it, the playback session read on its own thread, and a few things users
// do on the way to what a probe looks at.
#include "parts.h"

#include "platform/Picture.h"
#include "playback/CKLVPlaybackSession.h"
#include "playback/CKLVPlaybackSessionThread.h"

class CKLVPlaybackPages;

#include <cstdint>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>

class ProbeWriter {
public:
    // Writes "<folder>/<file>" afresh; a failed step saves the screen as
    // "<folder>/<failedShot>".
    void Open(const std::string& folder, const std::string& file, const std::string& failedShot = "failed.png");
    const std::string& Folder() const { return folder_; }
    // One line, from any thread.
    void Write(const std::string& line);
    // Runs `act` (when given), then polls every `intervalMs` until `done`
    // holds or `timeoutMs` have passed (a run that hangs); then runs
    // `next`, or writes "FAILED <what>", saves the screen and chooses File >
    // Exit.
    void Step(const std::string& what, int timeoutMs, const std::function<void()>& act, std::function<bool()> done,
              std::function<void()> next, int intervalMs = 20);

private:
    std::string folder_;
    std::string failedShot_;
    std::mutex lock_;
    std::ofstream log_;
};

// File > Exit, once the main window is there.
void ExitProgram();

// The client area of window `handle` as `screen` shows it; an empty picture
// when the window is not on the screen.
plat::Picture ClientAsShown(const plat::Picture& screen, std::uint64_t handle);

// `read` with the playback session, on the playback thread.
template <class Read>
void WithPlaybackSession(Read read)
{
    auto* playback = dynamic_cast<CKLVPlaybackSessionThread*>(gPlaybackSessionThread);
    if (playback)
        playback->Thread().Call([&] {
            if (const CKLVPlaybackSession* s = playback->GetSession())
                read(*s);
        });
}

bool PlaybackSessionIdle();

// The Playback Control sheet, as the user-interface manager made it.
CKLVPlaybackPages* PlaybackControlSheet();

// Whether the scrolling spectrogram shows rows of a recording.
bool SpectrogramShowsARecording();

// Once File > Input File... has been chosen: the Input dialog's Browse,
// answered with `recording` through `answers`, and Apply once its header
// read-outs have been on the screen a moment; `next` once the dialog has
// closed on it and the status bar's first pane names it.
void OpenRecording(ProbeWriter& log, BoxWriter& answers, const std::string& recording, std::function<void()> next);

// Once Playback > Control... has been chosen: Repeat "Continuous" on the
// Frequency page, Apply and Close; then Play on the toolbar, clicked on the
// screen, until the scrolling spectrogram shows the recording; then `next`
// (the recording plays on).
void PlayContinuously(ProbeWriter& log, std::function<void()> next);

// The time overview's axis as drawn: "<look> span: <x min> <x max>"
// (seconds), "<look> labels: <text> ..." (its x tick labels) and "<look>
// title: <text>".
void WriteOverviewAxis(ProbeWriter& log, const std::string& look);
