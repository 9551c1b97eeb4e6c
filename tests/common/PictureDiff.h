#pragma once
// How many pixels two pictures differ in, for the tests that compare what
// the screen shows with what a window presented, or two runs' screenshots.
#include "platform/Picture.h"

namespace lvtest {

// Pixels in which two pictures of one size differ (alpha aside); -1 for
// sizes that do not match.
inline long DifferingPixels(const plat::Picture& a, const plat::Picture& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return -1;
    long n = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            n += (a.PixelAt(x, y) & 0xffffff) != (b.PixelAt(x, y) & 0xffffff);
    return n;
}

} // namespace lvtest
