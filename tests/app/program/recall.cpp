// A settings file recalled as a user recalls it (LUMIVRA_RECALL, a folder;
// LUMIVRA_RECALL_RUN the run; LUMIVRA_RECALL_SETTINGS the settings file),
// and what the screen and the Playback Control pages show after it. Every
// menu command is chosen on the main window's menu bar through the X
// server; every file dialog is answered with the file named here.
//
// Before the recall, by run:
//   "preset": the recording LUMIVRA_RECALL_RECORDING is opened (File > Input
//             File..., Browse, Apply), File > Save Settings... writes the
//             settings file, Playback > Control... sets Repeat "Continuous"
//             (so that it still plays when the user gets to the menu), Play
//             on the toolbar until the scrolling spectrogram shows it, then
//             File > Preset while it plays;
//   "fresh":  nothing: the program as started;
//   "other":  the recording LUMIVRA_RECALL_OTHER is opened as above.
// Then File > Recall Settings... of the settings file. Once every thread has
// served what the recall set off and the time overview shows on the screen
// what it last presented, the look "recalled" is taken; then Playback >
// Active Plots... switches both power histograms on (the overview gets a new
// size in its frame) and the look "resized" is taken.
//
// A look writes into "<folder>/recall.log":
//   "<look> span: <x min> <x max>"   the time overview's axis, seconds;
//   "<look> labels: <text> ..."      its x tick labels as drawn;
//   "<look> title: <text>"           its x title;
// its client area as the screen shows it in "<look>-overview.png" and the
// screen in "<look>.png". The look "recalled" then opens Playback >
// Control..., shows each page (a picture of the sheet in
// "recalled-control-<page>.png") and writes what each page shows:
//   "recalled <page> <id>: <text>"   each edit and each units button;
//   "recalled <page> <id> ticked: <0|1>"  each box and radio button;
// then closes the sheet with Close.
//
// The run ends with "done", or "FAILED <what>", then File > Exit. Boxes are
// logged ("box: <caption>: <text>") and closed.
#include "recall.h"
#include "parts.h"
#include "probe.h"

#include "app/CKLVMainWndw.h"
#include "app/CKLVUIMgrThread.h"
#include "framework/CKError.h"
#include "platform/Picture.h"
#include "platform/Prompter.h"
#include "platform/StatusPanes.h"
#include "platform/testsupport/QtProbe.h"
#include "playback/CKLVActivePlots.h"
#include "playback/CKLVDataViewDlg.h"
#include "playback/CKLVPlaybackPages.h"
#include "playback/CKLVPlaybackSession.h"
#include "playback/CKLVPlotMgrThread.h"
#include "playback/CKLVScrollingSpgmWndw.h"
#include "playback/CKLVSpgmMgrWndw.h"
#include "plots/CKPlotCTDWndw.h"
#include "plots/CKPlotType.h"
#include "recording/CKLVDataMgrThread.h"
#include "recording/CKLVInputDlg.h"
#include "resources/LVPlaybackDlgTemplates.h"
#include "resources/LVResourceIds.h"
#include "tests/common/PictureDiff.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::string gRun;
std::string gSettings;
std::string gRecording;
std::string gOther;
ProbeWriter gLog;

void Write(const std::string& line)
{
    gLog.Write(line);
}

BoxWriter gAnswers(&Write);

std::string Shot(const std::string& name)
{
    return gLog.Folder() + "/" + name;
}

void Step(const std::string& what, int timeoutMs, const std::function<void()>& act, std::function<bool()> done,
          std::function<void()> next)
{
    gLog.Step(what, timeoutMs, act, std::move(done), std::move(next));
}

CKLVUIMgr* Ui()
{
    return ProbedUi();
}

CKLVPlotMgrWndw* PlotMgr()
{
    return ProbedPlotMgr();
}

// `title` > `item` on the main window's menu bar, clicked on the screen;
// `next` once the menu has closed (its command has run).
void Menu(const std::string& title, const std::string& item, std::function<void()> next)
{
    Step(
        "menu " + title + ": it did not open", 20000,
        [title] { plat::probe::ClickMenuBarOnScreen(gMainWndw->Handle(), title); }, &plat::probe::IsPopupOpen,
        [item, next] {
            // Shown where it stays before its item is aimed at.
            plat::probe::After(300, [item, next] {
                Step(
                    "menu " + item + ": not chosen", 20000, [item] { plat::probe::ClickMenuItemOnScreen(item); },
                    [] { return !plat::probe::IsPopupOpen(); }, next);
            });
        });
}

// The threads that a recall, a preset or a new recording sets to work, in
// the order in which each passes work on to the next, waited for until
// each has served what it held; twice, for what the main window's Unzoom
// sends on in between. Then `next`.
void ThenServed(std::function<void()> next)
{
    auto serve = [] {
        for (CKUIThread* w : {gUIMgrThread, gDataMgrThread, gPlaybackSessionThread, gSearchSessionThread,
                              gExportSessionThread, gViewSpgmMgrThread, gSpgmMgrThread, gPlotMgrThread,
                              gUIMgrThread}) {
            try {
                if (w)
                    w->WaitUntilServed();
            } catch (CKError* e) {
                delete e;
            }
        }
    };
    plat::probe::After(200, [serve, next] {
        serve();
        plat::probe::After(200, [serve, next] {
            serve();
            next();
        });
    });
}

std::uint64_t OverviewHandle()
{
    std::uint64_t handle = 0;
    gPlotMgrThread->Thread().Call([&] { handle = PlotMgr()->GetInputPlot()->Handle(); });
    return handle;
}

// Whether the screen shows the picture that the overview last presented.
bool OverviewShowsItsPicture()
{
    std::shared_ptr<const plat::Picture> presented;
    gPlotMgrThread->Thread().Call([&] { presented = PlotMgr()->GetInputPlot()->Picture(); });
    const plat::Picture shown = ClientAsShown(plat::probe::GrabScreen(), OverviewHandle());
    return presented && shown.Width() > 0 && lvtest::DifferingPixels(shown, *presented) == 0;
}

// File > Input File..., Browse (answered with `recording`), Apply; `next`
// once the dialog has closed on it and the threads have taken it.
void Open(const std::string& recording, std::function<void()> next)
{
    Menu("File", "Input File...", [recording, next] {
        OpenRecording(gLog, gAnswers, recording, [next] { ThenServed(next); });
    });
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every thread that keeps settings has written its part of `path`.
bool SettingsWritten(const std::string& path)
{
    const std::string s = ReadAll(path);
    for (const char* part : {"PlotManager:plot arrangement", "SpgmManager:plot arrangement", "DataManager:",
                             "Playback:", "Search:", "ViewSpgmManager:", "RemoteManager:"})
        if (s.find(part) == std::string::npos)
            return false;
    return true;
}

bool SheetShown()
{
    return PlaybackControlSheet() && plat::probe::IsVisible(PlaybackControlSheet()->Handle());
}

// What each page of the sheet shows, written as "<look> <page> <id>..."
// lines: edits and units buttons by their text, boxes and radio buttons by
// their tick.
struct PageControls {
    const char* name;
    std::function<plat::Window*(CKLVPlaybackPages&)> page;
    std::vector<int> texts;
    std::vector<int> ticks;
};

const std::vector<PageControls>& Pages()
{
    static const std::vector<PageControls> pages = {
        {"frequency",
         [](CKLVPlaybackPages& s) -> plat::Window* { return &s.Freq(); },
         {res::IDC_PBF_START, res::IDC_PBF_START_UNITS, res::IDC_PBF_STOP, res::IDC_PBF_STOP_UNITS,
          res::IDC_PBF_CENTER, res::IDC_PBF_CENTER_UNITS, res::IDC_PBF_SPAN, res::IDC_PBF_SPAN_UNITS,
          res::IDC_PBF_REFERENCE, res::IDC_PBF_REFERENCE_UNITS, res::IDC_PBF_FREQ_POINTS, res::IDC_PBF_RBW,
          res::IDC_PBF_RBW_UNITS, res::IDC_PBF_POWER_POINTS, res::IDC_PBF_FREQ_ORIGIN, res::IDC_PBF_SAMPLE_RATE},
         {res::IDC_PBF_AUTO_LIMITS, res::IDC_PBF_ABSOLUTE, res::IDC_PBF_RELATIVE, res::IDC_PBF_AUTO_REFERENCE,
          res::IDC_PBF_AUTO_FREQ_POINTS, res::IDC_PBF_AUTO_RBW, res::IDC_PBF_AUTO_POWER_POINTS}},
        {"time",
         [](CKLVPlaybackPages& s) -> plat::Window* { return &s.Time(); },
         {res::IDC_PBT_START, res::IDC_PBT_START_UNITS, res::IDC_PBT_STOP, res::IDC_PBT_STOP_UNITS,
          res::IDC_PBT_INCREMENT, res::IDC_PBT_INCREMENT_UNITS, res::IDC_PBT_JUMP, res::IDC_PBT_JUMP_UNITS,
          res::IDC_PBT_TIME_POINTS, res::IDC_PBT_OVERVIEW_START, res::IDC_PBT_OVERVIEW_START_UNITS,
          res::IDC_PBT_OVERVIEW_STOP, res::IDC_PBT_OVERVIEW_STOP_UNITS, res::IDC_PBT_WIDTH, res::IDC_PBT_WIDTH_UNITS,
          res::IDC_PBT_SPACING, res::IDC_PBT_SPACING_UNITS, res::IDC_PBT_MSEC},
         {res::IDC_PBT_FILE_ORIGIN, res::IDC_PBT_AUTO_START, res::IDC_PBT_AUTO_STOP, res::IDC_PBT_ABSOLUTE,
          res::IDC_PBT_APPLY_TO_OVERVIEW, res::IDC_PBT_AUTO_INCREMENT, res::IDC_PBT_AUTO_JUMP,
          res::IDC_PBT_AUTO_TIME_POINTS, res::IDC_PBT_ALL_SAMPLES}},
        {"scale",
         [](CKLVPlaybackPages& s) -> plat::Window* { return &s.Scale(); },
         {res::IDC_PBS_TD_MIN, res::IDC_PBS_TD_MAX, res::IDC_PBS_FD_MIN, res::IDC_PBS_FD_MAX},
         {}},
    };
    return pages;
}

void WritePage(const std::string& look, const PageControls& controls)
{
    CKLVPlaybackPages* sheet = PlaybackControlSheet();
    plat::Window* page = controls.page(*sheet);
    const std::uint64_t h = page->Handle();
    const std::string prefix = look + " " + controls.name + " ";
    for (int id : controls.texts)
        Write(prefix + std::to_string(id) + ": " + plat::probe::ControlText(h, id));
    std::vector<int> ticks;
    gUIMgrThread->Thread().Call([&] {
        for (int id : controls.ticks)
            ticks.push_back(page->GetCheck(id));
    });
    for (std::size_t i = 0; i < ticks.size(); ++i)
        Write(prefix + std::to_string(controls.ticks[i]) + " ticked: " + std::to_string(ticks[i]));
}

// Playback > Control...: each page shown in turn (a tab clicked), pictured
// and written; then Close.
void LookAtTheControlPages(const std::string& look, std::function<void()> next)
{
    Menu("Playback", "Control...", [look, next] {
        Step("control: the sheet did not show", 20000, nullptr, &SheetShown, [look, next] {
            auto page = std::make_shared<std::function<void(std::size_t)>>();
            *page = [look, next, page](std::size_t index) {
                CKLVPlaybackPages* sheet = PlaybackControlSheet();
                if (index == Pages().size()) {
                    // This function ends itself here: what it holds is
                    // copied out first.
                    std::function<void()> then = next;
                    *page = nullptr;
                    Step(
                        "control: Close did not close the sheet", 20000,
                        [sheet] { sheet->SimulateButton(plat::IdCancel); },
                        [sheet] { return !plat::probe::IsVisible(sheet->Handle()); }, then);
                    return;
                }
                const PageControls& controls = Pages()[index];
                Step(
                    std::string("control: the page ") + controls.name + " did not show", 20000,
                    [sheet, index] { sheet->SimulatePage(static_cast<int>(index)); },
                    [sheet, index] { return sheet->GetActiveIndex() == static_cast<int>(index); },
                    [look, sheet, index, page] {
                        // What the refresh from the session put there is in
                        // once the sheet's thread has served it, and painted
                        // a moment later.
                        ThenServed([look, sheet, index, page] {
                            const PageControls& controls = Pages()[index];
                            plat::probe::SaveWindow(sheet->Handle(), 0,
                                                    Shot(look + "-control-" + controls.name + ".png"));
                            WritePage(look, controls);
                            (*page)(index + 1);
                        });
                    });
            };
            (*page)(0);
        });
    });
}

// Once the overview shows what it presented: its axis and its picture.
void LookAtTheOverview(const std::string& look, std::function<void()> next)
{
    ThenServed([look, next] {
        Step(look + ": the overview does not show its own picture", 30000, nullptr, &OverviewShowsItsPicture,
             [look, next] {
                 const plat::Picture screen = plat::probe::GrabScreen();
                 plat::probe::SaveScreen(Shot(look + ".png"));
                 ClientAsShown(screen, OverviewHandle()).SavePng(Shot(look + "-overview.png"));
                 WriteOverviewAxis(gLog, look);
                 next();
             });
    });
}

bool Checked(plat::Window* dlg, int id)
{
    int state = 0;
    gUIMgrThread->Thread().Call([&] { state = dlg->GetCheck(id); });
    return state == 1;
}

// Playback > Active Plots..., both histograms ticked as the user clicks
// them, Apply: the frame lays five plots out, the overview among them.
void SwitchHistogramsOn(std::function<void()> next)
{
    Menu("Playback", "Active Plots...", [next] {
        Step(
            "active plots: the dialog did not show", 20000, nullptr,
            [] {
                return Ui() && Ui()->dataViewDlg && plat::probe::IsVisible(Ui()->dataViewDlg->Handle()) &&
                       Checked(Ui()->dataViewDlg, res::IDC_AP_TIME_OVERVIEW);
            },
            [next] {
                plat::Window* dlg = Ui()->dataViewDlg;
                Step(
                    "active plots: the boxes did not tick", 20000,
                    [dlg] {
                        for (int id : {res::IDC_AP_TD_HISTOGRAM, res::IDC_AP_FD_HISTOGRAM})
                            if (!Checked(dlg, id))
                                plat::probe::Click(dlg->Handle(), id);
                    },
                    [dlg] { return Checked(dlg, res::IDC_AP_TD_HISTOGRAM) && Checked(dlg, res::IDC_AP_FD_HISTOGRAM); },
                    [dlg, next] {
                        Step(
                            "active plots: the histograms did not come", 20000,
                            [dlg] { plat::probe::Click(dlg->Handle(), res::IDC_AP_APPLY); },
                            [dlg] {
                                return !plat::probe::IsVisible(dlg->Handle()) &&
                                       CKLVActivePlots::IsActive(PlotTDPowerHistogram) &&
                                       CKLVActivePlots::IsActive(PlotFDPowerHistogram);
                            },
                            next);
                    });
            });
    });
}

// File > Recall Settings... of the settings file, and the looks after it.
void RecallAndLook()
{
    gAnswers.recording = gSettings;
    Menu("File", "Recall Settings...", [] {
        Step(
            "recall: the file dialog was not answered", 20000, nullptr, [] { return gAnswers.recording.empty(); },
            [] {
                LookAtTheOverview("recalled", [] {
                    LookAtTheControlPages("recalled", [] {
                        SwitchHistogramsOn([] {
                            LookAtTheOverview("resized", [] {
                                Write("done");
                                ExitProgram();
                            });
                        });
                    });
                });
            });
    });
}

// Playback > Control..., Repeat "Continuous" (so that it still plays when
// the user gets to the menu), Play on the toolbar until the scrolling
// spectrogram shows the recording; then File > Preset while it plays.
void PlayThenPreset()
{
    Menu("Playback", "Control...", [] {
        PlayContinuously(gLog, [] {
            plat::probe::SaveScreen(Shot("playing.png"));
            Menu("File", "Preset", [] {
                Step(
                    "preset: the recording stays open or playback runs", 30000, nullptr,
                    [] { return PlaybackSessionIdle() && !CKLVDataMgrThread::IsFileSelected(gDataMgrThread); },
                    [] {
                        ThenServed([] {
                            plat::probe::SaveScreen(Shot("preset.png"));
                            RecallAndLook();
                        });
                    });
            });
        });
    });
}

// File > Save Settings... into the settings file; then `next`.
void SaveSettings(std::function<void()> next)
{
    gAnswers.recording = gSettings;
    Menu("File", "Save Settings...", [next] {
        Step("save: the settings were not written", 30000, nullptr, [] { return SettingsWritten(gSettings); },
             [next] { ThenServed(next); });
    });
}

} // namespace

void ArmRecall(const std::string& folder)
{
    auto env = [](const char* name) { return std::string(std::getenv(name) ? std::getenv(name) : ""); };
    gRun = env("LUMIVRA_RECALL_RUN");
    gSettings = env("LUMIVRA_RECALL_SETTINGS");
    gRecording = env("LUMIVRA_RECALL_RECORDING");
    gOther = env("LUMIVRA_RECALL_OTHER");
    gLog.Open(folder, "recall.log");
    plat::Prompter::Install(&gAnswers);
    Step(
        "start: the window or the startup recall did not come", 60000, nullptr,
        [] {
            return gMainWndw && plat::probe::IsExposed(gMainWndw->Handle()) && gMainWndw->IsStartupRecallDone() &&
                   !CKLVDataMgrThread::HasStartupInput(gDataMgrThread);
        },
        [] {
            ThenServed([] {
                if (gRun == "preset")
                    Open(gRecording, [] { SaveSettings(&PlayThenPreset); });
                else if (gRun == "other")
                    Open(gOther, &RecallAndLook);
                else
                    RecallAndLook();
            });
        });
}
