#include "platform/QtPrompter.h"

#include "platform/Gui.h"
#include "platform/Picture.h"
#include "platform/Window.h"

#include "platform/QtWidgets.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QMargins>
#include <QPointer>
#include <QPrinter>
#include <QScreen>
#include <QShowEvent>
#include <QUrl>

#include <algorithm>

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

// Puts `dialog`, about to show with its size, centred over `owner`'s window
// (the window itself, also when it lies inside a frame), kept on the
// owner's screen. The toolkit would centre it over its parent's top-level
// window, which for a window inside a frame is the frame; the dialog
// belongs over the window itself.
void PlaceOver(QWidget& dialog, const QWidget& owner)
{
    // A window inside a frame has no frame of its own: its rectangle on the
    // screen is where it shows.
    const QRect over = owner.isWindow() ? FrameOnScreen(owner) : QRect(owner.mapToGlobal(QPoint(0, 0)), owner.size());
    // The window manager's title bar and borders around the dialog: before
    // it is framed they are not known, and it will get what its owner's
    // window has.
    auto margins = [](const QRect& frame, const QRect& inner) {
        return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                        frame.bottom() - inner.bottom());
    };
    QMargins around = margins(dialog.frameGeometry(), dialog.geometry());
    if (around.isNull()) {
        const QWidget& top = *owner.window();
        around = margins(FrameOnScreen(top), top.geometry());
    }
    QRect place(QPoint(0, 0), dialog.size().grownBy(around));
    place.moveCenter(over.center());
    // Kept on the owner's screen, title bar first.
    if (const QScreen* screen = owner.screen()) {
        const QRect room = screen->availableGeometry();
        place.moveLeft(std::max(std::min(place.left(), room.right() + 1 - place.width()), room.left()));
        place.moveTop(std::max(std::min(place.top(), room.bottom() + 1 - place.height()), room.top()));
    }
    // The dialog itself, inside the frame: with the frame not yet known the
    // toolkit places a window's frame and not the window, and the dialog
    // would land lower by its title bar.
    dialog.setGeometry(QRect(place.topLeft() + QPoint(around.left(), around.top()), dialog.size()));
}

// The view of window `handle` that a prompt opens over: none when it is
// gone, hidden or never made (the prompt is then placed as one of no
// window).
QWidget* VisibleView(std::uint64_t handle)
{
    QWidget* view = handle ? QtViewWidget(handle) : nullptr;
    return view && view->isVisible() ? view : nullptr;
}

// A box that opens centred over its owner's window, placed when it is shown,
// once it has its size. The owner is not made the box's parent: a parent
// deletes its children, and the owner's view may be destroyed (the program
// closing) while the box is still up on this stack.
class OwnedMessageBox : public QMessageBox {
public:
    OwnedMessageBox(const MessageBoxRequest& request, QWidget* owner)
        : QMessageBox(ToQt(request.icon), QString::fromStdString(request.caption),
                      QString::fromStdString(request.text), ToQt(request.buttons)),
          owner_(owner)
    {
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        if (owner_)
            PlaceOver(*this, *owner_);
    }

private:
    QPointer<QWidget> owner_;
};

// Places a file or print dialog over the window it was asked for each time
// it shows, as a box is placed (the dialog is not the window's child
// either).
class CentredOver final : public QObject {
public:
    CentredOver(QWidget& dialog, QWidget* owner) : owner_(owner)
    {
        if (owner)
            dialog.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && owner_ && watched->isWidgetType())
            PlaceOver(*static_cast<QWidget*>(watched), *owner_);
        return false;
    }

private:
    QPointer<QWidget> owner_;
};

} // namespace

Answer QtPrompter::MessageBox(const MessageBoxRequest& request)
{
    Answer answer = ClosedAnswer(request.buttons);
    Gui::Call([&] {
        // An owner whose view is gone, hidden or never made leaves the box
        // centred on the screen, as a box of no window.
        OwnedMessageBox box(request, VisibleView(request.owner));
        if (request.topmost)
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

std::optional<FileChoice> QtPrompter::ChooseFile(const FileDialogRequest& request)
{
    std::optional<FileChoice> chosen;
    const std::uint64_t owner = ServedWindow();
    Gui::Call([&] {
        QStringList filters =
            QString::fromStdString(ConvertFilter(request.filter)).split(";;", Qt::SkipEmptyParts);
        QFileDialog dialog(nullptr, QString(), QString::fromStdString(request.initialFolder));
        // Qt's own dialog on every desktop: the one whose filtering is tested.
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setNameFilters(filters);
        if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
            dialog.selectNameFilter(filters[request.filterIndex - 1]);
        dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(request.save || !request.fileMustExist ? QFileDialog::AnyFile
                                                            : QFileDialog::ExistingFile);
        if (!request.defaultExt.empty()) {
            QString ext = QString::fromStdString(request.defaultExt);
            while (ext.startsWith('.'))
                ext.remove(0, 1);
            dialog.setDefaultSuffix(ext);
        }
        if (!request.overwritePrompt)
            dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        if (!request.defaultName.empty())
            dialog.selectFile(QString::fromStdString(request.defaultName));
        const CentredOver centred(dialog, VisibleView(owner));
        for (;;) {
            if (dialog.exec() != QDialog::Accepted)
                return;
            QStringList files = dialog.selectedFiles();
            if (files.isEmpty())
                return;
            QFileInfo info(files.front());
            if (request.pathMustExist && !info.absoluteDir().exists()) {
                QMessageBox::warning(nullptr, dialog.windowTitle(),
                                     QString("The folder %1 does not exist.")
                                         .arg(info.absolutePath()));
                continue;
            }
            if (request.fileMustExist && !request.save && !info.exists()) {
                QMessageBox::warning(nullptr, dialog.windowTitle(),
                                     QString("The file %1 does not exist.").arg(info.fileName()));
                continue;
            }
            int index = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
            chosen = FileChoice{QFile::encodeName(files.front()).toStdString(),
                                index >= 0 ? index + 1 : request.filterIndex};
            return;
        }
    });
    return chosen;
}

std::optional<int> QtPrompter::PopupMenu(const PopupMenuRequest& request)
{
    std::optional<int> chosen;
    Gui::Call([&] {
        QMenu menu;
        FillQMenu(menu, request.items);
        QPoint at = QCursor::pos();
        if (request.at) {
            at = QPoint(request.at->x, request.at->y);
            // A window's own pixels become the screen's where its view is.
            if (QWidget* surface = request.window ? QtSurfaceWidget(request.window) : nullptr)
                at = surface->mapToGlobal(at);
        }
        QAction* action = menu.exec(at);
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

namespace plat {

std::optional<PrintSetup> QtPrompter::PrintDialog(const PrintDialogRequest& request)
{
    std::optional<PrintSetup> chosen;
    const std::uint64_t owner = ServedWindow();
    Gui::Call([&] {
        QPrinter printer(QPrinter::HighResolution);
        QPrintDialog dialog(&printer);
        const CentredOver centred(dialog, VisibleView(owner));
        QAbstractPrintDialog::PrintDialogOptions options = dialog.options();
        options.setFlag(QAbstractPrintDialog::PrintPageRange, request.pageNumbers);
        options.setFlag(QAbstractPrintDialog::PrintSelection, request.selection);
        options.setFlag(QAbstractPrintDialog::PrintCurrentPage, false);
        dialog.setOptions(options);
        if (dialog.exec() != QDialog::Accepted)
            return;
        PrintSetup setup;
        if (printer.outputFormat() == QPrinter::PdfFormat)
            setup.outputFile = QFile::encodeName(printer.outputFileName()).toStdString();
        else
            setup.printerName = printer.printerName().toStdString();
        const QSizeF paper = printer.pageLayout().pageSize().size(QPageSize::Millimeter);
        setup.paperWidthMm = paper.width();
        setup.paperHeightMm = paper.height();
        setup.landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
        setup.resolution = printer.resolution();
        setup.copies = printer.copyCount();
        chosen = setup;
    });
    return chosen;
}

bool QtPrompter::SetClipboard(const ClipboardContent& content)
{
    const bool hasPicture = content.picture && !content.picture->IsNull();
    if (!hasPicture && content.svg.empty())
        return false;
    bool done = false;
    Gui::Call([&] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard)
            return;
        auto* data = new QMimeData();
        if (hasPicture)
            data->setImageData(content.picture->Native());
        if (!content.svg.empty())
            data->setData(QStringLiteral("image/svg+xml"), QByteArray::fromStdString(content.svg));
        clipboard->setMimeData(data);
        done = true;
    });
    return done;
}

void QtPrompter::Beep(Icon)
{
    // Posted: the caller never waits for the GUI thread.
    Gui::Post([] { QApplication::beep(); });
}

} // namespace plat
