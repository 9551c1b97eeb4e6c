#pragma once
// Text is measured and drawn with the platform's fonts, which need its
// application object: tests whose windows draw text (on a TestBackend too)
// make it once per process, off screen, before the first window paints.

#include "platform/QtBackend.h"

#include <cstdlib>

namespace lvtest {

inline void EnsureQtFonts()
{
    static int argc = 1;
    static char name[] = "lumivra_tests";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static plat::QtBackend backend(argc, argv);
}

} // namespace lvtest
