#pragma once
// Text is measured and drawn with the platform's fonts, which need its
// application object: tests that draw (plot and spectrogram windows, or the
// workers that own them) make it once per process, off screen. It is not
// installed as the GUI; the tests keep their own back-end.

#include "platform/QtBackend.h"

#include <cstdlib>

namespace lvtest {

inline void EnsureFonts()
{
    static int argc = 1;
    static char name[] = "lumivra_tests";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static plat::QtBackend backend(argc, argv);
}

} // namespace lvtest
