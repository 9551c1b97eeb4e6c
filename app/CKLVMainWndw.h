#pragma once
// The application's one top-level frame, "Lumivra", in the GUI thread: the
// menu bar, the transport toolbar, the seven-pane status bar and the plot
// area between them, where the "2D Plots" and "3D Plots" frames of the plot
// and spectrogram managers are placed.
//
// Its commands do little themselves: each puts messages into the queue of the
// worker that does the job. Every command handler catches the error type and
// reports it, so nothing crosses the event loop.
//
// Any thread may call GetPlotArea, DoMenuPlaybackControl, DoPlaybackPause and
// DoPlaybackStop, and read `paused`: the plot windows, the playback control
// pages and the spectrogram windows do so from their own threads.

#include "framework/CKGeometry.h"
#include "platform/FrameWindow.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class CKLVAboutDlg;
struct CKFramePlacement;
class CKStatusBar;
class CKUIThread;

class CKLVMainWndw : public plat::FrameWindow {
public:
    // The frame's rectangle when it is created, before it is maximised.
    static constexpr plat::Rect kInitialRect{100, 100, 800, 700};

    CKLVMainWndw();
    ~CKLVMainWndw() override;

    // GUI thread, once: creates the frame with its menu, icon, toolbar and
    // status bar. False when any of them cannot be made.
    bool CreateFrame();

    // Any thread: the plot area (the client area between the toolbar and the
    // status bar) in screen coordinates. A null pointer does nothing.
    void GetPlotArea(CKRect* rect) const;
    // GUI thread: places and shows or hides the "2D Plots" and "3D Plots"
    // frames; with both kinds of plots active the 2-D frame takes the left
    // third. Errors are reported here.
    void SizePlotWindows();

    // Where Arrange Plots puts the frames in the plot area `area`: with both
    // the 2-D frame takes the left third (width / 3, truncated) and the 3-D
    // frame the rest, either alone the whole area, each 1 pixel inside its
    // share; nothing for a frame left out.
    struct FramePlaces {
        std::optional<CKRect> frame2D;
        std::optional<CKRect> frame3D;
    };
    static FramePlaces ArrangeFrames(const CKRect& area, bool with2D, bool with3D);
    // GUI thread: the frames that are shown and (with `from`) overlap `from`
    // are placed again in the plot area as Arrange Plots places them, as the
    // frame managers last published them; nothing is shown or hidden. The
    // frames follow the plot area this way, from the start layout on: when
    // the plot area changes (the window resized, moved, maximised or
    // restored), those that overlapped the old one. A shown frame that the
    // user has maximised or minimised keeps its share of the area but stays
    // as it is, as any window the user maximised or minimised stays when
    // another one changes.
    void LayOutShownFrames(const std::optional<CKRect>& from);
    // GUI thread: after a recall has placed the frames (its file may come
    // from another screen), the same layout, of the shown frames that lie in
    // the plot area or not wholly on the screen, when one of them does not
    // lie wholly in the plot area; the frames a recall put in the plot area
    // stay where they were saved.
    void FitShownFrames();

    // GUI thread: a worker's ready notice. The data manager and the export
    // thread get the status bar; once the nine awaited workers have reported, the startup settings
    // are recalled, once, and after them the recording named on the command
    // line is opened. The remote manager's notice changes nothing.
    void OnThreadReady(CKUIThread* worker);
    // True from the moment the startup recall runs: its broadcast is sent,
    // or its missing-file box is being shown.
    bool IsStartupRecallDone() const { return startupRecallDone; }

    // Before start-up: instead of the startup recall, the settings of this
    // fresh start are saved as the factory settings beside the program (what
    // File > Preset recalls), and the program ends, with code 0 once they are
    // written. The build makes the file this way.
    static void SaveFactorySettingsInstead();

    // Commands that other code runs directly. The settings commands and
    // Arrange Plots report their own errors.
    void DoMenuFileSaveStartupSettings();
    void DoMenuFileRecallStartupSettings() { RecallStartupSettings(false); }
    void DoMenuFilePreset();
    void DoMenuPlaybackArrangePlots();
    // Any thread; errors travel to the caller.
    void DoMenuPlaybackControl();
    void DoPlaybackPause();
    // The playback run ended by itself (a new recording): Pause comes up.
    void PlaybackRunEnded();
    void DoPlaybackStop();

    // True while playback has been paused from here. Toggled, together with
    // the message that asks for it, under one small lock; read without one.
    std::atomic<bool> paused{false};

    // GUI thread: true the first time only; shut-down runs once per window.
    bool BeginShutDown();

    bool IsStatusBarGiven() const { return statusBarGiven; }
    int GetZoomMode() const { return zoomMode.load(); }
    CKStatusBar* GetStatusBar() const { return statusBar.get(); }
    // GUI thread: the About box while it is open, else null.
    CKLVAboutDlg* GetAboutDlg() const { return aboutDlg; }

    // The tool tip of a toolbar command: the string-table entry with its id,
    // cut to 79 characters; nothing for id 0 or an id without an entry.
    static std::optional<std::string> ToolTipText(int id);

protected:
    // Menu and toolbar commands (and those the playback session posts).
    void OnMenuCommand(int id) override;
    // The close box: the program's shut-down, as File > Exit.
    void OnClose() override;
    // A change of the plot area has the frames follow it (once per round of
    // the GUI thread's events: a drag reports many).
    void DispatchEvent(const plat::ViewEvent& event) override;

private:
    // The startup settings to every worker, through the UI manager, which
    // hands them to the data manager first (so does Preset with the factory
    // settings); `atStartup` marks the recall made by itself once all have
    // started (CKSettingsMessage::kRecallAtStartup), after which the data
    // manager opens the recording named on the command line.
    void RecallStartupSettings(bool atStartup);
    // Every worker's settings into the factory file, waited for; then the
    // program ends.
    void SaveFactorySettingsAndExit();
    struct Command;
    static const Command* FindCommand(int id);
    // The layout of LayOutShownFrames: the shown frames for which `takesPart`
    // holds (given the plot area) share the plot area; with `wanted`, only
    // when it holds for one of them that moves.
    using FrameTest = std::function<bool(const CKFramePlacement&, const plat::Rect& plotArea)>;
    void LayOutFrames(const FrameTest& takesPart, const FrameTest& wanted = {});
    // Maximised, and reported with (at least) the screen's free area.
    bool ShowsMaximized() const;

    bool OnCreate();
    bool InputDialogInstead();
    void ShowDialog(int dialogType, int argument = 0);
    void HandOverStatusBar();
    void PlayOrResume(int direction);
    void SetZoomMode(int mode);
    // The pressed states of Pause, Zoom In and Zoom Out follow the state; from
    // another thread the GUI thread is asked to refresh them.
    void RefreshToolStates();
    void UpdateToolStates();

    // Handlers without a public name.
    void OnFileSaveSettings();
    void OnAppExit();
    void OnPlaybackShowPlots();
    void OnSearchShowResults();
    void OnSearchShowPulseResults();
    void OnViewShowSpectrogram();
    void OnHelpHelp();
    void OnAppAbout();
    void OnStartTimeOverview();
    void OnPlaybackPlayForward();
    void OnPlaybackPlayReverse();
    void OnPlaybackJumpForward();
    void OnPlaybackJumpReverse();
    void OnReplay();
    void OnDoubleTimeIncrement();
    void OnHalveTimeIncrement();
    void OnZoomIn();
    void OnZoomOut();
    void OnUnzoom();
    void OnAutoscale();
    void OnSearchStart();
    void OnSearchStop();

    // GUI thread only.
    bool statusBarGiven = false;
    std::atomic<int> zoomMode{0};
    std::unique_ptr<CKStatusBar> statusBar;
    bool toolBarCreated = false;
    // Ready flags of the nine awaited workers, in the order of
    // the worker pointers they match.
    bool ready[9] = {};
    // Begun guards against a second recall; done is set as the recall itself
    // runs (its missing-file box included), after the start layout.
    bool startupRecallBegun = false;
    bool startupRecallDone = false;
    // How long the start waits for the window manager to give the main
    // window the screen's size.
    static constexpr int kMaximizedBoundMs = 3000;
    bool shutDownBegun = false;
    CKLVAboutDlg* aboutDlg = nullptr;
    // From the start layout on, the frames follow the plot area; a change
    // waits for the GUI thread's next round with the area the frames stood
    // in before it.
    bool framesFollow = false;
    bool followPosted = false;
    plat::Rect followFrom;

    // Guards the toggle of `paused` together with the message it sends.
    // Recursive: a GUI thread that waits for room in a queue serves requests
    // meanwhile, and one of them may pause again.
    std::recursive_mutex pauseLock;
    // Requests posted from other threads run only while this window lives.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// The one main window; set by start-up before any worker exists.
extern CKLVMainWndw* gMainWndw;
