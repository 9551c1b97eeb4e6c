/*
 * Scales dialog units to pixels by a font's base units, taking the product in 64 bits so it cannot
 * overflow.
 */
#include "platform/WindowTemplate.h"

#include <cmath>

namespace plat {

namespace {
// a * b / c rounded to the nearest integer, halves away from zero.
int MulDivRound(int a, int b, int c)
{
    long long num = static_cast<long long>(a) * b;
    long long q = (std::llabs(num) * 2 + c) / (2LL * c);
    return static_cast<int>(num < 0 ? -q : q);
}
} // namespace

int DluToPixelsX(int dlu, BaseUnits units) { return MulDivRound(dlu, units.x, 4); }
int DluToPixelsY(int dlu, BaseUnits units) { return MulDivRound(dlu, units.y, 8); }

Rect DluRectToPixels(int x, int y, int cx, int cy, BaseUnits units)
{
    // The edges are converted, not the width: at base 6, x 1 and cx 1 give edges 2 and 3, so
    // controls that share an edge stay flush.
    return {DluToPixelsX(x, units), DluToPixelsY(y, units), DluToPixelsX(x + cx, units),
            DluToPixelsY(y + cy, units)};
}

BaseUnits NominalBaseUnits(int pointSize)
{
    if (pointSize <= 0)
        pointSize = 8;
    return {MulDivRound(pointSize, 6, 8), MulDivRound(pointSize, 13, 8)};
}

} // namespace plat
