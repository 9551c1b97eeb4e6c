/*
 * Turns spectrogram levels into colours by interpolating between short lists of anchor colours.
 * CreateColorArray stores the colours of levels 0 to 255 in the object's table and has to run
 * again after a change of type. MakeColorScale does not read that table: its colours come from a
 * palette made for the current type, so the bar can be drawn before the table exists.
 */
#include "plots/CKColorMap.h"

#include "framework/CKError.h"
#include "plots/CKWinBitmap.h"
#include "signal/CKNumeric.h"
#include "signal/CKSignalBuffer.h"

namespace {

struct Anchor {
    int red, green, blue;
};

// Anchors S levels apart; an anchor past 255 is only ever interpolated towards.
const Anchor kRainbow[] = {{0, 0, 0},     {85, 0, 170},   {0, 0, 255},
                           {0, 220, 220}, {0, 255, 0},    {255, 255, 0},
                           {255, 180, 0}, {255, 0, 0},    {255, 255, 255}};
// Six anchors 51 apart end exactly on level 255 (5 * 51), so the top level is pure white.
const Anchor kHot[] = {{0, 0, 0},     {127, 0, 0},     {255, 0, 0},
                       {255, 127, 0}, {255, 255, 0},   {255, 255, 255}};
// Five anchors 64 apart put white at level 256, so level 255, 63 steps past cyan, gives (251, 255,
// 255).
const Anchor kCool[] = {{0, 0, 0}, {64, 0, 128}, {0, 0, 255}, {0, 255, 255}, {255, 255, 255}};

// Integer division truncates toward zero, falling channels included.
int Channel(int a, int b, int d, int s)
{
    // Rainbow level 40 lies 8 steps past {85, 0, 170} towards {0, 0, 255}: red is 85 + (-680 / 32)
    // = 64, blue 170 + 680 / 32 = 191.
    return d == 0 ? a : a + ((b - a) * d) / s;
}

plat::Rgb FromAnchors(const Anchor* anchors, int spacing, int v)
{
    const int k = v / spacing;
    const int d = v - k * spacing;
    const Anchor& a = anchors[k];
    // On an anchor the next one is not read: hot level 255 gives k = 5, the last entry, and
    // anchors[6] would lie past the array.
    const Anchor& b = d == 0 ? a : anchors[k + 1];
    return plat::MakeRgb(Channel(a.red, b.red, d, spacing), Channel(a.green, b.green, d, spacing),
                         Channel(a.blue, b.blue, d, spacing));
}

bool IsValidType(int type)
{
    return type >= ColorMapRainbow && type <= ColorMapCool;
}

} // namespace

CKColorMap::~CKColorMap()
{
    cksignal::FreeBuffer(colors);
}

plat::Rgb CKColorMap::LevelColor(ColorMapType type, int level)
{
    // The level as the scale computes it: a fraction of 255 in single
    // precision, clamped, scaled back in double precision. It gives the level
    // itself for every entry.
    float f = static_cast<float>(level) / 255.0f;
    f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    const int v = static_cast<int>(static_cast<double>(f) * 255.0);
    switch (type) {
    case ColorMapGrayscale:
        return plat::MakeRgb(v, v, v);
    case ColorMapHot:
        return FromAnchors(kHot, 51, v);
    case ColorMapCool:
        return FromAnchors(kCool, 64, v);
    case ColorMapRainbow:
    default:
        return FromAnchors(kRainbow, 32, v);
    }
}

void CKColorMap::CreateColorArray()
{
    try {
        if (!IsValidType(type))
            throw new CKError("Invalid type of color map.");
        // The type is checked first, so a rejected one leaves an earlier table as it was. A refill
        // writes into the same array, and pointers to it stay valid.
        if (!colors)
            colors = cksignal::AllocBuffer<plat::Rgb>(kNumColors);
        for (int i = 0; i < kNumColors; ++i)
            colors[i] = LevelColor(type, i);
    } catch (CKError* e) {
        e->AddFunctionName("CKColorMap::CreateColorArray");
        throw;
    }
}

plat::Picture CKColorMap::MakeColorScale(int width, int height) const
{
    try {
        if (width <= 0 || height <= 0)
            throw new CKError("Invalid bitmap size.");
        // An 8-bit raster's rows are 4-byte aligned; the bar takes the whole row.
        const long long rowWords = (static_cast<long long>(width) + 3) / 4 * 4;
        // The product is formed in 64 bits and must fit an int, because n and n * height below are
        // ints.
        if (rowWords * height > 0x7fffffffLL)
            throw new CKError(ErrorCode::AllocatingMemory);
        const int n = static_cast<int>(rowWords);
        std::unique_ptr<CKBitmapInfoHeader> header = CKWinBitmap::MakeBITMAPINFOHEADER(n, height);
        // The height comes first here, while the header call above takes the width first.
        std::unique_ptr<CKPaletteBitmapInfo> info = CKWinBitmap::MakeBITMAPINFO(height, n, type);
        cksignal::WorkBuffer<plat::Rgb> pixels(n * height);
        // Row 0 is the bottom line. In a bar 100 rows high, row 50 shows index round(50 * 255 /
        // 99) = 129 and row 99 index 255.
        for (int i = 0; i < height; ++i) {
            // A one-row bar would divide 0 by 0: its only row is the lowest level.
            const int index = height > 1
                ? RoundToInt(static_cast<double>(static_cast<float>(i)) * 255.0 /
                             static_cast<double>(static_cast<float>(height - 1)))
                : 0;
            const CKPaletteEntry& c = info->palette[index];
            const plat::Rgb colour = plat::MakeRgb(c.red, c.green, c.blue);
            for (int x = 0; x < n; ++x)
                pixels.get()[static_cast<std::size_t>(i) * n + x] = colour;
        }
        plat::Picture bar = plat::Picture::FromPixels(pixels.get(), header->biWidth,
                                                      header->biHeight, header->biHeight > 0);
        if (bar.IsNull())
            throw new CKError("Error creating Windows bitmap.");
        return bar;
    } catch (CKError* e) {
        e->AddFunctionName("CKColorMap::MakeColorScale");
        throw;
    }
}
