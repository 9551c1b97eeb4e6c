/*
 * Reaches the print dialog through the application's active modal widget, and presses its button
 * by a queued call, so the press returns before the click runs.
 */
#include "platform/testsupport/QtPrintDialogProbe.h"

#include <QAbstractButton>
#include <QAbstractPrintDialog>
#include <QApplication>
#include <QDialog>

namespace plat::probe {

namespace {

// The walk starts at the widget itself, so a print dialog passed in is returned as its own answer.
QAbstractPrintDialog* PrintDialogOf(QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (auto* print = qobject_cast<QAbstractPrintDialog*>(widget))
            return print;
    }
    return nullptr;
}

} // namespace

bool PrintDialogShown()
{
    return qobject_cast<QAbstractPrintDialog*>(QApplication::activeModalWidget()) != nullptr;
}

bool PrintDialogOpenProperties()
{
    auto* print = qobject_cast<QAbstractPrintDialog*>(QApplication::activeModalWidget());
    auto* button = print ? print->findChild<QAbstractButton*>("properties") : nullptr;
    if (!button || !button->isEnabled())
        return false;
    // From the event loop: the dialog it opens runs its loop there.
    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
    return true;
}

bool PrintSubDialogShown()
{
    QWidget* top = QApplication::activeModalWidget();
    // Print dialogs are ruled out first, since PrintDialogOf would find them as their own ancestor
    // and report them as sub-dialogs.
    return qobject_cast<QDialog*>(top) && !qobject_cast<QAbstractPrintDialog*>(top) && PrintDialogOf(top) &&
           top->isVisible();
}

} // namespace plat::probe
