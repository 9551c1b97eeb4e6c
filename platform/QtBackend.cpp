#include "platform/QtBackend.h"

#include "platform/QtViews.h"
#include "platform/QtWidgets.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QScreen>

#if defined(__SANITIZE_THREAD__)
#define LV_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LV_THREAD_SANITIZER 1
#endif
#endif
#if defined(LV_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
#endif

namespace plat {

namespace {

// Qt's event queue hands an event over under locks of its own, which a thread
// checker cannot see in the uninstrumented library: the release when a request
// is made and the acquire before the GUI thread first looks at it tell the
// checker of the hand-over. The posting thread does not touch the event once
// it is posted; Qt deletes it on the GUI thread.
void HandedOver(const void* event)
{
#if defined(LV_THREAD_SANITIZER)
    __tsan_acquire(const_cast<void*>(event));
#else
    (void)event;
#endif
}

// A request on its way to the GUI thread.
class RequestEvent final : public QEvent {
public:
    static QEvent::Type Kind()
    {
        static const QEvent::Type kind = static_cast<QEvent::Type>(QEvent::registerEventType());
        return kind;
    }

    explicit RequestEvent(std::function<void()> request) : QEvent(Kind()), request_(std::move(request))
    {
#if defined(LV_THREAD_SANITIZER)
        __tsan_release(this);
#endif
    }
    ~RequestEvent() override { HandedOver(this); }

    void Run() { request_(); }

private:
    std::function<void()> request_;
};

// Lives on the GUI thread and runs the requests posted to it there.
class RequestReceiver final : public QObject {
public:
    bool event(QEvent* e) override
    {
        HandedOver(e);
        if (e->type() != RequestEvent::Kind())
            return QObject::event(e);
        static_cast<RequestEvent*>(e)->Run();
        return true;
    }
};

} // namespace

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
    receiver_ = std::make_unique<RequestReceiver>();
}

QtBackend::~QtBackend() = default;

void QtBackend::Post(std::function<void()> request)
{
    if (!QCoreApplication::instance() || !receiver_)
        return;
    QCoreApplication::postEvent(receiver_.get(), new RequestEvent(std::move(request)));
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

bool QtBackend::WindowManagerPlaces()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && WindowManagerRuns();
}

void QtBackend::Quit(int exitCode)
{
    exitCode_ = exitCode;
    quitAsked_ = true;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    Post([exitCode] { QCoreApplication::exit(exitCode); });
}

} // namespace plat
