// The test build of the program: the shipped entry (CKLVApp::Main) with
// probes that scripts and the program tests drive through the environment:
//   LUMIVRA_QUIT_AFTER_MS   after that many ms, File > Exit is chosen;
//   LUMIVRA_CLOSE_AFTER_MS  after that many ms (or once it is shown, when
//                           later), the main window is closed;
//   LUMIVRA_SCREENSHOT      a PNG path: once the window is up, the startup
//                           settings recall has run and the frames and plots
//                           have stood still (and
//                           LUMIVRA_SCREENSHOT_AFTER_MS more, 500 by default,
//                           for painting) the screen is saved there,
//                           "<path>.txt" describes what the window shows
//                           (title, menus, toolbar, status bar, open message
//                           boxes), and File > Exit is chosen;
//   LUMIVRA_QUIT_ON_FILE    File > Exit is chosen once this file exists;
//   LUMIVRA_LOCK_DIR        the folder of the machine-wide locks (so a test
//                           does not meet the program of another test);
//   LUMIVRA_REMOTE_PORT     once the startup settings are recalled, the user
//                           opens File > Remote Connection..., types this
//                           port, checks "Allow remote connections" and
//                           presses Apply;
//   LUMIVRA_PLAY            a text path: once the window is up, the startup
//                           settings recall has begun and the recording named
//                           on the command line is open, Play Forward is chosen
//                           and the playback slot of the status bar is
//                           watched until the run has ended; each change it
//                           showed is written there ("text: <pane text>",
//                           "progress: <position>"), then how many positions
//                           the run sent its bar ("updates: <count>"), and
//                           File > Exit is chosen. With LUMIVRA_PLAY_SHOT, a PNG path, the
//                           screen is saved once the progress reaches 50.
//   LUMIVRA_SEARCH          a text path: as LUMIVRA_PLAY, but Search > Search
//                           Start is chosen and the search slot is watched
//                           until the search session is idle again; then the
//                           carrier working file's records are written after
//                           the slot's changes ("carriers: <count>", one
//                           "carrier: <frequency> <power> <start> <duration>"
//                           line each).
//                           LUMIVRA_SEARCH_SHOT as LUMIVRA_PLAY_SHOT.
//   LUMIVRA_STAY            with LUMIVRA_PLAY or LUMIVRA_SEARCH: once the log
//                           is written, nothing is chosen and the program
//                           goes on until it is ended from outside.
//   LUMIVRA_SEARCH_VIEW     a text path: as LUMIVRA_SEARCH (its log first),
//                           then Search > Show Results is chosen; once the
//                           Search Results dialog lists the carriers, its rows
//                           are written ("row: <line>"), the first carrier is
//                           clicked, and once the view spectrogram shows,
//                           what it was given ("view: start <s> range <s>
//                           padding <s> markers <on> <s> <on> <s>") is
//                           written and, with LUMIVRA_SEARCH_VIEW_SHOT (a PNG
//                           path), the screen saved (and the dialog, before
//                           the click, to "<path>.results.png"); then File >
//                           Exit.
//   LUMIVRA_WATCH_PLAYBACK  a text path: every playback run, whoever starts it
//                           (a remote client), is logged there as it shows
//                           ("text: <pane text>", "progress: <position>",
//                           "end" once the run has ended); nothing is chosen
//                           and the program goes on.
//   LUMIVRA_SESSION         a folder: a user's whole session on the recording
//                           LUMIVRA_SESSION_RECORDING (see session.cpp).
//   LUMIVRA_FRAMES          a folder: the plot frames while the user changes
//                           the main window through the window manager, or
//                           with LUMIVRA_FRAMES_RUN the main window restored
//                           and settings from another screen (see
//                           frames.cpp).
//   LUMIVRA_OVERVIEW        a folder: the recording
//                           LUMIVRA_OVERVIEW_RECORDING opened, the time
//                           overview started from the toolbar, and what it
//                           shows on the screen (see overview.cpp).
//   LUMIVRA_OPENING         a folder: the recording LUMIVRA_OPENING_RECORDING
//                           (also given on the command line) opened and
//                           played, then LUMIVRA_OPENING_GARBAGE, no
//                           recording, chosen in the Input dialog (see
//                           opening.cpp).
//   LUMIVRA_REPLAY          a folder: the recording LUMIVRA_REPLAY_RECORDING
//                           played in Continuous repeat and paused, then
//                           LUMIVRA_REPLAY_COPY opened and played, and the
//                           short recording LUMIVRA_REPLAY_SHORT played (see
//                           opening.cpp).
//   LUMIVRA_COMMAND_LINE    a folder: what the recording named on the
//                           command line left open once the start-up has
//                           settled, its time overview started from the
//                           toolbar and the view spectrogram shown; with
//                           LUMIVRA_COMMAND_LINE_MENU, menu commands chosen
//                           instead and what they left (see commandline.cpp).
//   LUMIVRA_PROMPTS         a text path: every prompt as it is asked, shown
//                           and answered, and with LUMIVRA_PROMPTS_OPEN
//                           ("file dialog" or "menu") the user opens one
//                           (see prompts.cpp); the program goes on.
//   LUMIVRA_SAVE_DIALOG     a folder: File > Save Settings... held open
//                           while a remote client works (see
//                           savedialog.cpp).
//   LUMIVRA_SCREENS         a folder: with LUMIVRA_SCREENS_RUN "axis" the
//                           time overview after each of two recordings
//                           (LUMIVRA_SCREENS_FIRST, LUMIVRA_SCREENS_NEXT)
//                           against its repaint; "preset" the screen as
//                           started, then File > Preset while
//                           LUMIVRA_SCREENS_FIRST plays (see screens.cpp).
//   LUMIVRA_RECALL          a folder: File > Recall Settings... of
//                           LUMIVRA_RECALL_SETTINGS after what
//                           LUMIVRA_RECALL_RUN names ("preset": a recording
//                           saved, played and File > Preset; "fresh": a
//                           start; "other": another recording opened), and
//                           what the screen and Playback > Control... show
//                           (see recall.cpp).
//   LUMIVRA_RESULTS         a folder: the search result dialogs while the
//                           recording changes under a search, with the
//                           recordings LUMIVRA_RESULTS_LONG (also on the
//                           command line), LUMIVRA_RESULTS_MID and
//                           LUMIVRA_RESULTS_SHORT (see results.cpp).
//   LUMIVRA_DIALOGS         a folder: the Input, Export and Carrier Search
//                           dialogs opened and closed again and again, and
//                           dragged, and where each stood (see dialogs.cpp).
//   LUMIVRA_PLOT_DIALOGS    a folder: the dialogs of the plots' context
//                           menus opened as a user does, and where each
//                           stood beside its plot (see plotdialogs.cpp).
//   LUMIVRA_TOUR            a folder: a picture of every window and dialog,
//                           opened as a user does, with the recording
//                           LUMIVRA_TOUR_RECORDING (see tour.cpp).
//   LUMIVRA_SAVE_MARGIN     bytes: the free space that periodic saving of
//                           playback files leaves on the disk, in place of
//                           the program's own margin.
//   LUMIVRA_SAVE_DISK_BYTES bytes: the disk of the playback files' folder is
//                           told as one of that size that holds only the
//                           files of that folder (its free space is the size
//                           less theirs), in place of the real disk's.
#include "commandline.h"
#include "dialogs.h"
#include "frames.h"
#include "opening.h"
#include "overview.h"
#include "plotdialogs.h"
#include "prompts.h"
#include "recall.h"
#include "results.h"
#include "savedialog.h"
#include "screens.h"
#include "session.h"
#include "tour.h"

#include "app/CKLVApp.h"
#include "app/CKLVMainWndw.h"
#include "app/CKLVUIMgrThread.h"
#include "framework/CKStatusBar.h"
#include "platform/NamedMutex.h"
#include "platform/StatusPanes.h"
#include "platform/testsupport/QtProbe.h"
#include "playback/CKLVSaveRoom.h"
#include "playback/CKLVViewSpgmMgrThread.h"
#include "recording/CKLVDataMgr.h"
#include "recording/CKLVDataMgrThread.h"
#include "remote/CKLVRemoteDlg.h"
#include "resources/LVResourceIds.h"
#include "search/CKCarrierSearchResultFile.h"
#include "search/CKLVSearchResultDlg.h"
#include "search/CKLVSearchResultThread.h"
#include "search/CKLVSearchSession.h"
#include "search/CKLVSearchSessionThread.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <system_error>

namespace {

int EnvMs(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

void Exit()
{
    if (gMainWndw)
        gMainWndw->SimulateCommand(res::ID_APP_EXIT);
}

// Watches a slot of the status bar: what it shows, each change once, until
// the run it showed has ended: `ended` true, then its text back to a blank
// and its progress to 0 (the worker sets the two one after the other, so a
// sample may fall between them).
struct SlotWatch {
    int slot = 2;
    std::string caption;
    std::function<bool()> ended = [] { return true; };
    std::string log;
    std::string lastText;
    int lastPos = -1;
    // Positions sent to the bar before the command: what the run sent is
    // told by the count, not by samples that a busy GUI thread may space
    // past a short run's every step.
    int firstUpdates = 0;
    bool started = false;
    bool shot = false;
    std::string shotPath;

    // Before the command: the bar's position then is the log's first, and
    // the text then is what a change is told from. Sampling starts only
    // after the command, on a GUI thread that may be busy; a run that has
    // moved on by then would otherwise show no start.
    void Prime()
    {
        auto panes = gMainWndw ? gMainWndw->GetStatusPanes() : nullptr;
        if (!panes)
            return;
        lastText = panes->Text(CKStatusBar::TextPane(slot));
        const auto bar = panes->Progress(CKStatusBar::ProgressPane(slot));
        lastPos = bar.position;
        firstUpdates = bar.updates;
        log += "progress: " + std::to_string(lastPos) + "\n";
    }

    bool Sample()
    {
        auto panes = gMainWndw ? gMainWndw->GetStatusPanes() : nullptr;
        if (!panes)
            return false;
        // Asked first: what the worker showed before it ended is read after.
        const bool over = ended();
        const std::string text = panes->Text(CKStatusBar::TextPane(slot));
        const auto bar = panes->Progress(CKStatusBar::ProgressPane(slot));
        const int pos = bar.position;
        if (text != lastText)
            log += "text: " + text + "\n";
        if (pos != lastPos)
            log += "progress: " + std::to_string(pos) + "\n";
        lastText = text;
        lastPos = pos;
        started = started || text == caption;
        const bool done = started && over && text == " " && pos == 0;
        if (done)
            log += "updates: " + std::to_string(bar.updates - firstUpdates) + "\n";
        // Mid-run where a sample saw it; a loaded machine can run the half
        // between two samples, and then the picture is taken at the end,
        // where the displays still hold the run's last block.
        if (!shot && !shotPath.empty() && (pos >= 50 || done)) {
            shot = true;
            plat::probe::SaveScreen(shotPath);
        }
        return done;
    }
};

// Once the window is up, the startup recall has begun and the recording
// named on the command line is open, chooses `command` and samples `watch`
// until its run has ended; then writes its log and what `more` adds to
// `logPath` and runs `then` (File > Exit by default).
void RunAndWatch(int command, std::shared_ptr<SlotWatch> watch, const std::string& logPath,
                 std::function<std::string()> more, std::function<void()> then = &Exit)
{
    plat::probe::PollUntil(
        50,
        [] {
            return gMainWndw && plat::probe::IsExposed(gMainWndw->Handle()) && gMainWndw->IsStartupRecallDone() &&
                   !CKLVDataMgrThread::HasStartupInput(gDataMgrThread);
        },
        [command, watch, logPath, more, then] {
            watch->Prime();
            gMainWndw->SimulateCommand(command);
            plat::probe::PollUntil(
                2, [watch] { return watch->Sample(); },
                [watch, logPath, more, then] {
                    std::ofstream(logPath, std::ios::binary) << watch->log << (more ? more() : std::string());
                    then();
                });
        });
}

// What follows a watched run: File > Exit, or nothing with LUMIVRA_STAY.
std::function<void()> AfterTheRun()
{
    if (std::getenv("LUMIVRA_STAY"))
        return [] {};
    return &Exit;
}

void WatchPlayback(const std::string& logPath)
{
    auto watch = std::make_shared<SlotWatch>();
    watch->caption = "Playback progress";
    if (const char* shot = std::getenv("LUMIVRA_PLAY_SHOT"))
        watch->shotPath = shot;
    RunAndWatch(res::ID_PLAYBACK_PLAY_FORWARD, watch, logPath, nullptr, AfterTheRun());
}

// The records of the carrier working file, read once the search is idle and
// has let go of it.
std::string CarrierRecords()
{
    CKCarrierSearchResultFile file;
    file.SetFileName(CKLVDataMgr::MakeCarrierSearchTempFileName());
    const int n = file.GetNumItems();
    std::string out = "carriers: " + std::to_string(n) + "\n";
    for (int i = 0; i < n; ++i) {
        const auto carrier = file.GetItem(i);
        if (carrier) {
            std::ostringstream times;
            times.precision(17);
            times << " " << carrier->startTime << " " << carrier->duration;
            out += "carrier: " + std::to_string(carrier->frequency) + " " + std::to_string(carrier->power) +
                   times.str() + "\n";
        }
    }
    return out;
}

void WatchSearch(const std::string& logPath, std::function<void()> then = &Exit)
{
    auto watch = std::make_shared<SlotWatch>();
    watch->slot = 3;
    watch->caption = "Search progress";
    if (const char* shot = std::getenv("LUMIVRA_SEARCH_SHOT"))
        watch->shotPath = shot;
    watch->ended = [] {
        auto* search = static_cast<CKLVSearchSessionThread*>(gSearchSessionThread);
        return search && search->GetSession() && search->GetSession()->IsDone();
    };
    RunAndWatch(res::ID_SEARCH_START, watch, logPath, &CarrierRecords, std::move(then));
}

CKLVSearchResultDlg* ResultDialog()
{
    auto* results = dynamic_cast<CKLVSearchResultThread*>(gSearchResultThread);
    return results ? results->GetResultDlg() : nullptr;
}

// What the view spectrogram's manager was given, read on its own thread.
std::string ViewState(bool& shown)
{
    auto* view = dynamic_cast<CKLVViewSpgmMgrThread*>(gViewSpgmMgrThread);
    std::ostringstream out;
    out.precision(17);
    shown = false;
    if (!view)
        return {};
    std::uint64_t handle = 0;
    view->Thread().Call([&] {
        const CKLVViewSpgmMgrWndw* mgr = view->GetViewSpgmMgr();
        if (!mgr)
            return;
        shown = mgr->IsWindowShown();
        handle = mgr->Handle();
        out << "view: start " << mgr->GetTimeStart() << " range " << mgr->GetTimeRange() << " padding "
            << mgr->GetPaddingTime() << " markers " << mgr->IsMarkerOn(1) << " " << mgr->GetMarkerTime(1) << " "
            << mgr->IsMarkerOn(2) << " " << mgr->GetMarkerTime(2) << "\n";
    });
    // The screen is the GUI thread's to ask.
    shown = shown && plat::probe::IsExposed(handle);
    return out.str();
}

// After the search: Search > Show Results, the first carrier clicked, the
// view spectrogram it opens on the screen.
void ShowResultsAndView(const std::string& logPath)
{
    gMainWndw->SimulateCommand(res::ID_SEARCH_SHOW_RESULTS);
    // Listed: the header and a line under it ("None found" and "Search in
    // progress ..." stand alone).
    plat::probe::PollUntil(
        20,
        [] {
            CKLVSearchResultDlg* dlg = ResultDialog();
            return dlg && plat::probe::IsExposed(dlg->Handle()) &&
                   plat::probe::ListItems(dlg->Handle(), res::IDC_RESULT_LIST).size() >= 2;
        },
        [logPath] {
            const std::uint64_t h = ResultDialog()->Handle();
            std::ofstream log(logPath, std::ios::binary | std::ios::app);
            for (const std::string& row : plat::probe::ListItems(h, res::IDC_RESULT_LIST))
                log << "row: " << row << "\n";
            log << "count: " << plat::probe::ControlText(h, res::IDC_RESULT_COUNT) << "\n";
            log.close();
            if (const char* shot = std::getenv("LUMIVRA_SEARCH_VIEW_SHOT")) {
                // A bare X server has no window manager to raise the dialog
                // above the main window: the user clicks on it first.
                gSearchResultThread->Thread().Call([] { ResultDialog()->BringToTop(); });
                plat::probe::SaveWindow(h, 8, std::string(shot) + ".results.png");
            }
            plat::probe::SelectRow(h, res::IDC_RESULT_LIST, 1);
            auto state = std::make_shared<std::string>();
            plat::probe::PollUntil(
                20,
                [state] {
                    bool shown = false;
                    *state = ViewState(shown);
                    return shown;
                },
                [logPath, state] {
                    std::ofstream(logPath, std::ios::binary | std::ios::app) << *state;
                    const char* shot = std::getenv("LUMIVRA_SEARCH_VIEW_SHOT");
                    if (!shot) {
                        Exit();
                        return;
                    }
                    // Lets the view compute and paint its stretch.
                    const std::string path = shot;
                    plat::probe::After(EnvMs("LUMIVRA_SCREENSHOT_AFTER_MS", 1500), [path] {
                        plat::probe::SaveScreen(path);
                        Exit();
                    });
                });
        });
}

CKLVRemoteDlg* RemoteDialog()
{
    auto* ui = dynamic_cast<CKLVUIMgrThread*>(gUIMgrThread);
    return ui && ui->GetUIMgr() ? ui->GetUIMgr()->remoteDlg : nullptr;
}

// As the user would: the menu command, then, once the dialog is on the
// screen (it has read the manager's settings by then), the port, the check
// box and Apply.
void AllowRemoteConnections(const std::string& port)
{
    plat::probe::PollUntil(
        20, [] { return gMainWndw && gMainWndw->IsStartupRecallDone(); },
        [port] {
            gMainWndw->SimulateCommand(res::ID_FILE_REMOTE_CONNECTION);
            plat::probe::PollUntil(
                20, [] { return RemoteDialog() && plat::probe::IsVisible(RemoteDialog()->Handle()); },
                [port] {
                    CKLVRemoteDlg* dlg = RemoteDialog();
                    dlg->SimulateText(res::IDC_REMOTE_PORT, port);
                    // The check box is ticked on the dialog's own thread,
                    // between the typing and the click.
                    gUIMgrThread->Thread().Post([dlg] { dlg->SetCheck(res::IDC_REMOTE_ALLOW, 1); });
                    dlg->SimulateClick(res::IDC_REMOTE_APPLY);
                });
        });
}

// Watches the playback slot and writes what it shows to the log as it
// shows it, each change once; "end" when a run it saw has ended (its text
// back to a blank, its bar to 0).
struct PlaybackWatch {
    std::ofstream out;
    std::string lastText;
    int lastPos = -1;
    bool started = false;
    bool shot = false;
    std::string shotPath;

    void Write(const std::string& line) { out << line << "\n" << std::flush; }

    // True when a run has just ended.
    bool Sample()
    {
        auto panes = gMainWndw ? gMainWndw->GetStatusPanes() : nullptr;
        if (!panes)
            return false;
        const std::string text = panes->Text(CKStatusBar::TextPane(2));
        const int pos = panes->Progress(CKStatusBar::ProgressPane(2)).position;
        if (text != lastText)
            Write("text: " + text);
        if (pos != lastPos)
            Write("progress: " + std::to_string(pos));
        lastText = text;
        lastPos = pos;
        started = started || text == "Playback progress";
        if (!shot && !shotPath.empty() && pos >= 50) {
            shot = true;
            plat::probe::SaveScreen(shotPath);
        }
        // The run has ended once the text is blank and the bar back at 0:
        // the two change one after the other.
        if (!started || text != " " || pos != 0)
            return false;
        started = false;
        Write("end");
        return true;
    }
};

// Logs every playback run, whoever starts it (a remote client), from the
// start: a run a client starts may be over before the window is even exposed.
void WatchEveryPlayback(const std::string& logPath)
{
    auto watch = std::make_shared<PlaybackWatch>();
    watch->out.open(logPath, std::ios::binary | std::ios::trunc);
    plat::probe::PollUntil(
        2,
        [watch] {
            watch->Sample();
            return false;
        },
        [] {});
}

void ArmProbes()
{
    if (const char* log = std::getenv("LUMIVRA_PLAY"))
        WatchPlayback(log);
    if (const char* log = std::getenv("LUMIVRA_SEARCH"))
        WatchSearch(log, AfterTheRun());
    if (const char* log = std::getenv("LUMIVRA_SEARCH_VIEW")) {
        const std::string path = log;
        WatchSearch(path, [path] { ShowResultsAndView(path); });
    }
    if (const char* folder = std::getenv("LUMIVRA_SESSION")) {
        const char* recording = std::getenv("LUMIVRA_SESSION_RECORDING");
        ArmSession(folder, recording ? recording : "");
    }
    if (const char* folder = std::getenv("LUMIVRA_FRAMES"))
        ArmFrames(folder);
    if (const char* folder = std::getenv("LUMIVRA_OVERVIEW")) {
        const char* recording = std::getenv("LUMIVRA_OVERVIEW_RECORDING");
        ArmOverview(folder, recording ? recording : "");
    }
    if (const char* folder = std::getenv("LUMIVRA_OPENING")) {
        const char* recording = std::getenv("LUMIVRA_OPENING_RECORDING");
        const char* garbage = std::getenv("LUMIVRA_OPENING_GARBAGE");
        ArmOpening(folder, recording ? recording : "", garbage ? garbage : "");
    }
    if (const char* folder = std::getenv("LUMIVRA_REPLAY")) {
        auto env = [](const char* name) { return std::string(std::getenv(name) ? std::getenv(name) : ""); };
        ArmReplay(folder, env("LUMIVRA_REPLAY_RECORDING"), env("LUMIVRA_REPLAY_COPY"), env("LUMIVRA_REPLAY_SHORT"));
    }
    if (const char* folder = std::getenv("LUMIVRA_SCREENS")) {
        const char* run = std::getenv("LUMIVRA_SCREENS_RUN");
        ArmScreens(folder, run ? run : "");
    }
    if (const char* folder = std::getenv("LUMIVRA_RECALL"))
        ArmRecall(folder);
    if (const char* folder = std::getenv("LUMIVRA_RESULTS")) {
        auto env = [](const char* name) { return std::string(std::getenv(name) ? std::getenv(name) : ""); };
        ArmResults(folder, env("LUMIVRA_RESULTS_LONG"), env("LUMIVRA_RESULTS_MID"), env("LUMIVRA_RESULTS_SHORT"));
    }
    if (const char* folder = std::getenv("LUMIVRA_COMMAND_LINE"))
        ArmCommandLine(folder);
    if (const char* folder = std::getenv("LUMIVRA_DIALOGS"))
        ArmDialogs(folder);
    if (const char* folder = std::getenv("LUMIVRA_PLOT_DIALOGS"))
        ArmPlotDialogs(folder);
    if (const char* folder = std::getenv("LUMIVRA_SAVE_DIALOG"))
        ArmSaveDialog(folder);
    if (const char* folder = std::getenv("LUMIVRA_TOUR")) {
        const char* recording = std::getenv("LUMIVRA_TOUR_RECORDING");
        ArmTour(folder, recording ? recording : "");
    }
    if (const char* log = std::getenv("LUMIVRA_PROMPTS")) {
        const char* open = std::getenv("LUMIVRA_PROMPTS_OPEN");
        ArmPrompts(log, open ? open : "");
    }
    if (const char* log = std::getenv("LUMIVRA_WATCH_PLAYBACK"))
        WatchEveryPlayback(log);
    if (const char* margin = std::getenv("LUMIVRA_SAVE_MARGIN"))
        CKLVSaveRoom::SetMargin(std::strtoull(margin, nullptr, 10));
    if (const char* disk = std::getenv("LUMIVRA_SAVE_DISK_BYTES"))
        CKLVSaveRoom::SetQuery([size = std::strtoull(disk, nullptr, 10)](const std::string& folder) {
            CKLVSaveRoom::Free free;
            std::error_code ec;
            uint64_t taken = 0;
            std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end;
            for (; !ec && it != end; it.increment(ec)) {
                // A file that goes while it is counted (a save's new file
                // renamed) takes no room.
                std::error_code gone;
                const uintmax_t bytes = it->is_regular_file(gone) ? it->file_size(gone) : 0;
                taken += gone ? 0 : bytes;
            }
            free.known = !ec;
            free.why = ec.message();
            free.bytes = size - std::min<uint64_t>(size, taken);
            return free;
        });
    if (const char* dir = std::getenv("LUMIVRA_LOCK_DIR"))
        plat::NamedMutex::SetDirectory(dir);
    if (const char* port = std::getenv("LUMIVRA_REMOTE_PORT"))
        AllowRemoteConnections(port);
    if (const char* file = std::getenv("LUMIVRA_QUIT_ON_FILE")) {
        const std::string path = file;
        plat::probe::PollUntil(
            50,
            [path] {
                struct stat st;
                return ::stat(path.c_str(), &st) == 0;
            },
            &Exit);
    }
    if (const char* ms = std::getenv("LUMIVRA_QUIT_AFTER_MS"))
        plat::probe::After(std::atoi(ms), &Exit);
    if (const char* ms = std::getenv("LUMIVRA_CLOSE_AFTER_MS")) {
        // The timer may run out before the window is on the screen (a slow
        // start-up): then the close waits for it rather than being lost.
        plat::probe::After(std::atoi(ms), [] {
            plat::probe::PollUntil(
                20, [] { return gMainWndw && plat::probe::IsVisible(gMainWndw->Handle()); },
                [] { plat::probe::Close(gMainWndw->Handle()); });
        });
    }
    if (const char* shot = std::getenv("LUMIVRA_SCREENSHOT")) {
        const std::string path = shot;
        const int settleMs = EnvMs("LUMIVRA_SCREENSHOT_AFTER_MS", 500);
        // Waits until the window is on the screen and the startup recall has
        // run, with the box it may raise exposed, and then until the frames
        // the plot area places and their plots have stood still (on a busy
        // machine the frames were once still on their way after any fixed
        // time); then lets all paint.
        plat::probe::PollUntil(
            50,
            [] {
                return gMainWndw && plat::probe::IsExposed(gMainWndw->Handle()) &&
                       gMainWndw->IsStartupRecallDone() && plat::probe::MessageBoxesExposed();
            },
            [path, settleMs] {
                AfterTheStartStandsStill([path, settleMs] {
                    plat::probe::After(settleMs, [path] {
                        plat::probe::SaveScreen(path);
                        if (gMainWndw)
                            std::ofstream(path + ".txt", std::ios::binary)
                                << plat::probe::DescribeFrame(gMainWndw->Handle(),
                                                              gMainWndw->GetStatusPanes().get());
                        Exit();
                    });
                });
            });
    }
}

} // namespace

int main(int argc, char** argv)
{
    return CKLVApp::Main(argc, argv, &ArmProbes);
}
