// What the screen shows after a change, against what a repaint of the same
// windows shows (LUMIVRA_SCREENS, a folder; LUMIVRA_SCREENS_RUN the run).
//
// "axis": once the window is up, the recordings LUMIVRA_SCREENS_FIRST and
// then LUMIVRA_SCREENS_NEXT are opened through File > Input File...
// (Browse, Apply). After each, once the time overview's values are the
// playback session's overview span, the overview as the screen shows it is
// kept ("<look>-shown.png"); then its context menu's Paper Color Scheme
// and Screen Color Scheme are chosen, which draws it anew at its size, and
// the overview is looked at again ("<look>-repainted.png"). Logged for each look ("first", "next"):
//   "<look> span: <x min> <x max>"   the overview's time axis, seconds;
//   "<look> labels: <text> ..."      its x tick labels as repainted;
//   "<look> title: <text>"           its x title as repainted;
//   "<look> differ: <pixels> <of>"   pixels of the overview's client area
//                                    that differ between the two.
//
// "preset": the program as started (no recording) is looked at ("fresh");
// then LUMIVRA_SCREENS_FIRST is opened as above and played with Repeat
// "Continuous" (Playback > Control..., Play on the toolbar) until the
// scrolling spectrogram shows it; then File > Preset, and once the playback
// session is idle and the recording closed, the screen is looked at again
// ("preset"). A look writes, once every plot window
// shows on the screen what it last presented:
//   "<look> pane <i>: <text>"          each pane of the status bar;
//   "<look> bar <i>: <position>"       each progress bar's position;
//                                      the bar as it paints itself in
//                                      "<look>-statusbar.png";
//   "<look> <name> picture: <rows> <points>"  the size of the spectrogram's
//                                      (spgm) and the persistence
//                                      spectrum's (pers) picture;
//   "<look> window <name>: <w> <h>"    each plot window's client size, its
//                                      client area as the screen shows it in
//                                      "<look>-<name>.png" (names: spgm,
//                                      pers, overview, td, fd).
//
// Every run ends with "done", or "FAILED <what>", then File > Exit. Boxes
// are logged ("box: <caption>: <text>") and closed.
#include "screens.h"
#include "parts.h"

#include "app/CKLVMainWndw.h"
#include "app/CKLVUIMgrThread.h"
#include "framework/CKStatusBar.h"
#include "framework/CKSessionStatus.h"
#include "platform/Painter.h"
#include "platform/Picture.h"
#include "platform/Prompter.h"
#include "platform/StatusPanes.h"
#include "platform/testsupport/QtProbe.h"
#include "playback/CKLVPersSpecWndw.h"
#include "playback/CKLVPlaybackPages.h"
#include "playback/CKLVPlaybackSession.h"
#include "playback/CKLVPlaybackSessionThread.h"
#include "playback/CKLVPlotFrame.h"
#include "playback/CKLVPlotMgrThread.h"
#include "playback/CKLVScrollingSpgmWndw.h"
#include "playback/CKLVSpgmMgrThread.h"
#include "playback/CKLVSpgmMgrWndw.h"
#include "plots/CKPlotCTDWndw.h"
#include "plots/CKPlotType.h"
#include "recording/CKLVDataMgrThread.h"
#include "recording/CKLVInputDlg.h"
#include "resources/LVPlaybackDlgTemplates.h"
#include "resources/LVResourceIds.h"

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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

BoxWriter gAnswers(&Write);

// Runs `act`, then waits (at most `timeoutMs`) until `done` holds, then runs
// `next`; else logs the failure, saves the screen and exits.
void Step(const std::string& what, int timeoutMs, const std::function<void()>& act, std::function<bool()> done,
          std::function<void()> next)
{
    if (act)
        act();
    const auto start = Clock::now();
    plat::probe::PollUntil(
        20, [done, start, timeoutMs] { return done() || Clock::now() - start > std::chrono::milliseconds(timeoutMs); },
        [what, done, next] {
            if (!done()) {
                Write("FAILED " + what);
                plat::probe::SaveScreen(gFolder + "/failed.png");
                Exit();
                return;
            }
            next();
        });
}

CKLVUIMgr* Ui()
{
    return ProbedUi();
}

CKLVPlotMgrWndw* PlotMgr()
{
    return ProbedPlotMgr();
}

CKLVSpgmMgrWndw* SpgmMgr()
{
    return ProbedSpgmMgr();
}

// The playback session read on its thread.
template <class Read>
void WithSession(Read read)
{
    auto* playback = dynamic_cast<CKLVPlaybackSessionThread*>(gPlaybackSessionThread);
    if (playback)
        playback->Thread().Call([&] {
            if (const CKLVPlaybackSession* s = playback->GetSession())
                read(*s);
        });
}

bool PlaybackIdle()
{
    bool idle = false;
    WithSession([&](const CKLVPlaybackSession& s) { idle = MajorState(s.status) == StatusIdle; });
    return idle;
}

// A plot window as its thread has it: its handle, the picture it last
// presented and its client size.
struct Shown {
    std::uint64_t handle = 0;
    std::shared_ptr<const plat::Picture> picture;
    bool visible = false;
};

// The plot windows looked at, by name, each read on its manager's thread.
struct PlotWindow {
    const char* name;
    std::function<Shown()> read;
};

template <class W>
Shown ReadWindow(CKUIThread* thread, W* w)
{
    Shown shown;
    if (!w)
        return shown;
    thread->Thread().Call([&] {
        shown.handle = w->Handle();
        shown.picture = w->Picture();
    });
    shown.visible = plat::probe::IsVisible(shown.handle);
    return shown;
}

std::vector<PlotWindow> PlotWindows()
{
    auto plot = [](int type) {
        return [type] {
            return ReadWindow(gPlotMgrThread, PlotMgr() ? PlotMgr()->GetPlot(type) : nullptr);
        };
    };
    return {
        {"spgm", [] { return ReadWindow(gSpgmMgrThread, SpgmMgr() ? SpgmMgr()->GetScrollingSpgm() : nullptr); }},
        {"pers",
         [] { return ReadWindow(gSpgmMgrThread, SpgmMgr() ? SpgmMgr()->GetPersistenceSpectrum() : nullptr); }},
        {"overview", plot(PlotTimeOverview)},
        {"td", plot(PlotCurrentTimeDomain)},
        {"fd", plot(PlotCurrentSpectrum)},
    };
}

// The window's client area as the screen shows it (empty when it is not
// on the screen).
plat::Picture OnScreen(const plat::Picture& screen, std::uint64_t handle)
{
    plat::Rect client;
    if (!handle || !plat::probe::IsVisible(handle) || !plat::probe::ClientOnScreen(handle, client))
        return plat::Picture();
    plat::Picture part(client.Width(), client.Height());
    {
        plat::Painter dc(part);
        dc.DrawPicture({0, 0}, screen, client);
    }
    return part;
}

// Pixels in which two pictures of one size differ; -1 for sizes that do not
// match.
long Differing(const plat::Picture& a, const plat::Picture& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return -1;
    long n = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            n += (a.PixelAt(x, y) & 0xffffff) != (b.PixelAt(x, y) & 0xffffff);
    return n;
}

// Whether every shown window of `windows` shows on the screen what it last
// presented.
bool ScreenShowsPresented(const std::vector<PlotWindow>& windows)
{
    const plat::Picture screen = plat::probe::GrabScreen();
    for (const PlotWindow& w : windows) {
        const Shown s = w.read();
        if (!s.visible)
            continue;
        if (!s.picture || Differing(OnScreen(screen, s.handle), *s.picture) != 0)
            return false;
    }
    return true;
}

// ---- "axis" ----

std::string gFirst, gNext;

// File > Input File..., Browse (answered with `recording`), Apply; `next`
// once the dialog has closed on it.
void Open(const std::string& recording, std::function<void()> next)
{
    Step(
        "open " + recording + ": the Input dialog did not show", 20000,
        [] { gMainWndw->SimulateCommand(res::ID_FILE_INPUT_FILE); },
        [] { return Ui() && Ui()->inputDlg && plat::probe::IsVisible(Ui()->inputDlg->Handle()); },
        [recording, next] {
            const std::uint64_t h = Ui()->inputDlg->Handle();
            Step(
                "open " + recording + ": not read", 20000,
                [h, recording] {
                    gAnswers.recording = recording;
                    plat::probe::Click(h, res::IDC_INPUT_BROWSE_FILE);
                },
                [h, recording] { return plat::probe::ControlText(h, res::IDC_INPUT_FILE_NAME) == recording; },
                [h, recording, next] {
                    // The header read-outs of what was browsed are on the
                    // screen before the user presses Apply.
                    plat::probe::After(1000, [h, recording, next] {
                        Step(
                            "open " + recording + ": the dialog did not close on it", 30000,
                            [h] { plat::probe::Click(h, res::IDC_INPUT_APPLY); },
                            [h, recording] {
                                auto panes = gMainWndw->GetStatusPanes();
                                return !plat::probe::IsVisible(h) && panes && panes->Text(0) == recording;
                            },
                            next);
                    });
                });
        });
}

std::vector<PlotWindow> Overview()
{
    std::vector<PlotWindow> all = PlotWindows();
    return {all[2]};
}

// The overview's values are the playback session's overview span.
bool OverviewTakesTheSpan()
{
    double start = -1, stop = -1;
    WithSession([&](const CKLVPlaybackSession& s) {
        start = s.overviewStartTime;
        stop = s.overviewStopTime;
    });
    double x0 = -2, x1 = -2;
    gPlotMgrThread->Thread().Call([&] {
        x0 = PlotMgr()->GetInputPlot()->xMin;
        x1 = PlotMgr()->GetInputPlot()->xMax;
    });
    return PlaybackIdle() && x0 == start && x1 == stop;
}

bool PaperScheme()
{
    bool paper = false;
    gPlotMgrThread->Thread().Call([&] { paper = PlotMgr()->GetInputPlot()->paperScheme; });
    return paper;
}

// The overview's context menu: Paper Color Scheme, then Screen Color Scheme
// again, which draws the chart anew at the size it has; `next` once the
// screen shows that drawing.
void RepaintTheOverview(std::function<void()> next)
{
    CKPlotCTDWndw* overview = PlotMgr()->GetInputPlot();
    Step(
        "repaint: no paper scheme", 20000,
        [overview] { overview->SimulateCommand(res::ID_PLOT_PAPER_COLORS); }, &PaperScheme,
        [overview, next] {
            Step(
                "repaint: no screen scheme again", 20000,
                [overview] { overview->SimulateCommand(res::ID_PLOT_SCREEN_COLORS); },
                [] { return !PaperScheme() && ScreenShowsPresented(Overview()); }, next);
        });
}

void LookAtTheOverview(const std::string& look, std::function<void()> next)
{
    Step(
        look + ": the overview's values are not the recording's span", 30000, nullptr, &OverviewTakesTheSpan,
        [look, next] {
            // Whatever the plot manager still owes the screen comes first.
            Step(
                look + ": the overview shows no picture of its own", 20000, nullptr,
                [] { return ScreenShowsPresented(Overview()); },
                [look, next] {
                    const plat::Picture shown = OnScreen(plat::probe::GrabScreen(), Overview()[0].read().handle);
                    shown.SavePng(gFolder + "/" + look + "-shown.png");
                    RepaintTheOverview([look, next, shown] {
                        const plat::Picture repainted =
                            OnScreen(plat::probe::GrabScreen(), Overview()[0].read().handle);
                        repainted.SavePng(gFolder + "/" + look + "-repainted.png");
                        double x0 = 0, x1 = 0;
                        std::string labels, title;
                        gPlotMgrThread->Thread().Call([&] {
                            const CKPlotCTDWndw* w = PlotMgr()->GetInputPlot();
                            x0 = w->xMin;
                            x1 = w->xMax;
                            for (const CKPlotLabel& label : w->XTickLabels())
                                labels += " " + label.text;
                            title = w->xTitle;
                        });
                        char text[160];
                        std::snprintf(text, sizeof text, "%s span: %.9g %.9g", look.c_str(), x0, x1);
                        Write(text);
                        Write(look + " labels:" + labels);
                        Write(look + " title: " + title);
                        Write(look + " differ: " + std::to_string(Differing(shown, repainted)) + " " +
                              std::to_string(static_cast<long>(shown.Width()) * shown.Height()));
                        next();
                    });
                });
        });
}

// ---- "fresh" and "preset" ----

void LookAtTheScreen(const std::string& look, std::function<void()> next)
{
    const std::vector<PlotWindow> windows = PlotWindows();
    Step(
        look + ": the plots do not show what they presented", 30000, nullptr,
        [windows] { return ScreenShowsPresented(windows); },
        [look, windows, next] {
            if (auto panes = gMainWndw->GetStatusPanes()) {
                for (int i = 0; i < panes->PaneCount(); ++i) {
                    Write(look + " pane " + std::to_string(i) + ": " + panes->Text(i));
                    if (panes->HasProgress(i))
                        Write(look + " bar " + std::to_string(i) + ": " +
                              std::to_string(panes->Progress(i).position));
                }
            }
            plat::probe::GrabStatusBar(gMainWndw->Handle()).SavePng(gFolder + "/" + look + "-statusbar.png");
            const plat::Picture screen = plat::probe::GrabScreen();
            plat::probe::SaveScreen(gFolder + "/" + look + ".png");
            for (const PlotWindow& w : windows) {
                const plat::Picture part = OnScreen(screen, w.read().handle);
                Write(look + " window " + w.name + ": " + std::to_string(part.Width()) + " " +
                      std::to_string(part.Height()));
                part.SavePng(gFolder + "/" + look + "-" + w.name + ".png");
            }
            if (CKLVSpgmMgrWndw* mgr = SpgmMgr())
                gSpgmMgrThread->Thread().Call([&] {
                    Write(look + " spgm picture: " + std::to_string(mgr->GetScrollingSpgm()->rows) + " " +
                          std::to_string(mgr->GetScrollingSpgm()->points));
                    Write(look + " pers picture: " + std::to_string(mgr->GetPersistenceSpectrum()->raster.rows) +
                          " " + std::to_string(mgr->GetPersistenceSpectrum()->raster.points));
                });
            next();
        });
}

CKLVPlaybackPages* ControlSheet()
{
    return Ui() ? Ui()->playbackPages : nullptr;
}

bool SpectrogramShowsTheRecording()
{
    CKLVScrollingSpgmWndw* w = SpgmMgr() ? SpgmMgr()->GetScrollingSpgm() : nullptr;
    bool has = false;
    if (w)
        gSpgmMgrThread->Thread().Call([&] { has = w->hasData; });
    return has;
}

void PresetWhilePlaying()
{
    // Playback > Control..., Repeat "Continuous" on the Frequency page,
    // Apply, and the sheet closed.
    Step(
        "continuous: no Playback Control", 20000, [] { gMainWndw->SimulateCommand(res::ID_PLAYBACK_CONTROL); },
        [] { return ControlSheet() && plat::probe::IsVisible(ControlSheet()->Handle()); },
        [] {
            CKLVPlaybackPages* sheet = ControlSheet();
            Step(
                "continuous: not taken", 20000,
                [sheet] {
                    plat::probe::ChooseComboRow(sheet->Freq().Handle(), res::IDC_PBF_REPEAT, 1);
                    sheet->SimulateButton(plat::IdApply);
                    sheet->SimulateButton(plat::IdCancel);
                },
                [sheet] {
                    int repeat = 0;
                    WithSession([&](const CKLVPlaybackSession& s) { repeat = s.repeatType; });
                    return repeat == 2 && !plat::probe::IsVisible(sheet->Handle());
                },
                [] {
                    const std::optional<std::string> tip = CKLVMainWndw::ToolTipText(res::ID_PLAYBACK_PLAY_FORWARD);
                    Step(
                        "play: the spectrogram shows nothing", 60000,
                        [tip] { plat::probe::ClickToolOnScreen(gMainWndw->Handle(), tip.value_or("?")); },
                        &SpectrogramShowsTheRecording,
                        [] {
                            plat::probe::SaveScreen(gFolder + "/playing.png");
                            Step(
                                "preset: the recording stays open or playback runs", 30000,
                                [] { gMainWndw->SimulateCommand(res::ID_FILE_PRESET); },
                                [] { return PlaybackIdle() && !CKLVDataMgrThread::IsFileSelected(gDataMgrThread); },
                                [] {
                                    LookAtTheScreen("preset", [] {
                                        Write("done");
                                        Exit();
                                    });
                                });
                        });
                });
        });
}

} // namespace

void ArmScreens(const std::string& folder, const std::string& run)
{
    gFolder = folder;
    gLog.open(folder + "/screens.log", std::ios::binary | std::ios::trunc);
    if (const char* first = std::getenv("LUMIVRA_SCREENS_FIRST"))
        gFirst = first;
    if (const char* next = std::getenv("LUMIVRA_SCREENS_NEXT"))
        gNext = next;
    plat::Prompter::Install(&gAnswers);
    Step(
        "start: the window or the startup recall did not come", 60000, nullptr,
        [] {
            return gMainWndw && plat::probe::IsExposed(gMainWndw->Handle()) && gMainWndw->IsStartupRecallDone() &&
                   !CKLVDataMgrThread::HasStartupInput(gDataMgrThread);
        },
        [run] {
            if (run == "axis") {
                Open(gFirst, [] {
                    LookAtTheOverview("first", [] {
                        Open(gNext, [] {
                            LookAtTheOverview("next", [] {
                                Write("done");
                                Exit();
                            });
                        });
                    });
                });
            } else {
                LookAtTheScreen("fresh", [] { Open(gFirst, &PresetWhilePlaying); });
            }
        });
}
