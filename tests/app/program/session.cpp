// A user's whole session, driven through the real windows as a person would
// (LUMIVRA_SESSION, a folder): open the recording named by
// LUMIVRA_SESSION_RECORDING through File > Input File..., play it with the
// plots and the spectrogram shown, pause, zoom the spectrum (its replay
// refills the displays and holds), stop, try the playback control sheet, run
// a carrier search, open its results and click one (the view spectrogram
// opens), run a GSM standard search and list its bursts, export a span to
// "<folder>/span.mat", save the settings, change the search, recall them
// and save them again, open Help, and exit.
//
// File dialogs are answered with the names above; every message box is
// written to the log ("box: <caption>: <text>") and closed, and every stage
// waits a bounded time for what the user would wait to see. Play and Pause
// are clicked on the main window's toolbar through the X server, as a hand
// does, so the window manager sees the clicks; nothing here raises a window.
// After those clicks and after each dialog has closed, the screen must still
// show the plots: "visible <when>: <plot>=<share> ..." (or "FAILED visible
// <when>: ..."), the share of each plot's steady pixels that the screen
// shows as the plot drew them. The log,
// "<folder>/session.log", has a line per stage ("ok <stage> <ms>" or
// "FAILED <stage>: <why>"), what the stages read ("carrier: ", "row: ",
// "help: ", "moving: <ms from Play to a moving progress bar>") and "done"
// at the end; "NN-<stage>.png" screenshots go beside it.
#include "session.h"
#include "stage.h"

#include "app/CKLVMainWndw.h"
#include "app/CKLVUIMgrThread.h"
#include "framework/CKStatusBar.h"
#include "platform/Prompter.h"
#include "platform/testsupport/QtProbe.h"
#include "platform/StatusPanes.h"
#include "playback/CKLVActivePlots.h"
#include "playback/CKLVDataViewDlg.h"
#include "playback/CKLVPersSpecWndw.h"
#include "playback/CKLVPlotFrame.h"
#include "playback/CKLVPlaybackSessionThread.h"
#include "playback/CKLVPlotMgrThread.h"
#include "playback/CKLVScrollingSpgmWndw.h"
#include "playback/CKLVSpgmMgrThread.h"
#include "playback/CKLVViewSpgmMgrThread.h"
#include "plots/CKPlotCFDWndw.h"
#include "plots/CKPlotCTDWndw.h"
#include "plots/CKPlotType.h"
#include "plots/CKZoomSettings.h"
#include "recording/CKLVDataMgr.h"
#include "recording/CKLVExportDlg.h"
#include "recording/CKLVExportSession.h"
#include "recording/CKLVExportSessionThread.h"
#include "recording/CKLVInputDlg.h"
#include "resources/LVResourceIds.h"
#include "search/CKCarrierSearchResultFile.h"
#include "search/CKLVSearchSetupDlgs.h"
#include "search/CKLVSearchResultDlg.h"
#include "search/CKLVSearchResultThread.h"
#include "search/CKLVSearchSession.h"
#include "search/CKLVSearchSessionThread.h"

// The playback control sheet's step is built once the sheet is.
#if __has_include("playback/CKLVPlaybackPages.h")
#include "framework/CKError.h"
#include "platform/WindowTemplate.h"
#include "playback/CKLVPlaybackPages.h"
#include "playback/CKLVPlaybackSessionThread.h"
#include "resources/LVPlaybackDlgTemplates.h"
#define LV_SESSION_CONTROL_SHEET 1
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

struct SessionLog {
    std::mutex mutex;
    std::ofstream out;
    Clock::time_point begun = Clock::now();

    void Write(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(mutex);
        out << line << "\n" << std::flush;
    }
};

SessionLog& Log()
{
    static SessionLog log;
    return log;
}

// Answers the file dialogs from a queue, writes every box to the log and
// closes it, and takes the documents Help hands to the desktop.
class SessionPrompter final : public plat::Prompter
{
public:
    void PushPath(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        paths_.push_back(path);
    }
    int Boxes() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return boxes_;
    }
    std::string LastBox() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lastBox_;
    }
    std::string Document() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return document_;
    }

    plat::Answer MessageBox(const plat::MessageBoxRequest& request) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++boxes_;
            lastBox_ = request.text;
        }
        std::string text = request.text;
        for (char& c : text)
            c = c == '\n' ? ' ' : c;
        Log().Write("box: " + request.caption + ": " + text);
        return plat::ClosedAnswer(request.buttons);
    }
    std::optional<plat::FileChoice> ChooseFile(const plat::FileDialogRequest& request) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (paths_.empty()) {
            Log().Write("box: unexpected file dialog (" + request.filter + ")");
            ++boxes_;
            return std::nullopt;
        }
        plat::FileChoice choice{paths_.front(), request.filterIndex};
        paths_.pop_front();
        return choice;
    }
    std::optional<int> PopupMenu(const plat::PopupMenuRequest&) override { return std::nullopt; }
    bool OpenDocument(const std::string& path, const std::string&) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        document_ = path;
        return true;
    }

private:
    mutable std::mutex mutex_;
    std::deque<std::string> paths_;
    int boxes_ = 0;
    std::string lastBox_;
    std::string document_;
};

SessionPrompter& Prompter()
{
    static SessionPrompter prompter;
    return prompter;
}

std::string gFolder;
std::string gRecording;
int gShots = 0;

std::string File(const std::string& name)
{
    return gFolder + "/" + name;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

void Exit()
{
    Log().Write("exit");
    if (gMainWndw)
        gMainWndw->SimulateCommand(res::ID_APP_EXIT);
}

void Shot(const std::string& stage)
{
    char name[64];
    std::snprintf(name, sizeof name, "%02d-%s.png", ++gShots, stage.c_str());
    plat::probe::SaveScreen(File(name));
}

void ShotWindow(std::uint64_t handle, const std::string& stage)
{
    char name[64];
    std::snprintf(name, sizeof name, "%02d-%s.png", ++gShots, stage.c_str());
    plat::probe::SaveWindow(handle, 8, File(name));
}

std::string SlotText(int slot);
int SlotProgress(int slot);
void ShotOfPlots(const std::string& stage, std::function<void()> then);
void CheckPlotsVisible(const std::string& when, std::function<void()> next, int looksLeft = 3);
void CloseThenCheck(std::uint64_t window, const std::string& when, std::function<void()> next);
void ClickTool(int command);
void StandardResults();
bool Checked(plat::Window* dlg, int id);
void ActivePlots();
std::string ReadingPane();
void ZoomReplay(double spanBefore);

// Runs `act`, then waits (at most `timeoutMs`) until `done` holds: then
// logs the stage and runs `next`; else logs the failure and exits.
void Stage(const std::string& name, int timeoutMs, std::function<void()> act, std::function<bool()> done,
           std::function<void()> next)
{
    RunStage(timeoutMs, act, std::move(done), [name, next](bool held, long long ms) {
        if (!held) {
            Log().Write("FAILED " + name + ": nothing after " + std::to_string(ms) +
                        " ms; the status bar shows \"" + ReadingPane() + "\", \"" + SlotText(2) + "\" " +
                        std::to_string(SlotProgress(2)) + ", \"" + SlotText(3) + "\" " +
                        std::to_string(SlotProgress(3)));
            Shot("failed-" + name);
            Exit();
            return;
        }
        Log().Write("ok " + name + " " + std::to_string(ms));
        next();
    });
}

// Lets the windows paint before a screenshot.
void ThenPainted(std::function<void()> next)
{
    plat::probe::After(700, std::move(next));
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

// The first pane: the recording's name.
std::string ReadingPane()
{
    auto panes = Panes();
    return panes ? panes->Text(0) : std::string();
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

CKLVUIMgr* Ui()
{
    auto* ui = dynamic_cast<CKLVUIMgrThread*>(gUIMgrThread);
    return ui ? ui->GetUIMgr() : nullptr;
}

CKLVSearchSession* Search()
{
    auto* search = dynamic_cast<CKLVSearchSessionThread*>(gSearchSessionThread);
    return search ? search->GetSession() : nullptr;
}

CKLVSearchResultDlg* ResultDialog()
{
    auto* results = dynamic_cast<CKLVSearchResultThread*>(gSearchResultThread);
    return results ? results->GetResultDlg() : nullptr;
}

template <class Dialog>
bool Shown(Dialog* dlg)
{
    return dlg && plat::probe::IsVisible(dlg->Handle());
}

// ------------------------------------------------------------ the plots in sight

// The plots a user must still see: the time-domain plots, the spectrum, the
// spectrogram and the persistence spectrum, with the thread that owns each.
struct SeenPlot {
    const char* name;
    CKUIThread* owner;
    plat::Window* window;
};

std::vector<SeenPlot> PlotsToSee()
{
    std::vector<SeenPlot> seen;
    auto* plots = dynamic_cast<CKLVPlotMgrThread*>(gPlotMgrThread);
    if (plots && plots->GetPlotMgr()) {
        CKLVPlotMgrWndw* mgr = plots->GetPlotMgr();
        seen.push_back({"overview", gPlotMgrThread, mgr->GetInputPlot()});
        seen.push_back({"time", gPlotMgrThread, mgr->GetCurrTDPlot()});
        seen.push_back({"spectrum", gPlotMgrThread, mgr->GetCurrFDPlot()});
    }
    auto* spgm = dynamic_cast<CKLVSpgmMgrThread*>(gSpgmMgrThread);
    if (spgm && spgm->GetSpgmMgr()) {
        seen.push_back({"spectrogram", gSpgmMgrThread, spgm->GetSpgmMgr()->GetScrollingSpgm()});
        seen.push_back({"persistence", gSpgmMgrThread, spgm->GetSpgmMgr()->GetPersistenceSpectrum()});
    }
    return seen;
}

// The picture a plot last presented, taken on its owner's thread.
std::shared_ptr<const plat::Picture> PresentedBy(const SeenPlot& plot)
{
    std::shared_ptr<const plat::Picture> picture;
    if (plot.window)
        plot.owner->Thread().Call([&] { picture = plot.window->Presented(); });
    return picture;
}

// The share of a plot's steady pixels (the same in its pictures just before
// and just after the screenshot, so a plot that is drawing counts too) that
// the screen shows where the plot's client area is; -1 when the plot is not
// on the screen or too little of it holds still to judge.
// Pixels under `open` (a window the user left open over the plots) are not
// counted.
double ShareInSight(const SeenPlot& plot, const plat::Picture& screen,
                    const std::shared_ptr<const plat::Picture>& before,
                    const std::shared_ptr<const plat::Picture>& after, const plat::Rect& open)
{
    plat::Rect r;
    if (!plot.window || !before || !after || !plat::probe::ClientOnScreen(plot.window->Handle(), r))
        return -1.0;
    const int w = std::min({r.Width(), before->Width(), after->Width()});
    const int h = std::min({r.Height(), before->Height(), after->Height()});
    long steady = 0, shown = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int sx = r.left + x, sy = r.top + y;
            if (sx < 0 || sy < 0 || sx >= screen.Width() || sy >= screen.Height())
                continue;
            if (sx >= open.left && sx < open.right && sy >= open.top && sy < open.bottom)
                continue;
            const uint32_t drawn = before->PixelAt(x, y) & 0xffffff;
            if ((after->PixelAt(x, y) & 0xffffff) != drawn)
                continue;
            ++steady;
            shown += (screen.PixelAt(sx, sy) & 0xffffff) == drawn;
        }
    }
    if (w <= 0 || h <= 0 || steady < static_cast<long>(w) * h / 10)
        return -1.0;
    return static_cast<double>(shown) / static_cast<double>(steady);
}

// Where each frame's central area is, as its model and as the screen have
// it ("frames: <model> <screen>" for the 2-D and the 3-D frame).
void LogFrames()
{
    std::string line = "frames:";
    auto add = [&line](plat::FrameWindow* frame) {
        if (!frame)
            return;
        const plat::Rect m = frame->GetCentralRect();
        plat::Rect q;
        plat::probe::ClientOnScreen(frame->Handle(), q);
        line += " (" + std::to_string(m.left) + "," + std::to_string(m.top) + "," + std::to_string(m.right) + "," +
                std::to_string(m.bottom) + ")/(" + std::to_string(q.left) + "," + std::to_string(q.top) + "," +
                std::to_string(q.right) + "," + std::to_string(q.bottom) + ")";
    };
    auto* plots = dynamic_cast<CKLVPlotMgrThread*>(gPlotMgrThread);
    auto* spgm = dynamic_cast<CKLVSpgmMgrThread*>(gSpgmMgrThread);
    if (plots && plots->GetPlotMgr())
        add(plots->GetPlotMgr()->GetFrame());
    if (spgm && spgm->GetSpgmMgr())
        add(spgm->GetSpgmMgr()->GetFrame());
    Log().Write(line);
}

// Once the windows have painted: whether the screen shows every plot (at
// least 90 % of its steady pixels as the plot drew them). The verdict is
// logged, with a screenshot when it fails; the session goes on either way.
// A playing plot may be caught between two of its pictures: it is looked at
// again a few times before it counts as hidden (a covered plot stays so).
void CheckPlotsVisible(const std::string& when, std::function<void()> next, int looksLeft)
{
    ThenPainted([when, next = std::move(next), looksLeft] {
        const std::vector<SeenPlot> plots = PlotsToSee();
        std::vector<std::shared_ptr<const plat::Picture>> before;
        for (const SeenPlot& plot : plots)
            before.push_back(PresentedBy(plot));
        const plat::Picture screen = plat::probe::GrabScreen();
        // The search results stay open while the user looks at them: they
        // may cover the plots, nothing else may.
        plat::Rect open;
        if (CKLVSearchResultDlg* results = ResultDialog(); !results || !plat::probe::WindowOnScreen(results->Handle(), open))
            open = plat::Rect{};
        std::string line;
        bool all = plots.size() == 5;
        for (std::size_t i = 0; i < plots.size(); ++i) {
            const double share = ShareInSight(plots[i], screen, before[i], PresentedBy(plots[i]), open);
            char text[64];
            std::snprintf(text, sizeof text, " %s=%.3f", plots[i].name, share);
            line += text;
            all = all && share >= 0.9;
        }
        if (!all && looksLeft > 1) {
            plat::probe::After(300, [when, next, looksLeft] { CheckPlotsVisible(when, next, looksLeft - 1); });
            return;
        }
        Log().Write((all ? "visible " : "FAILED visible ") + when + ":" + line);
        if (!all)
            LogFrames();
        if (!all)
            Shot("hidden-" + when);
        next();
    });
}

// The user closes window `window` with its close box; then the plots must
// be in sight.
void CloseThenCheck(std::uint64_t window, const std::string& when, std::function<void()> next)
{
    Stage(
        when, 10000, [window] { plat::probe::Close(window); },
        [window] { return !plat::probe::IsVisible(window); },
        [when, next = std::move(next)] { CheckPlotsVisible(when, next); });
}

// A click on the main window's toolbar button of `command`, through the X
// server.
void ClickTool(int command)
{
    const std::optional<std::string> tip = CKLVMainWndw::ToolTipText(command);
    if (!tip || !plat::probe::ClickToolOnScreen(gMainWndw->Handle(), *tip))
        Log().Write("FAILED click: the toolbar button \"" + tip.value_or("?") + "\" could not be clicked");
}

// ------------------------------------------------------------ the stages

void Finish()
{
    Log().Write("done");
    Exit();
}

void OpenHelp()
{
    Stage(
        "help", 10000, [] { gMainWndw->SimulateCommand(res::ID_HELP_HELP); },
        [] { return !Prompter().Document().empty(); },
        [] {
            Log().Write("help: " + Prompter().Document());
            Finish();
        });
}

// Apply, then the dialog closed; once it is gone its owner has handled the
// Apply and sent its settings on, ahead of what the user does next.
void ApplyAndClose(std::uint64_t dialog, int apply, const std::string& stage, std::function<void()> next)
{
    Stage(
        stage, 10000,
        [dialog, apply] {
            plat::probe::Click(dialog, apply);
            plat::probe::Close(dialog);
        },
        [dialog] { return !plat::probe::IsVisible(dialog); }, std::move(next));
}

// A settings file is whole once every thread that keeps settings has added
// its part; the search session's and the data manager's come last or first
// in any order.
bool SettingsWritten(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    return s.find("DataManager:") != std::string::npos && s.find("Search:") != std::string::npos &&
           s.find("Playback:") != std::string::npos && s.find("PlotManager:") != std::string::npos &&
           s.find("SpgmManager:") != std::string::npos && s.find("ViewSpgmManager:") != std::string::npos;
}

// Saves the settings, turns the carrier search back on, recalls the saved
// file and saves again: the second file must hold what the first did.
void SaveAndRecallSettings()
{
    Stage(
        "save-settings", 20000,
        [] {
            Prompter().PushPath(File("session1.config"));
            gMainWndw->SimulateCommand(res::ID_FILE_SAVE_SETTINGS);
        },
        [] { return SettingsWritten(File("session1.config")); },
        [] {
            Stage(
                "carrier-search-setup", 10000, [] { gMainWndw->SimulateCommand(res::ID_SEARCH_CARRIER_SEARCH); },
                [] { return Ui() && Shown(Ui()->carrierSearchDlg); },
                [] {
                    ApplyAndClose(Ui()->carrierSearchDlg->Handle(), res::IDC_CS_APPLY, "carrier-search-apply", [] {
                        CheckPlotsVisible("carrier-search-setup-closed", [] {
                        Stage(
                            "recall-settings", 60000,
                            [] {
                                Prompter().PushPath(File("session1.config"));
                                gMainWndw->SimulateCommand(res::ID_FILE_RECALL_SETTINGS);
                                // Saved behind the recall: every thread has
                                // taken the recalled values by then.
                                Prompter().PushPath(File("session2.config"));
                                gMainWndw->SimulateCommand(res::ID_FILE_SAVE_SETTINGS);
                            },
                            [] { return SettingsWritten(File("session2.config")); }, &OpenHelp);
                        });
                    });
                });
        });
}

void Export()
{
    Stage(
        "export-dialog", 10000, [] { gMainWndw->SimulateCommand(res::ID_FILE_EXPORT_IQ_DATA); },
        [] { return Ui() && Shown(Ui()->exportDlg); },
        [] {
            const std::uint64_t h = Ui()->exportDlg->Handle();
            plat::probe::TypeText(h, res::IDC_EXPORT_START_TIME, "100m");
            plat::probe::TypeText(h, res::IDC_EXPORT_STOP_TIME, "200m");
            Prompter().PushPath(File("span.mat"));
            Stage(
                "export-browse", 10000, [h] { plat::probe::Click(h, res::IDC_EXPORT_BROWSE); },
                [h] { return plat::probe::ControlText(h, res::IDC_EXPORT_FILE_NAME) == File("span.mat"); },
                [h] {
                    ShotWindow(h, "export-dialog");
                    Stage(
                        "export", 60000, [h] { plat::probe::Click(h, res::IDC_EXPORT_EXPORT); },
                        [h] {
                            auto* exporter = dynamic_cast<CKLVExportSessionThread*>(gExportSessionThread);
                            return !plat::probe::IsVisible(h) && exporter && exporter->GetSession() &&
                                   exporter->GetSession()->GetStatus() == CKLVExportSession::kStatusIdle &&
                                   SlotText(3) == " " && Exists(File("span.mat"));
                        },
                        [] { CheckPlotsVisible("export-closed", &SaveAndRecallSettings); });
                });
        });
}

// Runs the chosen search from the toolbar until the session is idle again
// and its slot blank. A short search may show its progress for less than a
// look: its bar's updates tell that it ran.
void RunSearch(const std::string& name, std::function<void()> next)
{
    const int before = SlotUpdates(3);
    Stage(
        name, 120000, [] { gMainWndw->SimulateCommand(res::ID_SEARCH_START); },
        [before] {
            return SlotUpdates(3) > before && Search() && Search()->IsDone() && SlotText(3) == " " &&
                   SlotProgress(3) == 0;
        },
        std::move(next));
}

void LogResultRows(const std::string& what)
{
    CKLVSearchResultDlg* dlg = ResultDialog();
    for (const std::string& row : plat::probe::ListItems(dlg->Handle(), res::IDC_RESULT_LIST))
        Log().Write(what + ": " + row);
}

// The check boxes of the standard search set-up: GSM alone.
constexpr std::pair<int, bool> kGsmAlone[] = {
    {res::IDC_SS_GSM, true}, {res::IDC_SS_EDGE, false}, {res::IDC_SS_80211AG, false}, {res::IDC_SS_LTE, false}};

// Whether check box `id` of `dlg` is checked, asked on the dialog's thread.
bool Checked(plat::Window* dlg, int id)
{
    int state = 0;
    gUIMgrThread->Thread().Call([&] { state = dlg->GetCheck(id); });
    return state == 1;
}

void StandardSearchRun();

void StandardSearch()
{
    Stage(
        "standard-search-setup", 10000, [] { gMainWndw->SimulateCommand(res::ID_SEARCH_STANDARD_SEARCH); },
        [] { return Ui() && Shown(Ui()->standardSearchDlg); },
        [] {
            // GSM alone, the boxes clicked as the user would.
            CKLVStandardSearchDlg* dlg = Ui()->standardSearchDlg;
            for (const auto& [id, on] : kGsmAlone)
                if (Checked(dlg, id) != on)
                    plat::probe::Click(dlg->Handle(), id);
            Stage(
                "standard-search-gsm", 10000, nullptr,
                [dlg] {
                    bool all = true;
                    for (const auto& [id, on] : kGsmAlone)
                        all = all && Checked(dlg, id) == on;
                    return all;
                },
                [dlg] {
                    ShotWindow(dlg->Handle(), "standard-search-setup");
                    // Search Start right behind Apply, as a quick user
                    // does: it reaches the session after Apply's settings.
                    plat::probe::Click(dlg->Handle(), res::IDC_SS_APPLY);
                    StandardSearchRun();
                });
        });
}

void StandardSearchRun()
{
    RunSearch("standard-search", [] {
        // The set-up dialog closed with its Apply.
        CheckPlotsVisible("standard-search-setup-closed", [] { StandardResults(); });
    });
}

void StandardResults()
{
    {
        Stage(
            "standard-results", 20000, [] { gMainWndw->SimulateCommand(res::ID_SEARCH_SHOW_RESULTS); },
            [] {
                CKLVSearchResultDlg* dlg = ResultDialog();
                if (!Shown(dlg))
                    return false;
                const auto rows = plat::probe::ListItems(dlg->Handle(), res::IDC_RESULT_LIST);
                return rows.size() >= 2 && rows[1].find("GSM") != std::string::npos;
            },
            [] {
                LogResultRows("standard row");
                Log().Write("standard-count: " +
                            plat::probe::ControlText(ResultDialog()->Handle(), res::IDC_RESULT_COUNT));
                ThenPainted([] {
                    ShotWindow(ResultDialog()->Handle(), "standard-results");
                    // The user closes the results and goes on to export.
                    CloseThenCheck(ResultDialog()->Handle(), "standard-results-closed", &Export);
                });
            });
    }
}

bool ViewShown()
{
    auto* view = dynamic_cast<CKLVViewSpgmMgrThread*>(gViewSpgmMgrThread);
    if (!view)
        return false;
    bool shown = false;
    std::uint64_t handle = 0;
    view->Thread().Call([&] {
        if (const CKLVViewSpgmMgrWndw* mgr = view->GetViewSpgmMgr()) {
            shown = mgr->IsWindowShown();
            handle = mgr->Handle();
        }
    });
    return shown && plat::probe::IsExposed(handle);
}

void CarrierResults()
{
    Stage(
        "carrier-results", 20000, [] { gMainWndw->SimulateCommand(res::ID_SEARCH_SHOW_RESULTS); },
        [] {
            CKLVSearchResultDlg* dlg = ResultDialog();
            return Shown(dlg) && plat::probe::ListItems(dlg->Handle(), res::IDC_RESULT_LIST).size() >= 2;
        },
        [] {
            LogResultRows("carrier row");
            ThenPainted([] {
                ShotWindow(ResultDialog()->Handle(), "carrier-results");
                Stage(
                    "view-spectrogram", 30000,
                    [] { plat::probe::SelectRow(ResultDialog()->Handle(), res::IDC_RESULT_LIST, 1); }, &ViewShown,
                    [] {
                        plat::probe::After(1500, [] {
                            Shot("view-spectrogram");
                            // The user closes the view spectrogram and the
                            // results before the next search.
                            auto* view = dynamic_cast<CKLVViewSpgmMgrThread*>(gViewSpgmMgrThread);
                            CloseThenCheck(view->GetViewSpgmMgr()->Handle(), "view-spectrogram-closed", [] {
                                CloseThenCheck(ResultDialog()->Handle(), "carrier-results-closed",
                                               &StandardSearch);
                            });
                        });
                    });
            });
        });
}

void CarrierSearch()
{
    RunSearch("carrier-search", [] {
        CKCarrierSearchResultFile file;
        file.SetFileName(CKLVDataMgr::MakeCarrierSearchTempFileName());
        const int n = file.GetNumItems();
        for (int i = 0; i < n; ++i) {
            if (const auto carrier = file.GetItem(i)) {
                std::ostringstream line;
                line.precision(9);
                line << "carrier: " << carrier->frequency << " " << carrier->power << " " << carrier->startTime << " "
                     << carrier->duration;
                Log().Write(line.str());
            }
        }
        ShotOfPlots("carrier-search", [] { CarrierResults(); });
    });
}

#ifdef LV_SESSION_CONTROL_SHEET
// The playback session's RBW, asked of its thread; 0 when it does not answer.
double PlaybackRbw()
{
    double rbw = 0.0;
    try {
        gPlaybackSessionThread->GetParam(rbw, static_cast<int>(PlaybackParam::RBW), 0);
    } catch (CKError* e) {
        delete e;
    }
    return rbw;
}

// Playback > Control...: the Frequency page's RBW typed as 5 kHz (which
// turns the automatic RBW off), Apply, and the session plays with it; then
// the sheet closed.
void ControlSheet()
{
    Stage(
        "control-sheet", 20000, [] { gMainWndw->SimulateCommand(res::ID_PLAYBACK_CONTROL); },
        [] { return Ui() && Shown(Ui()->playbackPages); },
        [] {
            CKLVPlaybackPages* sheet = Ui()->playbackPages;
            plat::probe::TypeText(sheet->Freq().Handle(), res::IDC_PBF_RBW, "5");
            ThenPainted([sheet] {
                ShotWindow(sheet->Handle(), "control-sheet");
                Stage(
                    "control-sheet-rbw", 20000, [sheet] { sheet->SimulateButton(plat::IdApply); },
                    [] { return PlaybackRbw() == 5000.0; },
                    [sheet] {
                        Stage(
                            "control-sheet-close", 20000, [sheet] { sheet->SimulateButton(plat::IdCancel); },
                            [sheet] { return !plat::probe::IsVisible(sheet->Handle()); },
                            [] { CheckPlotsVisible("control-sheet-closed", &CarrierSearch); });
                    });
            });
        });
}
#else
// Without a playback control sheet the menu item answers "Dialog not
// available."; its step is skipped then.
void ControlSheet()
{
    const int boxesBefore = Prompter().Boxes();
    Stage(
        "control-sheet-absent", 10000, [] { gMainWndw->SimulateCommand(res::ID_PLAYBACK_CONTROL); },
        [boxesBefore] { return Prompter().Boxes() > boxesBefore; },
        [boxesBefore] {
            if (Prompter().Boxes() == boxesBefore + 1 && Prompter().LastBox().rfind("Dialog not available.", 0) == 0) {
                Log().Write("skipped control-sheet: Dialog not available.");
                CarrierSearch();
                return;
            }
            Log().Write("FAILED control-sheet: \"" + Prompter().LastBox() + "\"");
            Exit();
        });
}
#endif

void Stop()
{
    Stage(
        "stop", 30000, [] { gMainWndw->SimulateCommand(res::ID_PLAYBACK_STOP); },
        [] { return SlotText(2) == " " && SlotProgress(2) == 0; }, &ControlSheet);
}

CKPlotCFDWndw* Spectrum()
{
    auto* plots = dynamic_cast<CKLVPlotMgrThread*>(gPlotMgrThread);
    return plots && plots->GetPlotMgr() ? plots->GetPlotMgr()->GetCurrFDPlot() : nullptr;
}

// The spectrum plot's x limits and tool, read on its owner's thread.
struct PlotState {
    double xMin = 0, xMax = 0;
    int tool = 0;
};

PlotState SpectrumState()
{
    PlotState s;
    CKPlotCFDWndw* plot = Spectrum();
    if (plot)
        gPlotMgrThread->Thread().Call([&] {
            s.xMin = plot->xMin;
            s.xMax = plot->xMax;
            s.tool = static_cast<int>(plot->toolMode);
        });
    return s;
}

// Zoom In on the toolbar, then a rectangle dragged over the middle of the
// spectrum plot.
void Zoom()
{
    auto before = std::make_shared<PlotState>(SpectrumState());
    Stage(
        "zoom-tool", 10000, [] { plat::probe::ClickTool(gMainWndw->Handle(), "Zoom In"); },
        [] { return SpectrumState().tool == ToolZoomIn; },
        [before] {
            Stage(
                "zoom", 20000,
                [] {
                    CKPlotCFDWndw* plot = Spectrum();
                    const plat::Rect r = plot->GetClientRect();
                    const plat::Point from{r.left + r.Width() * 2 / 5, r.top + r.Height() / 4};
                    const plat::Point to{r.left + r.Width() * 3 / 5, r.top + r.Height() * 3 / 4};
                    plat::MouseEvent e;
                    e.type = plat::MouseEvent::Down;
                    e.button = plat::mouse::Left;
                    e.buttons = plat::mouse::Left;
                    e.at = from;
                    plot->SimulateMouse(e);
                    e.type = plat::MouseEvent::Move;
                    e.button = 0;
                    e.at = {(from.x + to.x) / 2, (from.y + to.y) / 2};
                    plot->SimulateMouse(e);
                    e.at = to;
                    plot->SimulateMouse(e);
                    e.type = plat::MouseEvent::Up;
                    e.button = plat::mouse::Left;
                    e.buttons = 0;
                    plot->SimulateMouse(e);
                },
                [before] {
                    const PlotState now = SpectrumState();
                    return now.xMax - now.xMin < 0.5 * (before->xMax - before->xMin);
                },
                [before] { ZoomReplay(before->xMax - before->xMin); });
        });
}

// What the zoom's replay left: the scrolling spectrogram's rows (read on its
// thread) and the playback session's state (read on the playback thread).
struct ReplayState {
    int filled = 0;            // rows that hold a spectrum
    int rows = 0;              // rows of the picture
    double oldest = 0, newest = 0; // their times, s from the start of the recording
    double span = 0;           // Hz, of the rows
    double increment = 0;      // s between spectra
    double stop = 0;           // s, the stop time
    bool held = false;         // paused again, the refill over
};

ReplayState ReadReplay()
{
    ReplayState r;
    auto* spgm = dynamic_cast<CKLVSpgmMgrThread*>(gSpgmMgrThread);
    CKLVScrollingSpgmWndw* window = spgm && spgm->GetSpgmMgr() ? spgm->GetSpgmMgr()->GetScrollingSpgm() : nullptr;
    auto* playback = dynamic_cast<CKLVPlaybackSessionThread*>(gPlaybackSessionThread);
    if (!window || !playback || !playback->GetSession())
        return r;
    gSpgmMgrThread->Thread().Call([&] {
        r.rows = window->rows;
        for (int i = 0; i < window->rowTimes.numPoints; ++i)
            r.filled += window->rowTimes.data[i] != CKScrollingSpgmWndw::kNoTime;
        r.oldest = window->rowTimes.GetMinValue(CKScrollingSpgmWndw::kNoTime);
        r.newest = window->rowTimes.GetMaxValue(CKScrollingSpgmWndw::kNoTime);
        r.span = window->stopFreq - window->startFreq;
    });
    gPlaybackSessionThread->Thread().Call([&] {
        const CKLVPlaybackSession& s = *playback->GetSession();
        r.increment = s.sampleRate != 0.0 ? static_cast<double>(s.incrementSamples) / s.sampleRate : 0.0;
        r.stop = s.stopTime;
        r.held = s.paused && !s.fillActive && !s.replayPending && (s.status & 0xff000000) == 0x03000000;
    });
    return r;
}

// A zoom while paused replays: the displays are filled again with the zoomed
// span, one screen of spectrogram rows from the start time, and playback
// holds there, still paused ("zoom-replay: <rows filled> <rows> <oldest row
// time> <newest row time> <increment> <stop time>", times in seconds).
void ZoomReplay(double spanBefore)
{
    Stage(
        "zoom-replay", 30000, nullptr,
        [spanBefore] {
            const ReplayState r = ReadReplay();
            return r.span < 0.5 * spanBefore && r.held && r.rows > 0 && r.filled == r.rows;
        },
        [] {
            const ReplayState r = ReadReplay();
            char line[200];
            std::snprintf(line, sizeof line, "zoom-replay: %d %d %.9g %.9g %.9g %.9g", r.filled, r.rows, r.oldest,
                          r.newest, r.increment, r.stop);
            Log().Write(line);
            ThenPainted([] {
                ShotOfPlots("zoomed", [] {
                    plat::probe::ClickTool(gMainWndw->Handle(), "Zoom In");
                    Stop();
                });
            });
        });
}

// How many pixels of a window's latest picture `counts` picks, read on the
// thread that owns the window (0 without a picture).
template <class Window>
long CountPixels(CKUIThread* owner, Window* window, bool (*counts)(uint32_t pixel))
{
    long n = 0;
    owner->Thread().Call([&] {
        const auto picture = window->Picture();
        if (!picture)
            return;
        for (int y = 0; y < picture->Height(); ++y)
            for (int x = 0; x < picture->Width(); ++x)
                n += counts(picture->PixelAt(x, y));
    });
    return n;
}

// Playback sends the time overview no blocks: it shows its empty frame,
// grid and time axis. How many of its pixels are not black, read on the
// plot manager's thread ("overview-ink: <n>").
void LogOverviewInk()
{
    auto* plots = dynamic_cast<CKLVPlotMgrThread*>(gPlotMgrThread);
    CKPlotCTDWndw* overview = plots && plots->GetPlotMgr() ? plots->GetPlotMgr()->GetInputPlot() : nullptr;
    if (!overview)
        return;
    const long ink = CountPixels(gPlotMgrThread, overview, [](uint32_t p) { return (p & 0xffffff) != 0; });
    Log().Write("overview-ink: " + std::to_string(ink));
}

// The scrolling spectrogram's rows while playing: how many pixels of its
// window are in colour (the colour bar alone has a few thousand; rows of
// spectra fill the picture with them), read on the spectrogram manager's
// thread ("spectrogram-colour: <n>").
void LogSpectrogramColour()
{
    auto* spgm = dynamic_cast<CKLVSpgmMgrThread*>(gSpgmMgrThread);
    CKLVScrollingSpgmWndw* window = spgm && spgm->GetSpgmMgr() ? spgm->GetSpgmMgr()->GetScrollingSpgm() : nullptr;
    if (!window)
        return;
    const long colour = CountPixels(gSpgmMgrThread, window, [](uint32_t p) {
        const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
        return std::max({r, g, b}) - std::min({r, g, b}) > 40;
    });
    Log().Write("spectrogram-colour: " + std::to_string(colour));
}

void Pause()
{
    auto last = std::make_shared<std::pair<int, Clock::time_point>>(-1, Clock::now());
    Stage(
        "pause", 20000, [] { ClickTool(res::ID_PLAYBACK_PAUSE); },
        [last] {
            // Paused: the bar has held still for half a second.
            const int pos = SlotProgress(2);
            if (pos != last->first)
                *last = {pos, Clock::now()};
            return Clock::now() - last->second > std::chrono::milliseconds(500);
        },
        [] {
            CheckPlotsVisible("pause-clicked", [] {
                ShotOfPlots("paused", [] {
                    LogOverviewInk();
                    LogSpectrogramColour();
                    Zoom();
                });
            });
        });
}

// A screenshot of the plots, once the X server's exposures are repainted.
void ShotOfPlots(const std::string& stage, std::function<void()> then)
{
    plat::probe::After(150, [stage, then = std::move(then)] {
        Shot(stage);
        then();
    });
}

void Play()
{
    const auto start = std::make_shared<Clock::time_point>(Clock::now());
    auto moving = std::make_shared<bool>(false);
    Stage(
        "play", 60000,
        [start] {
            *start = Clock::now();
            ClickTool(res::ID_PLAYBACK_PLAY_FORWARD);
        },
        [start, moving] {
            const int pos = SlotProgress(2);
            if (!*moving && pos > 0) {
                *moving = true;
                Log().Write("moving: " +
                            std::to_string(
                                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *start).count()));
            }
            return pos >= 15;
        },
        [] {
            CheckPlotsVisible("play-clicked", [] { ShotOfPlots("playing", [] { Pause(); }); });
        });
}

// The 2-D plots' heights, read on their thread ("plot-heights: <overview>
// <time> <time histogram> <spectrum> <spectrum histogram>").
void LogPlotHeights()
{
    auto* plots = dynamic_cast<CKLVPlotMgrThread*>(gPlotMgrThread);
    if (!plots || !plots->GetPlotMgr())
        return;
    std::string line = "plot-heights:";
    gPlotMgrThread->Thread().Call([&] {
        for (int plot : {PlotTimeOverview, PlotCurrentTimeDomain, PlotTDPowerHistogram, PlotCurrentSpectrum,
                         PlotFDPowerHistogram})
            line += " " + std::to_string(plots->GetPlotMgr()->GetPlot(plot)->GetWindowRect().Height());
    });
    Log().Write(line);
}

// Playback > Active Plots...: both power histograms ticked as the user
// clicks them, Apply; the "2D Plots" frame then holds five plots.
void ActivePlots()
{
    Stage(
        "active-plots", 20000, [] { gMainWndw->SimulateCommand(res::ID_PLAYBACK_ACTIVE_PLOTS); },
        [] {
            // Shown, with the boxes read back from the managers.
            return Ui() && Shown(Ui()->dataViewDlg) && Checked(Ui()->dataViewDlg, res::IDC_AP_CURRENT_FD);
        },
        [] {
            CKLVDataViewDlg* dlg = Ui()->dataViewDlg;
            for (int id : {res::IDC_AP_TD_HISTOGRAM, res::IDC_AP_FD_HISTOGRAM})
                if (!Checked(dlg, id))
                    plat::probe::Click(dlg->Handle(), id);
            Stage(
                "active-plots-apply", 20000,
                [dlg] {
                    // Apply once the clicks are in; the dialog then closes.
                    plat::probe::PollUntil(
                        10,
                        [dlg] {
                            return Checked(dlg, res::IDC_AP_TD_HISTOGRAM) && Checked(dlg, res::IDC_AP_FD_HISTOGRAM);
                        },
                        [dlg] { plat::probe::Click(dlg->Handle(), res::IDC_AP_APPLY); });
                },
                [dlg] {
                    return !plat::probe::IsVisible(dlg->Handle()) &&
                           CKLVActivePlots::IsActive(PlotTDPowerHistogram) &&
                           CKLVActivePlots::IsActive(PlotFDPowerHistogram);
                },
                [] {
                    CheckPlotsVisible("active-plots-closed", [] {
                        LogPlotHeights();
                        Play();
                    });
                });
        });
}

void Open()
{
    Stage(
        "input-dialog", 20000, [] { gMainWndw->SimulateCommand(res::ID_FILE_INPUT_FILE); },
        [] { return Ui() && Shown(Ui()->inputDlg); },
        [] {
            const std::uint64_t h = Ui()->inputDlg->Handle();
            Prompter().PushPath(gRecording);
            Stage(
                "input-browse", 20000, [h] { plat::probe::Click(h, res::IDC_INPUT_BROWSE_FILE); },
                [h] {
                    const std::string points = plat::probe::ControlText(h, res::IDC_INPUT_NUM_POINTS);
                    return !points.empty() && points != "0";
                },
                [h] {
                    ThenPainted([h] {
                        ShotWindow(h, "input-dialog");
                        Stage(
                            "open", 20000, [h] { plat::probe::Click(h, res::IDC_INPUT_APPLY); },
                            [h] {
                                return !plat::probe::IsVisible(h) &&
                                       ReadingPane().find("lumivra-demo") != std::string::npos;
                            },
                            [] { CheckPlotsVisible("input-dialog-closed", &ActivePlots); });
                    });
                });
        });
}

} // namespace

void ArmSession(const std::string& folder, const std::string& recording)
{
    gFolder = folder;
    gRecording = recording;
    Log().out.open(File("session.log"), std::ios::binary | std::ios::trunc);
    plat::Prompter::Install(&Prompter());
    Stage(
        "start", 60000, [] {},
        [] { return gMainWndw && plat::probe::IsExposed(gMainWndw->Handle()) && gMainWndw->IsStartupRecallDone(); },
        [] {
            ThenPainted([] {
                Shot("started");
                Open();
            });
        });
}
