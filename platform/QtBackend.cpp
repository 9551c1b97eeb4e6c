#include "platform/QtBackend.h"

#include <QApplication>
#include <QMetaObject>

namespace plat {

QtBackend::QtBackend(int& argc, char** argv)
{
    if (!QCoreApplication::instance())
        ownApp_ = std::make_unique<QApplication>(argc, argv);
    // The program ends only through its own shut-down. Qt's default would post a
    // quit when the last visible window closes (a message box shown before the
    // main window, or the last dialog), and that quit ends every nested loop,
    // including a file dialog's, which then reads as cancelled.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

QtBackend::~QtBackend() = default;

void QtBackend::Post(std::function<void()> request)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, std::move(request), Qt::QueuedConnection);
}

void QtBackend::ProcessPending()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int QtBackend::Run()
{
    // A quit asked for before the loop ran (or served by a pumping wait outside
    // it) must still end the loop.
    if (quitAsked_.exchange(false))
        return exitCode_.load();
    int code = QApplication::exec();
    quitAsked_ = false;
    return code;
}

void QtBackend::Quit(int exitCode)
{
    exitCode_ = exitCode;
    quitAsked_ = true;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, [exitCode] { QCoreApplication::exit(exitCode); },
                              Qt::QueuedConnection);
}

} // namespace plat
