// Off-screen drawing read back pixel by pixel.
#include "platform/Painter.h"
#include "platform/Picture.h"
#include "platform/QtBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

const plat::Rgb kWhite = 0xffffff, kBlack = 0x000000, kRed = 0xff0000, kBlue = 0x0000ff;

// Text needs the application object; one per process, off screen.
void EnsureApp()
{
    static int argc = 1;
    static char name[] = "test_platform";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static plat::QtBackend backend(argc, argv);
}

// The smallest rectangle holding every pixel that is not the background.
plat::Rect InkBox(const plat::Picture& p, plat::Rgb background)
{
    plat::Rect box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x)
            if (p.PixelAt(x, y) != background) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

plat::Font Label()
{
    plat::Font f;
    f.pixelHeight = 14;
    return f;
}

class PainterTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApp(); }
};

TEST_F(PainterTest, TextAnchoredAtAPoint)
{
    const std::string text = "HHHH";
    int width = 0, ascent = 0, descent = 0;
    {
        plat::Picture probe(10, 10);
        plat::Painter p(probe);
        p.SetFont(Label());
        width = p.TextExtent(text).x;
        ascent = p.FontAscent();
        descent = p.FontDescent();
    }
    ASSERT_GT(width, 20);
    ASSERT_GT(ascent, 8);
    ASSERT_GE(descent, 1);
    const plat::Point at{100, 50};
    const struct {
        unsigned flags;
        int left;      // where the ink should start, +-2 pixels of side bearing
        int baseline;  // the row below the letters' feet
    } cases[] = {
        {plat::text::Left, 100, 50 + ascent},
        {plat::text::Center, 100 - width / 2, 50 + ascent},
        {plat::text::Right, 100 - width, 50 + ascent},
        {plat::text::Left | plat::text::Baseline, 100, 50},
        {plat::text::Right | plat::text::Bottom, 100 - width, 50 - descent},
    };
    for (const auto& c : cases) {
        plat::Picture picture(200, 100, kWhite);
        {
            plat::Painter p(picture);
            p.SetFont(Label());
            p.SetTextColour(kBlack);
            p.DrawTextAt(at, text, c.flags);
        }
        plat::Rect ink = InkBox(picture, kWhite);
        EXPECT_NEAR(ink.left, c.left, 2) << c.flags;
        EXPECT_NEAR(ink.right, c.left + width, 3) << c.flags;
        EXPECT_NEAR(ink.bottom, c.baseline, 1) << c.flags; // H has no descender
    }
}

TEST_F(PainterTest, TurnedTextReadsUpwards)
{
    plat::Font turned = Label();
    turned.escapement = 900;
    int width = 0, descent = 0;
    plat::Picture picture(100, 200, kWhite);
    {
        plat::Painter p(picture);
        p.SetFont(turned);
        width = p.TextExtent("Amplitude").x;
        descent = p.FontDescent();
        p.SetTextColour(kBlue);
        p.DrawTextAt({50, 100}, "Amplitude", plat::text::Center | plat::text::Bottom);
    }
    plat::Rect ink = InkBox(picture, kWhite);
    EXPECT_GT(ink.Height(), 3 * ink.Width());
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 100, 3) << "centred along the text";
    EXPECT_NEAR(ink.Height(), width, 4);
    // The text's bottom faces right: the bottom edge of its box is at x = 50.
    EXPECT_LE(ink.right, 50 + 1);
    EXPECT_GE(ink.right, 50 - descent - 1);
}

TEST_F(PainterTest, LinesIncludeBothEnds)
{
    plat::Picture picture(20, 20, kBlack);
    {
        plat::Painter p(picture);
        p.SetPen(kRed);
        const plat::Point poly[] = {{2, 15}, {12, 15}, {12, 5}};
        p.DrawPolyline(poly, 3);
        const plat::Point pairs[] = {{1, 1}, {3, 1}, {5, 1}, {5, 3}};
        p.DrawLines(pairs, 2);
        p.DrawPolyline(nullptr, 3);
    }
    int red = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            red += picture.PixelAt(x, y) == kRed;
    EXPECT_EQ(red, 11 + 10 + 3 + 3);
    EXPECT_EQ(picture.PixelAt(2, 15), kRed);
    EXPECT_EQ(picture.PixelAt(12, 5), kRed);
    EXPECT_EQ(picture.PixelAt(3, 1), kRed);
    EXPECT_EQ(picture.PixelAt(5, 3), kRed);
}

TEST_F(PainterTest, RastersAndPictures)
{
    // Rows follow each other; with bottomUp row 0 is the bottom line.
    const plat::Rgb raster[] = {kRed, kBlue, 0x00ff00, kWhite}; // 2 x 2
    plat::Picture up = plat::Picture::FromPixels(raster, 2, 2, true);
    EXPECT_EQ(up.PixelAt(0, 1), kRed);
    EXPECT_EQ(up.PixelAt(1, 1), kBlue);
    EXPECT_EQ(up.PixelAt(0, 0), 0x00ff00u);
    plat::Picture down = plat::Picture::FromPixels(raster, 2, 2, false);
    EXPECT_EQ(down.PixelAt(0, 0), kRed);
    EXPECT_TRUE(plat::Picture::FromPixels(raster, 0, 2, true).IsNull());
    EXPECT_TRUE(plat::Picture::FromPixels(nullptr, 2, 2, true).IsNull());

    plat::Picture target(10, 10, kBlack);
    {
        plat::Painter p(target);
        p.DrawPixels({0, 0, 4, 4}, raster, 2, 2, true); // stretched twice
        p.DrawPicture({6, 6}, down, {0, 0, 1, 2});      // first column only
        p.DrawPicture({4, 0, 10, 3}, up);               // stretched to 6 x 3
    }
    EXPECT_EQ(target.PixelAt(0, 3), kRed);
    EXPECT_EQ(target.PixelAt(3, 3), kBlue);
    EXPECT_EQ(target.PixelAt(1, 0), 0x00ff00u);
    EXPECT_EQ(target.PixelAt(6, 6), kRed);
    EXPECT_EQ(target.PixelAt(6, 7), 0x00ff00u);
    EXPECT_EQ(target.PixelAt(7, 6), kBlack);
    EXPECT_EQ(target.PixelAt(4, 0), 0x00ff00u);
    EXPECT_EQ(target.PixelAt(9, 2), kBlue);
    EXPECT_EQ(target.PixelAt(9, 5), kBlack);
}

} // namespace
