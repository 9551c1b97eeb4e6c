#include "platform/testsupport/QtFileDialogProbe.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>

#include <algorithm>

namespace plat::probe {

namespace {

QFileDialog* Shown()
{
    return qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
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

} // namespace plat::probe
