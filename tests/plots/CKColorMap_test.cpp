/*
 * Checks the 256-entry colour tables and what is built from the same schemes: a palette bitmap
 * header followed by its colours, and a picture of the colour scale. In CKColorMap, type chooses
 * the scheme and CreateColorArray then fills colors, so the tests set the type first and call it
 * again after a change. CKWinBitmap takes the scheme as an argument and needs no map object.
 */
#include "plots/CKColorMap.h"
#include "plots/CKWinBitmap.h"

#include "PlotsTestSupport.h"
#include "common/ExpectError.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

plat::Rgb Rgb(int r, int g, int b)
{
    return plat::MakeRgb(r, g, b);
}

TEST(CKColorMapTest, SampleEntriesOfEveryScheme)
{
    // Rainbow level 16 lies halfway to the entry at 32: red is 85 * 16 / 32 = 42.5, cut to 42, and
    // blue is 170 * 16 / 32 = 85. Rounding instead of cutting would change such entries by one.
    const struct {
        ColorMapType type;
        int level;
        plat::Rgb colour;
    } cases[] = {
        {ColorMapRainbow, 0, Rgb(0, 0, 0)},
        {ColorMapRainbow, 16, Rgb(42, 0, 85)},
        {ColorMapRainbow, 32, Rgb(85, 0, 170)},
        {ColorMapRainbow, 40, Rgb(64, 0, 191)}, // 85 - 680/32 truncates toward zero
        {ColorMapRainbow, 100, Rgb(0, 224, 193)},
        {ColorMapRainbow, 128, Rgb(0, 255, 0)},
        {ColorMapRainbow, 200, Rgb(255, 135, 0)},
        {ColorMapRainbow, 224, Rgb(255, 0, 0)},
        {ColorMapRainbow, 255, Rgb(255, 247, 247)},
        {ColorMapHot, 0, Rgb(0, 0, 0)},
        {ColorMapHot, 100, Rgb(249, 0, 0)},
        {ColorMapHot, 128, Rgb(255, 64, 0)},
        {ColorMapHot, 204, Rgb(255, 255, 0)},
        {ColorMapHot, 255, Rgb(255, 255, 255)},
        {ColorMapCool, 100, Rgb(28, 0, 199)},
        {ColorMapCool, 200, Rgb(31, 255, 255)},
        {ColorMapCool, 255, Rgb(251, 255, 255)},
        {ColorMapGrayscale, 0, Rgb(0, 0, 0)},
        {ColorMapGrayscale, 128, Rgb(128, 128, 128)},
        {ColorMapGrayscale, 255, Rgb(255, 255, 255)},
    };
    for (const auto& c : cases) {
        // A new map for each case, so no entry can be left over from the scheme before.
        CKColorMap map;
        map.type = c.type;
        map.CreateColorArray();
        EXPECT_EQ(map.colors[c.level], c.colour) << "type " << c.type << " level " << c.level;
    }
}

TEST(CKColorMapTest, TheTableIsReusedAndFollowsTheType)
{
    CKColorMap map;
    EXPECT_EQ(map.type, ColorMapRainbow);
    EXPECT_EQ(map.colors, nullptr);
    map.CreateColorArray();
    // The refill has to go into the same array, so a pointer taken earlier stays usable after the
    // scheme changes.
    plat::Rgb* table = map.colors;
    map.type = ColorMapGrayscale;
    map.CreateColorArray();
    EXPECT_EQ(map.colors, table);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(map.colors[i], Rgb(i, i, i));
    // Neighbouring rainbow entries never jump by more than one anchor step.
    map.type = ColorMapRainbow;
    map.CreateColorArray();
    // A channel that runs from 0 to 255 over 32 entries moves by 255 / 32, just under 8, per
    // entry; with the fraction cut off a single step can reach 8, hence the bound.
    for (int i = 1; i < 256; ++i)
        for (int shift : {0, 8, 16})
            ASSERT_LE(std::abs(int((map.colors[i] >> shift) & 0xff) -
                               int((map.colors[i - 1] >> shift) & 0xff)),
                      8)
                << i;
    // Assigning a bad type raises nothing; it is noticed when the table is built.
    for (int bad : {4, -1}) {
        map.type = static_cast<ColorMapType>(bad);
        EXPECT_TRUE(lvtest::RaisesError([&] { map.CreateColorArray(); },
                                        "Invalid type of color map.",
                                        "CKColorMap::CreateColorArray"));
    }
}

TEST(CKColorMapTest, PaletteHeaderBytes)
{
    std::unique_ptr<CKBitmapInfoHeader> h = CKWinBitmap::MakeBITMAPINFOHEADER(28, 190);
    unsigned char bytes[40];
    // Comparing raw bytes fixes the layout as well as the values: padding or a reordered field in
    // the struct would fail here.
    std::memcpy(bytes, h.get(), 40);
    const unsigned char want[40] = {40, 0, 0, 0,  28, 0, 0, 0,  190, 0, 0, 0,  1, 0,  8, 0,
                                    0,  0, 0, 0,  0,  0, 0, 0,  0x10, 0x27, 0, 0,
                                    0x10, 0x27, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes, want, 40), 0);

    // Height comes before width here, the other way round from MakeBITMAPINFOHEADER. Both calls
    // describe the same 28 by 190 image, so the headers must agree.
    std::unique_ptr<CKPaletteBitmapInfo> info = CKWinBitmap::MakeBITMAPINFO(190, 28, ColorMapRainbow);
    EXPECT_EQ(std::memcmp(&info->header, want, 40), 0);
    // The colours follow the header directly at four bytes each, so entry 40 starts 160 bytes into
    // the palette.
    const auto* palette = reinterpret_cast<const unsigned char*>(info.get()) + 40;
    // Entry 40 of the rainbow, (64, 0, 191), as blue, green, red, 0.
    EXPECT_EQ(palette[4 * 40 + 0], 191);
    EXPECT_EQ(palette[4 * 40 + 1], 0);
    EXPECT_EQ(palette[4 * 40 + 2], 64);
    EXPECT_EQ(palette[4 * 40 + 3], 0);
    EXPECT_EQ(palette[4 * 255 + 2], 255);
    EXPECT_EQ(palette[4 * 255 + 1], 247);

    EXPECT_TRUE(lvtest::RaisesError([] { CKWinBitmap::MakeBITMAPINFOHEADER(0, 5); },
                                    "Invalid image size.", "CKWinBitmap::MakeBITMAPINFOHEADER"));
    EXPECT_TRUE(lvtest::RaisesError([] { CKWinBitmap::MakeBITMAPINFO(-1, 5, 0); },
                                    "Invalid image size.", "CKWinBitmap::MakeBITMAPINFO"));
    for (int bad : {4, -1})
        EXPECT_TRUE(lvtest::RaisesError([&] { CKWinBitmap::MakeBITMAPINFO(5, 5, bad); },
                                        "Invalid color map type.", "CKWinBitmap::MakeBITMAPINFO"));
}

TEST(CKColorMapTest, ColourScaleBar)
{
    CKColorMap map;
    map.CreateColorArray();
    plat::Picture bar = map.MakeColorScale(25, 190);
    ASSERT_EQ(bar.Width(), 28) << "rounded up to whole 4-byte rows";
    ASSERT_EQ(bar.Height(), 190);
    // Column 27 lies beyond the 25 asked for; the columns added by rounding up carry the colours
    // too, so the bar has no blank edge.
    for (int x : {0, 27}) {
        EXPECT_EQ(bar.PixelAt(x, 189), map.colors[0]) << "lowest at the bottom";
        EXPECT_EQ(bar.PixelAt(x, 0), map.colors[255]);
    }
    // Row i from the bottom shows round(i * 255 / 189).
    for (int i = 0; i < 190; ++i) {
        // 190 rows have 189 steps between them, so the first and last row meet entries 0 and 255
        // exactly. Row 95 gives 128.17 and shows entry 128.
        const int index = static_cast<int>(i * 255.0 / 189.0 + 0.5);
        ASSERT_EQ(bar.PixelAt(13, 189 - i), map.colors[index]) << i;
    }
    // With one row there are no steps to divide by; it shows the lowest entry.
    plat::Picture one = map.MakeColorScale(4, 1);
    ASSERT_EQ(one.Height(), 1);
    EXPECT_EQ(one.PixelAt(0, 0), map.colors[0]);

    map.type = ColorMapGrayscale;
    map.CreateColorArray();
    plat::Picture grey = map.MakeColorScale(8, 256);
    EXPECT_EQ(grey.PixelAt(3, 128), Rgb(127, 127, 127));

    for (auto size : {std::pair{0, 10}, std::pair{10, -1}})
        EXPECT_TRUE(lvtest::RaisesError([&] { map.MakeColorScale(size.first, size.second); },
                                        "Invalid bitmap size.", "CKColorMap::MakeColorScale"));
    // The table still holds the grey colours, so the type alone causes the refusal.
    map.type = static_cast<ColorMapType>(9);
    EXPECT_TRUE(lvtest::RaisesError([&] { map.MakeColorScale(4, 4); }, "Invalid color map type.",
                                    "CKColorMap::MakeColorScale"));
}

} // namespace
