// A tour of every window and dialog of the program for the user guide's
// pictures (LUMIVRA_TOUR, a folder): with the recording LUMIVRA_TOUR_RECORDING
// opened through File > Input File..., each window and dialog is opened as a
// user opens it (a menu command, a toolbar button or a right click through
// the X server, a click on a tab, on a menu item or on a button), its picture
// saved as "<folder>/<name>.png", and closed again (its close box, Escape or
// Cancel) so the next picture is clean. Frames the user wants to look at are
// brought up by a click on their title bar, as on a desktop, and the "2D
// Plots" frame is maximised for its own picture by a double click on its
// title bar, then restored the same way; nothing here raises or places a
// window itself. Start Time Overview runs first, so the overview in the
// pictures holds the whole recording.
//
// File dialogs the tour does not show are answered with the names it needs
// (the recording, a file that is not one, the exported waveform); the one it
// shows is the program's own. Message boxes are written to the log and
// closed, but for the error box the tour shows. "<folder>/tour.log" has a
// line per picture ("shot <name>", after "where <name>: <left> <top> <right>
// <bottom>" for a window's) or failure ("FAILED <what>: <why>"; the tour goes
// on with the next window), every box ("box: <caption>: <text>"), each
// dialog opened a second time ("retry <name>: ..."), the rows each results
// dialog listed ("<name> rows: <n>") and "done" at the end.
//
// LUMIVRA_TOUR_QUICK=1 searches only the first 0.2 s of the recording, for
// the test that keeps the tour working; the guide's pictures search it all.
#include "tour.h"

#include "overview.h"

#include "app/CKLVMainWndw.h"
#include "app/CKLVUIMgrThread.h"
#include "framework/CKSessionStatus.h"
#include "framework/CKStatusBar.h"
#include "platform/Gui.h"
#include "platform/Picture.h"
#include "platform/Prompter.h"
#include "platform/testsupport/QtProbe.h"
#include "platform/StatusPanes.h"
#include "playback/CKLVDataViewDlg.h"
#include "playback/CKLVPersSpecWndw.h"
#include "playback/CKLVPlaybackPages.h"
#include "playback/CKLVPlaybackSession.h"
#include "playback/CKLVPlaybackSessionThread.h"
#include "playback/CKLVPlotFrame.h"
#include "playback/CKLVPlotMgrThread.h"
#include "playback/CKLVSavePlaybackFilesDlg.h"
#include "playback/CKLVScrollingSpgmWndw.h"
#include "playback/CKLVSpgmMgrThread.h"
#include "playback/CKLVViewSpgmMgrThread.h"
#include "plots/CKPlotCFDWndw.h"
#include "plots/CKPlotCTDWndw.h"
#include "plots/CKPlotPwrHistWndw.h"
#include "recording/CKLVExportDlg.h"
#include "recording/CKLVExportSession.h"
#include "recording/CKLVExportSessionThread.h"
#include "recording/CKLVInputDlg.h"
#include "recording/CKLVMarkerDlg.h"
#include "remote/CKLVRemoteDlg.h"
#include "resources/LVPlaybackDlgTemplates.h"
#include "resources/LVResourceIds.h"
#include "search/CKLVPulseSearchResultDlg.h"
#include "search/CKLVSearchPruningDlgs.h"
#include "search/CKLVSearchResultDlg.h"
#include "search/CKLVSearchResultThread.h"
#include "search/CKLVSearchSession.h"
#include "search/CKLVSearchSessionThread.h"
#include "search/CKLVSearchSetupDlgs.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
using Next = std::function<void()>;

std::string gFolder;
std::string gRecording;
bool gQuick = false;

std::mutex gLogMutex;
std::ofstream gLog;

void Log(const std::string& line)
{
    std::lock_guard<std::mutex> lock(gLogMutex);
    gLog << line << "\n" << std::flush;
}

std::string File(const std::string& name)
{
    return gFolder + "/" + name;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// The user's answers to the file dialogs the tour does not picture, from a
// queue; with none queued the program's own dialog comes up. Boxes are
// logged and closed, but while the tour wants one on the screen. It stands
// in front of the prompter the program installed, so printing, the
// clipboard and the boxes that are shown go the program's way.
class TourPrompter final : public plat::Prompter
{
public:
    void StandInFrontOf(plat::Prompter& program)
    {
        if (&program != this)
            program_ = &program;
    }
    void PushPath(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        paths_.push_back(path);
    }
    void ShowBoxes(bool show)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        showBoxes_ = show;
    }

    plat::Answer MessageBox(const plat::MessageBoxRequest& request) override
    {
        std::string text = request.text;
        for (char& c : text)
            c = c == '\n' ? ' ' : c;
        Log("box: " + request.caption + ": " + text);
        bool show = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            show = showBoxes_;
        }
        return show ? Program().MessageBox(request) : plat::ClosedAnswer(request.buttons);
    }
    std::optional<plat::FileChoice> ChooseFile(const plat::FileDialogRequest& request) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!paths_.empty()) {
                plat::FileChoice choice{paths_.front(), request.filterIndex};
                paths_.pop_front();
                return choice;
            }
        }
        return Program().ChooseFile(request);
    }
    std::optional<int> PopupMenu(const plat::PopupMenuRequest& request) override
    {
        return Program().PopupMenu(request);
    }
    bool OpenDocument(const std::string& path, const std::string&) override
    {
        Log("document: " + path);
        return true;
    }
    std::optional<plat::PrintSetup> PrintDialog(const plat::PrintDialogRequest& request) override
    {
        return Program().PrintDialog(request);
    }
    bool SetClipboard(const plat::ClipboardContent& content) override { return Program().SetClipboard(content); }
    void Beep(plat::Icon icon) override { Program().Beep(icon); }

private:
    // Set before the tour is installed, and never the tour itself.
    plat::Prompter& Program() { return *program_; }

    std::mutex mutex_;
    std::deque<std::string> paths_;
    bool showBoxes_ = false;
    plat::Prompter* program_ = nullptr;
};

TourPrompter& Prompter()
{
    static TourPrompter prompter;
    return prompter;
}

// ------------------------------------------------------------ waiting and pictures

// Waits (at most `timeoutMs`) until `ready` holds, then runs `then`; else
// logs the failure with a picture of the screen and runs `orElse`.
void Await(const std::string& what, int timeoutMs, std::function<bool()> ready, Next then, Next orElse)
{
    const auto start = Clock::now();
    plat::probe::PollUntil(
        20,
        [ready, start, timeoutMs] {
            return ready() || Clock::now() - start > std::chrono::milliseconds(timeoutMs);
        },
        [what, ready, then, orElse] {
            if (ready()) {
                then();
                return;
            }
            Log("FAILED " + what + ": not there in time");
            plat::probe::SaveScreen(File("failed-" + what + ".png"));
            orElse();
        });
}

// Whether two pictures of the screen agree, on every other row and column
// (a window that moves or repaints changes more than that grid misses).
bool SamePicture(const plat::Picture& a, const plat::Picture& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.IsNull())
        return false;
    for (int y = 0; y < a.Height(); y += 2)
        for (int x = 0; x < a.Width(); x += 2)
            if (a.PixelAt(x, y) != b.PixelAt(x, y))
                return false;
    return true;
}

// Lets the windows paint before a picture: `ms`, then until the screen holds
// still (a window the program moves once it is shown, or the window manager
// places, has settled), at most 3 s more.
void Painted(Next next, int ms = 300)
{
    plat::probe::After(gQuick ? ms / 2 : ms, [next] {
        auto last = std::make_shared<plat::Picture>(plat::probe::GrabScreen());
        const auto start = Clock::now();
        plat::probe::PollUntil(
            150,
            [last, start] {
                plat::Picture now = plat::probe::GrabScreen();
                const bool still = SamePicture(*last, now);
                *last = std::move(now);
                return still || Clock::now() - start > std::chrono::seconds(3);
            },
            next);
    });
}

void Logged(bool saved, const std::string& name)
{
    Log(saved ? "shot " + name : "FAILED shot " + name + ": the picture could not be saved");
}

void ShotScreen(const std::string& name)
{
    Logged(plat::probe::SaveScreen(File(name + ".png")), name);
}

// The margin around a window's picture. Until the toolkit has learnt the
// window manager's frame it takes the frame for the client area: a wider
// margin keeps the title bar in the picture then.
int Margin(const plat::Rect& frame, const plat::Rect& client)
{
    return frame.top < client.top ? 12 : 34;
}

void ShotWindow(std::uint64_t handle, const std::string& name)
{
    plat::Rect frame, client;
    if (!plat::probe::WindowOnScreen(handle, frame)) {
        Log("FAILED shot " + name + ": the window is not on the screen");
        return;
    }
    // A property sheet shows its pages, not a client area of its own.
    if (!plat::probe::ClientOnScreen(handle, client))
        client = {frame.left, frame.bottom, frame.right, frame.bottom};
    // Where the user sees it: the window manager's frame. The toolkit may
    // still measure a window just maximised with its normal borders, 1 px
    // off each edge of the screen.
    plat::Rect seen = frame, managed;
    if (plat::probe::ManagerFrameOnScreen(handle, managed))
        seen = managed;
    Log("where " + name + ": " + std::to_string(seen.left) + " " + std::to_string(seen.top) + " " +
        std::to_string(seen.right) + " " + std::to_string(seen.bottom));
    Logged(plat::probe::SaveWindow(handle, Margin(frame, client), File(name + ".png")), name);
}

void ShotModal(const std::string& name, std::uint64_t around = 0)
{
    plat::Rect frame, client;
    const int margin = plat::probe::IsPopupOpen() || !plat::probe::ModalOnScreen(frame, client)
                           ? 12
                           : Margin(frame, client);
    Logged(plat::probe::SaveModal(margin, File(name + ".png"), around), name);
}

// Closes the menu or modal window on top as the user does: Escape for a
// pop-up menu, the close box for a window (the program's dialogs leave
// Escape to the control with the focus). Then `next`.
void DismissModal(const std::string& what, Next next)
{
    if (plat::probe::IsPopupOpen())
        plat::probe::PressEscapeOnScreen();
    else
        plat::probe::CloseModal();
    Await(what + "-closed", 5000, [] { return !plat::probe::ModalExposed(); }, next, [next] {
        plat::probe::CloseModal();
        next();
    });
}

// ------------------------------------------------------------ the program's parts

CKLVUIMgr* Ui()
{
    auto* ui = dynamic_cast<CKLVUIMgrThread*>(gUIMgrThread);
    return ui ? ui->GetUIMgr() : nullptr;
}

CKLVPlotMgrWndw* PlotMgr()
{
    auto* plots = dynamic_cast<CKLVPlotMgrThread*>(gPlotMgrThread);
    return plots ? plots->GetPlotMgr() : nullptr;
}

CKLVSpgmMgrWndw* SpgmMgr()
{
    auto* spgm = dynamic_cast<CKLVSpgmMgrThread*>(gSpgmMgrThread);
    return spgm ? spgm->GetSpgmMgr() : nullptr;
}

CKLVSearchSession* Search()
{
    auto* search = dynamic_cast<CKLVSearchSessionThread*>(gSearchSessionThread);
    return search ? search->GetSession() : nullptr;
}

CKLVSearchResultThread* Results()
{
    return dynamic_cast<CKLVSearchResultThread*>(gSearchResultThread);
}

std::shared_ptr<plat::StatusPanes> Panes()
{
    return gMainWndw ? gMainWndw->GetStatusPanes() : nullptr;
}

std::string SlotText(int slot)
{
    auto panes = Panes();
    return panes ? panes->Text(CKStatusBar::TextPane(slot)) : std::string();
}

int SlotProgress(int slot)
{
    auto panes = Panes();
    return panes ? panes->Progress(CKStatusBar::ProgressPane(slot)).position : -1;
}

// How many positions slot `slot`'s bar has been sent.
int SlotUpdates(int slot)
{
    auto panes = Panes();
    return panes ? panes->Progress(CKStatusBar::ProgressPane(slot)).updates : -1;
}

// On the screen and laid out (a window is mapped before it takes its size).
bool Shown(const plat::Window* window)
{
    plat::Rect r;
    return window && plat::probe::IsExposed(window->Handle()) && plat::probe::WindowOnScreen(window->Handle(), r) &&
           r.Width() > 40 && r.Height() > 40;
}

// The modal window on top, or a pop-up menu, is on the screen.
bool ModalShown()
{
    return plat::probe::ModalExposed();
}

// Whether check box `id` of `dlg` is checked, asked on the dialog's thread.
bool Checked(plat::Window* dlg, int id)
{
    int state = 0;
    gUIMgrThread->Thread().Call([&] { state = dlg->GetCheck(id); });
    return state == 1;
}

// The middle of the client area of window `handle` on the screen, moved
// by the given shares of its width and height; false when it is not shown.
bool PointIn(std::uint64_t handle, double fx, double fy, int& x, int& y)
{
    plat::Rect r;
    if (!plat::probe::ClientOnScreen(handle, r) || r.Width() <= 0 || r.Height() <= 0)
        return false;
    x = r.left + static_cast<int>(r.Width() * fx);
    y = r.top + static_cast<int>(r.Height() * fy);
    return true;
}

// A click on the title bar of top-level window `handle`, through the X
// server: the window manager brings it up as for a user.
void ClickTitleBar(std::uint64_t handle)
{
    plat::Rect frame, client;
    if (!plat::probe::WindowOnScreen(handle, frame) || !plat::probe::ClientOnScreen(handle, client)) {
        Log("FAILED title-bar: the window is not on the screen");
        return;
    }
    // Half-way between the frame's top and the first client row, away
    // from the buttons at either end.
    const int y = (frame.top + std::max(client.top, frame.top + 2)) / 2;
    plat::probe::ClickOnScreen(frame.left + frame.Width() / 3, std::max(y, frame.top + 1));
}

// A right click at the given place of window `handle` through the X
// server; then, once its menu is on the screen, `then`.
void RightClick(const std::string& what, std::uint64_t handle, double fx, double fy, Next then, Next orElse)
{
    int x = 0, y = 0;
    if (!PointIn(handle, fx, fy, x, y)) {
        Log("FAILED " + what + ": the window is not on the screen");
        orElse();
        return;
    }
    plat::probe::ClickOnScreen(x, y, 3);
    Await(what, 5000, &ModalShown, [then] { Painted(then, 300); }, orElse);
}

// A menu item picked from the open pop-up menu with a click through the X
// server; `then` once the menu has gone.
void PickMenuItem(const std::string& text, Next then, Next orElse)
{
    if (!plat::probe::ClickMenuItemOnScreen(text)) {
        Log("FAILED menu item \"" + text + "\": not in the open menu");
        DismissModal("menu", orElse);
        return;
    }
    // The item may open a modal window of its own: the menu's going is
    // what tells that it was picked.
    Await("menu item " + text, 5000, [] { return !plat::probe::IsPopupOpen(); }, then, orElse);
}

// ------------------------------------------------------------ the steps

using Step = std::function<void(Next)>;

// Menu command `command`, then `then` once its dialog is on the screen and
// laid out. A dialog that is shown but not laid out in time is closed and
// opened again by the user, once, which the log tells ("retry <name>: ...").
void OpenDialog(const std::string& name, int command, std::function<plat::Window*()> dialog,
                std::function<void(plat::Window*)> then, Next orElse, bool again = true)
{
    gMainWndw->SimulateCommand(command);
    const auto start = Clock::now();
    plat::probe::PollUntil(
        20,
        [dialog, start] { return Shown(dialog()) || Clock::now() - start > std::chrono::milliseconds(5000); },
        [name, command, dialog, then, orElse, again] {
            plat::Window* dlg = dialog();
            if (Shown(dlg)) {
                then(dlg);
                return;
            }
            plat::Rect r;
            if (!again || !dlg || !plat::probe::WindowOnScreen(dlg->Handle(), r)) {
                Await(name, 5000, [dialog] { return Shown(dialog()); }, [dialog, then] { then(dialog()); }, orElse);
                return;
            }
            Log("retry " + name + ": its window measured " + std::to_string(r.Width()) + "x" +
                std::to_string(r.Height()));
            const std::uint64_t h = dlg->Handle();
            plat::probe::Close(h);
            Await(
                name + "-reopen", 5000, [h] { return !plat::probe::IsVisible(h); },
                [name, command, dialog, then, orElse] { OpenDialog(name, command, dialog, then, orElse, false); },
                orElse);
        });
}

// A modeless dialog opened with menu command `command`: once it is on the
// screen, `fill` (optional) runs, then its picture is saved as `name` and it
// is closed with its close box.
void DialogShot(const std::string& name, int command, std::function<plat::Window*()> dialog, Next next,
                std::function<void(std::uint64_t)> fill = nullptr)
{
    OpenDialog(
        name, command, dialog,
        [name, next, fill](plat::Window* dlg) {
            const std::uint64_t h = dlg->Handle();
            if (fill)
                fill(h);
            Painted([name, h, next] {
                ShotWindow(h, name);
                plat::probe::Close(h);
                Await(name + "-closed", 5000, [h] { return !plat::probe::IsVisible(h); }, next, next);
            });
        },
        next);
}

// Opens the recording the user picks in the Input dialog's file dialog,
// shows that dialog and applies it.
void OpenRecording(Next next)
{
    OpenDialog(
        "input", res::ID_FILE_INPUT_FILE, [] { return Ui() ? Ui()->inputDlg : nullptr; },
        [next](plat::Window*) {
            const std::uint64_t h = Ui()->inputDlg->Handle();
            Prompter().PushPath(gRecording);
            plat::probe::Click(h, res::IDC_INPUT_BROWSE_FILE);
            Await(
                "input-browse", 20000,
                [h] {
                    const std::string points = plat::probe::ControlText(h, res::IDC_INPUT_NUM_POINTS);
                    return !points.empty() && points != "0";
                },
                [h, next] {
                    Painted([h, next] {
                        ShotWindow(h, "input");
                        plat::probe::Click(h, res::IDC_INPUT_APPLY);
                        Await(
                            "open", 20000,
                            [h] {
                                auto panes = Panes();
                                return !plat::probe::IsVisible(h) && panes &&
                                       panes->Text(0).find("lumivra-demo") != std::string::npos;
                            },
                            next, next);
                    });
                },
                next);
        },
        next);
}

// The error box of a file that is not a recording, picked in the Input
// dialog; the box closed with Escape and the dialog with its close box.
void ErrorBox(Next next)
{
    const std::string notRecording = File("notes.kiq");
    std::ofstream(notRecording, std::ios::binary) << "These are notes, not a recording.\n";
    OpenDialog(
        "error-input", res::ID_FILE_INPUT_FILE, [] { return Ui() ? Ui()->inputDlg : nullptr; },
        [next, notRecording](plat::Window*) {
            const std::uint64_t h = Ui()->inputDlg->Handle();
            Prompter().PushPath(notRecording);
            Prompter().ShowBoxes(true);
            plat::probe::Click(h, res::IDC_INPUT_BROWSE_FILE);
            auto after = [h, next] {
                Prompter().ShowBoxes(false);
                plat::probe::Close(h);
                Await("error-input-closed", 5000, [h] { return !plat::probe::IsVisible(h); }, next, next);
            };
            Await(
                "error-box", 20000, &ModalShown,
                [after] {
                    Painted([after] {
                        ShotModal("error-box");
                        DismissModal("error-box", after);
                    });
                },
                after);
        },
        next);
}

// Playback > Active Plots...: its picture, then both power histograms ticked
// and Apply.
void ActivePlots(Next next)
{
    OpenDialog(
        "active-plots", res::ID_PLAYBACK_ACTIVE_PLOTS, [] { return Ui() ? Ui()->dataViewDlg : nullptr; },
        [next](plat::Window*) {
            CKLVDataViewDlg* dlg = Ui()->dataViewDlg;
            // Once the boxes are read back from the managers.
            Await(
                "active-plots-read", 10000, [dlg] { return Checked(dlg, res::IDC_AP_CURRENT_FD); },
                [dlg, next] {
                    for (int id : {res::IDC_AP_TD_HISTOGRAM, res::IDC_AP_FD_HISTOGRAM})
                        if (!Checked(dlg, id))
                            plat::probe::Click(dlg->Handle(), id);
                    Painted([dlg, next] {
                        ShotWindow(dlg->Handle(), "active-plots");
                        plat::probe::Click(dlg->Handle(), res::IDC_AP_APPLY);
                        Await("active-plots-apply", 10000, [dlg] { return !plat::probe::IsVisible(dlg->Handle()); },
                              next, next);
                    });
                },
                next);
        },
        next);
}

void ClickTool(int command)
{
    const std::optional<std::string> tip = CKLVMainWndw::ToolTipText(command);
    if (!tip || !plat::probe::ClickToolOnScreen(gMainWndw->Handle(), *tip))
        Log("FAILED click: the toolbar button \"" + tip.value_or("?") + "\" could not be clicked");
}

// Once playback has reached `until` percent, Pause; then waits until the bar
// has stood still for half a second (the displays hold what played).
void PauseAt(const std::string& playing, const std::string& pausing, int until, Next next)
{
    Await(
        playing, 60000, [until] { return SlotProgress(2) >= until; },
        [pausing, next] {
            ClickTool(res::ID_PLAYBACK_PAUSE);
            auto last = std::make_shared<std::pair<int, Clock::time_point>>(-1, Clock::now());
            Await(
                pausing, 20000,
                [last] {
                    const int pos = SlotProgress(2);
                    if (pos != last->first)
                        *last = {pos, Clock::now()};
                    return Clock::now() - last->second > std::chrono::milliseconds(500);
                },
                next, next);
        },
        next);
}

// Play on the toolbar until a third of the recording has played (a sixth in
// the quick tour), then Pause.
void PlayThenPause(Next next)
{
    ClickTool(res::ID_PLAYBACK_PLAY_FORWARD);
    PauseAt("play", "pause", gQuick ? 15 : 35, next);
}

// Start Time Overview on the toolbar, so the pictures show the whole
// recording in the overview; the run is waited for to its end.
void TimeOverview(Next next)
{
    ClickTool(res::ID_START_TIME_OVERVIEW);
    Await("time-overview", 120000, &TimeOverviewRunOver, [next] { Painted(next); }, next);
}

// Pause pressed again goes on playing; once the bar has moved on by a sixth
// of the recording, Pause holds the displays once more (the histograms
// switched on since have then taken in what played).
void ResumeThenPause(Next next)
{
    const int from = SlotProgress(2);
    ClickTool(res::ID_PLAYBACK_PAUSE);
    PauseAt("resume", "pause-again", std::min(from + 15, 95), next);
}

// The main window brought up by a click on its title bar, the whole screen.
void MainWindow(Next next)
{
    ClickTitleBar(gMainWndw->Handle());
    Painted([next] {
        ShotScreen("main-window");
        next();
    });
}

std::uint64_t PlotFrame()
{
    return PlotMgr() && PlotMgr()->GetFrame() ? PlotMgr()->GetFrame()->Handle() : 0;
}

std::uint64_t SpgmFrame()
{
    return SpgmMgr() && SpgmMgr()->GetFrame() ? SpgmMgr()->GetFrame()->Handle() : 0;
}

// A double click on a frame's title bar, which the window manager takes for
// maximise (or restore).
bool DoubleClickTitleBar(std::uint64_t handle)
{
    plat::Point at;
    return plat::probe::TitleBarOnScreen(handle, at) && plat::probe::DoubleClickOnScreen(at.x, at.y);
}

// The "2D Plots" frame maximised with a double click on its title bar, as a
// user does to see its five plots at a size where their titles fit; then
// restored the same way.
void Plots(Next next)
{
    if (!PlotFrame()) {
        Log("FAILED plots: no 2-D plot frame");
        next();
        return;
    }
    // Where the window manager's frame stands, as the user sees it: the
    // toolkit may go on measuring a maximised window with the borders of its
    // normal state, partly off the screen.
    plat::Rect before;
    plat::probe::ManagerFrameOnScreen(PlotFrame(), before);
    if (!DoubleClickTitleBar(PlotFrame()))
        Log("FAILED plots: the frame's title bar could not be double-clicked");
    Await(
        "plots-maximised", 10000,
        [before] {
            plat::Rect now;
            const plat::Rect screen = plat::Gui::ScreenArea();
            return plat::probe::ManagerFrameOnScreen(PlotFrame(), now) && now.Width() > before.Width() + 100 &&
                   now.left >= screen.left && now.top >= screen.top && now.right <= screen.right &&
                   now.bottom <= screen.bottom;
        },
        [before, next] {
            Painted([before, next] {
                ShotWindow(PlotFrame(), "plots");
                plat::probe::After(500, [before, next] {
                    DoubleClickTitleBar(PlotFrame());
                    Await(
                        "plots-restored", 10000,
                        [before] {
                            plat::Rect now;
                            return plat::probe::ManagerFrameOnScreen(PlotFrame(), now) && now.Width() < before.Width() + 50;
                        },
                        [next] { Painted(next); }, next);
                });
            });
        },
        next);
}

// The spectrum's context menu, opened with a right click, and closed with
// Escape.
void PlotContextMenu(Next next)
{
    CKPlotCFDWndw* spectrum = PlotMgr() ? PlotMgr()->GetCurrFDPlot() : nullptr;
    if (!spectrum) {
        Log("FAILED plot-context-menu: no spectrum plot");
        next();
        return;
    }
    RightClick(
        "plot-context-menu", spectrum->Handle(), 0.35, 0.4,
        [next] {
            ShotModal("plot-context-menu", PlotFrame());
            // Its "Copy Image" puts the plot on the clipboard, as a picture
            // and as a drawing, with no box.
            PickMenuItem(
                "Copy Image",
                [next] {
                    auto copied = [] { return plat::probe::ClipboardHoldsPictureAndDrawing(); };
                    Await(
                        "copy-image", 5000, [copied] { return copied() || ModalShown(); },
                        [copied, next] {
                            if (copied() && !ModalShown()) {
                                Log("copy-image: on the clipboard");
                                next();
                                return;
                            }
                            Log("FAILED copy-image: a box instead of the clipboard");
                            DismissModal("copy-image", next);
                        },
                        next);
                },
                next);
        },
        next);
}

// The spectrum histogram's options: its context menu's "Exclude...".
void HistogramOptions(Next next)
{
    CKPlotFDPwrHistWndw* hist = PlotMgr() ? PlotMgr()->GetFDHistPlot() : nullptr;
    if (!hist || !plat::probe::IsVisible(hist->Handle())) {
        Log("FAILED histogram-options: no spectrum histogram shown");
        next();
        return;
    }
    RightClick(
        "histogram-menu", hist->Handle(), 0.5, 0.4,
        [next] {
            PickMenuItem(
                "Exclude...",
                [next] {
                    Await(
                        "histogram-options", 10000, &ModalShown,
                        [next] {
                            Painted([next] {
                                ShotModal("histogram-options");
                                DismissModal("histogram-options", next);
                            });
                        },
                        next);
                },
                next);
        },
        next);
}

// Marker `item` of a spectrum display's context menu, then placed with a
// click at the given place of `window` (it follows the pointer until the
// button is released).
void PlaceMarker(const std::string& what, std::uint64_t window, const std::string& item, double fx, double fy,
                 Next next)
{
    RightClick(
        what + "-menu", window, fx, fy,
        [what, window, item, fx, fy, next] {
            PickMenuItem(
                item,
                [window, fx, fy, next] {
                    int x = 0, y = 0;
                    Painted(
                        [window, fx, fy, next, x, y]() mutable {
                            if (PointIn(window, fx, fy, x, y))
                                plat::probe::ClickOnScreen(x, y);
                            Painted(next, 300);
                        },
                        200);
                },
                next);
        },
        next);
}

// The scrolling spectrogram and persistence spectrum: both markers set on
// each, the spectrogram's menu open with its marker items, the frame.
void SpectrogramFrame(Next next)
{
    CKLVSpgmMgrWndw* mgr = SpgmMgr();
    if (!mgr || !SpgmFrame() || !mgr->GetScrollingSpgm() || !mgr->GetPersistenceSpectrum()) {
        Log("FAILED spectrogram-frame: no spectrogram frame");
        next();
        return;
    }
    const std::uint64_t spgm = mgr->GetScrollingSpgm()->Handle();
    const std::uint64_t pers = mgr->GetPersistenceSpectrum()->Handle();
    ClickTitleBar(SpgmFrame());
    Painted([=] {
        // On the pictures (right of the panels of text): the spectrogram's
        // on a GSM burst's row and on the chirp, the persistence spectrum's
        // on the strong tone and in the burst's band.
        PlaceMarker("spectrogram-marker-1", spgm, "Marker 1", 0.64, 0.45, [=] {
            PlaceMarker("spectrogram-marker-2", spgm, "Marker 2", 0.45, 0.7, [=] {
                PlaceMarker("persistence-marker-1", pers, "Fixed Marker 1", 0.49, 0.25, [=] {
                    PlaceMarker("persistence-marker-2", pers, "Fixed Marker 2", 0.64, 0.35, [=] {
                        RightClick(
                            "spectrogram-markers", spgm, 0.7, 0.3,
                            [=] {
                                ShotModal("spectrogram-markers", SpgmFrame());
                                DismissModal("spectrogram-markers", [=] {
                                    Painted([=] {
                                        ShotWindow(SpgmFrame(), "spectrogram-frame");
                                        // The persistence spectrum's trace
                                        // marker dialog.
                                        RightClick(
                                            "persistence-menu", pers, 0.7, 0.3,
                                            [=] {
                                                PickMenuItem(
                                                    "Trace Marker...",
                                                    [=] {
                                                        Await(
                                                            "persistence-marker", 10000,
                                                            &ModalShown,
                                                            [=] {
                                                                Painted([=] {
                                                                    ShotModal("persistence-marker");
                                                                    DismissModal("persistence-marker", next);
                                                                });
                                                            },
                                                            next);
                                                    },
                                                    next);
                                            },
                                            next);
                                    });
                                });
                            },
                            next);
                    });
                });
            });
        });
    });
}

void Stop(Next next)
{
    ClickTool(res::ID_PLAYBACK_STOP);
    Await("stop", 20000, [] { return SlotText(2) == " " && SlotProgress(2) == 0; }, next, next);
}

// Playback > Control...: a picture of each page, the tabs clicked in turn;
// then Cancel.
void PlaybackControl(Next next)
{
    OpenDialog(
        "playback-control", res::ID_PLAYBACK_CONTROL, [] { return Ui() ? Ui()->playbackPages : nullptr; },
        [next](plat::Window*) {
            CKLVPlaybackPages* sheet = Ui()->playbackPages;
            auto page = std::make_shared<std::function<void(int)>>();
            *page = [sheet, next, page](int index) {
                if (index == sheet->GetPageCount() || index == 3) {
                    sheet->SimulateButton(plat::IdCancel);
                    const std::uint64_t h = sheet->Handle();
                    Await("playback-control-closed", 5000, [h] { return !plat::probe::IsVisible(h); },
                          [page, next] {
                              *page = nullptr;
                              next();
                          },
                          [page, next] {
                              *page = nullptr;
                              next();
                          });
                    return;
                }
                sheet->SimulatePage(index);
                Painted([sheet, index, page] {
                    ShotWindow(sheet->Handle(), "playback-control-" + std::to_string(index + 1));
                    (*page)(index + 1);
                });
            };
            (*page)(0);
        },
        next);
}

// File > Export IQ Data...: the first GSM burst (0.577 ms from 725 us), to
// a kiq pair that the waveform search looks for later; the picture before
// Export.
void ExportDialog(Next next)
{
    OpenDialog(
        "export", res::ID_FILE_EXPORT_IQ_DATA, [] { return Ui() ? Ui()->exportDlg : nullptr; },
        [next](plat::Window*) {
            const std::uint64_t h = Ui()->exportDlg->Handle();
            plat::probe::TypeText(h, res::IDC_EXPORT_START_TIME, "725u");
            plat::probe::TypeText(h, res::IDC_EXPORT_STOP_TIME, "1302u");
            Prompter().PushPath(File("burst.kiq"));
            plat::probe::Click(h, res::IDC_EXPORT_BROWSE);
            Await(
                "export-browse", 10000,
                [h] { return plat::probe::ControlText(h, res::IDC_EXPORT_FILE_NAME) == File("burst.kiq"); },
                [h, next] {
                    Painted([h, next] {
                        ShotWindow(h, "export");
                        plat::probe::Click(h, res::IDC_EXPORT_EXPORT);
                        Await(
                            "export-run", 60000,
                            [h] {
                                auto* exporter = dynamic_cast<CKLVExportSessionThread*>(gExportSessionThread);
                                return !plat::probe::IsVisible(h) && exporter && exporter->GetSession() &&
                                       exporter->GetSession()->GetStatus() == CKLVExportSession::kStatusIdle &&
                                       SlotText(3) == " " && Exists(File("burst_I.kiq")) &&
                                       Exists(File("burst_Q.kiq"));
                            },
                            next, next);
                    });
                },
                next);
        },
        next);
}

// Search > Search Start, until the session is idle again with its slot
// blank.
void RunSearch(const std::string& name, Next next)
{
    // A short search may show its progress for less than a look: its bar's
    // updates tell that it ran.
    const int before = SlotUpdates(3);
    gMainWndw->SimulateCommand(res::ID_SEARCH_START);
    Await(
        name, 180000,
        [before] {
            return SlotUpdates(3) > before && Search() && Search()->IsDone() && SlotText(3) == " " &&
                   SlotProgress(3) == 0;
        },
        next, next);
}

// A set-up dialog: its picture once `fill` has run, then Apply and its close
// box.
void SetupShot(const std::string& name, int command, std::function<plat::Window*()> dialog, int applyId,
               std::function<void(plat::Window*)> fill, Next next)
{
    OpenDialog(
        name, command, dialog,
        [name, applyId, fill, next](plat::Window* dlg) {
            // The user sees the dialog (filled from the session's
            // settings) before typing into it.
            Painted([name, dlg, applyId, fill, next] {
                if (fill)
                    fill(dlg);
                Painted([name, dlg, applyId, next] {
                    ShotWindow(dlg->Handle(), name);
                    plat::probe::Click(dlg->Handle(), applyId);
                    plat::probe::Close(dlg->Handle());
                    const std::uint64_t h = dlg->Handle();
                    Await(name + "-closed", 10000, [h] { return !plat::probe::IsVisible(h); }, next, next);
                });
            });
        },
        next);
}

// In the quick tour: the set-up dialog's automatic time turned off (a click
// on its box) and the first 0.2 s typed.
void Span(plat::Window* dlg, int autoId, int startId, int stopId)
{
    if (!gQuick)
        return;
    if (Checked(dlg, autoId))
        plat::probe::Click(dlg->Handle(), autoId);
    plat::probe::TypeText(dlg->Handle(), startId, "0");
    plat::probe::TypeText(dlg->Handle(), stopId, "200m");
}

// The results of the last search: Search > Show Results (or Show Pulse
// Results), once rows are listed under the header, a picture; `then` with
// the dialog.
void ResultsShot(const std::string& name, int command, std::function<plat::Window*()> dialog,
                 std::function<void(std::uint64_t, Next)> then, Next next)
{
    gMainWndw->SimulateCommand(command);
    Await(
        name, 30000,
        [dialog] {
            plat::Window* dlg = dialog();
            return Shown(dlg) && plat::probe::ListItems(dlg->Handle(), res::IDC_RESULT_LIST).size() >= 2;
        },
        [name, dialog, then, next] {
            const std::uint64_t h = dialog()->Handle();
            Painted([name, h, then, next] {
                ShotWindow(h, name);
                Log(name + " rows: " + std::to_string(plat::probe::ListItems(h, res::IDC_RESULT_LIST).size() - 1));
                auto close = [h, name, next] {
                    plat::probe::Close(h);
                    Await(name + "-closed", 5000, [h] { return !plat::probe::IsVisible(h); }, next, next);
                };
                if (then)
                    then(h, close);
                else
                    close();
            });
        },
        next);
}

plat::Window* ResultDialog()
{
    return Results() ? Results()->GetResultDlg() : nullptr;
}

plat::Window* PulseResultDialog()
{
    return Results() ? Results()->GetPulseResultDlg() : nullptr;
}

std::uint64_t ViewHandle(bool& shown)
{
    shown = false;
    auto* view = dynamic_cast<CKLVViewSpgmMgrThread*>(gViewSpgmMgrThread);
    if (!view)
        return 0;
    std::uint64_t handle = 0;
    view->Thread().Call([&] {
        if (const CKLVViewSpgmMgrWndw* mgr = view->GetViewSpgmMgr()) {
            shown = mgr->IsWindowShown();
            handle = mgr->Handle();
        }
    });
    shown = shown && plat::probe::IsExposed(handle);
    return handle;
}

// The first carrier clicked in the results: the view spectrogram, then its
// settings from its context menu; the view closed again.
void ViewSpectrogram(std::uint64_t results, Next next)
{
    plat::probe::SelectRow(results, res::IDC_RESULT_LIST, 1);
    Await(
        "view-spectrogram", 30000,
        [] {
            bool shown = false;
            ViewHandle(shown);
            return shown;
        },
        [next] {
            bool shown = false;
            const std::uint64_t view = ViewHandle(shown);
            // Lets the view compute and paint its stretch.
            Painted(
                [view, next] {
                    ShotWindow(view, "view-spectrogram");
                    auto close = [view, next] {
                        plat::probe::Close(view);
                        Await("view-spectrogram-closed", 5000, [view] { return !plat::probe::IsVisible(view); },
                              next, next);
                    };
                    RightClick(
                        "view-spectrogram-menu", view, 0.5, 0.5,
                        [close] {
                            PickMenuItem(
                                "Settings...",
                                [close] {
                                    Await(
                                        "view-spectrogram-settings", 10000,
                                        &ModalShown,
                                        [close] {
                                            Painted([close] {
                                                ShotModal("view-spectrogram-settings");
                                                DismissModal("view-spectrogram-settings", close);
                                            });
                                        },
                                        close);
                                },
                                close);
                        },
                        close);
                },
                gQuick ? 500 : 2000);
        },
        next);
}

void CarrierSearch(Next next)
{
    SetupShot(
        "carrier-setup", res::ID_SEARCH_CARRIER_SEARCH, [] { return Ui() ? Ui()->carrierSearchDlg : nullptr; },
        res::IDC_CS_APPLY,
        [](plat::Window* dlg) { Span(dlg, res::IDC_CS_AUTO_TIME, res::IDC_CS_START, res::IDC_CS_STOP); },
        [next] {
            DialogShot(
                "carrier-pruning", res::ID_SEARCH_CARRIER_SEARCH_PRUNING,
                [] { return Ui() ? Ui()->carrierSearchPruningDlg : nullptr; },
                [next] {
                    RunSearch("carrier-search", [next] {
                        ResultsShot("carrier-results", res::ID_SEARCH_SHOW_RESULTS, &ResultDialog, &ViewSpectrogram,
                                    next);
                    });
                });
        });
}

void PulseSearch(Next next)
{
    SetupShot(
        "pulse-setup", res::ID_SEARCH_PULSE_SEARCH, [] { return Ui() ? Ui()->pulseSearchDlg : nullptr; },
        res::IDC_PS_APPLY,
        [](plat::Window* dlg) {
            // Above the steady tones, so the bursts and pulses stand out.
            plat::probe::TypeText(dlg->Handle(), res::IDC_PS_POWER, "3");
            Span(dlg, res::IDC_PS_AUTO_TIME, res::IDC_PS_START, res::IDC_PS_STOP);
        },
        [next] {
            DialogShot(
                "pulse-pruning", res::ID_SEARCH_PULSE_SEARCH_PRUNING,
                [] { return Ui() ? Ui()->pulseSearchPruningDlg : nullptr; },
                [next] {
                    RunSearch("pulse-search", [next] {
                        ResultsShot("pulse-results", res::ID_SEARCH_SHOW_PULSE_RESULTS, &PulseResultDialog, nullptr,
                                    next);
                    });
                });
        });
}

// The check boxes of the standard search set-up: GSM alone.
constexpr std::pair<int, bool> kGsmAlone[] = {
    {res::IDC_SS_GSM, true}, {res::IDC_SS_EDGE, false}, {res::IDC_SS_80211AG, false}, {res::IDC_SS_LTE, false}};

void StandardSearch(Next next)
{
    OpenDialog(
        "standard-setup", res::ID_SEARCH_STANDARD_SEARCH, [] { return Ui() ? Ui()->standardSearchDlg : nullptr; },
        [next](plat::Window*) {
            CKLVStandardSearchDlg* dlg = Ui()->standardSearchDlg;
            for (const auto& [id, on] : kGsmAlone)
                if (Checked(dlg, id) != on)
                    plat::probe::Click(dlg->Handle(), id);
            Span(dlg, res::IDC_SS_AUTO_TIME, res::IDC_SS_START, res::IDC_SS_STOP);
            Painted([dlg, next] {
                ShotWindow(dlg->Handle(), "standard-setup");
                auto run = [dlg, next] {
                    plat::probe::Click(dlg->Handle(), res::IDC_SS_APPLY);
                    plat::probe::Close(dlg->Handle());
                    RunSearch("standard-search", [next] {
                        ResultsShot("standard-results", res::ID_SEARCH_SHOW_RESULTS, &ResultDialog, nullptr, next);
                    });
                };
                // "LTE Parameters...": its modal dialog, closed with Escape.
                plat::probe::Click(dlg->Handle(), res::IDC_SS_LTE_PARAMS);
                Await(
                    "lte-parameters", 10000, &ModalShown,
                    [run] {
                        Painted([run] {
                            ShotModal("lte-parameters");
                            DismissModal("lte-parameters", run);
                        });
                    },
                    run);
            });
        },
        next);
}

void WaveformSearch(Next next)
{
    SetupShot(
        "waveform-setup", res::ID_SEARCH_WAVEFORM_SEARCH, [] { return Ui() ? Ui()->waveformSearchDlg : nullptr; },
        res::IDC_WS_APPLY,
        [](plat::Window* dlg) {
            Prompter().PushPath(File("burst_I.kiq"));
            plat::probe::Click(dlg->Handle(), res::IDC_WS_BROWSE);
            // The other bursts carry other bits around the same training
            // sequence: they match it in part.
            plat::probe::TypeText(dlg->Handle(), res::IDC_WS_CONFIDENCE, "50");
            Span(dlg, res::IDC_WS_AUTO_TIME, res::IDC_WS_START, res::IDC_WS_STOP);
        },
        [next] {
            RunSearch("waveform-search", [next] {
                ResultsShot("waveform-results", res::ID_SEARCH_SHOW_RESULTS, &ResultDialog, nullptr, next);
            });
        });
}

// File > Save Settings...: the program's own file dialog, closed with Escape.
void SettingsSave(Next next)
{
    gMainWndw->SimulateCommand(res::ID_FILE_SAVE_SETTINGS);
    Await(
        "settings-save", 10000, &ModalShown,
        [next] {
            Painted([next] {
                ShotModal("settings-save");
                DismissModal("settings-save", next);
            });
        },
        next);
}

void Finish()
{
    Log("done");
    if (gMainWndw)
        gMainWndw->SimulateCommand(res::ID_APP_EXIT);
}

void Run(std::shared_ptr<std::vector<Step>> steps, std::size_t index)
{
    if (index == steps->size()) {
        Finish();
        return;
    }
    (*steps)[index]([steps, index] { Run(steps, index + 1); });
}

std::vector<Step> Steps()
{
    auto dialog = [](const std::string& name, int command, std::function<plat::Window*()> get) -> Step {
        return [name, command, get](Next next) { DialogShot(name, command, get, next); };
    };
    return {
        &ErrorBox,
        &OpenRecording,
        &TimeOverview,
        &PlayThenPause,
        &MainWindow,
        &ActivePlots,
        &ResumeThenPause,
        &Plots,
        &PlotContextMenu,
        &HistogramOptions,
        &SpectrogramFrame,
        &Stop,
        dialog("markers", res::ID_FILE_MARKERS, [] { return Ui() ? Ui()->markerDlg : nullptr; }),
        &PlaybackControl,
        dialog("save-playback-files", res::ID_PLAYBACK_SAVE_PLAYBACK_FILES,
               [] { return Ui() ? Ui()->savePlaybackFilesDlg : nullptr; }),
        &ExportDialog,
        dialog("remote-connection", res::ID_FILE_REMOTE_CONNECTION, [] { return Ui() ? Ui()->remoteDlg : nullptr; }),
        &CarrierSearch,
        &PulseSearch,
        &StandardSearch,
        &WaveformSearch,
        &SettingsSave,
    };
}

} // namespace

void ArmTour(const std::string& folder, const std::string& recording)
{
    gFolder = folder;
    gRecording = recording;
    const char* quick = std::getenv("LUMIVRA_TOUR_QUICK");
    gQuick = quick && *quick && *quick != '0';
    gLog.open(File("tour.log"), std::ios::binary | std::ios::trunc);
    Prompter().StandInFrontOf(plat::Prompter::Current());
    plat::Prompter::Install(&Prompter());
    Await(
        "start", 60000,
        [] { return gMainWndw && plat::probe::IsExposed(gMainWndw->Handle()) && gMainWndw->IsStartupRecallDone(); },
        [] { Painted([] { Run(std::make_shared<std::vector<Step>>(Steps()), 0); }); }, &Finish);
}
