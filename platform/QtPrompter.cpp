#include "platform/QtPrompter.h"

#include "platform/Gui.h"

#include "platform/QtWidgets.h"

#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QUrl>

namespace plat {

namespace {

QMessageBox::StandardButtons ToQt(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok: return QMessageBox::Ok;
    case Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon ToQt(Icon icon)
{
    switch (icon) {
    case Icon::None: return QMessageBox::NoIcon;
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

Answer QtPrompter::MessageBox(const MessageBoxSpec& spec)
{
    Answer answer = ClosedAnswer(spec.buttons);
    Gui::Call([&] {
        QMessageBox box(ToQt(spec.icon), QString::fromStdString(spec.caption),
                        QString::fromStdString(spec.text), ToQt(spec.buttons));
        if (spec.topmost)
            box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        switch (box.exec()) {
        case QMessageBox::Ok: answer = Answer::Ok; break;
        case QMessageBox::Cancel: answer = Answer::Cancel; break;
        case QMessageBox::Yes: answer = Answer::Yes; break;
        case QMessageBox::No: answer = Answer::No; break;
        default: break;
        }
    });
    return answer;
}

std::optional<FileChoice> QtPrompter::ChooseFile(const FileDialogSpec& spec)
{
    std::optional<FileChoice> chosen;
    Gui::Call([&] {
        QStringList filters =
            QString::fromStdString(ConvertFilter(spec.filter)).split(";;", Qt::SkipEmptyParts);
        QFileDialog dialog(nullptr, QString(), QString::fromStdString(spec.initialFolder));
        dialog.setNameFilters(filters);
        if (spec.filterIndex >= 1 && spec.filterIndex <= filters.size())
            dialog.selectNameFilter(filters[spec.filterIndex - 1]);
        dialog.setAcceptMode(spec.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(spec.save || !spec.fileMustExist ? QFileDialog::AnyFile
                                                            : QFileDialog::ExistingFile);
        if (!spec.defaultExt.empty()) {
            QString ext = QString::fromStdString(spec.defaultExt);
            while (ext.startsWith('.'))
                ext.remove(0, 1);
            dialog.setDefaultSuffix(ext);
        }
        if (!spec.overwritePrompt)
            dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        if (!spec.defaultName.empty())
            dialog.selectFile(QString::fromStdString(spec.defaultName));
        for (;;) {
            if (dialog.exec() != QDialog::Accepted)
                return;
            QStringList files = dialog.selectedFiles();
            if (files.isEmpty())
                return;
            QFileInfo info(files.front());
            if (spec.pathMustExist && !info.absoluteDir().exists()) {
                QMessageBox::warning(nullptr, dialog.windowTitle(),
                                     QString("The folder %1 does not exist.")
                                         .arg(info.absolutePath()));
                continue;
            }
            if (spec.fileMustExist && !spec.save && !info.exists()) {
                QMessageBox::warning(nullptr, dialog.windowTitle(),
                                     QString("The file %1 does not exist.").arg(info.fileName()));
                continue;
            }
            int index = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
            chosen = FileChoice{QFile::encodeName(files.front()).toStdString(),
                                index >= 0 ? index + 1 : spec.filterIndex};
            return;
        }
    });
    return chosen;
}

std::optional<int> QtPrompter::PopupMenu(const PopupMenuSpec& spec)
{
    std::optional<int> chosen;
    Gui::Call([&] {
        QMenu menu;
        FillQMenu(menu, spec.items);
        QAction* action = menu.exec(spec.at ? QPoint(spec.at->x, spec.at->y) : QCursor::pos());
        if (action && action->data().isValid())
            chosen = action->data().toInt();
    });
    return chosen;
}

} // namespace plat

namespace plat {

bool QtPrompter::OpenDocument(const std::string& path, const std::string&)
{
    // The path is absolute, so the working folder does not change what opens.
    bool opened = false;
    Gui::Call([&] {
        opened = QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
    });
    return opened;
}

} // namespace plat
