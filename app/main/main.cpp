// Entry point: the GUI on Qt, the prompts through Qt, then the application
// object's start-up, loop and exit.
//
// For scripts and tests, three environment variables drive a run:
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
#include "framework/CKError.h"
#include "platform/Gui.h"
#include "platform/QtBackend.h"
#include "platform/QtPrompter.h"
#include "platform/QtWidgets.h"
#include "platform/StatusPanes.h"
#include "platform/Sys.h"
#include "resources/LVResourceIds.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

int EnvMs(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

void DescribeMenu(std::ofstream& out, QMenu* menu, const std::string& indent)
{
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            out << indent << "-\n";
        else
            out << indent << a->text().toStdString() << " " << a->data().toInt() << "\n";
    }
}

// What the main window really shows, read from its widgets.
void Describe(const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    QWidget* top = gMainWndw ? plat::QtViewWidget(gMainWndw->Handle()) : nullptr;
    auto* frame = qobject_cast<QMainWindow*>(top);
    if (!frame) {
        out << "no main window\n";
        return;
    }
    out << "title: " << frame->windowTitle().toStdString() << "\n";
    out << "maximized: " << (frame->isMaximized() ? 1 : 0) << "\n";
    out << "visible: " << (frame->isVisible() ? 1 : 0) << "\n";
    for (QAction* m : frame->menuBar()->actions()) {
        out << "menu: " << m->text().toStdString() << "\n";
        if (m->menu())
            DescribeMenu(out, m->menu(), "  ");
    }
    for (QToolBar* bar : frame->findChildren<QToolBar*>()) {
        for (QAction* a : bar->actions()) {
            if (a->isSeparator())
                out << "tool: -\n";
            else
                out << "tool: " << a->toolTip().toStdString() << (a->icon().isNull() ? " (no image)" : "")
                    << "\n";
        }
    }
    if (auto panes = gMainWndw->GetStatusPanes())
        out << "status panes: " << panes->PaneCount() << "\n";
    out << "status progress bars: " << frame->statusBar()->findChildren<QProgressBar*>().size() << "\n";
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            out << "message box: " << box->windowTitle().toStdString() << ": " << box->text().toStdString()
                << (box->windowHandle() && box->windowHandle()->isExposed() ? " exposed" : " unexposed") << " at " << box->x() << "," << box->y() << " " << box->width() << "x" << box->height()
                << "\n";
    }
}

void ArmTestHooks()
{
    if (const char* ms = std::getenv("LUMIVRA_QUIT_AFTER_MS")) {
        QTimer::singleShot(std::atoi(ms), [] {
            if (gMainWndw)
                gMainWndw->SimulateCommand(res::ID_APP_EXIT);
        });
    }
    if (const char* ms = std::getenv("LUMIVRA_CLOSE_AFTER_MS")) {
        // The timer may run out before the window is on the screen (a slow
        // start-up): then the close waits for it rather than being lost.
        QTimer::singleShot(std::atoi(ms), [] {
            auto* poll = new QTimer();
            poll->setInterval(20);
            QObject::connect(poll, &QTimer::timeout, poll, [poll] {
                QWidget* top = gMainWndw ? plat::QtViewWidget(gMainWndw->Handle()) : nullptr;
                if (!top || !top->isVisible())
                    return;
                poll->stop();
                poll->deleteLater();
                top->close();
            });
            poll->start();
        });
    }
    if (const char* shot = std::getenv("LUMIVRA_SCREENSHOT")) {
        const std::string path = shot;
        // Polls until the window is on the screen and the startup recall has
        // run, with the box it may raise exposed; then lets both paint.
        auto* poll = new QTimer();
        poll->setInterval(50);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, path] {
            QWidget* top = gMainWndw ? plat::QtViewWidget(gMainWndw->Handle()) : nullptr;
            if (!top || !top->windowHandle() || !top->windowHandle()->isExposed() ||
                !gMainWndw->IsStartupRecallDone())
                return;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<QMessageBox*>(w) && w->isVisible() &&
                    (!w->windowHandle() || !w->windowHandle()->isExposed()))
                    return;
            poll->stop();
            poll->deleteLater();
            QTimer::singleShot(EnvMs("LUMIVRA_SCREENSHOT_AFTER_MS", 500), [path] {
                if (QScreen* screen = QGuiApplication::primaryScreen())
                    screen->grabWindow(0).toImage().save(QString::fromStdString(path), "PNG");
                Describe(path + ".txt");
                if (gMainWndw)
                    gMainWndw->SimulateCommand(res::ID_APP_EXIT);
            });
        });
        poll->start();
    }
}

} // namespace

int main(int argc, char** argv)
{
    plat::Sys::SetArguments(argc, argv);
    plat::QtBackend backend(argc, argv);
    plat::Gui::Install(&backend);
    plat::QtPrompter prompter;
    plat::Prompter::Install(&prompter);
    InstallErrorReporting();
    ArmTestHooks();

    int code;
    {
        // The workers are joined and deleted when the application object
        // goes, while the GUI still serves them.
        CKLVApp app;
        code = app.Run();
    }

    plat::Prompter::Install(nullptr);
    plat::Gui::Uninstall();
    return code;
}
