#include "PlotsTestSupport.h"

#include "common/RunCommand.h"
#include "platform/QtBackend.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace lvtest {

void EnsureFonts()
{
    static int argc = 1;
    static char name[] = "test_plots";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static plat::QtBackend backend(argc, argv);
}

namespace {
template <typename F>
void ForEach(const plat::Picture& picture, const plat::Rect& r, F&& f)
{
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, picture.Height()); ++y)
        for (int x = std::max(r.left, 0); x < std::min(r.right, picture.Width()); ++x)
            f(picture.PixelAt(x, y));
}

} // namespace

bool AnyPixel(const plat::Picture& picture, const plat::Rect& r, plat::Rgb colour)
{
    return CountPixels(picture, r, colour) > 0;
}

int CountPixels(const plat::Picture& picture, const plat::Rect& r, plat::Rgb colour)
{
    int n = 0;
    ForEach(picture, r, [&](plat::Rgb c) { n += c == colour; });
    return n;
}

bool AllPixels(const plat::Picture& picture, const plat::Rect& r, plat::Rgb colour)
{
    bool all = true;
    ForEach(picture, r, [&](plat::Rgb c) { all = all && c == colour; });
    return all;
}

std::string PictureFolder()
{
    std::filesystem::path folder = std::filesystem::path(LV_BINARY_DIR) / "screenshots";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder.string();
}

int RunPython(const std::string& script, const std::string& args, std::string& output)
{
    output.clear();
    if (::access("/usr/bin/python3", X_OK) != 0)
        return -1;
    return RunCommand("/usr/bin/python3 -c " + ShellQuote(script) + " " + args, output);
}

bool HavePythonNumpy()
{
    static const bool have = [] {
        std::string out;
        return RunPython("import numpy", "", out) == 0;
    }();
    return have;
}

} // namespace lvtest
