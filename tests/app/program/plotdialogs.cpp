// A plot's own dialogs opened from its context menu (LUMIVRA_PLOT_DIALOGS, a
// folder) on a desktop with a window manager, as a user does it: a right
// click on the plot through the X server, the item clicked in the menu that
// comes, and the dialog closed again by its close box once it stands still.
// The plot frames are first put where a user could have dragged them, away
// from the screen's corner, so that a place taken inside a frame shows as
// one away from the plot.
//
// In "<folder>/plotdialogs.log":
//   "area: <x> <y> <w> <h>"            the screen's free area, as the
//                                      program has it;
//   "frame <name>: <x> <y> <w> <h>"    each plot frame's client area on the
//                                      screen once it stands still;
//   "<case> plot: <x> <y> <w> <h>"     the plot on the screen, its caption
//                                      and border included, as its dialog
//                                      stands;
//   "<case> dialog: <x> <y> <w> <h>"   the dialog's frame as it then stands
//                                      (the window manager's frame around
//                                      it, as the X server has it);
// a screenshot "NN-<case>.png" of each. "done" ends a whole run; "FAILED
// <what>" a step that could not be made, and ends it.
#include "plotdialogs.h"
#include "parts.h"
#include "probe.h"

#include "app/CKLVMainWndw.h"
#include "platform/Prompter.h"
#include "platform/Gui.h"
#include "platform/testsupport/QtProbe.h"
#include "playback/CKLVPersSpecWndw.h"
#include "playback/CKLVPlotFrame.h"
#include "playback/CKLVPlotMgrWndw.h"
#include "playback/CKLVScrollingSpgmWndw.h"
#include "playback/CKLVSpgmMgrWndw.h"
#include "plots/CKPlotCFDWndw.h"
#include "plots/CKPlotCTDWndw.h"
#include "recording/CKLVDataMgrThread.h"
#include "resources/LVResourceIds.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <string>

namespace
{

using Clock = std::chrono::steady_clock;

ProbeWriter gProbe;
int gShots = 0;

void Write(const std::string& line) { gProbe.Write(line); }

std::string Text(const plat::Rect& r)
{
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.Width()) + " " +
           std::to_string(r.Height());
}

// A numbered picture of the screen, "NN-<stage>.png".
void Shot(const std::string& stage)
{
    char name[80];
    std::snprintf(name, sizeof name, "%02d-%s.png", ++gShots, stage.c_str());
    plat::probe::SaveScreen(gProbe.Folder() + "/" + name);
}

// Waits (at most `timeoutMs`) until `done` holds, then runs `next`; else
// writes the failure with a screenshot and ends the run.
void Await(const std::string& what, int timeoutMs, std::function<bool()> done, std::function<void()> next)
{
    gProbe.Step(what, timeoutMs, nullptr, std::move(done), std::move(next), 10);
}

// What `read` gives, once it has given the same for a while: the window
// manager and the toolkit are done with it.
std::function<bool()> StandsStill(std::function<bool(plat::Rect&)> read, std::shared_ptr<plat::Rect> where)
{
    auto since = std::make_shared<Clock::time_point>(Clock::now());
    return [read, where, since] {
        plat::Rect now;
        if (!read(now) || now != *where) {
            *where = now;
            *since = Clock::now();
            return false;
        }
        return Clock::now() - *since > std::chrono::milliseconds(1000);
    };
}

// Boxes (the start's, about settings not found) are written down and
// closed; menus and the file and print dialogs are the program's own.
class BoxesClosed final : public plat::Prompter
{
public:
    explicit BoxesClosed(plat::Prompter& program) : program_(program) {}

    plat::Answer MessageBox(const plat::MessageBoxRequest& request) override
    {
        return writer_.MessageBox(request);
    }
    std::optional<plat::FileChoice> ChooseFile(const plat::FileDialogRequest& request) override
    {
        return program_.ChooseFile(request);
    }
    std::optional<int> PopupMenu(const plat::PopupMenuRequest& request) override
    {
        return program_.PopupMenu(request);
    }
    std::optional<plat::PrintSetup> PrintDialog(const plat::PrintDialogRequest& request) override
    {
        return program_.PrintDialog(request);
    }

private:
    plat::Prompter& program_;
    BoxWriter writer_{&Write};
};

CKLVPlotMgrWndw* PlotMgr() { return ProbedPlotMgr(); }
CKLVSpgmMgrWndw* SpgmMgr() { return ProbedSpgmMgr(); }

plat::Window* PlotFrame() { return PlotMgr() ? PlotMgr()->GetFrame() : nullptr; }
plat::Window* SpgmFrame() { return SpgmMgr() ? SpgmMgr()->GetFrame() : nullptr; }

struct PlotCase {
    const char* name;
    std::function<plat::Window*()> plot;
    const char* item;
};

// Each kind of dialog a plot's menu opens: the program's own (axes limits,
// trace marker) and the desktop's file and print dialogs.
const PlotCase kCases[] = {
    {"overview-limits", [] { return PlotMgr() ? static_cast<plat::Window*>(PlotMgr()->GetInputPlot()) : nullptr; },
     "Axes Limits..."},
    {"spectrum-limits", [] { return PlotMgr() ? static_cast<plat::Window*>(PlotMgr()->GetCurrFDPlot()) : nullptr; },
     "Axes Limits..."},
    {"time-print", [] { return PlotMgr() ? static_cast<plat::Window*>(PlotMgr()->GetCurrTDPlot()) : nullptr; },
     "Print Image..."},
    {"persistence-marker",
     [] { return SpgmMgr() ? static_cast<plat::Window*>(SpgmMgr()->GetPersistenceSpectrum()) : nullptr; },
     "Trace Marker..."},
    {"spectrogram-save",
     [] { return SpgmMgr() ? static_cast<plat::Window*>(SpgmMgr()->GetScrollingSpgm()) : nullptr; },
     "Save Image..."},
};

// Where the frames are put: the "2D Plots" frame and the "3D Plots" frame
// side by side, well inside the screen (client areas, as a pager asks).
struct FramePlace {
    const char* name;
    std::function<plat::Window*()> frame;
    int x, y, w, h;
};
const FramePlace kFrames[] = {
    {"2D Plots", &PlotFrame, 130, 170, 520, 640},
    {"3D Plots", &SpgmFrame, 700, 150, 520, 680},
};

void RunCase(std::size_t index);

void Finish()
{
    Write("done");
    ExitProgram();
}

// The dialog closed by its close box, then the next case.
void CloseAndGoOn(std::size_t index)
{
    const PlotCase& c = kCases[index];
    if (!plat::probe::CloseModal()) {
        Write(std::string("FAILED ") + c.name + ": the dialog cannot be closed");
        ExitProgram();
        return;
    }
    Await(std::string(c.name) + ": the dialog did not close", 20000, [] { return !plat::probe::ModalExposed(); },
          [index] {
              if (index + 1 < std::size(kCases))
                  RunCase(index + 1);
              else
                  Finish();
          });
}

// A right click on the plot, its item chosen from the menu, and where the
// dialog that comes stands.
void RunCase(std::size_t index)
{
    const PlotCase& c = kCases[index];
    plat::Window* plot = c.plot();
    plat::Rect client;
    if (!plot || !plat::probe::ClientOnScreen(plot->Handle(), client)) {
        Write(std::string("FAILED ") + c.name + ": the plot is not on the screen");
        ExitProgram();
        return;
    }
    // Inside the plot's picture, away from its axes and read-outs.
    if (!plat::probe::ClickOnScreen(client.left + client.Width() * 6 / 10, client.top + client.Height() * 4 / 10, 3)) {
        Write(std::string("FAILED ") + c.name + ": the plot cannot be clicked");
        ExitProgram();
        return;
    }
    Await(std::string(c.name) + ": the menu did not open", 20000, &plat::probe::IsPopupOpen, [index] {
        const PlotCase& c = kCases[index];
        if (!plat::probe::ClickMenuItemOnScreen(c.item)) {
            Write(std::string("FAILED ") + c.name + ": \"" + c.item + "\" cannot be clicked");
            ExitProgram();
            return;
        }
        auto where = std::make_shared<plat::Rect>();
        auto read = [](plat::Rect& frame) {
            return !plat::probe::IsPopupOpen() && plat::probe::ModalExposed() &&
                   plat::probe::ModalManagerFrameOnScreen(frame);
        };
        Await(std::string(c.name) + ": the dialog did not open and stand still", 30000, StandsStill(read, where),
              [index, where] {
                  const PlotCase& c = kCases[index];
                  plat::Rect pane;
                  if (!plat::probe::PaneOnScreen(c.plot()->Handle(), pane)) {
                      Write(std::string("FAILED ") + c.name + ": the plot went from the screen");
                      ExitProgram();
                      return;
                  }
                  Write(std::string(c.name) + " plot: " + Text(pane));
                  Write(std::string(c.name) + " dialog: " + Text(*where));
                  Shot(c.name);
                  CloseAndGoOn(index);
              });
    });
}

// Both frames' client areas on the screen, as one rectangle each way
// (their left and top edges, then their right and bottom ones).
bool FramesOnScreen(plat::Rect& both)
{
    plat::Rect a, b;
    if (!PlotFrame() || !SpgmFrame() || !plat::probe::IsExposed(PlotFrame()->Handle()) ||
        !plat::probe::IsExposed(SpgmFrame()->Handle()) || !plat::probe::ClientOnScreen(PlotFrame()->Handle(), a) ||
        !plat::probe::ClientOnScreen(SpgmFrame()->Handle(), b))
        return false;
    both = {a.left * 10000 + a.top, b.left * 10000 + b.top, a.right * 10000 + a.bottom, b.right * 10000 + b.bottom};
    return true;
}

// The frames put in their places one after the other, each once it stands
// still there; then where they stand, once both do.
void PlaceFrames(std::size_t index)
{
    if (index == std::size(kFrames)) {
        auto both = std::make_shared<plat::Rect>();
        Await("frames: they did not stand still", 30000, StandsStill(&FramesOnScreen, both), [] {
            for (const FramePlace& f : kFrames) {
                plat::Rect client;
                plat::probe::ClientOnScreen(f.frame()->Handle(), client);
                Write(std::string("frame ") + f.name + ": " + Text(client));
            }
            RunCase(0);
        });
        return;
    }
    const FramePlace& f = kFrames[index];
    plat::Window* frame = f.frame();
    if (!frame || !plat::probe::RequestMoveResize(frame->Handle(), f.x, f.y, f.w, f.h)) {
        Write(std::string("FAILED frame ") + f.name + ": it cannot be moved");
        ExitProgram();
        return;
    }
    const std::uint64_t handle = frame->Handle();
    auto where = std::make_shared<plat::Rect>();
    auto read = [handle](plat::Rect& client) {
        return plat::probe::IsExposed(handle) && plat::probe::ClientOnScreen(handle, client);
    };
    Await(std::string("frame ") + f.name + ": it did not stand still", 30000, StandsStill(read, where),
          [index] { PlaceFrames(index + 1); });
}

} // namespace

void ArmPlotDialogs(const std::string& folder)
{
    gProbe.Open(folder, "plotdialogs.log", "failed.png");
    static BoxesClosed prompter(plat::Prompter::Current());
    plat::Prompter::Install(&prompter);
    Await(
        "start: the window, the startup recall or the command line's recording did not come", 60000,
        [] {
            return gMainWndw && gMainWndw->IsStartupRecallDone() && PlotFrame() && SpgmFrame() &&
                   !CKLVDataMgrThread::HasStartupInput(gDataMgrThread) &&
                   CKLVDataMgrThread::IsFileSelected(gDataMgrThread);
        },
        [] {
            Write("area: " + Text(plat::Gui::ScreenArea()));
            // The frames as the start laid them out, first.
            auto both = std::make_shared<plat::Rect>();
            Await("start: the frames did not stand still", 30000, StandsStill(&FramesOnScreen, both),
                  [] { PlaceFrames(0); });
        });
}
