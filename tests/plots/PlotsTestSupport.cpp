/*
 * Reads drawn pictures back pixel by pixel, runs Python scripts and builds the reference signals
 * that tests compare against. The pixel queries share one clipped walk over a rectangle, and the
 * Python check goes through the same runner as the scripts. Both signals are computed in their
 * constructors, the spectrum from a fixed noise seed, so its input repeats on each run.
 */
#include "PlotsTestSupport.h"

#include "common/QtFonts.h"
#include "common/RunCommand.h"
#include "common/RunFolder.h"
#include "platform/QtBackend.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unistd.h>

namespace lvtest {

namespace {
template <typename F>
void ForEach(const plat::Picture& picture, const plat::Rect& r, F&& f)
{
    // Clipping keeps PixelAt inside the picture; a rectangle wholly outside it gives no calls of
    // f.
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
    // Stays true when no pixel is visited, so an empty or fully clipped rectangle passes.
    bool all = true;
    ForEach(picture, r, [&](plat::Rgb c) { all = all && c == colour; });
    return all;
}

std::string PictureFolder()
{
    return ScreenshotFolder();
}

int RunPython(const std::string& script, const std::string& args, std::string& output)
{
    // Cleared first, so the -1 return leaves no text from an earlier run.
    output.clear();
    if (::access("/usr/bin/python3", X_OK) != 0)
        return -1;
    return RunCommand("/usr/bin/python3 -c " + ShellQuote(script) + " " + args, output);
}

bool HavePythonNumpy()
{
    // Python is started once per process; later calls reuse the answer.
    static const bool have = [] {
        std::string out;
        return RunPython("import numpy", "", out) == 0;
    }();
    return have;
}

Tone::Tone() : t(kN), i(kN), q(kN)
{
    for (int k = 0; k < kN; ++k) {
        t[k] = k / 100e3;
        i[k] = static_cast<float>(0.5 * std::cos(2 * M_PI * 1e3 * t[k]));
        q[k] = static_cast<float>(0.5 * std::sin(2 * M_PI * 1e3 * t[k]));
    }
}

ToneSpectrum::ToneSpectrum()
{
    const int n = 1024;
    const double fs = 8192.0;
    std::vector<double> re(n), im(n);
    unsigned seed = 12345;
    auto noise = [&] {
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 8) & 0xffff) / 65535.0 - 0.5;
    };
    for (int k = 0; k < n; ++k) {
        re[k] = 0.5 * std::cos(2 * M_PI * 1e3 * k / fs) + 0.01 * noise();
        im[k] = 0.5 * std::sin(2 * M_PI * 1e3 * k / fs) + 0.01 * noise();
    }
    freq.resize(n);
    dbm.resize(n);
    for (int b = 0; b < n; ++b) {
        // Puts negative frequencies first: b = 0 reads bin 512 (-4096 Hz), and b = 637 reads bin
        // 125 (1000 Hz).
        const int bin = (b + n / 2) % n;
        double sr = 0, si = 0;
        for (int k = 0; k < n; ++k) {
            const double a = -2 * M_PI * bin * k / n;
            sr += re[k] * std::cos(a) - im[k] * std::sin(a);
            si += re[k] * std::sin(a) + im[k] * std::cos(a);
        }
        freq[b] = (b - n / 2) * fs / n;
        // Dividing by n makes the tone's magnitude about 0.5, hence a peak near 4 dBm.
        dbm[b] = static_cast<float>(20 * std::log10(std::hypot(sr, si) / n) + 10);
    }
}

} // namespace lvtest
