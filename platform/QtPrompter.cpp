#include "platform/QtPrompter.h"

#include "platform/Gui.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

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

std::optional<std::string> QtPrompter::FileDialog(const FileDialogSpec& spec)
{
    std::optional<std::string> chosen;
    Gui::Call([&] {
        QFileDialog dialog(nullptr, QString(), QString(),
                           QString::fromStdString(ConvertFilter(spec.filter)));
        dialog.setAcceptMode(spec.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(spec.save || !spec.fileMustExist ? QFileDialog::AnyFile
                                                            : QFileDialog::ExistingFile);
        if (!spec.defaultExt.empty())
            dialog.setDefaultSuffix(QString::fromStdString(spec.defaultExt));
        if (!spec.overwritePrompt)
            dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        if (!spec.defaultName.empty())
            dialog.selectFile(QString::fromStdString(spec.defaultName));
        if (dialog.exec() != QDialog::Accepted)
            return;
        QStringList files = dialog.selectedFiles();
        if (!files.isEmpty())
            chosen = QFile::encodeName(files.front()).toStdString();
    });
    return chosen;
}

} // namespace plat
