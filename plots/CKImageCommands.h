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
#include <string>

namespace CKImageCommands {

using DrawFn = std::function<void(plat::Painter&)>;

// Puts the image of `size` on the clipboard twice: as a picture and as a
// vector drawing titled `drawingTitle`.
void Copy(plat::Point size, const char* drawingTitle, const DrawFn& draw, const char* trail);

// Asks for an image file (offering `defaultName` and the plots' image types)
// and saves the image there; nothing when the user cancels.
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
