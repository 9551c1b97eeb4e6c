/*
 * Checks a raster of 32-bit pixels whose row 0 is the bottom line, and an off-screen surface that
 * is copied to a target. Rows go in as ready colours or as power levels looked up in a CKColorMap,
 * scrolling shifts them by one, and drawing stretches the raster into a picture whose pixels are
 * then compared or counted. Two tests force an allocation or math error through global counters in
 * cksignal and set the counter back to 0, since it would otherwise reach into later tests.
 */
#include "plots/CKBitmap.h"
#include "plots/CKOffScreenDC.h"

#include "PlotsTestSupport.h"
#include "common/ExpectError.h"
#include "signal/CKArrayMath.h"
#include "signal/CKSignalAlloc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The three differ from each other, from the black of a fresh raster and from the white
// background, so a misplaced pixel cannot pass as a correct one.
const plat::Rgb kA = 0x0000aa, kB = 0x00bb00, kC = 0xcc0000;

// Copies the pixels out, so the result stays valid when the raster is scrolled or resized
// afterwards. The row has to exist, as GetRowPointer raises an error otherwise.
std::vector<plat::Rgb> Row(CKBitmap& bitmap, int row)
{
    const plat::Rgb* p = bitmap.GetRowPointer(row);
    return std::vector<plat::Rgb>(p, p + bitmap.points);
}

TEST(CKBitmapTest, SizeDescriptionAndContent)
{
    CKBitmap bitmap;
    EXPECT_EQ(bitmap.points, 0);
    EXPECT_EQ(bitmap.info.biWidth, 0);
    // The description is filled in before any size is set; 40 bytes is the size of a Windows
    // BITMAPINFOHEADER.
    EXPECT_EQ(bitmap.info.biSize, 40u);
    EXPECT_EQ(bitmap.info.biBitCount, 32);
    EXPECT_EQ(bitmap.info.biPlanes, 1);
    EXPECT_EQ(bitmap.info.biXPelsPerMeter, 96);
    // Accepted just because it equals the current size: the comparison has to come before the
    // range check, which refuses a width of 0 further down.
    bitmap.SetSize(0, 0); // the current size
    bitmap.SetSize(4, 3);
    EXPECT_EQ(bitmap.info.biWidth, 4);
    EXPECT_EQ(bitmap.info.biHeight, 3) << "positive: bottom-up";
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(Row(bitmap, r), std::vector<plat::Rgb>(4, 0));
    const plat::Rgb colours[4] = {kA, kB, kC, kA};
    bitmap.SetRow(1, colours, 4);
    EXPECT_EQ(bitmap.GetRowPointer(1)[2], kC);
    // Row r starts at pixels + r * points, here 2 * 4 = 8. The tests fix this address only for a
    // raster that has not been scrolled.
    EXPECT_EQ(bitmap.GetRowPointer(2), bitmap.pixels + 8);
    bitmap.SetSize(4, 3);
    EXPECT_EQ(bitmap.GetRowPointer(1)[2], kC) << "the same size keeps the picture";
    // Both shapes hold 12 pixels, so a check that compared the totals alone would wrongly keep the
    // old picture.
    bitmap.SetSize(3, 4);
    EXPECT_EQ(bitmap.points, 3);
    EXPECT_EQ(bitmap.rows, 4);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(Row(bitmap, r), std::vector<plat::Rgb>(3, 0)) << "a new size starts black";
    bitmap.SetRow(0, colours, 3);
    bitmap.ResetContent();
    EXPECT_EQ(Row(bitmap, 0), std::vector<plat::Rgb>(3, 0));

    EXPECT_TRUE(lvtest::RaisesError([&] { bitmap.SetSize(0, 4); }, "Invalid number of points.",
                                    "CKBitmap::SetSize"));
    EXPECT_TRUE(lvtest::RaisesError([&] { bitmap.SetSize(4, -2); }, "Invalid number of rows.",
                                    "CKBitmap::SetSize"));
    for (int bad : {-1, 4})
        EXPECT_TRUE(lvtest::RaisesError([&] { bitmap.GetRowPointer(bad); }, "Invalid row index.",
                                        "CKBitmap::GetRowPointer"));
    EXPECT_TRUE(lvtest::RaisesError([&] { bitmap.SetRow(4, colours, 3); }, "Invalid row index.",
                                    "CKBitmap::SetRow"));
    EXPECT_TRUE(lvtest::RaisesError([&] { bitmap.SetRow(0, static_cast<const plat::Rgb*>(nullptr), 3); },
                                    "Null pointer to row data.", "CKBitmap::SetRow"));
    // The count must equal the width exactly: 4 colours for a row of 3 are refused, not cut.
    EXPECT_TRUE(lvtest::RaisesError([&] { bitmap.SetRow(0, colours, 4); },
                                    "Invalid number of points.", "CKBitmap::SetRow"));
}

TEST(CKBitmapTest, AFailedResizeLeavesNoPixelsUntilTheNextOne)
{
    CKBitmap bitmap;
    bitmap.SetSize(8, 2);
    // Makes the first allocation from here on fail. By then the old arrays are gone, so the raster
    // ends up without pixels and without its work array.
    cksignal::gFailAllocationAfter = 1;
    try {
        bitmap.SetSize(16, 4);
        ADD_FAILURE() << "no error";
    } catch (CKError* e) {
        EXPECT_EQ(e->code, ErrorCode::AllocatingMemory);
        // CKError is thrown as a pointer, so the handler that catches it has to delete it.
        delete e;
    }
    // Switched off before the colour map and the second resize need memory.
    cksignal::gFailAllocationAfter = 0;
    // The old size is still reported although the pixels are gone, so points and rows alone do not
    // tell whether there is a picture.
    EXPECT_EQ(bitmap.points, 8);
    EXPECT_EQ(bitmap.rows, 2);
    EXPECT_EQ(bitmap.pixels, nullptr);
    EXPECT_EQ(bitmap.work, nullptr);
    EXPECT_TRUE(lvtest::RaisesError([&] { bitmap.GetRowPointer(0); },
                                    "Null pointer to internal data.", "CKBitmap::GetRowPointer"));
    EXPECT_TRUE(lvtest::RaisesError([&] { bitmap.ScrollDown(); }, "Null pointer to data.",
                                    "CKBitmap::ScrollDown"));
    CKColorMap map;
    map.CreateColorArray();
    float values[8] = {};
    // The map is complete and 8 values match the width, which leaves the missing work array as the
    // one thing to complain about.
    EXPECT_TRUE(lvtest::RaisesError([&] { bitmap.SetRow(0, values, 8, 0.0f, -75.0f, &map); },
                                    "Null pointer to internal working array.", "CKBitmap::SetRow"));
    bitmap.ResetContent(); // nothing to clear
    // Asking again for the old size makes it whole.
    bitmap.SetSize(8, 2);
    // The stored size was still 8 by 2, so SetSize cannot return early on equal sizes alone; it
    // has to notice the missing pixels as well.
    ASSERT_NE(bitmap.pixels, nullptr);
    EXPECT_EQ(Row(bitmap, 1), std::vector<plat::Rgb>(8, 0));
}

TEST(CKBitmapTest, RowsFromPowerLevels)
{
    CKColorMap map;
    map.type = ColorMapGrayscale;
    map.CreateColorArray();
    CKBitmap bitmap;
    // Covers a level below the range, both ends, the middle, one above, one just inside each end,
    // and NaN.
    const float values[] = {-80.0f, -75.0f, -37.5f, 0.0f, 12.0f, -74.9f, -0.1f, -60.0f, NAN};
    const int n = 9;
    bitmap.SetSize(n, 2);
    // The upper limit is passed before the lower one.
    bitmap.SetRow(1, values, n, 0.0f, -75.0f, &map);
    // (v + 75) / 75 * 255, rounded: -60 gives 51.
    const int want[] = {0, 0, 128, 255, 255, 0, 255, 51, 0};
    // -37.5 gives 127.5 and becomes 128, -74.9 gives 0.34 and becomes 0, and -0.1 gives 254.66 and
    // becomes 255. Levels outside the limits are held at the end entries, and NaN takes the
    // lowest.
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(bitmap.GetRowPointer(1)[i], map.colors[want[i]]) << values[i];
    EXPECT_EQ(Row(bitmap, 0), std::vector<plat::Rgb>(n, 0)) << "only the asked row";

    // Limits the wrong way round, or equal: one colour, the lowest.
    bitmap.SetRow(0, values, n, -75.0f, 0.0f, &map);
    EXPECT_EQ(Row(bitmap, 0), std::vector<plat::Rgb>(n, map.colors[0]));
    bitmap.SetRow(0, values, n, -20.0f, -20.0f, &map);
    EXPECT_EQ(Row(bitmap, 0), std::vector<plat::Rgb>(n, map.colors[0]));
    // A comparison with NaN is false, so a NaN limit counts as an empty range, like equal limits.
    bitmap.SetRow(0, values, n, 0.0f, NAN, &map);
    EXPECT_EQ(Row(bitmap, 0), std::vector<plat::Rgb>(n, map.colors[0]));

    // A map whose CreateColorArray has not run has no colours, and is refused with the same
    // message as a null map.
    CKColorMap empty;
    const char* method = "CKBitmap::SetRow";
    EXPECT_TRUE(lvtest::RaisesError([&] { bitmap.SetRow(0, values, n, 0.0f, -75.0f, &empty); },
                                    "Null pointer to color map.", method));
    EXPECT_TRUE(lvtest::RaisesError([&] { bitmap.SetRow(0, values, n, 0.0f, -75.0f, nullptr); },
                                    "Null pointer to color map.", method));
    EXPECT_TRUE(lvtest::RaisesError([&] { bitmap.SetRow(0, values, n - 1, 0.0f, -75.0f, &map); },
                                    "Invalid number of points.", method));
    EXPECT_TRUE(lvtest::RaisesError(
        [&] { bitmap.SetRow(0, static_cast<const float*>(nullptr), n, 0.0f, -75.0f, &map); },
        "Null pointer to row data.", method));
    EXPECT_TRUE(lvtest::RaisesError([&] { bitmap.SetRow(-1, values, n, 0.0f, -75.0f, &map); },
                                    "Invalid row index.", method));
    // Makes the first array-math call report a failure status, which SetRow has to turn into a
    // MathLibrary error.
    cksignal::gArrayMathFailStatusAfter = 1;
    cksignal::gArrayMathForcedStatus = -8;
    try {
        bitmap.SetRow(0, values, n, 0.0f, -75.0f, &map);
        ADD_FAILURE() << "no error";
    } catch (CKError* e) {
        EXPECT_EQ(e->code, ErrorCode::MathLibrary);
        delete e;
    }
    cksignal::gArrayMathFailStatusAfter = 0;
}

TEST(CKBitmapTest, ScrollingMovesWholeRows)
{
    CKBitmap bitmap;
    bitmap.SetSize(5, 3);
    const std::vector<plat::Rgb> a(5, kA), b(5, kB), c(5, kC);
    // Run before each direction, because a scroll loses one row and leaves another one twice.
    auto fill = [&] {
        bitmap.SetRow(0, a.data(), 5);
        bitmap.SetRow(1, b.data(), 5);
        bitmap.SetRow(2, c.data(), 5);
    };
    fill();
    // Down means towards row 0, the bottom line: A, B, C becomes B, C, C. The top row keeps its
    // old content until the caller writes a new one.
    bitmap.ScrollDown();
    EXPECT_EQ(Row(bitmap, 0), b);
    EXPECT_EQ(Row(bitmap, 1), c);
    EXPECT_EQ(Row(bitmap, 2), c);
    fill();
    bitmap.ScrollUp();
    EXPECT_EQ(Row(bitmap, 0), a);
    EXPECT_EQ(Row(bitmap, 1), a);
    EXPECT_EQ(Row(bitmap, 2), b);

    // A single row has no neighbour to move, and the scroll raises an error instead of doing
    // nothing.
    CKBitmap single;
    single.SetSize(5, 1);
    EXPECT_TRUE(lvtest::RaisesError([&] { single.ScrollDown(); }, "Invalid row index.",
                                    "CKBitmap::ScrollDown"));
    EXPECT_TRUE(lvtest::RaisesError([&] { single.ScrollUp(); }, "Invalid row index.",
                                    "CKBitmap::ScrollUp"));
}

TEST(CKBitmapTest, DrawingStretchesTheRasterBottomUp)
{
    lvtest::EnsureFonts();
    CKBitmap bitmap;
    bitmap.SetSize(2, 2);
    const plat::Rgb bottom[2] = {kA, kB}, top[2] = {kC, kA};
    bitmap.SetRow(0, bottom, 2);
    bitmap.SetRow(1, top, 2);
    plat::Picture picture(30, 30, 0xffffff);
    {
        plat::Painter dc(picture);
        bitmap.DrawToDC(dc, 20, 10, 5, 10);
        CKBitmap empty;
        empty.DrawToDC(dc, 30, 30, 0, 0); // nothing
    }
    EXPECT_TRUE(lvtest::AllPixels(picture, {5, 15, 15, 20}, kA)) << "row 0 at the bottom";
    EXPECT_TRUE(lvtest::AllPixels(picture, {15, 15, 25, 20}, kB));
    EXPECT_TRUE(lvtest::AllPixels(picture, {5, 10, 15, 15}, kC));
    EXPECT_TRUE(lvtest::AllPixels(picture, {15, 10, 25, 15}, kA));
    // 700 white pixels must remain. This catches a raster that spills over its rectangle as well
    // as an empty one that paints, since that one was given the whole picture.
    EXPECT_EQ(lvtest::CountPixels(picture, {0, 0, 30, 30}, 0xffffff), 900 - 200);
}

TEST(CKBitmapTest, AScrolledRasterDrawsAndReadsInRowOrder)
{
    lvtest::EnsureFonts();
    // Rows A, B, C (bottom to top), then scrolled in either direction a few
    // times with a new row each time: the picture shows the rows in order.
    const std::vector<plat::Rgb> a(4, kA), b(4, kB), c(4, kC), d(4, 0x123456);
    for (bool down : {true, false}) {
        CKBitmap bitmap;
        bitmap.SetSize(4, 3);
        // A plain model of the raster, bottom row first, updated by hand after each scroll. The
        // raster may store its rows in any way, as long as reading and drawing agree with this
        // order.
        std::vector<std::vector<plat::Rgb>> want = {a, b, c};
        for (int r = 0; r < 3; ++r)
            bitmap.SetRow(r, want[r].data(), 4);
        // Four scrolls over three rows go past a full turn, so storage that moved a start index
        // instead of the pixels would have to wrap round correctly as well.
        for (const auto* row : {&d, &a, &c, &b}) {
            if (down) {
                bitmap.ScrollDown();
                EXPECT_EQ(Row(bitmap, 2), want[2]) << "the last row keeps its content";
                bitmap.SetRow(2, row->data(), 4);
                want = {want[1], want[2], *row};
            } else {
                bitmap.ScrollUp();
                EXPECT_EQ(Row(bitmap, 0), want[0]) << "row 0 keeps its content";
                bitmap.SetRow(0, row->data(), 4);
                want = {*row, want[0], want[1]};
            }
            for (int r = 0; r < 3; ++r)
                ASSERT_EQ(Row(bitmap, r), want[r]) << down << " row " << r;
            plat::Picture picture(4, 3, 0xffffff);
            {
                plat::Painter dc(picture);
                bitmap.DrawToDC(dc, 4, 3, 0, 0);
            }
            for (int r = 0; r < 3; ++r)
                ASSERT_TRUE(lvtest::AllPixels(picture, {0, 2 - r, 4, 3 - r}, want[r][0])) << down << " line " << r;
        }
    }
}

TEST(CKOffScreenDCTest, ComposesAFrameAndCopiesIt)
{
    lvtest::EnsureFonts();
    CKOffScreenDC surface;
    surface.Initialize();
    EXPECT_EQ(surface.width, 10);
    EXPECT_EQ(surface.bitmap.Height(), 10);
    EXPECT_TRUE(lvtest::AllPixels(surface.bitmap, {0, 0, 10, 10}, kColor3DLight));
    surface.SetSize(20, 30); // height, width
    EXPECT_EQ(surface.width, 30);
    EXPECT_EQ(surface.height, 20);
    {
        plat::Painter p(surface.bitmap);
        p.FillRect({0, 0, 5, 5}, kC);
    }
    surface.SetSize(20, 30);
    EXPECT_EQ(surface.bitmap.PixelAt(0, 0), kC) << "the same size keeps the surface";

    plat::Picture target(60, 40, 0);
    {
        plat::Painter dc(target);
        surface.BlitTo(dc, 10, 5, 0, 0);
    }
    EXPECT_TRUE(lvtest::AllPixels(target, {10, 5, 15, 10}, kC));
    // The surface has 600 pixels, of which the painted corner takes 25.
    EXPECT_EQ(lvtest::CountPixels(target, {0, 0, 60, 40}, kColor3DLight), 30 * 20 - 25);
    target.Fill(0);
    {
        plat::Painter dc(target);
        // The last two arguments limit the copied area, while 0, 0 above meant the whole surface.
        // 4 and 3 copy 12 pixels, which all lie inside the 5 by 5 corner painted before.
        surface.BlitTo(dc, 0, 0, 4, 3);
    }
    EXPECT_EQ(lvtest::CountPixels(target, {0, 0, 60, 40}, kC), 12);
    EXPECT_EQ(lvtest::CountPixels(target, {0, 0, 60, 40}, 0), 60 * 40 - 12);

    EXPECT_TRUE(lvtest::RaisesError([&] { surface.SetSize(5, 0); }, "Invalid width.",
                                    "CKOffScreenDC::SetSize"));
    EXPECT_TRUE(lvtest::RaisesError([&] { surface.SetSize(0, 5); }, "Invalid height.",
                                    "CKOffScreenDC::SetSize"));
    // Neither Initialize nor SetSize has run, and the copy returns without raising an error.
    CKOffScreenDC none;
    plat::Painter dc(target);
    none.BlitTo(dc, 0, 0, 0, 0); // nothing while empty
}

} // namespace
