/*
 * Runs a print job on a QPrinter, writing a PDF when an output file is given and using a native
 * printer otherwise. Start configures the printer, begins a Painter on it and then reads back the
 * page measures; the caller draws and calls NewPage between pages. End, or the destructor,
 * finishes the document once.
 */
#include "platform/PrintJob.h"

#include "platform/Painter.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

namespace plat {

struct PrintJob::Impl {
    QPrinter printer{QPrinter::HighResolution};
};

PrintJob::PrintJob() : impl_(std::make_unique<Impl>()) {}

std::unique_ptr<PrintJob> PrintJob::Start(const PrintSetup& setup, const std::string& documentName,
                                          std::string* why)
{
    auto fail = [why](std::string reason) -> std::unique_ptr<PrintJob> {
        if (why)
            *why = std::move(reason);
        return nullptr;
    };
    if (setup.paperWidthMm <= 0 || setup.paperHeightMm <= 0 || setup.resolution <= 0)
        return fail("The paper size or the resolution is not valid.");
    std::unique_ptr<PrintJob> job(new PrintJob());
    QPrinter& printer = job->impl_->printer;
    if (!setup.outputFile.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(setup.outputFile));
    } else {
        // Without a printer name the default printer is used, and isValid tells whether there is
        // one.
        printer.setOutputFormat(QPrinter::NativeFormat);
        if (!setup.printerName.empty())
            printer.setPrinterName(QString::fromStdString(setup.printerName));
        if (!printer.isValid())
            return fail(setup.printerName.empty() ? "There is no printer."
                                                  : "There is no printer named " + setup.printerName + ".");
    }
    // These settings must precede the Painter, whose constructor starts the document.
    printer.setResolution(setup.resolution);
    printer.setPageSize(QPageSize(QSizeF(setup.paperWidthMm, setup.paperHeightMm),
                                  QPageSize::Millimeter));
    printer.setPageOrientation(setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setCopyCount(setup.copies > 0 ? setup.copies : 1);
    printer.setDocName(QString::fromStdString(documentName));
    // Puts the painter's origin at the printable area's corner instead of the sheet's.
    printer.setFullPage(false);

    job->painter_.reset(new Painter(static_cast<QPaintDevice*>(&printer)));
    if (!job->painter_->IsActive())
        return fail(setup.outputFile.empty() ? "The printer could not start the document."
                                             : "The file " + setup.outputFile + " could not be written.");
    // Read back from the printer, which may not have taken the requested value.
    const int resolution = printer.resolution();
    const QRect paper = printer.pageLayout().fullRectPixels(resolution);
    const QRect paint = printer.pageLayout().paintRectPixels(resolution);
    job->paperWidth_ = paper.width();
    job->paperHeight_ = paper.height();
    // QRect's right and bottom are inclusive, hence the + 1: paint columns 100 to 4859 on a sheet
    // starting at 0 give 100 and 4860, a width of 4760.
    job->printable_ = {paint.left() - paper.left(), paint.top() - paper.top(),
                       paint.right() + 1 - paper.left(), paint.bottom() + 1 - paper.top()};
    job->dpiX_ = printer.logicalDpiX();
    job->dpiY_ = printer.logicalDpiY();
    return job;
}

PrintJob::~PrintJob()
{
    End();
}

bool PrintJob::NewPage()
{
    return !ended_ && impl_->printer.newPage();
}

bool PrintJob::End(std::string* why)
{
    // Only the first call can report a failure; later ones return true. There is no painter when
    // Start gave up early.
    if (ended_ || !painter_)
        return true;
    ended_ = true;
    // The painter must end first, as that completes the output whose state is then checked.
    const bool ok = painter_->End() && impl_->printer.printerState() != QPrinter::Error;
    if (!ok && why)
        *why = "The document could not be printed.";
    return ok;
}

Rect CentredViewport(int width, int height, double scale, int pageWidth, int pageHeight)
{
    // A 300 x 200 drawing at scale 2.5 on a 1000 x 700 page becomes 750 x 500 at (125, 100). One
    // larger than the page gets negative offsets and overhangs both sides.
    const int w = static_cast<int>(width * scale);
    const int h = static_cast<int>(height * scale);
    const int left = (pageWidth - w) / 2;
    const int top = (pageHeight - h) / 2;
    return {left, top, left + w, top + h};
}

} // namespace plat
