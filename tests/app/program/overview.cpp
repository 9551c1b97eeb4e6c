// The time overview as a user starts it (LUMIVRA_OVERVIEW, a folder): once
// the window is up and the startup recall has run, the recording
// LUMIVRA_OVERVIEW_RECORDING is opened through File > Input File... (Browse,
// Apply), and "Start Time Overview" is clicked on the main window's toolbar
// through the X server, as a hand does.
// Once the run has ended and the plots have painted, what the overview shows
// on the screen is measured. Then Playback > Active Plots... switches both
// power histograms on (the overview gets a new size in the "2D Plots" frame)
// and the overview is measured again. Then File > Exit.
//
// "<folder>/overview.log" gets, for each look ("drawn", "resized"):
//   "<look> span: <x min> <x max>"     the overview's time axis, seconds;
//   "<look> plot: <l> <t> <r> <b>"     its plot area on the screen;
//   "<look> columns: <traced> <of>"    the screen's pixel columns inside the
//                                      plot area that show the trace;
//   "<look> gap: <from> <to>"          each run of columns without it, in
//                                      seconds of the axis;
// and "done" at the end, or "FAILED <what>". Every box goes to the log
// ("box: <caption>: <text>") and is closed. Screenshots
// "<folder>/overview-<look>.png".
#include "overview.h"

#include "app/CKLVMainWndw.h"
#include "app/CKLVUIMgrThread.h"
#include "framework/CKSessionStatus.h"
#include "platform/Prompter.h"
#include "platform/QtProbe.h"
#include "playback/CKLVActivePlots.h"
#include "playback/CKLVDataViewDlg.h"
#include "playback/CKLVPlaybackSession.h"
#include "playback/CKLVPlaybackSessionThread.h"
#include "playback/CKLVPlotMgrThread.h"
#include "plots/CKPlotCTDWndw.h"
#include "plots/CKPlotType.h"
#include "recording/CKLVDataMgrThread.h"
#include "recording/CKLVInputDlg.h"
#include "resources/LVPlaybackDlgTemplates.h"
#include "resources/LVResourceIds.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace
{

using Clock = std::chrono::steady_clock;

std::string gFolder;
std::mutex gLogLock;
std::ofstream gLog;

void Write(const std::string& line)
{
    std::lock_guard<std::mutex> hold(gLogLock);
    gLog << line << "\n" << std::flush;
}

void Exit()
{
    if (gMainWndw)
        gMainWndw->SimulateCommand(res::ID_APP_EXIT);
}

// Boxes are written down and closed, as a user reads and closes them; the
// file dialog is answered with the recording.
class BoxCloser final : public plat::Prompter
{
public:
    std::string recording;

    plat::Answer MessageBox(const plat::MessageBoxRequest& request) override
    {
        std::string text = request.text;
        for (char& c : text)
            c = c == '\n' ? ' ' : c;
        Write("box: " + request.caption + ": " + text);
        return plat::ClosedAnswer(request.buttons);
    }
    std::optional<plat::FileChoice> ChooseFile(const plat::FileDialogRequest& request) override
    {
        if (recording.empty()) {
            Write("box: unexpected file dialog");
            return std::nullopt;
        }
        plat::FileChoice choice{recording, request.filterIndex};
        recording.clear();
        return choice;
    }
    std::optional<int> PopupMenu(const plat::PopupMenuRequest&) override { return std::nullopt; }
    bool OpenDocument(const std::string&, const std::string&) override { return false; }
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
                plat::probe::SaveScreen(gFolder + "/overview-failed.png");
                Exit();
                return;
            }
            next();
        });
}

CKLVPlotMgrWndw* PlotMgr()
{
    auto* plots = dynamic_cast<CKLVPlotMgrThread*>(gPlotMgrThread);
    return plots ? plots->GetPlotMgr() : nullptr;
}

// Whether a time-overview run has begun (the overview holds a read) and
// ended (the playback session is idle, out of time-overview play), asked on
// the threads that own them.
bool OverviewRunOver()
{
    auto* playback = dynamic_cast<CKLVPlaybackSessionThread*>(gPlaybackSessionThread);
    CKLVPlotMgrWndw* mgr = PlotMgr();
    if (!playback || !mgr)
        return false;
    bool read = false;
    gPlotMgrThread->Thread().Call([&] { read = mgr->GetInputPlot()->data != nullptr; });
    bool over = false;
    playback->Thread().Call([&] {
        const CKLVPlaybackSession* s = playback->GetSession();
        over = s && !s->timeOverviewMode && MajorState(s->status) == StatusIdle;
    });
    return read && over;
}

// Every drawing the plot manager still owes is done once its queue has been
// quiet for a while; the screen then needs a moment to show it.
void ThenSettled(std::function<void()> next)
{
    plat::probe::After(1500, std::move(next));
}

bool Trace(plat::Rgb c)
{
    const int r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, b = c & 0xff;
    return r > 160 && g > 160 && b < 100;
}

// What the overview shows on the screen, logged as `look` through `Write`,
// with a screenshot at `shot`.
void Measure(const std::string& look, const std::string& shot, const std::function<void(const std::string&)>& Write)
{
    CKLVPlotMgrWndw* mgr = PlotMgr();
    if (!mgr) {
        Write("FAILED " + look + ": no plot manager");
        return;
    }
    plat::Rect plot;
    double x0 = 0, x1 = 0;
    std::uint64_t handle = 0;
    gPlotMgrThread->Thread().Call([&] {
        const CKPlotCTDWndw* w = mgr->GetInputPlot();
        plot = w->plotRect;
        x0 = w->xMin;
        x1 = w->xMax;
        handle = w->Handle();
    });
    plat::Rect client;
    if (!plat::probe::ClientOnScreen(handle, client)) {
        Write("FAILED " + look + ": the overview is not on the screen");
        return;
    }
    const plat::Picture screen = plat::probe::GrabScreen();
    plat::probe::SaveScreen(shot);
    // The plot area's inside, without its frame, on the screen.
    const int left = client.left + plot.left + 1, right = client.left + plot.right;
    const int top = client.top + plot.top + 1, bottom = client.top + plot.bottom;
    char text[160];
    std::snprintf(text, sizeof text, "%s span: %.9g %.9g", look.c_str(), x0, x1);
    Write(text);
    std::snprintf(text, sizeof text, "%s plot: %d %d %d %d", look.c_str(), left, top, right, bottom);
    Write(text);
    auto seconds = [&](int x) { return x0 + (x1 - x0) * (x - (client.left + plot.left)) / plot.Width(); };
    int traced = 0, gapFrom = -1;
    for (int x = left; x < right; ++x) {
        bool seen = false;
        for (int y = top; y < bottom && !seen; ++y)
            seen = x >= 0 && y >= 0 && x < screen.Width() && y < screen.Height() && Trace(screen.PixelAt(x, y));
        traced += seen;
        if (!seen && gapFrom < 0)
            gapFrom = x;
        if ((seen || x + 1 == right) && gapFrom >= 0) {
            std::snprintf(text, sizeof text, "%s gap: %.6f %.6f", look.c_str(), seconds(gapFrom),
                          seconds(seen ? x : x + 1));
            Write(text);
            gapFrom = -1;
        }
    }
    std::snprintf(text, sizeof text, "%s columns: %d %d", look.c_str(), traced, right - left);
    Write(text);
}

CKLVDataViewDlg* ActivePlotsDialog()
{
    auto* ui = dynamic_cast<CKLVUIMgrThread*>(gUIMgrThread);
    return ui && ui->GetUIMgr() ? ui->GetUIMgr()->dataViewDlg : nullptr;
}

bool Checked(CKLVDataViewDlg* dlg, int id)
{
    int state = 0;
    gUIMgrThread->Thread().Call([&] { state = dlg->GetCheck(id); });
    return state == 1;
}

// Playback > Active Plots..., both histograms ticked as the user clicks
// them, Apply: the frame lays five plots out, the overview among them.
void SwitchHistogramsOn(std::function<void()> next)
{
    gMainWndw->SimulateCommand(res::ID_PLAYBACK_ACTIVE_PLOTS);
    Await(
        "active plots: the dialog did not show", 20000,
        [] {
            CKLVDataViewDlg* dlg = ActivePlotsDialog();
            return dlg && plat::probe::IsVisible(dlg->Handle()) && Checked(dlg, res::IDC_AP_CURRENT_FD);
        },
        [next] {
            CKLVDataViewDlg* dlg = ActivePlotsDialog();
            for (int id : {res::IDC_AP_TD_HISTOGRAM, res::IDC_AP_FD_HISTOGRAM})
                if (!Checked(dlg, id))
                    plat::probe::Click(dlg->Handle(), id);
            Await(
                "active plots: the boxes did not tick", 20000,
                [dlg] { return Checked(dlg, res::IDC_AP_TD_HISTOGRAM) && Checked(dlg, res::IDC_AP_FD_HISTOGRAM); },
                [dlg, next] {
                    plat::probe::Click(dlg->Handle(), res::IDC_AP_APPLY);
                    Await(
                        "active plots: the histograms did not come", 20000,
                        [dlg] {
                            return !plat::probe::IsVisible(dlg->Handle()) &&
                                   CKLVActivePlots::IsActive(PlotTDPowerHistogram) &&
                                   CKLVActivePlots::IsActive(PlotFDPowerHistogram);
                        },
                        next);
                });
        });
}

CKLVUIMgr* Ui()
{
    auto* ui = dynamic_cast<CKLVUIMgrThread*>(gUIMgrThread);
    return ui ? ui->GetUIMgr() : nullptr;
}

// The overview started from the toolbar, looked at once drawn and once
// resized.
void StartOverview()
{
    const std::optional<std::string> tip = CKLVMainWndw::ToolTipText(res::ID_START_TIME_OVERVIEW);
    if (!tip || !plat::probe::ClickToolOnScreen(gMainWndw->Handle(), *tip)) {
        Write("FAILED click: \"" + tip.value_or("?") + "\" could not be clicked");
        Exit();
        return;
    }
    Await("overview: the run did not end", 120000, &OverviewRunOver, [] {
        ThenSettled([] {
            Measure("drawn", gFolder + "/overview-drawn.png", &Write);
            SwitchHistogramsOn([] {
                ThenSettled([] {
                    Measure("resized", gFolder + "/overview-resized.png", &Write);
                    Write("done");
                    Exit();
                });
            });
        });
    });
}

// File > Input File..., Browse (answered with the recording), Apply.
void Open(BoxCloser& prompter, const std::string& recording)
{
    gMainWndw->SimulateCommand(res::ID_FILE_INPUT_FILE);
    Await(
        "open: the Input dialog did not show", 20000,
        [] { return Ui() && Ui()->inputDlg && plat::probe::IsVisible(Ui()->inputDlg->Handle()); },
        [&prompter, recording] {
            const std::uint64_t h = Ui()->inputDlg->Handle();
            prompter.recording = recording;
            plat::probe::Click(h, res::IDC_INPUT_BROWSE_FILE);
            Await(
                "open: the recording was not read", 20000,
                [h] {
                    const std::string points = plat::probe::ControlText(h, res::IDC_INPUT_NUM_POINTS);
                    return !points.empty() && points != "0";
                },
                [h] {
                    plat::probe::Click(h, res::IDC_INPUT_APPLY);
                    Await(
                        "open: the Input dialog did not close", 20000,
                        [h] { return !plat::probe::IsVisible(h) && CKLVDataMgrThread::IsFileSelected(gDataMgrThread); },
                        [] { plat::probe::After(500, &StartOverview); });
                });
        });
}

} // namespace

void ArmOverview(const std::string& folder, const std::string& recording)
{
    gFolder = folder;
    gLog.open(folder + "/overview.log", std::ios::binary | std::ios::trunc);
    static BoxCloser prompter;
    plat::Prompter::Install(&prompter);
    Await(
        "start: the window or the startup recall did not come", 60000,
        [] { return gMainWndw && plat::probe::IsExposed(gMainWndw->Handle()) && gMainWndw->IsStartupRecallDone(); },
        [recording] { Open(prompter, recording); });
}

bool TimeOverviewRunOver()
{
    return OverviewRunOver();
}

void MeasureTimeOverview(const std::string& look, const std::string& shot,
                         const std::function<void(const std::string&)>& write)
{
    Measure(look, shot, write);
}
