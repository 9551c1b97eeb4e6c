/*
 * Sends a display's image to the clipboard, an image file or a printer. The display passes its
 * drawing as a callback, which paints in coordinates 0 to size on whatever painter it is given, so
 * one routine serves pictures, vector drawings and pages. Save and Print ask the user first and
 * return without drawing when the user cancels; failures raise a CKError carrying the caller's
 * trail.
 */
#include "plots/CKImageCommands.h"

#include "plots/CKPlot2DWndw.h"

#include "framework/CKError.h"
#include "framework/CKSaveFileDialog.h"
#include "platform/ImageFile.h"
#include "platform/Picture.h"
#include "platform/Prompter.h"
#include "platform/VectorDrawing.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace {

std::string PrintFailure(const char* what, const std::string& why)
{
    return std::string("The ") + what + " could not be printed: " + why;
}

} // namespace

namespace CKImageCommands {

// The callback runs twice, once for each format, so it must draw the same image both times.
void Copy(plat::Point size, const char* drawingTitle, const DrawFn& draw, const char* trail)
{
    auto shot = std::make_shared<plat::Picture>(size.x, size.y, plat::syscolour::Window);
    {
        // The inner block ends the painter's life before the picture is handed on.
        plat::Painter dc(*shot);
        draw(dc);
    }
    plat::VectorDrawing drawing(size.x, size.y, drawingTitle);
    {
        plat::Painter dc(drawing);
        // The picture got its background colour when it was made; the vector drawing has to be
        // filled explicitly.
        dc.FillRect({0, 0, size.x, size.y}, plat::syscolour::Window);
        draw(dc);
    }
    if (!plat::Prompter::Current().SetClipboard({shot, drawing.Svg()}))
        throw new CKError("The image could not be copied to the clipboard.", trail);
}

std::optional<std::string> ChooseImageFile(const std::string& defaultName)
{
    plat::FileDialogRequest request;
    request.defaultName = defaultName;
    request.filter = CKPlot2DWndw::kImageFilter;
    request.pathMustExist = true;
    return ChooseSaveFile(request, [](const plat::FileChoice& choice) {
        return CKPlot2DWndw::ImageFileName(choice.path, choice.filterIndex);
    });
}

void Save(plat::Point size, const std::string& defaultName, const DrawFn& draw, const char* trail)
{
    const std::optional<std::string> chosen = ChooseImageFile(defaultName);
    if (!chosen)
        return;
    const std::string& path = *chosen;
    plat::Picture shot(size.x, size.y, plat::syscolour::Window);
    {
        plat::Painter dc(shot);
        draw(dc);
    }
    std::string why;
    if (!plat::SaveImageFile(shot, path, &why))
        throw new CKError(("The image could not be saved in \"" + path + "\": " + why).c_str(), trail);
}

// Null means only that the user cancelled; a job that fails to start throws, so callers can treat
// null as a quiet return.
std::unique_ptr<plat::PrintJob> StartPrintJob(const char* jobName, const char* what, const char* trail)
{
    plat::PrintDialogRequest request;
    request.pageNumbers = false;
    request.selection = false;
    const std::optional<plat::PrintSetup> setup = plat::Prompter::Current().PrintDialog(request);
    if (!setup)
        return nullptr;
    std::string why;
    std::unique_ptr<plat::PrintJob> job = plat::PrintJob::Start(*setup, jobName, &why);
    if (!job)
        throw new CKError(PrintFailure(what, why).c_str(), trail);
    return job;
}

void Print(plat::Point size, const char* jobName, const char* what, const DrawFn& draw, const char* trail)
{
    std::unique_ptr<plat::PrintJob> job = StartPrintJob(jobName, what, trail);
    if (!job)
        return;
    // A printer that reports no margin gets one of a fiftieth of the page.
    const int ox = job->OffsetX() > 0 ? job->OffsetX() : job->PaperWidth() / 50;
    const int oy = job->OffsetY() > 0 ? job->OffsetY() : job->PaperHeight() / 50;
    // The smaller ratio wins, so the whole image fits and keeps its proportions. Taking off four
    // margins leaves at least two on each side once centred: with 4800 x 6400 printable, margins
    // of 100 and an 800 x 600 image, the ratios are 10 and 5.5, giving 4400 x 3300 with 200 left
    // at each side. Both parts of size must be above 0.
    const double scale = std::min(static_cast<double>(job->PrintableHeight() - 4 * oy) / size.y,
                                  static_cast<double>(job->PrintableWidth() - 4 * ox) / size.x);
    plat::Painter& dc = job->GetPainter();
    // The mapping must be set before drawing: it carries the callback's 0 to size coordinates onto
    // the page.
    dc.SetMapping({0, 0, size.x, size.y},
                  plat::CentredViewport(size.x, size.y, scale, job->PrintableWidth(), job->PrintableHeight()));
    draw(dc);
    std::string why;
    if (!job->End(&why))
        throw new CKError(PrintFailure(what, why).c_str(), trail);
}

} // namespace CKImageCommands
