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
// "start": the program as it starts, once the screen has stood still a
// while (the frames, the plot windows and the picture sizes unchanged, and
// every plot showing what it presented). Written, to be compared with
// another start's:
//   "start frame <2d|3d>: <l> <t> <r> <b>"   the window manager's frame
//                                             around each plot frame;
//   "start frame <2d|3d> client: ..."         its client area on the screen;
//   "start frame <2d|3d> model: ..."          where its model has it;
//   "start pane <name>: <l> <t> <r> <b>"      each shown plot window's client
//                                             area on the screen;
//   "start pane <name> model: ..."            where its model has it (in its
//                                             frame's pixels);
//   "start spgm picture: <rows> <points>", "start pers picture: ...";
//   "start points: <freq> <time> <power>"     the playback session's point
//                                             counts, which follow the sizes;
//   "start shows the plots' pictures: <0|1>"  whether every plot showed
//                                             what it presented;
// and each frame's client area as the screen shows it in
// "start-frame-<2d|3d>.png".
//
// Every run ends with "done", or "FAILED <what>", then File > Exit. Boxes
// are logged ("box: <caption>: <text>") and closed.
#include "screens.h"
#include "parts.h"
#include "probe.h"

#include "app/CKLVMainWndw.h"
#include "app/CKLVUIMgrThread.h"
#include "framework/CKStatusBar.h"
#include "framework/CKSessionStatus.h"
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
#include "tests/common/PictureDiff.h"

#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

std::string gFolder;
ProbeWriter gLog;

void Write(const std::string& line)
{
    gLog.Write(line);
}

BoxWriter gAnswers(&Write);

void Step(const std::string& what, int timeoutMs, const std::function<void()>& act, std::function<bool()> done,
          std::function<void()> next)
{
    gLog.Step(what, timeoutMs, act, std::move(done), std::move(next));
}

CKLVPlotMgrWndw* PlotMgr()
{
    return ProbedPlotMgr();
}

CKLVSpgmMgrWndw* SpgmMgr()
{
    return ProbedSpgmMgr();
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

// Whether every shown window of `windows` shows on the screen what it last
// presented.
bool ScreenShowsPresented(const std::vector<PlotWindow>& windows)
{
    const plat::Picture screen = plat::probe::GrabScreen();
    for (const PlotWindow& w : windows) {
        const Shown s = w.read();
        if (!s.visible)
            continue;
        if (!s.picture || lvtest::DifferingPixels(ClientAsShown(screen, s.handle), *s.picture) != 0)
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
    gMainWndw->SimulateCommand(res::ID_FILE_INPUT_FILE);
    OpenRecording(gLog, gAnswers, recording, std::move(next));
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
    WithPlaybackSession([&](const CKLVPlaybackSession& s) {
        start = s.overviewStartTime;
        stop = s.overviewStopTime;
    });
    double x0 = -2, x1 = -2;
    gPlotMgrThread->Thread().Call([&] {
        x0 = PlotMgr()->GetInputPlot()->xMin;
        x1 = PlotMgr()->GetInputPlot()->xMax;
    });
    return PlaybackSessionIdle() && x0 == start && x1 == stop;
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
                    const plat::Picture shown = ClientAsShown(plat::probe::GrabScreen(), Overview()[0].read().handle);
                    shown.SavePng(gFolder + "/" + look + "-shown.png");
                    RepaintTheOverview([look, next, shown] {
                        const plat::Picture repainted =
                            ClientAsShown(plat::probe::GrabScreen(), Overview()[0].read().handle);
                        repainted.SavePng(gFolder + "/" + look + "-repainted.png");
                        WriteOverviewAxis(gLog, look);
                        Write(look + " differ: " + std::to_string(lvtest::DifferingPixels(shown, repainted)) + " " +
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
                const plat::Picture part = ClientAsShown(screen, w.read().handle);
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

// ---- "start" ----

std::string RectText(const plat::Rect& r)
{
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}

// The frames of the two managers, by name, with their handles and model
// rectangles read on their threads.
struct FrameLook {
    std::string name;
    std::uint64_t handle = 0;
    plat::Rect model;
};

std::vector<FrameLook> Frames()
{
    std::vector<FrameLook> frames;
    auto read = [&](const char* name, CKUIThread* thread, CKLVPlotFrame* frame) {
        FrameLook look;
        look.name = name;
        if (frame)
            thread->Thread().Call([&] {
                look.handle = frame->Handle();
                look.model = frame->GetWindowRect();
            });
        frames.push_back(look);
    };
    read("2d", gPlotMgrThread, PlotMgr() ? PlotMgr()->GetFrame() : nullptr);
    read("3d", gSpgmMgrThread, SpgmMgr() ? SpgmMgr()->GetFrame() : nullptr);
    return frames;
}

// What a start is compared by: every line of the look but the pictures.
std::vector<std::string> StartLines()
{
    std::vector<std::string> lines;
    for (const FrameLook& f : Frames()) {
        plat::Rect outer, client;
        if (!plat::probe::ManagerFrameOnScreen(f.handle, outer) || !plat::probe::ClientOnScreen(f.handle, client))
            lines.push_back("start frame " + f.name + ": hidden");
        else {
            lines.push_back("start frame " + f.name + ": " + RectText(outer));
            lines.push_back("start frame " + f.name + " client: " + RectText(client));
        }
        lines.push_back("start frame " + f.name + " model: " + RectText(f.model));
    }
    for (const PlotWindow& w : PlotWindows()) {
        const Shown s = w.read();
        plat::Rect client;
        if (!s.visible || !plat::probe::ClientOnScreen(s.handle, client))
            continue;
        lines.push_back(std::string("start pane ") + w.name + ": " + RectText(client));
    }
    if (CKLVSpgmMgrWndw* mgr = SpgmMgr())
        gSpgmMgrThread->Thread().Call([&] {
            lines.push_back("start pane spgm model: " + RectText(mgr->GetScrollingSpgm()->GetWindowRect()));
            lines.push_back("start pane pers model: " + RectText(mgr->GetPersistenceSpectrum()->GetWindowRect()));
            lines.push_back("start spgm picture: " + std::to_string(mgr->GetScrollingSpgm()->rows) + " " +
                            std::to_string(mgr->GetScrollingSpgm()->points));
            lines.push_back("start pers picture: " + std::to_string(mgr->GetPersistenceSpectrum()->raster.rows) +
                            " " + std::to_string(mgr->GetPersistenceSpectrum()->raster.points));
        });
    if (CKLVPlotMgrWndw* mgr = PlotMgr())
        gPlotMgrThread->Thread().Call([&] {
            for (int plot : {PlotTimeOverview, PlotCurrentTimeDomain, PlotCurrentSpectrum})
                lines.push_back("start pane " + std::to_string(plot) + " model: " +
                                RectText(mgr->GetPlot(plot)->GetWindowRect()));
        });
    WithPlaybackSession([&](const CKLVPlaybackSession& s) {
        lines.push_back("start points: " + std::to_string(s.numFreqPoints) + " " + std::to_string(s.numTimePoints) +
                        " " + std::to_string(s.numPowerPoints));
    });
    return lines;
}

// Once the frames, plot windows and pictures have stood still for
// `kStillMs` (checked every `kLookMs`) and every plot shows what it
// presented: what the screen shows is the start's. A start whose plots do
// not show their pictures once all stands still for `kStuckMs` is taken as
// it stands, with "start shows the plots' pictures: 0", for the test to
// tell (a plot another frame or a box covers never shows its picture).
constexpr int kLookMs = 100;
constexpr int kStillMs = 2500;
constexpr int kStuckMs = 8000;

class StartWatch
{
public:
    // One look; true once the start has stood still. `changed` sees each
    // look that differs from the one before.
    bool Look(const std::function<void(const std::vector<std::string>&)>& changed = nullptr)
    {
        std::vector<std::string> now = StartLines();
        if (now != last_ && changed)
            changed(now);
        shows_ = ScreenShowsPresented(PlotWindows());
        still_ = now == last_ ? still_ + kLookMs : 0;
        last_ = std::move(now);
        return (shows_ && still_ >= kStillMs) || still_ >= kStuckMs;
    }
    const std::vector<std::string>& Lines() const { return last_; }
    bool Shows() const { return shows_; }

private:
    std::vector<std::string> last_;
    int still_ = 0;
    bool shows_ = false;
};

void LookAtTheStart()
{
    auto watch = std::make_shared<StartWatch>();
    gLog.Step(
        "start: the screen did not stand still", 60000, nullptr,
        [watch] {
            return watch->Look([](const std::vector<std::string>& now) {
                // What changed on the way, for a person reading a failed run.
                std::ofstream changes(gFolder + "/start-changes.log", std::ios::app);
                for (const std::string& line : now)
                    changes << line << "\n";
                changes << "--\n";
            });
        },
        [watch] {
            const plat::Picture screen = plat::probe::GrabScreen();
            plat::probe::SaveScreen(gFolder + "/start.png");
            for (const std::string& line : watch->Lines())
                Write(line);
            Write(std::string("start shows the plots' pictures: ") + (watch->Shows() ? "1" : "0"));
            for (const FrameLook& f : Frames())
                ClientAsShown(screen, f.handle).SavePng(gFolder + "/start-frame-" + f.name + ".png");
            Write("done");
            ExitProgram();
        },
        kLookMs);
}

void PresetWhilePlaying()
{
    gMainWndw->SimulateCommand(res::ID_PLAYBACK_CONTROL);
    PlayContinuously(gLog, [] {
        plat::probe::SaveScreen(gFolder + "/playing.png");
        Step(
            "preset: the recording stays open or playback runs", 30000,
            [] { gMainWndw->SimulateCommand(res::ID_FILE_PRESET); },
            [] { return PlaybackSessionIdle() && !CKLVDataMgrThread::IsFileSelected(gDataMgrThread); },
            [] {
                LookAtTheScreen("preset", [] {
                    Write("done");
                    ExitProgram();
                });
            });
    });
}

} // namespace

void ArmScreens(const std::string& folder, const std::string& run)
{
    gFolder = folder;
    gLog.Open(folder, "screens.log");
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
                                ExitProgram();
                            });
                        });
                    });
                });
            } else if (run == "start") {
                LookAtTheStart();
            } else {
                LookAtTheScreen("fresh", [] { Open(gFirst, &PresetWhilePlaying); });
            }
        });
}

void AfterTheStartStandsStill(std::function<void()> then)
{
    auto watch = std::make_shared<StartWatch>();
    plat::probe::PollUntil(kLookMs, [watch] { return watch->Look(); }, std::move(then));
}
