#pragma once
// What the worker engines reach of the main window directly, beside the
// queues: the playback paused flag (set while the user has paused playback
// from the main window), the commands posted to the main window, as its
// menu and toolbar would send them, the main window's plot area, within
// which the plot frames stand, and its status bar. The main window installs
// the link before any worker runs and removes it before it goes. Without a link the flag reads
// false and a posted command is dropped.
//
// Any thread; no call waits for the GUI thread.

#include "framework/CKGeometry.h"

#include <functional>

class CKStatusBar;
namespace plat {
class Window;
}

namespace CKMainWndwLink {

struct Link {
    std::function<bool()> isPlaybackPaused;
    // Queues the command for the main window's thread; false when it cannot.
    std::function<bool(int commandId)> postCommand;
    // The main window's plot area, in screen pixels: the frames of the plot
    // windows keep within it.
    std::function<CKRect()> plotArea;
    std::function<CKStatusBar*()> statusBar;
    // The main window's Pause command, run at once in the caller's thread:
    // it toggles the paused flag together with the message that asks the
    // playback thread for it.
    std::function<void()> togglePause;
    // The main window itself: the workers' windows that stand beside it
    // (the plot frames) are made owned by it, so it never covers them.
    plat::Window* window = nullptr;
    // Queues, for the main window's thread, a new layout of the plot frames
    // that are shown: placed in the plot area as Arrange Plots places them
    // (a frame manager asks after a preset, whose frame rectangles belong
    // to no particular screen).
    std::function<void()> layOutFrames;
    // Queues, for the main window's thread, a look at the shown plot frames
    // after a recall has placed them (a settings file may come from another
    // screen): when one that lies in the plot area, or that is not wholly on
    // the screen, does not lie wholly in the plot area, they are laid out
    // again in it, as after a change of the plot area.
    std::function<void()> fitFrames;
    // Queues, for the main window's thread, the news that the playback run
    // ended by itself, paused or not (a new recording ended it): the Pause
    // command, and its button, come back up.
    std::function<void()> playbackRunEnded;
};

// An empty link removes the one installed.
void Install(Link link);
bool IsPlaybackPaused();
bool PostCommand(int commandId);
// False without a link that gives it.
bool TogglePlaybackPause();
// False, leaving `area` as it was, without a link that gives it.
bool GetPlotArea(CKRect& area);
// The main window's status bar; null without a link or before it exists.
CKStatusBar* StatusBar();
// The main window, to own a worker's window; null without a link.
plat::Window* MainWindow();
// Asks the main window to lay the shown plot frames out again; false
// without a link that does it.
bool LayOutFrames();
// Asks the main window to look at the shown plot frames after a recall; false
// without a link that does it.
bool FitFrames();
// Tells the main window that the playback run ended by itself; false without
// a link that takes it.
bool PlaybackRunEnded();

} // namespace CKMainWndwLink
