// Modeless dialogs opened and closed again and again (LUMIVRA_DIALOGS, a
// folder), on a desktop with a window manager, as a user does it: the menu
// command clicked on the menu bar through the X server, the dialog closed
// with its Cancel button (or the window manager's close button where it has
// none), and between openings the dialog dragged by its title bar. Where
// each dialog stands is read from the X server: the window manager's frame
// around it, on the root window.
//
// For each dialog ("input" File > Input File..., "export" File > Export IQ
// Data..., "carrier" Search > Carrier Search..., "control" Playback >
// Control...), in "<folder>/dialogs.log":
//   "main: <x> <y> <w> <h>"            the main window's frame, once;
//   "<dialog> opened <n>: <x> <y> <w> <h>"   the frame once it stands still,
//                                      openings 1 to 4, then 5 and 6 after
//                                      the drag;
//   "<dialog> dragged: <dx> <dy> <x> <y> <w> <h>"   after opening 4 the
//                                      title bar dragged by (dx, dy); where
//                                      the frame stands then (the dialog is
//                                      closed and opened again from there);
// a screenshot "NN-<dialog>-<stage>.png" of each. "done" ends a whole run;
// "FAILED <what>" a step that could not be made, and ends it.
#include "dialogs.h"
#include "parts.h"

#include "app/CKLVMainWndw.h"
#include "app/CKLVUIMgr.h"
#include "app/CKLVUIMgrThread.h"
#include "platform/Prompter.h"
#include "platform/testsupport/QtProbe.h"
#include "playback/CKLVPlaybackPages.h"
#include "recording/CKLVDataMgrThread.h"
#include "recording/CKLVExportDlg.h"
#include "recording/CKLVInputDlg.h"
#include "resources/LVResourceIds.h"
#include "search/CKLVSearchSetupDlgs.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace
{

using Clock = std::chrono::steady_clock;

std::string gFolder;
std::ofstream gLog;
int gShots = 0;

void Write(const std::string& line) { gLog << line << "\n" << std::flush; }

void Shot(const std::string& stage)
{
    char name[80];
    std::snprintf(name, sizeof name, "%02d-%s.png", ++gShots, stage.c_str());
    plat::probe::SaveScreen(gFolder + "/" + name);
}

void Exit()
{
    if (gMainWndw)
        gMainWndw->SimulateCommand(res::ID_APP_EXIT);
}

// Waits (at most `timeoutMs`) until `done` holds, then runs `next`; else
// writes the failure with a screenshot and ends the run.
void Await(const std::string& what, int timeoutMs, std::function<bool()> done, std::function<void()> next)
{
    const auto start = Clock::now();
    plat::probe::PollUntil(
        10, [done, start, timeoutMs] { return done() || Clock::now() - start > std::chrono::milliseconds(timeoutMs); },
        [what, done, next] {
            if (!done()) {
                Write("FAILED " + what);
                Shot("failed");
                Exit();
                return;
            }
            next();
        });
}

struct DialogCase {
    const char* name;
    const char* menu;
    const char* item;
    std::function<plat::Window*()> dialog;
    // The Cancel button; 0: the window manager's close button.
    int cancel;
};

const DialogCase kCases[] = {
    {"input", "File", "Input File...", [] { return static_cast<plat::Window*>(ProbedUi()->inputDlg); },
     res::IDC_INPUT_CANCEL},
    {"export", "File", "Export IQ Data...", [] { return static_cast<plat::Window*>(ProbedUi()->exportDlg); },
     res::IDC_EXPORT_CANCEL},
    {"carrier", "Search", "Carrier Search...",
     [] { return static_cast<plat::Window*>(ProbedUi()->carrierSearchDlg); }, 0},
    // A property sheet, made when the program starts, while the main window
    // is not yet at the size the window manager gives it.
    {"control", "Playback", "Control...", [] { return static_cast<plat::Window*>(ProbedUi()->playbackPages); },
     0},
};
constexpr int kOpenings = 6;
constexpr int kDragAfter = 4;
// The drag: left and down, far enough to tell from any centring.
constexpr int kDragX = -137;
constexpr int kDragY = 83;

std::string Text(const plat::Rect& r)
{
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.Width()) + " " +
           std::to_string(r.Height());
}

// The window's frame as the X server has it, once it has stood still for a
// while: the window manager is done with it.
std::function<bool()> StandsStill(std::uint64_t handle, std::shared_ptr<plat::Rect> where)
{
    auto since = std::make_shared<Clock::time_point>(Clock::now());
    return [handle, where, since] {
        plat::Rect now;
        if (!plat::probe::IsExposed(handle) || !plat::probe::ManagerFrameOnScreen(handle, now)) {
            *where = {};
            *since = Clock::now();
            return false;
        }
        if (now != *where) {
            *where = now;
            *since = Clock::now();
            return false;
        }
        return Clock::now() - *since > std::chrono::milliseconds(700);
    };
}

void RunCase(std::size_t index, int opening);

void Finish()
{
    Write("done");
    Exit();
}

// Closes the dialog as the user does, then goes on with the next opening.
void CloseAndGoOn(std::size_t index, int opening)
{
    const DialogCase& c = kCases[index];
    const std::uint64_t handle = c.dialog()->Handle();
    bool asked = false;
    if (c.cancel) {
        asked = plat::probe::Click(handle, c.cancel);
    } else {
        plat::Point at;
        asked = plat::probe::TitleButtonOnScreen(handle, plat::probe::TitleButton::Close, at) &&
                plat::probe::ClickOnScreen(at.x, at.y);
    }
    if (!asked) {
        Write(std::string("FAILED ") + c.name + ": it cannot be closed");
        Exit();
        return;
    }
    Await(std::string(c.name) + ": it did not close", 20000, [handle] { return !plat::probe::IsVisible(handle); },
          [index, opening] {
              if (opening < kOpenings)
                  RunCase(index, opening + 1);
              else if (index + 1 < std::size(kCases))
                  RunCase(index + 1, 1);
              else
                  Finish();
          });
}

// The user drags the dialog by its title bar; where it then stands.
void Drag(std::size_t index, int opening)
{
    const DialogCase& c = kCases[index];
    const std::uint64_t handle = c.dialog()->Handle();
    // The middle of the title bar, as the X server has the window manager's
    // frame and its buttons (the toolkit's idea of the frame may be out of
    // date).
    plat::Rect frame;
    plat::Point button;
    const bool found = plat::probe::ManagerFrameOnScreen(handle, frame) &&
                       plat::probe::TitleButtonOnScreen(handle, plat::probe::TitleButton::Close, button);
    const plat::Point at{frame.left + frame.Width() / 2, button.y};
    if (!found || !plat::probe::DragOnScreen(at, {at.x + kDragX, at.y + kDragY})) {
        Write(std::string("FAILED ") + c.name + ": its title bar cannot be dragged");
        Exit();
        return;
    }
    auto where = std::make_shared<plat::Rect>();
    Await(std::string(c.name) + ": it did not stand still after the drag", 20000, StandsStill(handle, where),
          [index, opening, where] {
              const DialogCase& c = kCases[index];
              Write(std::string(c.name) + " dragged: " + std::to_string(kDragX) + " " + std::to_string(kDragY) +
                    " " + Text(*where));
              Shot(std::string(c.name) + "-dragged");
              CloseAndGoOn(index, opening);
          });
}

// Opening `opening` of dialog `index`: the menu command, then where the
// dialog stands once the window manager is done with it.
void RunCase(std::size_t index, int opening)
{
    const DialogCase& c = kCases[index];
    if (!plat::probe::ClickMenuBarOnScreen(gMainWndw->Handle(), c.menu)) {
        Write(std::string("FAILED ") + c.name + ": the menu \"" + c.menu + "\" cannot be clicked");
        Exit();
        return;
    }
    Await(std::string(c.name) + ": the menu did not open", 20000, &plat::probe::IsPopupOpen, [index, opening] {
        const DialogCase& c = kCases[index];
        if (!plat::probe::ClickMenuItemOnScreen(c.item)) {
            Write(std::string("FAILED ") + c.name + ": \"" + c.item + "\" cannot be clicked");
            Exit();
            return;
        }
        const std::uint64_t handle = c.dialog()->Handle();
        auto where = std::make_shared<plat::Rect>();
        Await(std::string(c.name) + ": it did not open and stand still", 30000, StandsStill(handle, where),
              [index, opening, where] {
                  const DialogCase& c = kCases[index];
                  Write(std::string(c.name) + " opened " + std::to_string(opening) + ": " + Text(*where));
                  Shot(std::string(c.name) + "-opened-" + std::to_string(opening));
                  if (opening == kDragAfter)
                      Drag(index, opening);
                  else
                      CloseAndGoOn(index, opening);
              });
    });
}

} // namespace

void ArmDialogs(const std::string& folder)
{
    gFolder = folder;
    gLog.open(folder + "/dialogs.log", std::ios::binary | std::ios::trunc);
    static BoxWriter prompter(&Write);
    plat::Prompter::Install(&prompter);
    Await(
        "start: the window, the startup recall or the command line's recording did not come", 60000,
        [] {
            return gMainWndw && gMainWndw->IsStartupRecallDone() && ProbedUi() &&
                   !CKLVDataMgrThread::HasStartupInput(gDataMgrThread) &&
                   CKLVDataMgrThread::IsFileSelected(gDataMgrThread);
        },
        [] {
            auto main = std::make_shared<plat::Rect>();
            Await("start: the main window did not stand still", 30000, StandsStill(gMainWndw->Handle(), main),
                  [main] {
                      Write("main: " + Text(*main));
                      RunCase(0, 1);
                  });
        });
}
