#include "platform/QtBackend.h"

#include <QApplication>
#include <QMetaObject>

namespace plat {

QtBackend::QtBackend(int& argc, char** argv)
{
    if (!QCoreApplication::instance())
        ownApp_ = std::make_unique<QApplication>(argc, argv);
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
