// The test build of the program: the shipped entry (CKLVApp::Main) with
// probes that scripts and the program tests drive through the environment:
//   LUMIVRA_QUIT_AFTER_MS   after that many ms, File > Exit is chosen;
//   LUMIVRA_CLOSE_AFTER_MS  after that many ms (or once it is shown, when
//                           later), the main window is closed;
//   LUMIVRA_SCREENSHOT      a PNG path: once the window is up and the startup
//                           settings recall has run (and
//                           LUMIVRA_SCREENSHOT_AFTER_MS more, 500 by default,
//                           for painting) the screen is saved there,
//                           "<path>.txt" describes what the window shows
//                           (title, menus, toolbar, status bar, open message
//                           boxes), and File > Exit is chosen.
//   LUMIVRA_PLAY            a text path: once the window is up and the startup
//                           settings recall has begun, Play Forward is chosen
//                           and the playback slot of the status bar is
//                           watched until the run has ended; each change it
//                           showed is written there ("text: <pane text>",
//                           "progress: <position>"), and File > Exit is
//                           chosen. With LUMIVRA_PLAY_SHOT, a PNG path, the
//                           screen is saved once the progress reaches 50.
#include "app/CKLVApp.h"
#include "app/CKLVMainWndw.h"
#include "framework/CKStatusBar.h"
#include "platform/StatusPanes.h"
#include "platform/QtProbe.h"
#include "resources/LVResourceIds.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

int EnvMs(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

void Exit()
{
    if (gMainWndw)
        gMainWndw->SimulateCommand(res::ID_APP_EXIT);
}

// Watches the playback slot: what it shows, each change once, until the run
// it showed has ended (its text back to a blank).
struct PlaybackWatch {
    std::string log;
    std::string lastText;
    int lastPos = -1;
    bool started = false;
    int blankSamples = 0;
    bool shot = false;
    std::string shotPath;

    bool Sample()
    {
        auto panes = gMainWndw ? gMainWndw->GetStatusPanes() : nullptr;
        if (!panes)
            return false;
        const std::string text = panes->Text(CKStatusBar::TextPane(2));
        const int pos = panes->Progress(CKStatusBar::ProgressPane(2)).position;
        if (text != lastText)
            log += "text: " + text + "\n";
        if (pos != lastPos)
            log += "progress: " + std::to_string(pos) + "\n";
        lastText = text;
        lastPos = pos;
        started = started || text == "Playback progress";
        if (!shot && !shotPath.empty() && pos >= 50) {
            shot = true;
            plat::probe::SaveScreen(shotPath);
        }
        // The run ends with the text blanked and then the bar reset: the
        // reset is awaited (for at most about half a second).
        return started && text == " " && (pos == 0 || ++blankSamples > 250);
    }
};

void WatchPlayback(const std::string& logPath)
{
    auto watch = std::make_shared<PlaybackWatch>();
    if (const char* shot = std::getenv("LUMIVRA_PLAY_SHOT"))
        watch->shotPath = shot;
    plat::probe::PollUntil(
        50, [] { return gMainWndw && plat::probe::IsExposed(gMainWndw->Handle()) && gMainWndw->IsStartupRecallDone(); },
        [watch, logPath] {
            gMainWndw->SimulateCommand(res::ID_PLAYBACK_PLAY_FORWARD);
            plat::probe::PollUntil(
                2, [watch] { return watch->Sample(); },
                [watch, logPath] {
                    std::ofstream(logPath, std::ios::binary) << watch->log;
                    Exit();
                });
        });
}

void ArmProbes()
{
    if (const char* log = std::getenv("LUMIVRA_PLAY"))
        WatchPlayback(log);
    if (const char* ms = std::getenv("LUMIVRA_QUIT_AFTER_MS"))
        plat::probe::After(std::atoi(ms), &Exit);
    if (const char* ms = std::getenv("LUMIVRA_CLOSE_AFTER_MS")) {
        // The timer may run out before the window is on the screen (a slow
        // start-up): then the close waits for it rather than being lost.
        plat::probe::After(std::atoi(ms), [] {
            plat::probe::PollUntil(
                20, [] { return gMainWndw && plat::probe::IsVisible(gMainWndw->Handle()); },
                [] { plat::probe::Close(gMainWndw->Handle()); });
        });
    }
    if (const char* shot = std::getenv("LUMIVRA_SCREENSHOT")) {
        const std::string path = shot;
        const int settleMs = EnvMs("LUMIVRA_SCREENSHOT_AFTER_MS", 500);
        // Waits until the window is on the screen and the startup recall has
        // run, with the box it may raise exposed; then lets both paint.
        plat::probe::PollUntil(
            50,
            [] {
                return gMainWndw && plat::probe::IsExposed(gMainWndw->Handle()) &&
                       gMainWndw->IsStartupRecallDone() && plat::probe::MessageBoxesExposed();
            },
            [path, settleMs] {
                plat::probe::After(settleMs, [path] {
                    plat::probe::SaveScreen(path);
                    if (gMainWndw)
                        std::ofstream(path + ".txt", std::ios::binary)
                            << plat::probe::DescribeFrame(gMainWndw->Handle(), gMainWndw->GetStatusPanes().get());
                    Exit();
                });
            });
    }
}

} // namespace

int main(int argc, char** argv)
{
    return CKLVApp::Main(argc, argv, &ArmProbes);
}
