// A recording named on the command line, as the user then meets it
// (LUMIVRA_COMMAND_LINE, a folder): once the window is up, the startup
// settings are recalled and the data manager has opened or refused what the
// command line named, and a second more has passed for any box, what the
// program holds is logged:
//   "input: <the data manager's input>"   "selected: <0|1>"
//   "pane: <the status bar's first pane>"
//   "waveform: <the data manager's waveform file>"
//   "persistence: <the playback session's persistence>"
// With an input, "Start Time Overview" is clicked on the toolbar through the
// X server, and once the run has ended and the plots have painted, what the
// overview shows on the screen is measured as the overview probe does
// ("drawn span: ...", "drawn columns: ...", "drawn gap: ...", see
// overview.cpp). Then View > Show Spectrogram, and once the view spectrogram
// is on the screen and has painted:
//   "view: samples <0|1> freq-origin <Hz> range <s>"
//   "view-picture: <distinct colours in its picture area on the screen>"
// Without an input the toolbar click must bring up the Input dialog instead
// ("input-dialog: <0|1>"), which the user cancels.
// With LUMIVRA_COMMAND_LINE_MENU ("File>Preset", several joined by ';';
// may be empty) its menu commands are chosen instead, each as the user
// chooses one (a click on the menu bar's title, then on the item, through
// the X server), and once the data manager has served what it was sent:
//   "menu: <title> > <item>"
//   "then-input: ..."   "then-selected: ..."   "then-pane: ..."
// After the last, with no input left, Play on the toolbar must bring up the
// Input dialog ("input-dialog: <0|1>", cancelled as above).
// Every box goes to the log ("box: <caption>: <text>") and is closed; "done"
// ends the log, or "FAILED <what>". Screenshots "<folder>/NN-<stage>.png".
// With LUMIVRA_COMMAND_LINE_SAVE_AS a save dialog (File > Save Settings...
// chosen as a menu command) is answered with that name as the user types it
// ("file dialog: <filter>"), and the question whether to replace the file
// with Yes ("question: <caption>: <text>").
#include "commandline.h"

#include "overview.h"

#include "app/CKLVMainWndw.h"
#include "app/CKLVUIMgrThread.h"
#include "framework/CKError.h"
#include "platform/Prompter.h"
#include "platform/testsupport/QtProbe.h"
#include "platform/StatusPanes.h"
#include "playback/CKLVPlaybackSession.h"
#include "playback/CKLVPlaybackSessionThread.h"
#include "playback/CKLVViewSpgmMgrThread.h"
#include "recording/CKLVDataMgrThread.h"
#include "recording/CKLVInputDlg.h"
#include "resources/LVResourceIds.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

std::string gFolder;
std::mutex gLogLock;
std::ofstream gLog;
int gShots = 0;

void Write(const std::string& line)
{
    std::lock_guard<std::mutex> hold(gLogLock);
    gLog << line << "\n" << std::flush;
}

std::string Shot(const std::string& stage)
{
    char name[64];
    std::snprintf(name, sizeof name, "%02d-%s.png", ++gShots, stage.c_str());
    return gFolder + "/" + name;
}

void Exit()
{
    if (gMainWndw)
        gMainWndw->SimulateCommand(res::ID_APP_EXIT);
}

// Boxes are written down and closed, as a user reads and closes them; no
// file dialog is expected, unless LUMIVRA_COMMAND_LINE_SAVE_AS names what the
// user types into a save dialog: the dialog is then answered with it, and
// the question whether to replace the file it names with Yes.
class BoxCloser final : public plat::Prompter
{
public:
    plat::Answer MessageBox(const plat::MessageBoxRequest& request) override
    {
        std::string text = request.text;
        for (char& c : text)
            c = c == '\n' ? ' ' : c;
        if (SaveAs() && request.buttons == plat::Buttons::YesNo && request.caption == "Save As") {
            Write("question: " + request.caption + ": " + text);
            return plat::Answer::Yes;
        }
        Write("box: " + request.caption + ": " + text);
        return plat::ClosedAnswer(request.buttons);
    }
    std::optional<plat::FileChoice> ChooseFile(const plat::FileDialogRequest& request) override
    {
        if (const char* name = SaveAs(); name && request.save) {
            Write("file dialog: " + request.filter);
            return plat::FileChoice{name, request.filterIndex > 0 ? request.filterIndex : 1};
        }
        Write("box: unexpected file dialog (" + request.filter + ")");
        return std::nullopt;
    }
    std::optional<int> PopupMenu(const plat::PopupMenuRequest&) override { return std::nullopt; }
    bool OpenDocument(const std::string&, const std::string&) override { return false; }

private:
    static const char* SaveAs()
    {
        const char* name = std::getenv("LUMIVRA_COMMAND_LINE_SAVE_AS");
        return name && *name ? name : nullptr;
    }
};

// Waits (at most `timeoutMs`) until `done` holds, then runs `next`; else
// logs the failure and exits.
void Await(const std::string& what, int timeoutMs, std::function<bool()> done, std::function<void()> next)
{
    const auto start = Clock::now();
    plat::probe::PollUntil(
        10, [done, start, timeoutMs] { return done() || Clock::now() - start > std::chrono::milliseconds(timeoutMs); },
        [what, done, next] {
            if (!done()) {
                Write("FAILED " + what);
                plat::probe::SaveScreen(Shot("failed"));
                Exit();
                return;
            }
            next();
        });
}

CKLVDataMgr* DataMgr()
{
    auto* data = dynamic_cast<CKLVDataMgrThread*>(gDataMgrThread);
    return data ? data->GetDataMgr() : nullptr;
}

CKLVInputDlg* InputDlg()
{
    auto* ui = dynamic_cast<CKLVUIMgrThread*>(gUIMgrThread);
    return ui && ui->GetUIMgr() ? ui->GetUIMgr()->inputDlg : nullptr;
}

bool ClickToolbar(int command)
{
    const std::optional<std::string> tip = CKLVMainWndw::ToolTipText(command);
    if (tip && plat::probe::ClickToolOnScreen(gMainWndw->Handle(), *tip))
        return true;
    Write("FAILED click: \"" + tip.value_or("?") + "\" could not be clicked");
    Exit();
    return false;
}

void Done()
{
    Write("done");
    Exit();
}

// View > Show Spectrogram: what the view spectrogram was given, and what it
// shows on the screen.
void ShowViewSpectrogram()
{
    auto* view = dynamic_cast<CKLVViewSpgmMgrThread*>(gViewSpgmMgrThread);
    if (!view) {
        Write("FAILED view: no view spectrogram manager");
        Exit();
        return;
    }
    gMainWndw->SimulateCommand(res::ID_VIEW_SHOW_SPECTROGRAM);
    auto handle = [view] {
        std::uint64_t h = 0;
        view->Thread().Call([&] { h = view->GetViewSpgmMgr()->Handle(); });
        return h;
    };
    Await(
        "view: the view spectrogram did not show", 30000,
        [view, handle] { return view->GetViewSpgmMgr()->IsWindowShown() && plat::probe::IsExposed(handle()); },
        [view, handle] {
            // It computes behind the wait cursor, then paints.
            plat::probe::After(3000, [view, handle] {
                bool samples = false;
                double freqOrigin = 0, range = 0;
                plat::Rect picture;
                view->Thread().Call([&] {
                    const CKLVViewSpgmMgrWndw* w = view->GetViewSpgmMgr();
                    samples = w->hasReceivedSamples;
                    freqOrigin = w->freqOrigin;
                    range = w->GetTimeRange();
                    picture = w->PictureArea();
                });
                std::ostringstream line;
                line.precision(12);
                line << "view: samples " << samples << " freq-origin " << freqOrigin << " range " << range;
                Write(line.str());
                plat::Rect client;
                if (!plat::probe::ClientOnScreen(handle(), client)) {
                    Write("FAILED view: not on the screen");
                    Exit();
                    return;
                }
                const plat::Picture screen = plat::probe::GrabScreen();
                plat::probe::SaveScreen(Shot("view-spectrogram"));
                std::set<plat::Rgb> colours;
                for (int y = client.top + picture.top + 1; y < client.top + picture.bottom; ++y)
                    for (int x = client.left + picture.left + 1; x < client.left + picture.right; ++x)
                        if (x >= 0 && y >= 0 && x < screen.Width() && y < screen.Height())
                            colours.insert(screen.PixelAt(x, y));
                Write("view-picture: " + std::to_string(colours.size()));
                Done();
            });
        });
}

// The overview started from the toolbar, looked at once drawn.
void StartOverview()
{
    if (!ClickToolbar(res::ID_START_TIME_OVERVIEW))
        return;
    Await("overview: the run did not end", 120000, &TimeOverviewRunOver, [] {
        // Every drawing the plot manager owes is done once its queue has
        // been quiet for a while; the screen then needs a moment to show it.
        plat::probe::After(1500, [] {
            MeasureTimeOverview("drawn", Shot("overview"), &Write);
            ShowViewSpectrogram();
        });
    });
}

// No input: the toolbar's `command` asks for one instead.
void AskedForAnInput(int command)
{
    if (!ClickToolbar(command))
        return;
    const auto start = Clock::now();
    plat::probe::PollUntil(
        10,
        [start] {
            return (InputDlg() && plat::probe::IsVisible(InputDlg()->Handle())) ||
                   Clock::now() - start > std::chrono::seconds(20);
        },
        [] {
            const bool shown = InputDlg() && plat::probe::IsVisible(InputDlg()->Handle());
            Write(std::string("input-dialog: ") + (shown ? "1" : "0"));
            if (!shown) {
                plat::probe::SaveScreen(Shot("input-dialog"));
                Done();
                return;
            }
            // Painted, as the user sees it, then cancelled.
            plat::probe::After(1000, [] {
                plat::probe::SaveScreen(Shot("input-dialog"));
                plat::probe::Click(InputDlg()->Handle(), res::IDC_INPUT_CANCEL);
                Await("input dialog: Cancel did not close it", 20000,
                      [] { return !plat::probe::IsVisible(InputDlg()->Handle()); }, &Done);
            });
        });
}

void LogInput(const std::string& prefix)
{
    CKLVDataMgr* data = DataMgr();
    Write(prefix + "input: " + data->GetInputFileName());
    Write(prefix + "selected: " + (data->IsFileSelected() ? "1" : "0"));
    auto panes = gMainWndw->GetStatusPanes();
    Write(prefix + "pane: " + (panes ? panes->Text(0) : std::string()));
}

// Chooses `title` > `item` on the main window's menu bar, then runs `next`
// once the data manager has served what the command sent it.
void ChooseMenu(const std::string& title, const std::string& item, std::function<void()> next)
{
    Write("menu: " + title + " > " + item);
    if (!plat::probe::ClickMenuBarOnScreen(gMainWndw->Handle(), title)) {
        Write("FAILED menu: \"" + title + "\" could not be clicked");
        Exit();
        return;
    }
    Await("menu: \"" + title + "\" did not open", 20000, &plat::probe::IsPopupOpen, [title, item, next] {
        // Shown where it stays before its item is aimed at.
        plat::probe::After(300, [title, item, next] {
            plat::probe::SaveScreen(Shot("menu-" + title));
            if (!plat::probe::ClickMenuItemOnScreen(item)) {
                Write("FAILED menu: \"" + item + "\" could not be clicked");
                Exit();
                return;
            }
            Await("menu: \"" + item + "\" did not close the menu", 20000,
                  [] { return !plat::probe::IsPopupOpen(); }, [next] {
                      // The command has run once its menu closed; what it
                      // passed to the user-interface manager (a dialog's
                      // command) and what either put in the data manager's
                      // queue is served before these requests.
                      plat::probe::After(200, [next] {
                          for (CKUIThread* worker : {gUIMgrThread, gDataMgrThread}) {
                              try {
                                  if (worker)
                                      worker->WaitUntilServed();
                              } catch (CKError* e) {
                                  delete e;
                              }
                          }
                          next();
                      });
                  });
        });
    });
}

void ChooseMenus(std::vector<std::pair<std::string, std::string>> items)
{
    if (items.empty()) {
        if (DataMgr()->IsFileSelected()) {
            // What the start sent (the new recording's reset and the reads
            // it asks for) is served before File > Exit: a worker that
            // quits first would leave a request unanswered.
            for (CKUIThread* worker : {gDataMgrThread, gPlaybackSessionThread, gSearchSessionThread, gSpgmMgrThread,
                                       gPlotMgrThread, gViewSpgmMgrThread, gExportSessionThread, gRemoteMgrThread,
                                       gDataMgrThread}) {
                try {
                    if (worker)
                        worker->WaitUntilServed();
                } catch (CKError* e) {
                    delete e;
                }
            }
            Done();
        } else
            AskedForAnInput(res::ID_PLAYBACK_PLAY_FORWARD);
        return;
    }
    const auto [title, item] = items.front();
    items.erase(items.begin());
    ChooseMenu(title, item, [items] {
        LogInput("then-");
        plat::probe::SaveScreen(Shot("after-menu"));
        ChooseMenus(items);
    });
}

// "File>Preset;File>Save Startup Settings" as (title, item) pairs.
std::vector<std::pair<std::string, std::string>> MenuItems(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::istringstream in(text);
    for (std::string one; std::getline(in, one, ';');) {
        const std::size_t at = one.find('>');
        if (at != std::string::npos)
            out.emplace_back(one.substr(0, at), one.substr(at + 1));
    }
    return out;
}

void LogWhatIsOpen()
{
    LogInput("");
    std::string waveform;
    gDataMgrThread->Thread().Call([&] { waveform = DataMgr()->GetWaveformFileName(); });
    Write("waveform: " + waveform);
    auto* playback = dynamic_cast<CKLVPlaybackSessionThread*>(gPlaybackSessionThread);
    int persistence = -1;
    if (playback)
        playback->Thread().Call([&] { persistence = playback->GetSession()->persistence; });
    Write("persistence: " + std::to_string(persistence));
    plat::probe::SaveScreen(Shot("started"));
}

} // namespace

void ArmCommandLine(const std::string& folder)
{
    gFolder = folder;
    gLog.open(folder + "/commandline.log", std::ios::binary | std::ios::trunc);
    static BoxCloser prompter;
    plat::Prompter::Install(&prompter);
    Await(
        "start: the window, the startup recall or the command line's recording did not come", 60000,
        [] {
            return gMainWndw && plat::probe::IsExposed(gMainWndw->Handle()) && gMainWndw->IsStartupRecallDone() &&
                   DataMgr() && !DataMgr()->HasStartupInput();
        },
        [] {
            plat::probe::After(1000, [] {
                LogWhatIsOpen();
                if (const char* menu = std::getenv("LUMIVRA_COMMAND_LINE_MENU"))
                    ChooseMenus(MenuItems(menu));
                else if (DataMgr()->IsFileSelected())
                    StartOverview();
                else
                    AskedForAnInput(res::ID_START_TIME_OVERVIEW);
            });
        });
}
