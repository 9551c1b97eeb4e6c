// The plot frames while the user changes the main window (LUMIVRA_FRAMES, a
// folder), on a desktop with a window manager: every request goes to the
// window manager as a user's would (a double click on the title bar, a drag
// of it, a pager's move-and-resize), nothing here places or raises a frame.
//
// Stages, each with a screenshot "NN-<stage>.png" and its checks in
// "<folder>/frames.log":
//   maximized      the program as it starts, maximised;
//   unmaximized    a double click on the title bar;
//   resized        the main window at 1000 x 650 pixels (client area), moved;
//   dragged        the main window dragged by its title bar;
//   maximized-again, restored   a double click, and another;
//   five-plots     Playback > Active Plots... with both histograms ticked,
//                  then Playback > Arrange Plots;
//   preset         File > Preset;
//   small-frame    the "2D Plots" frame made 300 x 330 pixels by the window
//                  manager;
//   arranged       Playback > Arrange Plots;
//   2d-maximized, 2d-restored, 2d-maximized-by-button,
//   2d-restored-by-button, 2d-minimized, 2d-brought-back, and the same for
//                  "3d-": each frame maximised and restored by a double
//                  click on its title bar, then by its maximise button,
//                  minimised by its minimise button and brought back as a
//                  task bar does (openbox minimises the main window and
//                  both frames together).
// A check line is "frames <stage>: ok ..." (each shown frame lies in the
// main window's plot area, the area and the frames as the screen has them;
// in the stages of a frame's own title bar: the frame is maximised over the
// screen, minimised, or back where it stood, on the screen and in its
// manager, with the 2-D plots laid out in it)
// or "FAILED frames <stage>: ...", and "plots <stage>: ok ..." (each active
// 2-D plot lies in the "2D Plots" frame's client area) or "FAILED plots
// ...". A step that cannot be made is "FAILED <stage>: ..." and ends the
// run; "done" ends a whole one.
//
// LUMIVRA_FRAMES_RUN chooses other stages after "maximized":
//   restore        the main window restored and maximised again by a double
//                  click on its title bar, by its maximise button, and
//                  restored by a pager's request ("main restored-by-...",
//                  "main maximized-by-..."): restored, it stands where it
//                  was made (within the screen's free area) with its title
//                  bar on the screen, the frames side by side over its plot
//                  area; then "frames small": made 300 x 200 pixels by the
//                  window manager, the frames keep to its plot area;
//   restore-only   the same without the last stage;
//   save           File > Save Settings... into <folder>/saved.config (the
//                  program needs a recording for it);
//   recall         File > Recall Settings... of <folder>/saved.config, then
//                  of <folder>/edited.config ("frames recalled",
//                  "frames recalled-edited"): the frames side by side over
//                  the plot area, on the screen and in their managers, the
//                  2-D plots in their frame.
#include "frames.h"

#include "app/CKLVMainWndw.h"
#include "app/CKLVUIMgrThread.h"
#include "platform/Arrange.h"
#include "platform/Gui.h"
#include "platform/Prompter.h"
#include "platform/testsupport/QtProbe.h"
#include "playback/CKLVActivePlots.h"
#include "playback/CKLVDataViewDlg.h"
#include "playback/CKLVPlotFrame.h"
#include "playback/CKLVPlotMgrThread.h"
#include "playback/CKLVSpgmMgrThread.h"
#include "plots/CKPlot2DWndw.h"
#include "plots/CKPlotType.h"
#include "resources/LVPlaybackDlgTemplates.h"
#include "resources/LVResourceIds.h"

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

std::string gFolder;
std::ofstream gLog;
int gShots = 0;

void Write(const std::string& line)
{
    gLog << line << "\n" << std::flush;
}

// Closes every box (a build folder without startup settings raises one) and
// writes it to the log.
class FramesPrompter final : public plat::Prompter
{
public:
    plat::Answer MessageBox(const plat::MessageBoxRequest& request) override
    {
        Write("box: " + request.caption + ": " + request.text);
        return plat::ClosedAnswer(request.buttons);
    }
    // The next file the user picks, if any.
    std::optional<plat::FileChoice> ChooseFile(const plat::FileDialogRequest& request) override
    {
        std::lock_guard<std::mutex> hold(lock_);
        ++asked_;
        if (path_.empty())
            return std::nullopt;
        plat::FileChoice choice{path_, request.filterIndex};
        path_.clear();
        return choice;
    }
    void Pick(const std::string& path)
    {
        std::lock_guard<std::mutex> hold(lock_);
        path_ = path;
    }
    int Asked()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return asked_;
    }
    std::optional<int> PopupMenu(const plat::PopupMenuRequest&) override { return std::nullopt; }
    bool OpenDocument(const std::string&, const std::string&) override { return true; }

private:
    std::mutex lock_;
    std::string path_;
    int asked_ = 0;
};

FramesPrompter& Prompter()
{
    static FramesPrompter prompter;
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
    char name[80];
    std::snprintf(name, sizeof name, "%02d-%s.png", ++gShots, stage.c_str());
    plat::probe::SaveScreen(gFolder + "/" + name);
}

std::string Text(const plat::Rect& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

using plat::Inside;

CKLVPlotMgrWndw* PlotMgr()
{
    auto* t = dynamic_cast<CKLVPlotMgrThread*>(gPlotMgrThread);
    return t ? t->GetPlotMgr() : nullptr;
}

CKLVSpgmMgrWndw* SpgmMgr()
{
    auto* t = dynamic_cast<CKLVSpgmMgrThread*>(gSpgmMgrThread);
    return t ? t->GetSpgmMgr() : nullptr;
}

std::uint64_t Frame2D()
{
    return PlotMgr() && PlotMgr()->GetFrame() ? PlotMgr()->GetFrame()->Handle() : 0;
}

std::uint64_t Frame3D()
{
    return SpgmMgr() && SpgmMgr()->GetFrame() ? SpgmMgr()->GetFrame()->Handle() : 0;
}

plat::Rect MainOnScreen()
{
    plat::Rect r;
    plat::probe::WindowOnScreen(gMainWndw->Handle(), r);
    return r;
}

// Each shown frame, with the window manager's frame around it, lies in the
// main window's plot area as the screen has it; `why` tells where each is.
bool FramesInArea(std::string& why)
{
    plat::Rect area;
    if (!plat::probe::ClientOnScreen(gMainWndw->Handle(), area)) {
        why = "the main window is not shown";
        return false;
    }
    why = "area " + Text(area);
    bool all = true;
    int shown = 0;
    for (auto [name, handle] : {std::pair{"2D", Frame2D()}, std::pair{"3D", Frame3D()}}) {
        plat::Rect r;
        if (!handle || !plat::probe::WindowOnScreen(handle, r)) {
            why += " " + std::string(name) + " hidden";
            continue;
        }
        ++shown;
        why += " " + std::string(name) + " " + Text(r);
        {
            CKRect m = std::string(name) == "2D" ? PlotMgr()->GetFrameRect() : SpgmMgr()->GetFrameRect();
            why += " model " + Text(plat::Rect{m.left, m.top, m.right, m.bottom});
        }
        all = all && Inside(r, area);
    }
    return all && shown > 0;
}

// Each active 2-D plot's client area lies in the "2D Plots" frame's.
bool PlotsInFrame(std::string& why)
{
    plat::Rect area;
    CKLVPlotMgrWndw* mgr = PlotMgr();
    if (!mgr || !plat::probe::ClientOnScreen(Frame2D(), area)) {
        why = "the 2D Plots frame is not shown";
        return false;
    }
    why = "frame " + Text(area);
    bool all = true;
    for (int plot : {PlotTimeOverview, PlotCurrentTimeDomain, PlotTDPowerHistogram, PlotCurrentSpectrum,
                     PlotFDPowerHistogram}) {
        if (!CKLVActivePlots::IsActive(plot))
            continue;
        plat::Rect r;
        const bool shown = plat::probe::ClientOnScreen(mgr->GetPlot(plot)->Handle(), r);
        why += " " + std::to_string(plot) + (shown ? " " + Text(r) : std::string(" hidden"));
        all = all && shown && Inside(r, area);
    }
    return all;
}

// Waits (at most `timeoutMs`) until `done` holds, then runs `next`; else
// writes "FAILED <name>: <why>" with a screenshot and ends the run.
void WaitFor(const std::string& name, int timeoutMs, std::function<bool(std::string&)> done,
             std::function<void()> next)
{
    const auto start = Clock::now();
    plat::probe::PollUntil(
        20,
        [done, start, timeoutMs] {
            std::string why;
            return done(why) || Clock::now() - start > std::chrono::milliseconds(timeoutMs);
        },
        [name, done, next] {
            std::string why;
            if (!done(why)) {
                Write("FAILED " + name + ": " + why);
                Shot("failed-" + name);
                Exit();
                return;
            }
            Write("ok " + name);
            next();
        });
}

// Waits (at most `timeoutMs`, from the moment the window manager has done
// what was asked) for a check to hold and writes its verdict; the run goes
// on either way, after a screenshot of the stage.
void Check(const std::string& what, const std::string& stage, int timeoutMs, std::function<bool(std::string&)> check,
           std::function<void()> next)
{
    const auto start = Clock::now();
    plat::probe::PollUntil(
        20,
        [check, start, timeoutMs] {
            std::string why;
            return check(why) || Clock::now() - start > std::chrono::milliseconds(timeoutMs);
        },
        [what, stage, check, next] {
            // Let the windows settle and paint before the verdict.
            plat::probe::After(600, [what, stage, check, next] {
                std::string why;
                const bool ok = check(why);
                Write((ok ? "" : "FAILED ") + what + " " + stage + ": " + (ok ? "ok " : "") + why);
                Shot(stage);
                next();
            });
        });
}

// The main window's frame is on the screen and stands still.
std::function<bool(std::string&)> MainIs(std::function<bool(const plat::Rect&)> wanted)
{
    auto last = std::make_shared<plat::Rect>();
    auto since = std::make_shared<Clock::time_point>(Clock::now());
    return [wanted, last, since](std::string& why) {
        const plat::Rect now = MainOnScreen();
        why = "the main window stands at " + Text(now);
        if (now != *last) {
            *last = now;
            *since = Clock::now();
            return false;
        }
        return wanted(now) && Clock::now() - *since > std::chrono::milliseconds(300);
    };
}

bool IsMaximized(const plat::Rect& r)
{
    const plat::Rect screen = plat::Gui::ScreenArea();
    return r.Width() >= screen.Width() - 4 && r.Height() >= screen.Height() - 60;
}

void DoubleClickTitle(const std::string& stage)
{
    plat::Point at;
    if (!plat::probe::TitleBarOnScreen(gMainWndw->Handle(), at) || !plat::probe::DoubleClickOnScreen(at.x, at.y))
        Write("FAILED " + stage + ": the main window's title bar cannot be double-clicked");
}

bool Checked(plat::Window* dlg, int id)
{
    int state = 0;
    gUIMgrThread->Thread().Call([&] { state = dlg->GetCheck(id); });
    return state == 1;
}

CKLVDataViewDlg* ActivePlotsDialog()
{
    auto* ui = dynamic_cast<CKLVUIMgrThread*>(gUIMgrThread);
    return ui && ui->GetUIMgr() ? ui->GetUIMgr()->dataViewDlg : nullptr;
}

void Finish()
{
    Write("done");
    Exit();
}

// ------------------------------------------------------------ the stages

// A frame maximised, restored and minimised through its own title bar.
struct FrameStep {
    const char* stage;
    bool frame2D;
    enum How { DoubleClickTitle, MaximizeButton, MinimizeButton, TaskBar } how;
    // How the window manager shows the frame then.
    plat::ShowState state;
};

const FrameStep kFrameSteps[] = {
    {"2d-maximized", true, FrameStep::DoubleClickTitle, plat::ShowState::Maximized},
    {"2d-restored", true, FrameStep::DoubleClickTitle, plat::ShowState::Normal},
    {"2d-maximized-by-button", true, FrameStep::MaximizeButton, plat::ShowState::Maximized},
    {"2d-restored-by-button", true, FrameStep::MaximizeButton, plat::ShowState::Normal},
    {"2d-minimized", true, FrameStep::MinimizeButton, plat::ShowState::Minimized},
    {"2d-brought-back", true, FrameStep::TaskBar, plat::ShowState::Normal},
    {"3d-maximized", false, FrameStep::DoubleClickTitle, plat::ShowState::Maximized},
    {"3d-restored", false, FrameStep::DoubleClickTitle, plat::ShowState::Normal},
    {"3d-maximized-by-button", false, FrameStep::MaximizeButton, plat::ShowState::Maximized},
    {"3d-restored-by-button", false, FrameStep::MaximizeButton, plat::ShowState::Normal},
    {"3d-minimized", false, FrameStep::MinimizeButton, plat::ShowState::Minimized},
    {"3d-brought-back", false, FrameStep::TaskBar, plat::ShowState::Normal},
};

const char* StateName(plat::ShowState state)
{
    switch (state) {
    case plat::ShowState::Maximized: return "maximised";
    case plat::ShowState::Minimized: return "minimised";
    default: return "normal";
    }
}

// Where each frame stood before its first step, with the window manager's
// frame around it.
plat::Rect gStood2D, gStood3D;

// The frame of `step` stands as the step leaves it: maximised over the
// screen, minimised, or back where it stood; so the window manager shows
// it and so its manager knows it, with the 2-D plots laid out in it.
bool FrameStands(const FrameStep& step, std::string& why)
{
    const std::uint64_t handle = step.frame2D ? Frame2D() : Frame3D();
    CKLVPlotFrame* frame = step.frame2D ? PlotMgr()->GetFrame() : SpgmMgr()->GetFrame();
    const CKRect model = step.frame2D ? PlotMgr()->GetFrameRect() : SpgmMgr()->GetFrameRect();
    const plat::Rect stood = step.frame2D ? gStood2D : gStood3D;
    plat::Rect onScreen;
    plat::probe::ManagerFrameOnScreen(handle, onScreen);
    const plat::ShowState shown = plat::probe::ShownState(handle);
    why = std::string(StateName(shown)) + " at " + Text(onScreen) + ", in its manager " +
          StateName(frame->GetShowState()) + " at " + Text(CKLVPlotFrame::ToRect(model)) + ", stood at " +
          Text(stood);
    if (shown != step.state || frame->GetShowState() != step.state)
        return false;
    switch (step.state) {
    case plat::ShowState::Maximized:
        if (onScreen != plat::Gui::ScreenArea())
            return false;
        break;
    case plat::ShowState::Minimized:
        return !plat::probe::IsExposed(handle);
    default:
        if (onScreen != stood || CKLVPlotFrame::ToRect(model) != stood || !plat::probe::IsExposed(handle))
            return false;
        break;
    }
    if (!step.frame2D)
        return true;
    std::string plots;
    const bool inFrame = PlotsInFrame(plots);
    why += "; " + plots;
    return inFrame;
}

void FrameSteps(std::size_t index)
{
    if (index == std::size(kFrameSteps)) {
        Finish();
        return;
    }
    const FrameStep& step = kFrameSteps[index];
    const std::uint64_t handle = step.frame2D ? Frame2D() : Frame3D();
    if (index == 0 || step.frame2D != kFrameSteps[index - 1].frame2D) {
        plat::Rect& stood = step.frame2D ? gStood2D : gStood3D;
        if (!plat::probe::ManagerFrameOnScreen(handle, stood)) {
            Write(std::string("FAILED ") + step.stage + ": the frame is not on the screen");
            Exit();
            return;
        }
    }
    plat::Point at;
    bool done = false;
    switch (step.how) {
    case FrameStep::DoubleClickTitle:
        done = plat::probe::TitleBarOnScreen(handle, at) && plat::probe::DoubleClickOnScreen(at.x, at.y);
        break;
    case FrameStep::MaximizeButton:
        done = plat::probe::TitleButtonOnScreen(handle, plat::probe::TitleButton::Maximize, at) &&
               plat::probe::ClickOnScreen(at.x, at.y);
        break;
    case FrameStep::MinimizeButton:
        done = plat::probe::TitleButtonOnScreen(handle, plat::probe::TitleButton::Minimize, at) &&
               plat::probe::ClickOnScreen(at.x, at.y);
        break;
    case FrameStep::TaskBar:
        done = plat::probe::RequestActivate(handle);
        break;
    }
    if (!done) {
        Write(std::string("FAILED ") + step.stage + ": the window manager cannot be asked");
        Exit();
        return;
    }
    Check("frames", step.stage, 10000, [&step](std::string& why) { return FrameStands(step, why); },
          [index] { FrameSteps(index + 1); });
}

// The frames as Arrange Plots places them: side by side over the whole plot
// area.
bool FramesArranged(std::string& why)
{
    plat::Rect area, f2, f3;
    return FramesInArea(why) && plat::probe::ClientOnScreen(gMainWndw->Handle(), area) &&
           plat::probe::WindowOnScreen(Frame2D(), f2) && plat::probe::WindowOnScreen(Frame3D(), f3) &&
           f2.left - area.left <= 4 && area.right - f3.right <= 4 && f2.Width() >= area.Width() / 3 - 8 &&
           f2.Height() >= area.Height() - 8 && f3.Height() >= area.Height() - 8;
}

void Arranged()
{
    // Playback > Arrange Plots: the frames go where the program places them.
    // (The window manager would take a frame that a pager has sized, as at
    // the last stage, back to a place of its own when it is restored.)
    gMainWndw->SimulateCommand(res::ID_PLAYBACK_ARRANGE_PLOTS);
    gPlotMgrThread->WaitUntilServed();
    gSpgmMgrThread->WaitUntilServed();
    Check("frames", "arranged", 5000, FramesArranged, [] { FrameSteps(0); });
}

void SmallFrame()
{
    // The "2D Plots" frame made small through the window manager, where it
    // stands, with the three plots a preset leaves.
    plat::Rect frame;
    if (!plat::probe::WindowOnScreen(Frame2D(), frame) ||
        !plat::probe::RequestMoveResize(Frame2D(), frame.left, frame.top, 300, 330)) {
        Write("FAILED small-frame: the frame cannot be resized");
        Exit();
        return;
    }
    WaitFor(
        "small-frame", 10000,
        [](std::string& why) {
            plat::Rect r;
            plat::probe::ClientOnScreen(Frame2D(), r);
            plat::Rect outer;
            plat::probe::WindowOnScreen(Frame2D(), outer);
            why = "the frame stands at " + Text(outer);
            return outer.Width() <= 340 && outer.Height() <= 400;
        },
        [] { Check("plots", "small-frame", 5000, PlotsInFrame, &Arranged); });
}

void Preset()
{
    gMainWndw->SimulateCommand(res::ID_FILE_PRESET);
    // The factory settings have the histograms off: once they are, the
    // plot manager has taken the preset.
    WaitFor(
        "preset", 20000,
        [](std::string& why) {
            why = "the histograms are still active";
            return !CKLVActivePlots::IsActive(PlotTDPowerHistogram) &&
                   !CKLVActivePlots::IsActive(PlotFDPowerHistogram);
        },
        [] {
            // The spectrogram manager took it before the plot manager did.
            gSpgmMgrThread->WaitUntilServed();
            gPlotMgrThread->WaitUntilServed();
            Check("frames", "preset", 5000, FramesInArea, [] {
                std::string why;
                if (!PlotsInFrame(why))
                    Write("FAILED plots preset: " + why);
                SmallFrame();
            });
        });
}

void FivePlots()
{
    gMainWndw->SimulateCommand(res::ID_PLAYBACK_ACTIVE_PLOTS);
    WaitFor(
        "active-plots", 20000,
        [](std::string& why) {
            why = "the Active Plots dialog is not shown";
            CKLVDataViewDlg* dlg = ActivePlotsDialog();
            return dlg && plat::probe::IsExposed(dlg->Handle()) && Checked(dlg, res::IDC_AP_CURRENT_FD);
        },
        [] {
            CKLVDataViewDlg* dlg = ActivePlotsDialog();
            for (int id : {res::IDC_AP_TD_HISTOGRAM, res::IDC_AP_FD_HISTOGRAM})
                if (!Checked(dlg, id))
                    plat::probe::Click(dlg->Handle(), id);
            plat::probe::PollUntil(
                10,
                [dlg] { return Checked(dlg, res::IDC_AP_TD_HISTOGRAM) && Checked(dlg, res::IDC_AP_FD_HISTOGRAM); },
                [dlg] { plat::probe::Click(dlg->Handle(), res::IDC_AP_APPLY); });
            WaitFor(
                "active-plots-apply", 20000,
                [dlg](std::string& why) {
                    why = "the histograms are not active";
                    return !plat::probe::IsVisible(dlg->Handle()) &&
                           CKLVActivePlots::IsActive(PlotTDPowerHistogram) &&
                           CKLVActivePlots::IsActive(PlotFDPowerHistogram);
                },
                [] {
                    gMainWndw->SimulateCommand(res::ID_PLAYBACK_ARRANGE_PLOTS);
                    gPlotMgrThread->WaitUntilServed();
                    Check("plots", "five-plots", 5000, PlotsInFrame, &Preset);
                });
        });
}

void Restored()
{
    DoubleClickTitle("restored");
    WaitFor("restore", 10000, MainIs([](const plat::Rect& r) { return !IsMaximized(r); }),
            [] { Check("frames", "restored", 5000, FramesInArea, &FivePlots); });
}

void MaximizedAgain()
{
    DoubleClickTitle("maximized-again");
    WaitFor("maximize", 10000, MainIs(IsMaximized), [] {
        Check("frames", "maximized-again", 5000,
              [](std::string& why) {
                  // Laid out again over the whole plot area, as Arrange
                  // Plots lays them.
                  plat::Rect area, f2, f3;
                  const bool ok = FramesInArea(why) && plat::probe::ClientOnScreen(gMainWndw->Handle(), area) &&
                                  plat::probe::WindowOnScreen(Frame2D(), f2) &&
                                  plat::probe::WindowOnScreen(Frame3D(), f3) && f2.left - area.left <= 4 &&
                                  area.right - f3.right <= 4 && f2.Width() >= area.Width() / 3 - 8;
                  return ok;
              },
              &Restored);
    });
}

void Dragged()
{
    plat::Point at;
    const plat::Rect before = MainOnScreen();
    if (!plat::probe::TitleBarOnScreen(gMainWndw->Handle(), at) ||
        !plat::probe::DragOnScreen(at, {at.x - 90, at.y + 70})) {
        Write("FAILED dragged: the main window's title bar cannot be dragged");
        Exit();
        return;
    }
    WaitFor("drag", 10000, MainIs([before](const plat::Rect& r) { return r.left != before.left; }),
            [] { Check("frames", "dragged", 5000, FramesInArea, &MaximizedAgain); });
}

void Resized()
{
    if (!plat::probe::RequestMoveResize(gMainWndw->Handle(), 200, 60, 1000, 650)) {
        Write("FAILED resized: the window manager cannot be asked");
        Exit();
        return;
    }
    WaitFor("resize", 10000, MainIs([](const plat::Rect& r) { return r.left == 200 && r.top == 60; }),
            [] { Check("frames", "resized", 5000, FramesInArea, &Dragged); });
}

void Unmaximized()
{
    // The window goes back to the size it had before it was maximised,
    // which may be the screen's again: it only has to have moved or changed.
    const plat::Rect before = MainOnScreen();
    DoubleClickTitle("unmaximized");
    WaitFor("unmaximize", 10000, MainIs([before](const plat::Rect& r) { return r != before; }),
            [] { Check("frames", "unmaximized", 5000, FramesInArea, &Resized); });
}

// ------------------------------------------- the main window's own states

// How the user maximises and restores the main window: a double click on
// its title bar, its maximise (restore) button, or a task bar's or pager's
// request to the window manager.
enum class Way { DoubleClick, Button, Request };

struct MainStep {
    const char* stage;
    Way way;
    bool maximize;
};

const MainStep kMainSteps[] = {
    {"restored-by-double-click", Way::DoubleClick, false}, {"maximized-by-double-click", Way::DoubleClick, true},
    {"restored-by-button", Way::Button, false},             {"maximized-by-button", Way::Button, true},
    {"restored-by-request", Way::Request, false},
};

// Where the main window stands restored: where it was made, within the
// screen's free area.
plat::Rect MadeAt()
{
    return plat::FitInto(CKLVMainWndw::kInitialRect, plat::Gui::ScreenArea());
}

// The frames side by side over the whole plot area, as the screen shows
// them and as their managers have them, with the 2-D plots in their frame.
bool FramesLaidOut(std::string& why)
{
    if (!FramesArranged(why))
        return false;
    plat::Rect area;
    plat::probe::ClientOnScreen(gMainWndw->Handle(), area);
    for (CKRect m : {PlotMgr()->GetFrameRect(), SpgmMgr()->GetFrameRect()})
        if (!Inside(CKLVPlotFrame::ToRect(m), area))
            return false;
    std::string plots;
    const bool inFrame = PlotsInFrame(plots);
    why += "; " + plots;
    return inFrame;
}

// The main window stands where it was made, its title bar on the screen.
bool BackWhereMade(std::string& why)
{
    plat::Rect frame;
    plat::Point title;
    const bool shown = plat::probe::ManagerFrameOnScreen(gMainWndw->Handle(), frame);
    const bool titled = plat::probe::TitleBarOnScreen(gMainWndw->Handle(), title);
    std::string frames;
    const bool laidOut = FramesLaidOut(frames);
    why = "the main window stands at " + Text(frame) + " (made at " + Text(MadeAt()) + "), its title bar at " +
          std::to_string(title.x) + "," + std::to_string(title.y) + "; " + frames;
    return shown && titled && frame == MadeAt() && plat::Gui::ScreenArea().Contains(title) && laidOut;
}

void SmallMainWindow();

void MainSteps(std::size_t index, bool small)
{
    if (index == std::size(kMainSteps)) {
        if (small)
            SmallMainWindow();
        else
            Finish();
        return;
    }
    const MainStep& step = kMainSteps[index];
    const std::uint64_t main = gMainWndw->Handle();
    plat::Point at;
    bool asked = false;
    switch (step.way) {
    case Way::DoubleClick:
        asked = plat::probe::TitleBarOnScreen(main, at) && plat::probe::DoubleClickOnScreen(at.x, at.y);
        break;
    case Way::Button:
        asked = plat::probe::TitleButtonOnScreen(main, plat::probe::TitleButton::Maximize, at) &&
                plat::probe::ClickOnScreen(at.x, at.y);
        break;
    case Way::Request:
        asked = plat::probe::RequestMaximized(main, step.maximize);
        break;
    }
    if (!asked) {
        Write(std::string("FAILED ") + step.stage + ": the window manager cannot be asked");
        Exit();
        return;
    }
    auto next = [index, small] { MainSteps(index + 1, small); };
    // The state as the window manager has told it (a window restored on a
    // small screen has the screen's size too).
    const plat::ShowState wanted = step.maximize ? plat::ShowState::Maximized : plat::ShowState::Normal;
    WaitFor(step.stage, 10000,
            MainIs([wanted](const plat::Rect&) { return plat::probe::ShownState(gMainWndw->Handle()) == wanted; }),
            [step, next] { Check("main", step.stage, 10000, step.maximize ? FramesLaidOut : BackWhereMade, next); });
}

void SmallMainWindow()
{
    // The window manager makes the main window 300 x 200 pixels where it
    // stands.
    const plat::Rect before = MainOnScreen();
    if (!plat::probe::RequestMoveResize(gMainWndw->Handle(), before.left, before.top, 300, 200)) {
        Write("FAILED small: the window manager cannot be asked");
        Exit();
        return;
    }
    WaitFor("small", 10000, MainIs([](const plat::Rect& r) { return r.Width() < 400; }),
            [] { Check("frames", "small", 10000, FramesInArea, &Finish); });
}

// ------------------------------------------- settings from another screen

std::string gSettings;

// Every thread that keeps settings has written its own into `path`.
bool SettingsWritten(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    for (const char* last : {"PlotManager:plot arrangement", "SpgmManager:plot arrangement", "DataManager:",
                             "Playback:", "Search:", "ViewSpgmManager:"})
        if (s.find(last) == std::string::npos)
            return false;
    return true;
}

void SaveSettings()
{
    Prompter().Pick(gFolder + "/saved.config");
    gMainWndw->SimulateCommand(res::ID_FILE_SAVE_SETTINGS);
    WaitFor(
        "save", 20000,
        [](std::string& why) {
            why = "the settings are not written";
            return SettingsWritten(gFolder + "/saved.config");
        },
        [] {
            Shot("saved");
            Finish();
        });
}

// File > Recall Settings... of `file`; once the two frame managers have
// served the recall, the frames are checked.
void Recall(const std::string& file, const std::string& stage, std::function<void()> next)
{
    const int before = Prompter().Asked();
    Prompter().Pick(gFolder + "/" + file);
    gMainWndw->SimulateCommand(res::ID_FILE_RECALL_SETTINGS);
    plat::probe::PollUntil(
        10, [before] { return Prompter().Asked() > before; },
        [stage, next] {
            // The UI manager has posted the recall to every thread once it
            // has served the command.
            gUIMgrThread->WaitUntilServed();
            gSpgmMgrThread->WaitUntilServed();
            gPlotMgrThread->WaitUntilServed();
            Check("frames", stage, 10000, FramesLaidOut, next);
        });
}

void RecallSettings()
{
    Recall("saved.config", "recalled", [] { Recall("edited.config", "recalled-edited", &Finish); });
}

} // namespace

void ArmFrames(const std::string& folder)
{
    gFolder = folder;
    const char* chosen = std::getenv("LUMIVRA_FRAMES_RUN");
    const std::string run = chosen ? chosen : "";
    gLog.open(folder + "/frames.log", std::ios::binary | std::ios::trunc);
    plat::Prompter::Install(&Prompter());
    WaitFor(
        "start", 60000,
        [](std::string& why) {
            why = "the program has not come up";
            return gMainWndw && plat::probe::IsExposed(gMainWndw->Handle()) && gMainWndw->IsStartupRecallDone() &&
                   Frame2D() && Frame3D() && plat::probe::IsExposed(Frame2D()) && plat::probe::IsExposed(Frame3D());
        },
        [run] {
            std::function<void()> next = &Unmaximized;
            if (run == "restore" || run == "restore-only")
                next = [run] { MainSteps(0, run == "restore"); };
            else if (run == "save")
                next = &SaveSettings;
            else if (run == "recall")
                next = &RecallSettings;
            WaitFor("maximized", 10000, MainIs(IsMaximized),
                    [next] { Check("frames", "maximized", 5000, FramesInArea, next); });
        });
}
