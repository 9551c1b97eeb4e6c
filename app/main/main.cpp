// Entry point. Until the main window exists, the program brings up the process
// services and the GUI and shows an empty frame.
#include "framework/CKError.h"
#include "platform/Gui.h"
#include "platform/QtBackend.h"
#include "platform/QtPrompter.h"
#include "platform/Sys.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <cstdlib>

int main(int argc, char** argv)
{
    plat::Sys::SetArguments(argc, argv);
    plat::Sys::InstallAllocationFailureHandler(&OnAllocationFailure);
    if (!plat::Sys::StartNetwork())
        return 1;

    plat::QtBackend backend(argc, argv);
    plat::Gui::Install(&backend);
    plat::QtPrompter prompter;
    plat::Prompter::Install(&prompter);
    InstallErrorReporting();

    int code;
    {
        QMainWindow frame;
        frame.setWindowTitle("Lumivra");
        // The platform ends the program only when asked to.
        QObject::connect(qApp, &QGuiApplication::lastWindowClosed, [] { plat::Gui::Quit(0); });
        frame.showMaximized();
        // Lets scripts and tests start the program and have it close by itself.
        if (const char* ms = std::getenv("LUMIVRA_QUIT_AFTER_MS"))
            QTimer::singleShot(std::atoi(ms), [] { plat::Gui::Quit(0); });
        code = plat::Gui::Run();
    }

    plat::Prompter::Install(nullptr);
    plat::Gui::Uninstall();
    gRemoteClientConnected = false;
    CKError::ReleaseErrorLog();
    plat::Sys::StopNetwork();
    return code;
}
