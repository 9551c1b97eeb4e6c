#pragma once
// The Copy, Save Image and Print commands of a display that draws its whole
// image on demand (the persistence spectrum and the spectrograms): each hands
// a painter to the display's drawing, on a white page, and sends the result
// on. Errors raise with `trail` (the command's "Class::Method").

#include "platform/Geometry.h"
#include "platform/Painter.h"
#include "platform/PrintJob.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace CKImageCommands {

using DrawFn = std::function<void(plat::Painter&)>;

// Puts the image of `size` on the clipboard twice: as a picture and as a
// vector drawing titled `drawingTitle`.
void Copy(plat::Point size, const char* drawingTitle, const DrawFn& draw, const char* trail);

// Asks for an image file (offering `defaultName`, empty for none, and the
// plots' image types): the name the image is written to, the chosen one with
// the chosen type's extension added (CKPlot2DWndw::ImageFileName), or nothing
// when the user cancels. The file dialog asks nothing about a file it finds
// there: the name it knows is not always the one written (with "BMP" chosen,
// "p.png" becomes "p.png.bmp"), so the question whether to replace a file is
// asked afterwards, about the name that will be written, and No brings the
// dialog back with that name.
std::optional<std::string> ChooseImageFile(const std::string& defaultName);

// Asks for an image file (ChooseImageFile) and saves the image there;
// nothing when the user cancels.
void Save(plat::Point size, const std::string& defaultName, const DrawFn& draw, const char* trail);

// Asks for a printer and starts a print job named `jobName` on it; null when
// the user cancels. A job that cannot start raises "The <what> could not be
// printed: <why>".
std::unique_ptr<plat::PrintJob> StartPrintJob(const char* jobName, const char* what, const char* trail);

// Asks for a printer and prints the image as large as the page allows within
// a margin, centred; nothing when the user cancels. `jobName` names the print
// job, `what` the display in the failure text ("The <what> could not be
// printed: ...").
void Print(plat::Point size, const char* jobName, const char* what, const DrawFn& draw, const char* trail);

} // namespace CKImageCommands
