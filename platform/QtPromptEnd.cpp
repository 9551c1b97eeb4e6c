#include "platform/QtPrompter.h"

#include "platform/QtWidgets.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>

#include <cstdio>

namespace plat {

namespace {

// What a prompt shows: each runs a loop of its own on the GUI thread until
// it is answered. Besides the menus, that is every modal window that is not
// the view of one of the program's own dialogs (whose owner runs its loop):
// the message boxes, file and print dialogs, and whatever those open in
// turn (the print dialog's printer properties, a box a file dialog asks),
// kinds that no list of the prompter's own would name.
bool IsPrompt(QObject* object)
{
    if (qobject_cast<QMenu*>(object))
        return true;
    if (!object->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(object);
    return widget->isWindow() && widget->isModal() && !IsViewWindow(widget);
}

// Closed as its Cancel (a menu as dismissed): the loop it runs ends.
void Dismiss(QWidget* prompt)
{
    // Nobody reads it on the screen any more; the text is not lost.
    if (auto* box = qobject_cast<QMessageBox*>(prompt))
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(box->windowTitle()), qUtf8Printable(box->text()));
    if (auto* dialog = qobject_cast<QDialog*>(prompt))
        dialog->done(QDialog::Rejected);
    else
        prompt->close();
}

// Closes each prompt once it is shown. Its loop starts only after the
// show, and a prompt closed before that would leave the loop waiting: the
// close is posted, so the loop itself carries it out.
class PromptCloser final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only a widget's events are looked at: a request posted to the GUI
        // thread passes here before its receiver tells the thread checker
        // it was handed over.
        if (watched->isWidgetType() && event->type() == QEvent::Show && IsPrompt(watched)) {
            QPointer<QWidget> prompt = static_cast<QWidget*>(watched);
            QMetaObject::invokeMethod(
                this,
                [prompt] {
                    if (prompt && prompt->isVisible())
                        Dismiss(prompt);
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

} // namespace

QtPrompter::QtPrompter() = default;

QtPrompter::~QtPrompter() = default;

void QtPrompter::EndPrompts()
{
    if (!closer_ && QCoreApplication::instance()) {
        closer_ = std::make_unique<PromptCloser>();
        QCoreApplication::instance()->installEventFilter(closer_.get());
    }
    // The ones open now, nested or not: each loop ends once the request
    // that runs this returns to it.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        QPointer<QWidget> prompt = top;
        if (prompt && prompt->isVisible() && IsPrompt(prompt))
            Dismiss(prompt);
    }
}

} // namespace plat
