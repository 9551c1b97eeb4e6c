#pragma once
// Helpers of the plot tests: the platform's application object that text
// drawing needs, pictures read back as text, and runs of /usr/bin/python3.

#include "platform/Geometry.h"
#include "platform/Picture.h"

#include <string>

namespace lvtest {

// Text is measured and drawn with the platform's fonts, which need its
// application object; it is made once per process, off screen.
void EnsureFonts();

// Whether any pixel of the rectangle (clipped to the picture) has the colour.
bool AnyPixel(const plat::Picture& picture, const plat::Rect& r, plat::Rgb colour);
// How many pixels of the rectangle have the colour.
int CountPixels(const plat::Picture& picture, const plat::Rect& r, plat::Rgb colour);
// Whether every pixel of the rectangle has the colour.
bool AllPixels(const plat::Picture& picture, const plat::Rect& r, plat::Rgb colour);

// The folder of the build tree where tests leave pictures for a person to look at.
std::string PictureFolder();

// Runs /usr/bin/python3 with a script given as text and arguments; the exit
// status, and what it printed in `output`. -1 when Python cannot run.
int RunPython(const std::string& script, const std::string& args, std::string& output);
// Whether /usr/bin/python3 with numpy is there.
bool HavePythonNumpy();

} // namespace lvtest
