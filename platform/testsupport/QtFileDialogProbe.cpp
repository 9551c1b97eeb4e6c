#include "platform/testsupport/QtFileDialogProbe.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace plat::probe {

namespace {

QFileDialog* Shown()
{
    return qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
}

QMessageBox* ShownBox()
{
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

// Clicks `button` from the event loop: what the click opens (a box that asks
// something) runs its loop there, not inside the caller (a timer, whose
// kind the toolkit holds back while one of them runs).
void Press(QAbstractButton* button)
{
    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
}

} // namespace

std::optional<FileDialogView> ShownFileDialog()
{
    QFileDialog* dialog = Shown();
    if (!dialog)
        return std::nullopt;
    FileDialogView view;
    view.save = dialog->acceptMode() == QFileDialog::AcceptSave;
    view.folder = dialog->directory().absolutePath().toStdString();
    if (auto* types = dialog->findChild<QComboBox*>("fileTypeCombo")) {
        for (int i = 0; i < types->count(); ++i)
            view.filters.push_back(types->itemText(i).toStdString());
        view.filterIndex = types->currentIndex() + 1;
    }
    // What the list shows: the rows under its root that are enabled (a name
    // filter may also show non-matching files greyed out).
    if (auto* list = dialog->findChild<QListView*>("listView")) {
        const QAbstractItemModel* model = list->model();
        const QModelIndex root = list->rootIndex();
        const auto* files = qobject_cast<const QFileSystemModel*>(model);
        for (int row = 0; model && row < model->rowCount(root); ++row) {
            const QModelIndex index = model->index(row, 0, root);
            if (list->isRowHidden(row) || !(model->flags(index) & Qt::ItemIsEnabled))
                continue;
            std::string name = index.data().toString().toStdString();
            if (files && files->isDir(index))
                name += '/';
            view.listed.push_back(std::move(name));
        }
    }
    std::sort(view.listed.begin(), view.listed.end());
    return view;
}

bool FileDialogGoTo(const std::string& folder)
{
    QFileDialog* dialog = Shown();
    if (!dialog)
        return false;
    dialog->setDirectory(QString::fromStdString(folder));
    return true;
}

bool FileDialogChooseFilter(int index)
{
    QFileDialog* dialog = Shown();
    auto* types = dialog ? dialog->findChild<QComboBox*>("fileTypeCombo") : nullptr;
    if (!types || index < 1 || index > types->count())
        return false;
    // As a pick in the box: the box shows it, then tells the dialog.
    types->setCurrentIndex(index - 1);
    emit types->activated(index - 1);
    emit types->textActivated(types->itemText(index - 1));
    return true;
}

bool FileDialogCancel()
{
    QFileDialog* dialog = Shown();
    if (!dialog)
        return false;
    static_cast<QDialog*>(dialog)->reject(); // public there, protected in QFileDialog
    return true;
}

bool FileDialogEnter(const std::string& name)
{
    QFileDialog* dialog = Shown();
    auto* edit = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
    auto* buttons = dialog ? dialog->findChild<QDialogButtonBox*>("buttonBox") : nullptr;
    if (!edit || !buttons)
        return false;
    // Typed into the box with the keyboard's focus, the dialog's window
    // active, as after the user's click there: the dialog follows the text
    // only then (the list's selection, the name it takes, its button).
    dialog->activateWindow();
    QCoreApplication::processEvents();
    edit->setFocus(Qt::MouseFocusReason);
    edit->clear();
    for (const QChar c : QString::fromStdString(name))
        edit->insert(QString(c));
    for (QAbstractButton* button : buttons->buttons()) {
        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) {
            if (!button->isEnabled())
                return false;
            Press(button);
            return true;
        }
    }
    return false;
}

std::optional<std::string> ShownBoxText()
{
    QMessageBox* box = ShownBox();
    if (!box)
        return std::nullopt;
    return box->text().toStdString();
}

bool PressBoxButton(const std::string& text)
{
    QMessageBox* box = ShownBox();
    if (!box)
        return false;
    for (QAbstractButton* button : box->buttons()) {
        if (button->text().remove('&').toStdString() == text) {
            Press(button);
            return true;
        }
    }
    return false;
}

} // namespace plat::probe
