/*
 * Runs a test as a chain of steps on the live program: each step acts, polls for a visible or
 * session state, and only then starts the next through its callback. A step that times out breaks
 * the chain by logging, taking a picture and asking the program to exit, so later callbacks never
 * run. State owned by another thread is fetched by a call on that thread, with the result copied
 * into locals of the caller. The log must be opened before the first step, since failures use its
 * folder and stream.
 */
#include "probe.h"
#include "stage.h"

#include "app/CKLVMainWndw.h"
#include "framework/CKSessionStatus.h"
#include "platform/Painter.h"
#include "platform/StatusPanes.h"
#include "platform/testsupport/QtProbe.h"
#include "playback/CKLVPlaybackPages.h"
#include "playback/CKLVScrollingSpgmWndw.h"
#include "playback/CKLVSpgmMgrWndw.h"
#include "plots/CKPlotCTDWndw.h"
#include "recording/CKLVInputDlg.h"
#include "resources/LVPlaybackDlgTemplates.h"
#include "resources/LVResourceIds.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

void ProbeWriter::Open(const std::string& folder, const std::string& file, const std::string& failedShot)
{
    folder_ = folder;
    failedShot_ = failedShot;
    // The lock covers the stream alone; the folder and picture name are read without it, so they
    // have to be set before other threads or steps use them.
    std::lock_guard<std::mutex> hold(lock_);
    log_.open(folder + "/" + file, std::ios::binary | std::ios::trunc);
}

void ProbeWriter::Write(const std::string& line)
{
    std::lock_guard<std::mutex> hold(lock_);
    // Flushed line by line, so what was logged stays readable even if the program hangs or is
    // ended from outside.
    log_ << line << "\n" << std::flush;
}

void ProbeWriter::Step(const std::string& what, int timeoutMs, const std::function<void()>& act,
                       std::function<bool()> done, std::function<void()> next, int intervalMs)
{
    using Clock = std::chrono::steady_clock;
    if (act)
        act();
    // The clock starts after the act has returned, so a slow act does not eat into the wait.
    const auto limit = Clock::now() + std::chrono::milliseconds(StageBoundMs(timeoutMs));
    // What held is kept as the poll saw it: a state that passes quickly may
    // be gone by the next read.
    auto held = std::make_shared<bool>(false);
    plat::probe::PollUntil(
        intervalMs,
        [done, limit, held] {
            *held = done();
            // The condition is tested before the time, so one that first holds on the last poll,
            // even past the limit, still counts as success.
            return *held || Clock::now() > limit;
        },
        [this, what, held, next] {
            if (!*held) {
                Write("FAILED " + what);
                plat::probe::SaveScreen(folder_ + "/" + failedShot_);
                ExitProgram();
                return;
            }
            next();
        });
}

void ExitProgram()
{
    // Does nothing before the main window exists. Callers still have to return after it, as a
    // failed step does, so that nothing further is started.
    if (gMainWndw)
        gMainWndw->SimulateCommand(res::ID_APP_EXIT);
}

plat::Picture ClientAsShown(const plat::Picture& screen, std::uint64_t handle)
{
    plat::Rect client;
    if (!handle || !plat::probe::IsVisible(handle) || !plat::probe::ClientOnScreen(handle, client))
        return plat::Picture();
    plat::Picture part(client.Width(), client.Height());
    {
        plat::Painter dc(part);
        // The client rectangle is in screen coordinates and picks the source pixels: with its
        // corner at 130, 170, that pixel of the screen picture lands at 0, 0 of the part.
        dc.DrawPicture({0, 0}, screen, client);
    }
    return part;
}

bool PlaybackSessionIdle()
{
    // Stays false when there is no playback thread or session, so a missing session never counts
    // as idle.
    bool idle = false;
    WithPlaybackSession([&](const CKLVPlaybackSession& s) { idle = MajorState(s.status) == StatusIdle; });
    return idle;
}

CKLVPlaybackPages* PlaybackControlSheet()
{
    return ProbedUi() ? ProbedUi()->playbackPages : nullptr;
}

bool SpectrogramShowsARecording()
{
    CKLVScrollingSpgmWndw* w = ProbedSpgmMgr() ? ProbedSpgmMgr()->GetScrollingSpgm() : nullptr;
    bool has = false;
    // The flag is read on the spectrogram manager's own thread, and without a window the answer is
    // simply false.
    if (w)
        gSpgmMgrThread->Thread().Call([&] { has = w->hasData; });
    return has;
}

// Both the log and the answers are captured by reference through the nested steps, so they must
// outlive the whole chain.
void OpenRecording(ProbeWriter& log, BoxWriter& answers, const std::string& recording, std::function<void()> next)
{
    log.Step(
        "open " + recording + ": the Input dialog did not show", 20000, nullptr,
        [] { return ProbedUi() && ProbedUi()->inputDlg && plat::probe::IsVisible(ProbedUi()->inputDlg->Handle()); },
        [&log, &answers, recording, next] {
            const std::uint64_t h = ProbedUi()->inputDlg->Handle();
            log.Step(
                "open " + recording + ": not read", 20000,
                [h, &answers, recording] {
                    // Set before the click, because the click is what brings up the file prompt
                    // that takes this answer.
                    answers.recording = recording;
                    plat::probe::Click(h, res::IDC_INPUT_BROWSE_FILE);
                },
                [h, recording] { return plat::probe::ControlText(h, res::IDC_INPUT_FILE_NAME) == recording; },
                [&log, h, recording, next] {
                    // The header read-outs of what was browsed are on the
                    // screen before the user presses Apply.
                    plat::probe::After(1000, [&log, h, recording, next] {
                        log.Step(
                            "open " + recording + ": the dialog did not close on it", 30000,
                            [h] { plat::probe::Click(h, res::IDC_INPUT_APPLY); },
                            [h, recording] {
                                // Both signs are needed: a hidden dialog alone would not tell that
                                // this recording was taken.
                                auto panes = gMainWndw->GetStatusPanes();
                                return !plat::probe::IsVisible(h) && panes && panes->Text(0) == recording;
                            },
                            next);
                    });
                });
        });
}

void PlayContinuously(ProbeWriter& log, std::function<void()> next)
{
    log.Step(
        "continuous: no Playback Control", 20000, nullptr,
        [] { return PlaybackControlSheet() && plat::probe::IsVisible(PlaybackControlSheet()->Handle()); },
        [&log, next] {
            CKLVPlaybackPages* sheet = PlaybackControlSheet();
            log.Step(
                "continuous: not taken", 20000,
                [sheet] {
                    plat::probe::ChooseComboRow(sheet->Freq().Handle(), res::IDC_PBF_REPEAT, 1);
                    // Apply comes before Cancel, so the choice is handed over before the sheet
                    // closes.
                    sheet->SimulateButton(plat::IdApply);
                    sheet->SimulateButton(plat::IdCancel);
                },
                [sheet] {
                    int repeat = 0;
                    WithPlaybackSession([&](const CKLVPlaybackSession& s) { repeat = s.repeatType; });
                    // Row 1 of the combo is expected to reach the session as repeat type 2.
                    // Without a session the value stays 0 and the step keeps waiting.
                    return repeat == 2 && !plat::probe::IsVisible(sheet->Handle());
                },
                [&log, next] {
                    const std::optional<std::string> tip = CKLVMainWndw::ToolTipText(res::ID_PLAYBACK_PLAY_FORWARD);
                    // The click's own result is not looked at; a missed button shows up as this
                    // step's timeout.
                    log.Step(
                        "play: the spectrogram shows nothing", 60000,
                        [tip] { plat::probe::ClickToolOnScreen(gMainWndw->Handle(), tip.value_or("?")); },
                        &SpectrogramShowsARecording, next);
                });
        });
}

void WriteOverviewAxis(ProbeWriter& log, const std::string& look)
{
    double x0 = 0, x1 = 0;
    std::string labels, title;
    // Limits, labels and title are taken in one call on the plot manager's thread, so they
    // describe the same moment. The manager and its overview plot must already exist, as neither
    // is checked.
    gPlotMgrThread->Thread().Call([&] {
        const CKPlotCTDWndw* w = ProbedPlotMgr()->GetInputPlot();
        x0 = w->xMin;
        x1 = w->xMax;
        for (const CKPlotLabel& label : w->XTickLabels())
            labels += " " + label.text;
        title = w->xTitle;
    });
    char text[160];
    std::snprintf(text, sizeof text, "%s span: %.9g %.9g", look.c_str(), x0, x1);
    log.Write(text);
    // Each label brings its own leading space: "0" and "5" give "labels: 0 5", and no labels leave
    // the line ending at the colon.
    log.Write(look + " labels:" + labels);
    log.Write(look + " title: " + title);
}
