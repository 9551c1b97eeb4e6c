#pragma once
// Text is measured and drawn with the platform's fonts, which need its
// application object: tests whose windows draw text (on a TestBackend too)
// make it once per process, off screen, before the first window paints. One
// object for the whole process, whichever name a test calls it by.

#include "common/Fonts.h"

namespace lvtest {

inline void EnsureQtFonts()
{
    EnsureFonts();
}

} // namespace lvtest
