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
//   LUMIVRA_SEARCH          a text path: as LUMIVRA_PLAY, but Search > Search
//                           Start is chosen and the search slot is watched
//                           until the search session is idle again; then the
//                           carrier working file's records are written after
//                           the slot's changes ("carriers: <count>", one
//                           "carrier: <frequency> <power>" line each).
//                           LUMIVRA_SEARCH_SHOT as LUMIVRA_PLAY_SHOT.
#include "app/CKLVApp.h"
#include "app/CKLVMainWndw.h"
#include "framework/CKStatusBar.h"
#include "platform/StatusPanes.h"
#include "platform/QtProbe.h"
#include "recording/CKLVDataMgr.h"
#include "resources/LVResourceIds.h"
#include "search/CKCarrierSearchResultFile.h"
#include "search/CKLVSearchSession.h"
#include "search/CKLVSearchSessionThread.h"

#include <cstdlib>
#include <fstream>
#include <functional>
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

// Watches a slot of the status bar: what it shows, each change once, until
// the run it showed has ended: `ended` true, then its text back to a blank
// and its progress to 0 (the worker sets the two one after the other, so a
// sample may fall between them).
struct SlotWatch {
    int slot = 2;
    std::string caption;
    std::function<bool()> ended = [] { return true; };
    std::string log;
    std::string lastText;
    int lastPos = -1;
    bool started = false;
    bool shot = false;
    std::string shotPath;

    bool Sample()
    {
        auto panes = gMainWndw ? gMainWndw->GetStatusPanes() : nullptr;
        if (!panes)
            return false;
        // Asked first: what the worker showed before it ended is read after.
        const bool over = ended();
        const std::string text = panes->Text(CKStatusBar::TextPane(slot));
        const int pos = panes->Progress(CKStatusBar::ProgressPane(slot)).position;
        if (text != lastText)
            log += "text: " + text + "\n";
        if (pos != lastPos)
            log += "progress: " + std::to_string(pos) + "\n";
        lastText = text;
        lastPos = pos;
        started = started || text == caption;
        if (!shot && !shotPath.empty() && pos >= 50) {
            shot = true;
            plat::probe::SaveScreen(shotPath);
        }
        return started && over && text == " " && pos == 0;
    }
};

// Once the window is up and the startup recall has begun, chooses `command`
// and samples `watch` until its run has ended; then writes its log and what
// `more` adds to `logPath` and chooses File > Exit.
void RunAndWatch(int command, std::shared_ptr<SlotWatch> watch, const std::string& logPath,
                 std::function<std::string()> more)
{
    plat::probe::PollUntil(
        50, [] { return gMainWndw && plat::probe::IsExposed(gMainWndw->Handle()) && gMainWndw->IsStartupRecallDone(); },
        [command, watch, logPath, more] {
            gMainWndw->SimulateCommand(command);
            plat::probe::PollUntil(
                2, [watch] { return watch->Sample(); },
                [watch, logPath, more] {
                    std::ofstream(logPath, std::ios::binary) << watch->log << (more ? more() : std::string());
                    Exit();
                });
        });
}

void WatchPlayback(const std::string& logPath)
{
    auto watch = std::make_shared<SlotWatch>();
    watch->caption = "Playback progress";
    if (const char* shot = std::getenv("LUMIVRA_PLAY_SHOT"))
        watch->shotPath = shot;
    RunAndWatch(res::ID_PLAYBACK_PLAY_FORWARD, watch, logPath, nullptr);
}

// The records of the carrier working file, read once the search is idle and
// has let go of it.
std::string CarrierRecords()
{
    CKCarrierSearchResultFile file;
    file.SetFileName(CKLVDataMgr::MakeCarrierSearchTempFileName());
    const int n = file.GetNumItems();
    std::string out = "carriers: " + std::to_string(n) + "\n";
    for (int i = 0; i < n; ++i) {
        const auto carrier = file.GetItem(i);
        if (carrier)
            out += "carrier: " + std::to_string(carrier->frequency) + " " + std::to_string(carrier->power) + "\n";
    }
    return out;
}

void WatchSearch(const std::string& logPath)
{
    auto watch = std::make_shared<SlotWatch>();
    watch->slot = 3;
    watch->caption = "Search progress";
    if (const char* shot = std::getenv("LUMIVRA_SEARCH_SHOT"))
        watch->shotPath = shot;
    watch->ended = [] {
        auto* search = static_cast<CKLVSearchSessionThread*>(gSearchSessionThread);
        return search && search->GetSession() && search->GetSession()->IsDone();
    };
    RunAndWatch(res::ID_SEARCH_START, watch, logPath, &CarrierRecords);
}

void ArmProbes()
{
    if (const char* log = std::getenv("LUMIVRA_PLAY"))
        WatchPlayback(log);
    if (const char* log = std::getenv("LUMIVRA_SEARCH"))
        WatchSearch(log);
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
