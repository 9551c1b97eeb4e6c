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
#include "app/CKLVApp.h"
#include "app/CKLVMainWndw.h"
#include "platform/QtProbe.h"
#include "resources/LVResourceIds.h"

#include <cstdlib>
#include <fstream>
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

void ArmProbes()
{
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
