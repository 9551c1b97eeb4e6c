#pragma once
// The one Qt application of a test process, on the offscreen platform unless
// the environment names another. Kept to the end of the process: destroying
// it among the exit handlers crashes in Qt's own teardown.

#include "platform/QtBackend.h"

#include <cstdlib>

namespace lvtest {

inline plat::QtBackend& OffscreenBackend()
{
    static int argc = 1;
    static char name[] = "test_platform";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static plat::QtBackend* backend = new plat::QtBackend(argc, argv);
    return *backend;
}

} // namespace lvtest
