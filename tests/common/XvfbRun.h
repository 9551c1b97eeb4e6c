#pragma once
// The project's own xvfb-run (scripts/xvfb), by its place in the source tree,
// for the tests that start a program on a private X server: a plain ctest
// run with any PATH finds it, and never the system's xvfb-run, which lacks
// --window-manager and can wait for ever for a server that started early.

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace lvtest {

// The wrapper's path as one shell word.
inline std::string XvfbRun()
{
    return std::string("'") + LV_XVFB_RUN + "'";
}

// Whether the wrapper can run: it is there and the X server it starts is
// installed.
inline bool HaveXvfbRun()
{
    return ::access(LV_XVFB_RUN, X_OK) == 0 && std::system("command -v Xvfb >/dev/null 2>&1") == 0;
}

} // namespace lvtest
