#pragma once
// Screenshot tests run their own program again under a virtual X server: the
// inner run (selected by a gtest filter and told where to write by an
// environment variable) shows the windows and saves them into a run folder
// of the outer test's own (common/RunFolder.h); the outer test checks what
// was saved.

#include "common/RunFolder.h"
#include "common/XvfbRun.h"
#include "platform/Picture.h"

#include <cstdlib>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lvtest {

// Runs this test program with `variable` set to `value`, only the tests of
// `filter`, on an X screen of `screen` ("1280x1024x24"), its output in `log`.
// True when it ran and exited 0. Leak checks stay out: the X libraries keep
// their allocations to the end.
inline bool RunSelfUnderXvfb(const std::string& variable, const std::string& value, const std::string& filter,
                             const std::string& screen, const std::string& log)
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return false;
    self[n] = '\0';
    const std::string command = variable + "='" + value +
                                "' QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 " + XvfbRun() +
                                " -a -s '-screen 0 " +
                                screen + "' '" + self + "' --gtest_filter=" + filter + " >'" + log + "' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Colours on a grid of every other pixel: a window with text and controls has
// many, a blank screen one.
inline int Colours(const plat::Picture& image)
{
    std::set<plat::Rgb> colours;
    for (int y = 0; y < image.Height(); y += 2)
        for (int x = 0; x < image.Width(); x += 2)
            colours.insert(image.PixelAt(x, y));
    return static_cast<int>(colours.size());
}

} // namespace lvtest
