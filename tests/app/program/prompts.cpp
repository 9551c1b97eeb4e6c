// The prompts the program raises, for tests that end it from outside while
// one is up (LUMIVRA_PROMPTS, a log). Each prompt is logged as it is asked,
// with the thread that asks ("box on the GUI thread: <text>", "box on a
// worker: <text>", "file dialog on ...", "menu on ..."), then "shown" once
// it is on the screen, and "answered" once its thread has the answer; the
// prompts themselves are the program's own.
// With LUMIVRA_PROMPTS_OPEN the user opens one more, once the window is up
// and the startup recall is done (and the recording named on the command
// line is open), after closing the boxes then open as
// their close box does: "file dialog" (File > Save Settings...) or "menu"
// (a right click in the current time-domain plot, once that is shown); or
// with "two searches" the user chooses Search > Search Start, and again as
// soon as the box it brought is closed; every box is closed as it shows;
// or with "box on the way out" a worker (the UI manager) raises a box just
// as the user chooses File > Exit, so that it comes while the workers end.
// With "settle" the user answers each box the GUI thread raises (the
// startup settings file missing) as it shows, and leaves a worker's open;
// once the startup recall is done and, with a recording named on the
// command line, a worker's box is on the screen (else none is),
// "settled" is written and the program goes on. "settle, then exit" then
// chooses File > Exit from the menu bar through the X server, as the user
// does, after writing "exit chosen at <ns>" (the monotonic clock's time).
// No menu can be reached while a box is up (the box is modal), so with
// one the Exit is posted to the main window as its menu posts it.
// With "print properties" the start settles as with "settle" (no recording
// named), then the user chooses Print Image... of the current time-domain
// plot (a worker's print dialog) and presses the dialog's Properties; once
// the printer's properties are on the screen over it, "settled" is
// written. "print properties, then exit" then chooses File > Exit.
#include "prompts.h"

#include "app/CKLVMainWndw.h"
#include "framework/CKUIThread.h"
#include "platform/Gui.h"
#include "platform/Prompter.h"
#include "platform/Sys.h"
#include "platform/testsupport/QtPrintDialogProbe.h"
#include "platform/testsupport/QtProbe.h"
#include "playback/CKLVPlotMgrThread.h"
#include "recording/CKLVDataMgrThread.h"
#include "plots/CKPlot2DWndw.h"
#include "plots/CKPlotType.h"
#include "resources/LVResourceIds.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <thread>

namespace {

std::mutex gLogLock;
std::ofstream gLog;

// With "settle": the boxes the GUI thread raises are answered by the user.
std::atomic<bool> gAnswerGuiBoxes{false};
// GUI thread: such boxes asked and not yet closed by the user.
int gGuiBoxesOpen = 0;
// How many boxes of a worker have been on the screen.
std::atomic<int> gWorkerBoxesShown{0};
// Prompts asked and not answered yet, shown or still on their way to the
// screen.
std::atomic<int> gPromptsAsked{0};

void Write(const std::string& line)
{
    std::lock_guard<std::mutex> hold(gLogLock);
    gLog << line << "\n" << std::flush;
}

// Checks `ready` on the GUI thread every `intervalMs` until it holds, then
// runs `then` there. Posted from a thread of its own: a box opened from
// within a timer holds the toolkit's timers back until it closes, while
// posted requests are served all along.
void Poll(int intervalMs, std::function<bool()> ready, std::function<void()> then)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread([=] {
        while (!done->load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
            const bool posted = plat::Gui::Post([=] {
                if (done->load() || !ready())
                    return;
                done->store(true);
                then();
            });
            if (!posted)
                return;
        }
    }).detach();
}

// A prompt asked with `ask`, logged.
template <class Ask>
auto Logged(const std::string& kind, const std::string& what, Ask ask)
{
    const bool onGui = plat::Gui::IsGuiThread();
    ++gPromptsAsked;
    Write(kind + (onGui ? " on the GUI thread: " : " on a worker: ") + what);
    // Posted before the prompt's own request, so the GUI thread looks
    // for it only once it has begun to show it.
    plat::Gui::Post([onGui] {
        Poll(
            20, [] { return plat::probe::ModalExposed(); },
            [onGui] {
                if (!onGui)
                    ++gWorkerBoxesShown;
                Write("shown");
            });
    });
    auto answer = ask();
    --gPromptsAsked;
    Write("answered");
    return answer;
}

// Logs each prompt around the prompter the program installed.
class LoggingPrompter final : public plat::Prompter {
public:
    explicit LoggingPrompter(plat::Prompter& inner) : inner_(inner) {}

    plat::Answer MessageBox(const plat::MessageBoxRequest& request) override
    {
        std::string text = request.text;
        for (char& c : text)
            c = c == '\n' ? ' ' : c;
        if (gAnswerGuiBoxes && plat::Gui::IsGuiThread()) {
            // Read and closed by the user, as its close box does: this one,
            // whichever box a worker has brought up over it meanwhile.
            ++gGuiBoxesOpen;
            Poll(
                20, [whole = request.text] { return plat::probe::CloseMessageBox(whole); },
                [text] {
                    --gGuiBoxesOpen;
                    Write("closed by the user: " + text);
                });
        }
        return Logged("box", text, [&] { return inner_.MessageBox(request); });
    }
    std::optional<plat::FileChoice> ChooseFile(const plat::FileDialogRequest& request) override
    {
        return Logged("file dialog", request.filter, [&] { return inner_.ChooseFile(request); });
    }
    std::optional<int> PopupMenu(const plat::PopupMenuRequest& request) override
    {
        return Logged("menu", "", [&] { return inner_.PopupMenu(request); });
    }
    bool OpenDocument(const std::string& path, const std::string& folder) override
    {
        return inner_.OpenDocument(path, folder);
    }
    std::optional<plat::PrintSetup> PrintDialog(const plat::PrintDialogRequest& request) override
    {
        return Logged("print dialog", "", [&] { return inner_.PrintDialog(request); });
    }
    bool SetClipboard(const plat::ClipboardContent& content) override { return inner_.SetClipboard(content); }
    void Beep(plat::Icon icon) override { inner_.Beep(icon); }

private:
    plat::Prompter& inner_;
};

CKPlot2DWndw* TimeDomainPlot()
{
    auto* thread = dynamic_cast<CKLVPlotMgrThread*>(gPlotMgrThread);
    CKLVPlotMgrWndw* mgr = thread ? thread->GetPlotMgr() : nullptr;
    return mgr ? mgr->GetPlot(PlotCurrentTimeDomain) : nullptr;
}

void RightClickInTheMiddle(CKPlot2DWndw& plot)
{
    plat::Rect area;
    plat::probe::ClientOnScreen(plot.Handle(), area);
    plat::MouseEvent press;
    press.type = plat::MouseEvent::Down;
    press.button = plat::mouse::Right;
    press.buttons = plat::mouse::Right;
    press.at = {area.Width() / 2, area.Height() / 2};
    plot.SimulateMouse(press);
    plat::MouseEvent release = press;
    release.type = plat::MouseEvent::Up;
    release.buttons = 0;
    plot.SimulateMouse(release);
}

// Closes each box as soon as it is on the screen, for good.
void CloseEveryBox()
{
    Poll(
        50,
        [] {
            if (plat::probe::ModalExposed())
                plat::probe::CloseModal();
            return false;
        },
        [] {});
}

// Monotonic nanoseconds, as the tests' own clock reads them.
long long MonotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// File > Exit as the user chooses it: from the menu bar, when no box
// blocks it.
void ChooseExit()
{
    const bool boxUp = plat::probe::ModalExposed();
    if (boxUp || !plat::probe::ClickMenuBarOnScreen(gMainWndw->Handle(), "File")) {
        if (!boxUp)
            Write("FAILED menu: \"File\" could not be clicked");
        Write("exit chosen at " + std::to_string(MonotonicNs()));
        gMainWndw->SimulateCommand(res::ID_APP_EXIT);
        return;
    }
    Poll(
        20, [] { return plat::probe::IsPopupOpen(); },
        [] {
            Write("exit chosen at " + std::to_string(MonotonicNs()));
            if (!plat::probe::ClickMenuItemOnScreen("Exit"))
                Write("FAILED menu: \"Exit\" could not be clicked");
        });
}

void Settle(bool thenExit)
{
    gAnswerGuiBoxes = true;
    const bool recording = !plat::Sys::CommandLine().empty();
    Poll(
        50,
        [recording] {
            if (!gMainWndw || !gMainWndw->IsStartupRecallDone() || gGuiBoxesOpen > 0)
                return false;
            return recording ? gWorkerBoxesShown.load() > 0 : !plat::probe::ModalExposed();
        },
        [thenExit] {
            Write("settled");
            if (thenExit)
                ChooseExit();
        });
}

void SettleOnPrintProperties(bool thenExit)
{
    gAnswerGuiBoxes = true;
    Poll(
        50,
        [] {
            return gMainWndw && gMainWndw->IsStartupRecallDone() && gGuiBoxesOpen == 0 &&
                   !plat::probe::ModalExposed() && TimeDomainPlot();
        },
        [thenExit] {
            TimeDomainPlot()->SimulateCommand(res::ID_PLOT_PRINT_IMAGE);
            Poll(
                20, [] { return plat::probe::PrintDialogShown() && plat::probe::ModalExposed(); },
                [thenExit] {
                    if (!plat::probe::PrintDialogOpenProperties()) {
                        Write("FAILED print dialog: its Properties could not be pressed");
                        return;
                    }
                    Poll(
                        20, [] { return plat::probe::PrintSubDialogShown() && plat::probe::ModalExposed(); },
                        [thenExit] {
                            Write("settled");
                            if (thenExit)
                                ChooseExit();
                        });
                });
        });
}

void OpenOneMore(const std::string& open)
{
    // The boxes of the start closed first, one at a time, as a user does.
    Poll(
        50,
        [open] {
            if (plat::probe::ModalExposed()) {
                plat::probe::CloseModal();
                return false;
            }
            // The recording named on the command line open too: before, the
            // program shows the Input dialog in place of what is chosen.
            // No box on its way either: the startup recall raises its own
            // right after it is done, and a box asked for is not yet on the
            // screen to close, while what the user does next must find the
            // start's boxes closed (the next box to come is the one it
            // brings).
            return gMainWndw && gMainWndw->IsStartupRecallDone() && gPromptsAsked == 0 &&
                   (open == "box on the way out" || CKLVDataMgrThread::IsFileSelected(gDataMgrThread));
        },
        [open] {
            if (open == "file dialog") {
                gMainWndw->SimulateCommand(res::ID_FILE_SAVE_SETTINGS);
                return;
            }
            if (open == "two searches") {
                // Search > Search Start, and again as soon as the box it
                // brought is closed; every box that comes is closed.
                gMainWndw->SimulateCommand(res::ID_SEARCH_START);
                Poll(
                    50,
                    [] {
                        if (!plat::probe::ModalExposed())
                            return false;
                        plat::probe::CloseModal();
                        return true;
                    },
                    [] {
                        gMainWndw->SimulateCommand(res::ID_SEARCH_START);
                        CloseEveryBox();
                    });
                return;
            }
            if (open == "box on the way out") {
                // Posted before the Exit: the worker asks while the GUI
                // thread waits for the first workers to end.
                gUIMgrThread->Thread().Post([] {
                    plat::MessageBoxRequest request;
                    request.text = "A box on the way out.";
                    request.caption = "Lumivra";
                    plat::Prompter::Current().MessageBox(request);
                });
                gMainWndw->SimulateCommand(res::ID_APP_EXIT);
                return;
            }
            if (open != "menu") {
                Write("FAILED nothing to open called " + open);
                return;
            }
            Poll(
                50,
                [] {
                    CKPlot2DWndw* plot = TimeDomainPlot();
                    plat::Rect area;
                    return plot && plat::probe::ClientOnScreen(plot->Handle(), area) && area.Width() > 0;
                },
                [] { RightClickInTheMiddle(*TimeDomainPlot()); });
        });
}

} // namespace

void ArmPrompts(const std::string& logPath, const std::string& open)
{
    gLog.open(logPath, std::ios::binary | std::ios::trunc);
    // Lives to the end of the process: a prompt may be asked until then.
    static LoggingPrompter* logging = nullptr;
    if (!logging)
        logging = new LoggingPrompter(plat::Prompter::Current());
    plat::Prompter::Install(logging);
    if (open == "settle" || open == "settle, then exit")
        Settle(open != "settle");
    else if (open == "print properties" || open == "print properties, then exit")
        SettleOnPrintProperties(open != "print properties");
    else if (!open.empty())
        OpenOneMore(open);
}
