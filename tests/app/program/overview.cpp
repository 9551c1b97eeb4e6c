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
//
// With LUMIVRA_OVERVIEW_NEXT (a second recording), before File > Exit the
// user goes on with the first recording: Play on the toolbar to its end,
// Zoom In on the toolbar and a rectangle dragged over the persistence
// spectrum, and File > Export IQ Data... of all of it (Browse answered with
// "<folder>/first.tiq", Export); then opens the second recording through
// File > Input File... and, without starting anything, looks at what shows
// a span: "zoomed: <min> <max>" (the persistence spectrum's scale, dBm,
// after the zoom), then for the second recording "new span: <x min> <x max>"
// (the time overview's axis), "new levels: <min> <max>" (the persistence
// spectrum's scale) and "new export: <start> <stop> <all time>" (File >
// Export IQ Data...'s times in seconds, its "All time" box 1 or 0).
#include "overview.h"
#include "parts.h"
#include "probe.h"

#include "app/CKLVMainWndw.h"
#include "app/CKLVUIMgrThread.h"
#include "framework/CKNumberText.h"
#include "framework/CKSessionStatus.h"
#include "framework/CKUnitsButton.h"
#include "platform/Prompter.h"
#include "platform/testsupport/QtProbe.h"
#include "playback/CKLVActivePlots.h"
#include "playback/CKLVDataViewDlg.h"
#include "playback/CKLVPersSpecWndw.h"
#include "playback/CKLVPlaybackSession.h"
#include "playback/CKLVPlaybackSessionThread.h"
#include "playback/CKLVPlotMgrThread.h"
#include "playback/CKLVSpgmMgrThread.h"
#include "playback/CKLVSpgmMgrWndw.h"
#include "plots/CKPlotCTDWndw.h"
#include "plots/CKPlotType.h"
#include "plots/CKZoomSettings.h"
#include "recording/CKLVDataMgrThread.h"
#include "recording/CKLVExportDlg.h"
#include "recording/CKLVExportSession.h"
#include "recording/CKLVExportSessionThread.h"
#include "recording/CKLVInputDlg.h"
#include "resources/LVPlaybackDlgTemplates.h"
#include "resources/LVResourceIds.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace
{

std::string gFolder;
std::string gNext; // LUMIVRA_OVERVIEW_NEXT
ProbeWriter gLog;

void Write(const std::string& line)
{
    gLog.Write(line);
}

void Exit()
{
    ExitProgram();
}

using BoxCloser = BoxWriter;

BoxCloser gPrompter(&Write);

// After the first recording's overview, with LUMIVRA_OVERVIEW_NEXT.
void PlayZoomAndExport();

// Waits (at most `timeoutMs`) until `done` holds, then runs `next`; else
// logs the failure and exits.
void Await(const std::string& what, int timeoutMs, std::function<bool()> done, std::function<void()> next)
{
    gLog.Step(what, timeoutMs, nullptr, std::move(done), std::move(next), 10);
}

CKLVPlotMgrWndw* PlotMgr()
{
    return ProbedPlotMgr();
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
    return ProbedUi();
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
                    if (!gNext.empty()) {
                        PlayZoomAndExport();
                        return;
                    }
                    Write("done");
                    Exit();
                });
            });
        });
    });
}

// File > Input File..., Browse (answered with the recording), Apply; then
// `next`.
void Open(BoxCloser& prompter, const std::string& recording, std::function<void()> next)
{
    gMainWndw->SimulateCommand(res::ID_FILE_INPUT_FILE);
    Await(
        "open: the Input dialog did not show", 20000,
        [] { return Ui() && Ui()->inputDlg && plat::probe::IsVisible(Ui()->inputDlg->Handle()); },
        [&prompter, recording, next] {
            const std::uint64_t h = Ui()->inputDlg->Handle();
            prompter.recording = recording;
            plat::probe::Click(h, res::IDC_INPUT_BROWSE_FILE);
            Await(
                "open: the recording was not read", 20000,
                [h] {
                    const std::string points = plat::probe::ControlText(h, res::IDC_INPUT_NUM_POINTS);
                    return !points.empty() && points != "0";
                },
                [h, next] {
                    plat::probe::Click(h, res::IDC_INPUT_APPLY);
                    Await(
                        "open: the Input dialog did not close", 20000,
                        [h] { return !plat::probe::IsVisible(h) && CKLVDataMgrThread::IsFileSelected(gDataMgrThread); },
                        [next] { plat::probe::After(500, next); });
                });
        });
}

// ---- a new recording after a zoom and an export (LUMIVRA_OVERVIEW_NEXT) ----

CKLVPersSpecWndw* PersistenceSpectrum()
{
    auto* spgm = dynamic_cast<CKLVSpgmMgrThread*>(gSpgmMgrThread);
    return spgm && spgm->GetSpgmMgr() ? spgm->GetSpgmMgr()->GetPersistenceSpectrum() : nullptr;
}

// The persistence spectrum as its thread has it.
struct PersistenceState {
    float lo = 0.0f, hi = 0.0f; // its scale, dBm
    bool data = false;
    int tool = 0;
    std::uint64_t handle = 0;
    plat::Rect picture;
};

PersistenceState Persistence()
{
    PersistenceState state;
    CKLVPersSpecWndw* w = PersistenceSpectrum();
    if (w)
        gSpgmMgrThread->Thread().Call([&] {
            state.lo = w->scaleMin;
            state.hi = w->scaleMax;
            state.data = w->hasData;
            state.tool = w->toolMode;
            state.handle = w->Handle();
            state.picture = w->PictureRect();
        });
    return state;
}

// The playback session's state, read on its thread: idle, and its frequency
// domain scale.
bool PlaybackIdle(float* fdMin = nullptr, float* fdMax = nullptr)
{
    auto* playback = dynamic_cast<CKLVPlaybackSessionThread*>(gPlaybackSessionThread);
    bool idle = false;
    if (playback)
        playback->Thread().Call([&] {
            const CKLVPlaybackSession* s = playback->GetSession();
            idle = s && MajorState(s->status) == StatusIdle;
            if (s && fdMin && fdMax) {
                *fdMin = s->fdMagnitudeMin;
                *fdMax = s->fdMagnitudeMax;
            }
        });
    return idle;
}

bool ExportIdle()
{
    auto* exporter = dynamic_cast<CKLVExportSessionThread*>(gExportSessionThread);
    bool idle = false;
    if (exporter)
        exporter->Thread().Call(
            [&] { idle = exporter->GetSession()->GetStatus() == CKLVExportSession::kStatusIdle; });
    return idle;
}

// A toolbar button clicked through the X server; else FAILED and File > Exit.
bool ClickToolbar(int command)
{
    const std::optional<std::string> tip = CKLVMainWndw::ToolTipText(command);
    if (tip && plat::probe::ClickToolOnScreen(gMainWndw->Handle(), *tip))
        return true;
    Write("FAILED click: \"" + tip.value_or("?") + "\" could not be clicked");
    Exit();
    return false;
}

CKLVExportDlg* ExportDialog()
{
    return Ui() ? Ui()->exportDlg : nullptr;
}

// File > Export IQ Data...; then `next` once it shows.
void ShowExportDialog(std::function<void(std::uint64_t)> next)
{
    gMainWndw->SimulateCommand(res::ID_FILE_EXPORT_IQ_DATA);
    Await(
        "export: the dialog did not show", 20000,
        [] { return ExportDialog() && plat::probe::IsVisible(ExportDialog()->Handle()); },
        [next] { next(ExportDialog()->Handle()); });
}

// What the second recording brought, without anything started: the time
// overview's axis, the persistence spectrum's scale and the Export dialog's
// times.
void LookAtTheNewRecording()
{
    double x0 = 0, x1 = 0;
    CKLVPlotMgrWndw* mgr = PlotMgr();
    gPlotMgrThread->Thread().Call([&] {
        x0 = mgr->GetInputPlot()->xMin;
        x1 = mgr->GetInputPlot()->xMax;
    });
    const PersistenceState p = Persistence();
    char text[160];
    std::snprintf(text, sizeof text, "new span: %.9g %.9g", x0, x1);
    Write(text);
    std::snprintf(text, sizeof text, "new levels: %.6g %.6g", p.lo, p.hi);
    Write(text);
    plat::probe::SaveScreen(gFolder + "/overview-new.png");
    ShowExportDialog([](std::uint64_t) {
        double start = -1, stop = -1;
        int all = -1;
        gUIMgrThread->Thread().Call([&] {
            CKLVExportDlg* dlg = ExportDialog();
            auto seconds = [dlg](int id, const CKUnitsButton& units) {
                const std::string t = dlg->GetItemText(id);
                const char* at = t.c_str();
                double v = 0;
                return CKNumberText::ScanDouble(at, v) ? v * units.GetUnitsFactor() : -1.0;
            };
            start = seconds(res::IDC_EXPORT_START_TIME, *dlg->GetStartUnitsButton());
            stop = seconds(res::IDC_EXPORT_STOP_TIME, *dlg->GetStopUnitsButton());
            all = dlg->GetCheck(res::IDC_EXPORT_ALL_TIME);
        });
        char line[160];
        std::snprintf(line, sizeof line, "new export: %.9g %.9g %d", start, stop, all);
        Write(line);
        plat::probe::SaveScreen(gFolder + "/overview-new-export.png");
        Write("done");
        Exit();
    });
}

// All of the first recording exported, then the second one opened.
void ExportAllThenOpenTheNext()
{
    ShowExportDialog([](std::uint64_t h) {
        const std::string file = gFolder + "/first.tiq";
        gPrompter.recording = file;
        plat::probe::Click(h, res::IDC_EXPORT_BROWSE);
        Await(
            "export: the file was not named", 20000,
            [h, file] { return plat::probe::ControlText(h, res::IDC_EXPORT_FILE_NAME) == file; },
            [h, file] {
                plat::probe::Click(h, res::IDC_EXPORT_EXPORT);
                Await(
                    "export: it did not end", 60000,
                    [h, file] { return !plat::probe::IsVisible(h) && ExportIdle() && std::filesystem::exists(file); },
                    [] {
                        // The new recording's values come by messages: looked
                        // at once they have had time to be served.
                        Open(gPrompter, gNext, [] { ThenSettled(&LookAtTheNewRecording); });
                    });
            });
    });
}

// Zoom In on the toolbar, then a rectangle dragged over the persistence
// spectrum's picture through the X server.
void ZoomThePersistenceSpectrum()
{
    if (!ClickToolbar(res::ID_ZOOM_IN))
        return;
    Await(
        "zoom: the tool did not change", 20000, [] { return Persistence().tool == ToolZoomIn; },
        [] {
            const PersistenceState p = Persistence();
            plat::Rect client;
            if (!plat::probe::ClientOnScreen(p.handle, client)) {
                Write("FAILED zoom: the persistence spectrum is not on the screen");
                Exit();
                return;
            }
            const plat::Rect& r = p.picture;
            const plat::Point from{client.left + r.left + r.Width() / 4, client.top + r.top + r.Height() / 5};
            const plat::Point to{client.left + r.left + r.Width() * 3 / 4, client.top + r.top + r.Height() * 3 / 5};
            if (!plat::probe::DragOnScreen(from, to)) {
                Write("FAILED zoom: no drag through the X server");
                Exit();
                return;
            }
            Await(
                "zoom: the scale did not change", 60000,
                [] {
                    float lo = -90, hi = 10;
                    return PlaybackIdle(&lo, &hi) && (lo != -90.0f || hi != 10.0f);
                },
                [] {
                    float lo = 0, hi = 0;
                    PlaybackIdle(&lo, &hi);
                    char text[120];
                    std::snprintf(text, sizeof text, "zoomed: %.6g %.6g", lo, hi);
                    Write(text);
                    ExportAllThenOpenTheNext();
                });
        });
}

void PlayZoomAndExport()
{
    if (!ClickToolbar(res::ID_PLAYBACK_PLAY_FORWARD))
        return;
    // The overview left the persistence spectrum empty: a spectrum in it
    // and an idle session tell that the run has been and ended.
    Await(
        "play: no spectrum, or the run did not end", 120000,
        [] { return Persistence().data && PlaybackIdle(); }, &ZoomThePersistenceSpectrum);
}

} // namespace

void ArmOverview(const std::string& folder, const std::string& recording)
{
    gFolder = folder;
    if (const char* next = std::getenv("LUMIVRA_OVERVIEW_NEXT"))
        gNext = next;
    gLog.Open(folder, "overview.log", "overview-failed.png");
    plat::Prompter::Install(&gPrompter);
    Await(
        "start: the window or the startup recall did not come", 60000,
        [] { return gMainWndw && plat::probe::IsExposed(gMainWndw->Handle()) && gMainWndw->IsStartupRecallDone(); },
        [recording] { Open(gPrompter, recording, &StartOverview); });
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
