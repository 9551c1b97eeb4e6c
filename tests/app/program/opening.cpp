// Opening recordings as a user does, on the real windows (LUMIVRA_OPENING, a
// folder): the program starts with LUMIVRA_OPENING_RECORDING on its command
// line; once it is open, the first pane of the status bar must name it before
// anything is played ("start-pane: <text>"). Then the recording is opened again through
// File > Input File... (Browse, Apply) and played to its end with Play on
// the toolbar, clicked through the X server. Then the user chooses
// LUMIVRA_OPENING_GARBAGE, a file that is no recording, in the same dialog
// and presses Apply: what the boxes said from then on ("box: <caption>:
// <text>", "boxes-after-apply: <n>"), what the status bar names
// ("pane-after: <text>"), whether the dialog stayed ("dialog-visible: <0|1>")
// and how many trace pixels the current time domain and spectrum show
// before and after ("traces-before: <time> <spectrum>", "traces-after: ...")
// are logged; the user closes the dialog with Cancel and presses Play again,
// which must play the recording to its end without a box ("boxes-after-play:
// <n>"). "<folder>/opening.log" has a line per stage ("ok <stage> <ms>" or
// "FAILED <stage>: <why>") and "done" at the end, with "NN-<stage>.png"
// screenshots beside it.
//
// A new recording while playback is paused (LUMIVRA_REPLAY, a folder): the
// program starts without a recording; LUMIVRA_REPLAY_RECORDING is opened
// through File > Input File..., Repeat set to "Continuous" in Playback >
// Control..., and it is played and paused from the toolbar. Then
// LUMIVRA_REPLAY_COPY (the same recording under another name) is opened and
// Play Forward must play it; paused again, the first recording opened anew
// and Play Reverse must play it. Then playback is stopped, the short
// recording LUMIVRA_REPLAY_SHORT opened and played, and what its persistence
// spectrum shows is sampled ("persistence: ..."). "<folder>/replay.log" has
// the stages as the opening log has them.
#include "opening.h"
#include "stage.h"

#include "app/CKLVMainWndw.h"
#include "app/CKLVUIMgrThread.h"
#include "framework/CKStatusBar.h"
#include "platform/Prompter.h"
#include "platform/testsupport/QtProbe.h"
#include "platform/StatusPanes.h"
#include "playback/CKLVPersSpecWndw.h"
#include "playback/CKLVPlaybackPages.h"
#include "playback/CKLVPlaybackSession.h"
#include "playback/CKLVPlotMgrThread.h"
#include "playback/CKLVSpgmMgrThread.h"
#include "playback/CKLVSpgmMgrWndw.h"
#include "plots/CKPlotCFDWndw.h"
#include "plots/CKPlotCTDWndw.h"
#include "recording/CKLVDataMgrThread.h"
#include "recording/CKLVInputDlg.h"
#include "resources/LVPlaybackDlgTemplates.h"
#include "resources/LVResourceIds.h"

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace
{

using Clock = std::chrono::steady_clock;

std::mutex gLogLock;
std::ofstream gLog;
std::string gFolder;
std::string gRecording;
std::string gGarbage;
int gShots = 0;

void Write(const std::string& line)
{
    std::lock_guard<std::mutex> hold(gLogLock);
    gLog << line << "\n" << std::flush;
}

// Answers the file dialogs from a queue; writes every box to the log and
// closes it.
class OpeningPrompter final : public plat::Prompter
{
public:
    void PushPath(const std::string& path)
    {
        std::lock_guard<std::mutex> hold(mutex_);
        paths_.push_back(path);
    }
    int Boxes() const
    {
        std::lock_guard<std::mutex> hold(mutex_);
        return boxes_;
    }
    plat::Answer MessageBox(const plat::MessageBoxRequest& request) override
    {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            ++boxes_;
        }
        std::string text = request.text;
        for (char& c : text)
            c = c == '\n' ? ' ' : c;
        Write("box: " + request.caption + ": " + text);
        return plat::ClosedAnswer(request.buttons);
    }
    std::optional<plat::FileChoice> ChooseFile(const plat::FileDialogRequest& request) override
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (paths_.empty()) {
            Write("box: unexpected file dialog (" + request.filter + ")");
            ++boxes_;
            return std::nullopt;
        }
        plat::FileChoice choice{paths_.front(), request.filterIndex};
        paths_.pop_front();
        return choice;
    }
    std::optional<int> PopupMenu(const plat::PopupMenuRequest&) override { return std::nullopt; }
    bool OpenDocument(const std::string&, const std::string&) override { return false; }

private:
    mutable std::mutex mutex_;
    std::deque<std::string> paths_;
    int boxes_ = 0;
};

OpeningPrompter& Prompter()
{
    static OpeningPrompter prompter;
    return prompter;
}

void Exit()
{
    Write("exit");
    if (gMainWndw)
        gMainWndw->SimulateCommand(res::ID_APP_EXIT);
}

void Shot(const std::string& stage)
{
    char name[64];
    std::snprintf(name, sizeof name, "%02d-%s.png", ++gShots, stage.c_str());
    plat::probe::SaveScreen(gFolder + "/" + name);
}

std::shared_ptr<plat::StatusPanes> Panes()
{
    return gMainWndw ? gMainWndw->GetStatusPanes() : nullptr;
}

// The first pane: the recording's name.
std::string ReadingPane()
{
    auto panes = Panes();
    return panes ? panes->Text(0) : std::string();
}

std::string PlaybackText()
{
    auto panes = Panes();
    return panes ? panes->Text(CKStatusBar::TextPane(2)) : std::string();
}

int PlaybackProgress()
{
    auto panes = Panes();
    return panes ? panes->Progress(CKStatusBar::ProgressPane(2)).position : -1;
}

CKLVInputDlg* InputDlg()
{
    auto* ui = dynamic_cast<CKLVUIMgrThread*>(gUIMgrThread);
    return ui && ui->GetUIMgr() ? ui->GetUIMgr()->inputDlg : nullptr;
}

bool InputShown()
{
    CKLVInputDlg* dlg = InputDlg();
    return dlg && plat::probe::IsVisible(dlg->Handle());
}

// Runs `act`, then waits (at most `timeoutMs`) until `done` holds: then
// logs the stage and runs `next`; else logs the failure and exits.
void Stage(const std::string& name, int timeoutMs, std::function<void()> act, std::function<bool()> done,
           std::function<void()> next)
{
    RunStage(timeoutMs, act, std::move(done), [name, next](bool held, long long ms) {
        if (!held) {
            Write("FAILED " + name + ": nothing after " + std::to_string(ms) + " ms; the status bar shows \"" +
                  ReadingPane() + "\", \"" + PlaybackText() + "\" " + std::to_string(PlaybackProgress()));
            Shot("failed-" + name);
            Exit();
            return;
        }
        Write("ok " + name + " " + std::to_string(ms));
        next();
    });
}

// The yellow trace pixels of the current time domain and of the spectrum, as
// each last drew itself, read on the plot manager's thread.
std::string Traces()
{
    auto* plots = dynamic_cast<CKLVPlotMgrThread*>(gPlotMgrThread);
    if (!plots || !plots->GetPlotMgr())
        return "-1 -1";
    long time = 0, spectrum = 0;
    auto count = [](const std::shared_ptr<const plat::Picture>& picture) {
        long n = 0;
        if (!picture)
            return n;
        for (int y = 0; y < picture->Height(); ++y) {
            for (int x = 0; x < picture->Width(); ++x) {
                const uint32_t p = picture->PixelAt(x, y);
                const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
                n += r > 180 && g > 180 && b < 100;
            }
        }
        return n;
    };
    gPlotMgrThread->Thread().Call([&] {
        CKLVPlotMgrWndw* mgr = plots->GetPlotMgr();
        if (CKPlotCTDWndw* w = mgr->GetCurrTDPlot())
            time = count(w->Picture());
        if (CKPlotCFDWndw* w = mgr->GetCurrFDPlot())
            spectrum = count(w->Picture());
    });
    return std::to_string(time) + " " + std::to_string(spectrum);
}

// Play on the toolbar, clicked through the X server; the stage ends once the
// playback slot has shown a run and is back at rest.
void PlayToTheEnd(const std::string& name, std::function<void()> next)
{
    auto seen = std::make_shared<bool>(false);
    Stage(
        name, 240000,
        [] {
            const std::optional<std::string> tip = CKLVMainWndw::ToolTipText(res::ID_PLAYBACK_PLAY_FORWARD);
            if (!tip || !plat::probe::ClickToolOnScreen(gMainWndw->Handle(), *tip))
                Write("FAILED click: the Play button could not be clicked");
        },
        [seen] {
            const std::string text = PlaybackText();
            const int pos = PlaybackProgress();
            *seen = *seen || text == "Playback progress" || pos > 0;
            return *seen && text == " " && pos == 0;
        },
        std::move(next));
}

// File > Input File..., Browse with `path`, then Apply (`beforeApply` runs
// right before the click); `done` says when what Apply does has been seen.
void ChooseAndApply(const std::string& prefix, const std::string& path, std::function<void()> beforeApply,
                    std::function<bool()> done, std::function<void()> next)
{
    Stage(
        prefix + "-dialog", 20000, [] { gMainWndw->SimulateCommand(res::ID_FILE_INPUT_FILE); }, &InputShown,
        [prefix, path, beforeApply, done, next] {
            const std::uint64_t h = InputDlg()->Handle();
            Prompter().PushPath(path);
            Stage(
                prefix + "-browse", 20000, [h] { plat::probe::Click(h, res::IDC_INPUT_BROWSE_FILE); },
                [h, path] { return plat::probe::ControlText(h, res::IDC_INPUT_FILE_NAME) == path; },
                [prefix, h, beforeApply, done, next] {
                    // The header read-outs of what was browsed (and any box
                    // they raise) are on the screen before the user presses
                    // Apply.
                    plat::probe::After(1000, [prefix, h, beforeApply, done, next] {
                        Stage(
                            prefix + "-apply", 60000,
                            [h, beforeApply] {
                                if (beforeApply)
                                    beforeApply();
                                plat::probe::Click(h, res::IDC_INPUT_APPLY);
                            },
                            done, next);
                    });
                });
        });
}

void Garbage()
{
    Write("traces-before: " + Traces());
    auto boxesBefore = std::make_shared<int>(0);
    auto firstBox = std::make_shared<std::optional<Clock::time_point>>();
    ChooseAndApply(
        "garbage", gGarbage, [boxesBefore] { *boxesBefore = Prompter().Boxes(); },
        [boxesBefore, firstBox] {
            // Apply has said something, and two seconds more have passed for
            // whatever else it would say.
            if (!*firstBox && Prompter().Boxes() > *boxesBefore)
                *firstBox = Clock::now();
            return *firstBox && Clock::now() - **firstBox > std::chrono::milliseconds(2000);
        },
        [boxesBefore] {
            Write("boxes-after-apply: " + std::to_string(Prompter().Boxes() - *boxesBefore));
            Write("pane-after: " + ReadingPane());
            Write(std::string("dialog-visible: ") + (InputShown() ? "1" : "0"));
            Write("traces-after: " + Traces());
            Shot("refused");
            const int boxes = Prompter().Boxes();
            Stage(
                "cancel", 20000,
                [] {
                    if (InputShown())
                        plat::probe::Click(InputDlg()->Handle(), res::IDC_INPUT_CANCEL);
                },
                [] { return !InputShown(); },
                [boxes] {
                    PlayToTheEnd("play-again", [boxes] {
                        Write("boxes-after-play: " + std::to_string(Prompter().Boxes() - boxes));
                        Write("traces-played: " + Traces());
                        Shot("played-again");
                        Write("done");
                        Exit();
                    });
                });
        });
}

void OpenAndPlay()
{
    ChooseAndApply(
        "open", gRecording, nullptr, [] { return !InputShown() && ReadingPane() == gRecording; },
        [] { PlayToTheEnd("play", [] { plat::probe::After(500, [] { Shot("played"); Garbage(); }); }); });
}

// ---- a new recording while playback is paused (LUMIVRA_REPLAY) ----

std::string gCopy;
std::string gShort;

void ClickTool(int id)
{
    const std::optional<std::string> tip = CKLVMainWndw::ToolTipText(id);
    if (!tip || !plat::probe::ClickToolOnScreen(gMainWndw->Handle(), *tip))
        Write("FAILED click: the tool " + std::to_string(id) + " could not be clicked");
}

CKLVPlaybackPages* ControlSheet()
{
    auto* ui = dynamic_cast<CKLVUIMgrThread*>(gUIMgrThread);
    return ui && ui->GetUIMgr() ? ui->GetUIMgr()->playbackPages : nullptr;
}

int RepeatType()
{
    int repeat = 0;
    try {
        gPlaybackSessionThread->GetParam(repeat, static_cast<int>(PlaybackParam::RepeatType), 0);
    } catch (CKError* e) {
        delete e;
    }
    return repeat;
}

// Playback > Control..., Repeat "Continuous" on the Frequency page, Apply,
// and the sheet closed.
void Continuous(std::function<void()> next)
{
    Stage(
        "continuous", 20000, [] { gMainWndw->SimulateCommand(res::ID_PLAYBACK_CONTROL); },
        [] { return ControlSheet() && plat::probe::IsVisible(ControlSheet()->Handle()); },
        [next] {
            CKLVPlaybackPages* sheet = ControlSheet();
            if (!plat::probe::ChooseComboRow(sheet->Freq().Handle(), res::IDC_PBF_REPEAT, 1))
                Write("FAILED continuous: no Repeat list");
            Stage(
                "continuous-apply", 20000, [sheet] { sheet->SimulateButton(plat::IdApply); },
                [] { return RepeatType() == 2; },
                [sheet, next] {
                    Stage(
                        "continuous-close", 20000, [sheet] { sheet->SimulateButton(plat::IdCancel); },
                        [sheet] { return !plat::probe::IsVisible(sheet->Handle()); }, next);
                });
        });
}

// Pause on the toolbar; the stage ends once the playback slot has held
// still for half a second.
void PauseHere(const std::string& name, std::function<void()> next)
{
    auto last = std::make_shared<std::pair<int, Clock::time_point>>(-1, Clock::now());
    Stage(
        name, 20000, [] { ClickTool(res::ID_PLAYBACK_PAUSE); },
        [last] {
            const int pos = PlaybackProgress();
            if (pos != last->first)
                *last = {pos, Clock::now()};
            return Clock::now() - last->second > std::chrono::milliseconds(500);
        },
        std::move(next));
}

// The Play tool `id` clicked: the stage ends once the playback slot shows a
// run going on, its position moved from where it stood at the click, and the
// current time domain has drawn a block.
void PlaysOn(const std::string& name, int id, std::function<void()> next)
{
    auto before = std::make_shared<int>(-1);
    Stage(
        name, 20000,
        [name, before, id] {
            *before = PlaybackProgress();
            Write(name + "-before: \"" + PlaybackText() + "\" " + std::to_string(*before));
            ClickTool(id);
        },
        [before] {
            const int pos = PlaybackProgress();
            if (PlaybackText() != "Playback progress" || pos <= 0 || pos == *before)
                return false;
            return std::stol(Traces()) > 0;
        },
        std::move(next));
}

void StopHere(const std::string& name, std::function<void()> next)
{
    Stage(
        name, 20000, [] { ClickTool(res::ID_PLAYBACK_STOP); },
        [] { return PlaybackText() == " " && PlaybackProgress() == 0; }, std::move(next));
}

// The coloured pixels of the persistence spectrum's picture area as it last
// painted itself, read on the spectrogram manager's thread; -1 without it.
long PersistenceColour()
{
    auto* spgm = dynamic_cast<CKLVSpgmMgrThread*>(gSpgmMgrThread);
    CKLVPersSpecWndw* window = spgm && spgm->GetSpgmMgr() ? spgm->GetSpgmMgr()->GetPersistenceSpectrum() : nullptr;
    if (!window)
        return -1;
    long n = -1;
    gSpgmMgrThread->Thread().Call([&] {
        const auto picture = window->Picture();
        if (!picture || !window->active)
            return;
        const plat::Rect area = window->PictureRect();
        n = 0;
        for (int y = std::max(area.top, 0); y < std::min(area.bottom, picture->Height()); ++y)
            for (int x = std::max(area.left, 0); x < std::min(area.right, picture->Width()); ++x) {
                const uint32_t p = picture->PixelAt(x, y);
                const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
                n += std::max({r, g, b}) - std::min({r, g, b}) > 40;
            }
    });
    return n;
}

// The short recording played on and on: the persistence spectrum is sampled
// 40 times, 100 ms apart ("persistence: <colour before play> <fewest>
// <most> <samples no greater than before play> <samples>").
void SamplePersistence(long before, std::shared_ptr<std::vector<long>> samples, std::function<void()> next)
{
    samples->push_back(PersistenceColour());
    if (samples->size() < 40) {
        plat::probe::After(100, [before, samples, next] { SamplePersistence(before, samples, next); });
        return;
    }
    const auto [fewest, most] = std::minmax_element(samples->begin(), samples->end());
    const auto empty = std::count_if(samples->begin(), samples->end(), [before](long n) { return n <= before; });
    Write("persistence: " + std::to_string(before) + " " + std::to_string(*fewest) + " " + std::to_string(*most) +
          " " + std::to_string(empty) + " " + std::to_string(samples->size()));
    Shot("short-playing");
    next();
}

void ShortRecording()
{
    ChooseAndApply(
        "short", gShort, nullptr, [] { return !InputShown() && ReadingPane() == gShort; },
        [] {
            Write("short-repeat: " + std::to_string(RepeatType()));
            const long before = PersistenceColour();
            PlaysOn("short-play", res::ID_PLAYBACK_PLAY_FORWARD, [before] {
                // A pass of the short recording is a few dozen blocks: the
                // samples come from many passes.
                plat::probe::After(1000, [before] {
                    SamplePersistence(before, std::make_shared<std::vector<long>>(), [] {
                        StopHere("short-stop", [] {
                            Write("done");
                            Exit();
                        });
                    });
                });
            });
        });
}

// Whether the main window shows its Pause tool pressed.
bool PauseDown()
{
    for (const plat::ToolButton& b : gMainWndw->GetToolBar())
        if (b.id == res::ID_PLAYBACK_PAUSE)
            return b.checked;
    return false;
}

// The run a new recording ended brings the Pause tool up.
void PauseComesUp(std::function<void()> next)
{
    Stage("pause-up", 5000, [] {}, [] { return !PauseDown(); }, std::move(next));
}

// Paused, the recording under another name opened; Play Forward plays it.
// Paused again, the first one opened anew; Play Reverse plays it.
void Replays()
{
    auto open = [](const std::string& prefix, const std::string& path, std::function<void()> next) {
        ChooseAndApply(prefix, path, nullptr, [path] { return !InputShown() && ReadingPane() == path; },
                       std::move(next));
    };
    open("open", gRecording, [open] {
        Continuous([open] {
            PlaysOn("play", res::ID_PLAYBACK_PLAY_FORWARD, [open] {
                PauseHere("pause", [open] {
                    open("copy", gCopy, [open] {
                        Shot("copy-opened");
                        PauseComesUp([open] {
                            PlaysOn("play-after-new", res::ID_PLAYBACK_PLAY_FORWARD, [open] {
                                Shot("copy-playing");
                                PauseHere("pause-again", [open] {
                                    open("reopen", gRecording, [] {
                                        PlaysOn("reverse-after-new", res::ID_PLAYBACK_PLAY_REVERSE, [] {
                                            Shot("reverse-playing");
                                            StopHere("stop", &ShortRecording);
                                        });
                                    });
                                });
                            });
                        });
                    });
                });
            });
        });
    });
}

void WhenStarted(std::function<void()> next)
{
    Stage(
        "start", 60000, [] {},
        [] {
            return gMainWndw && plat::probe::IsExposed(gMainWndw->Handle()) && gMainWndw->IsStartupRecallDone() &&
                   !CKLVDataMgrThread::HasStartupInput(gDataMgrThread);
        },
        [next] { plat::probe::After(700, next); });
}

} // namespace

void ArmReplay(const std::string& folder, const std::string& recording, const std::string& copy,
               const std::string& shortRecording)
{
    gFolder = folder;
    gRecording = recording;
    gCopy = copy;
    gShort = shortRecording;
    gLog.open(folder + "/replay.log", std::ios::binary | std::ios::trunc);
    plat::Prompter::Install(&Prompter());
    WhenStarted(&Replays);
}

void ArmOpening(const std::string& folder, const std::string& recording, const std::string& garbage)
{
    gFolder = folder;
    gRecording = recording;
    gGarbage = garbage;
    gLog.open(folder + "/opening.log", std::ios::binary | std::ios::trunc);
    plat::Prompter::Install(&Prompter());
    WhenStarted([] {
        Write("start-pane: " + ReadingPane());
        Shot("started");
        OpenAndPlay();
    });
}
