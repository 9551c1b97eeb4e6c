#include "platform/QtBackend.h"

#include "platform/QtViews.h"
#include "platform/QtWidgets.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QMetaObject>
#include <QScreen>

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
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = screen->availableGeometry();
        if (!r.isEmpty())
            screen_ = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    // Measured here, on the GUI thread, so the font database is ready before
    // any worker builds a dialog.
    DialogBaseUnits("MS Shell Dlg", 8);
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

bool QtBackend::RunUntil(const std::function<bool()>& done)
{
    while (!done()) {
        if (quitAsked_.load())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

std::unique_ptr<WindowView> QtBackend::CreateView(const std::shared_ptr<ViewLink>& link,
                                                  const WindowSnapshot& first)
{
    return std::make_unique<QtView>(link, first);
}

BaseUnits QtBackend::DialogBaseUnits(const std::string& face, int pointSize)
{
    std::lock_guard<std::mutex> hold(metricsLock_);
    auto key = std::make_pair(face, pointSize);
    auto it = baseUnits_.find(key);
    if (it != baseUnits_.end())
        return it->second;
    QFontMetrics fm(MakeQFont(Font{face, pointSize}));
    static const QString kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    BaseUnits units{(fm.horizontalAdvance(kLetters) / 26 + 1) / 2, fm.height()};
    if (units.x <= 0 || units.y <= 0)
        units = NominalBaseUnits(pointSize);
    baseUnits_[key] = units;
    return units;
}

Rect QtBackend::ScreenArea()
{
    return screen_;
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
