// Off-screen drawing read back pixel by pixel.
#include "platform/Painter.h"
#include "platform/Picture.h"
#include "platform/QtBackend.h"
#include "platform/QtWidgets.h"

#include "TestPattern.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>

#include <algorithm>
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
    return pattern::InkBox(p, background, {0, 0, p.Width(), p.Height()});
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

namespace {

// ---- the plots' test pattern, pixel by pixel ----

TEST_F(PainterTest, TestPatternFillsLinesRasterAndTextLandOnTheirPixels)
{
    using namespace pattern;
    const plat::Picture pic = Make();
    // Fills: right and bottom edges outside, so the two fills meet exactly.
    EXPECT_EQ(pic.PixelAt(10, 10), kRed);
    EXPECT_EQ(pic.PixelAt(59, 39), kRed);
    EXPECT_EQ(pic.PixelAt(60, 39), kBlue);
    EXPECT_EQ(pic.PixelAt(99, 39), kBlue);
    EXPECT_EQ(pic.PixelAt(100, 20), kBackground);
    EXPECT_EQ(pic.PixelAt(30, 40), kBackground);
    EXPECT_EQ(pic.PixelAt(9, 9), kBackground);
    // Lines stop one pixel short of where they were drawn to.
    for (const auto& line : kLines) {
        const plat::Point a = line[0], b = line[1];
        const int n = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
        const int sx = (b.x > a.x) - (b.x < a.x), sy = (b.y > a.y) - (b.y < a.y);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(pic.PixelAt(a.x + i * sx, a.y + i * sy), kInk) << a.x << "," << a.y << " step " << i;
        EXPECT_EQ(pic.PixelAt(b.x, b.y), kBackground) << b.x << "," << b.y;
    }
    // The polyline keeps its corner and leaves out only its last point.
    for (int x = 130; x <= 170; ++x)
        EXPECT_EQ(pic.PixelAt(x, 50), kInk) << x;
    for (int y = 50; y < 90; ++y)
        EXPECT_EQ(pic.PixelAt(170, y), kInk) << y;
    EXPECT_EQ(pic.PixelAt(170, 90), kBackground);
    // The raster: row 0 at the bottom, every cell 10 x 10 pixels.
    for (int row = 0; row < kRasterRows; ++row)
        for (int column = 0; column < kRasterColumns; ++column) {
            const int left = kRasterTarget.left + 10 * column;
            const int top = kRasterTarget.bottom - 10 * (row + 1);
            for (const plat::Point at : {plat::Point{left, top}, plat::Point{left + 9, top + 9}})
                EXPECT_EQ(pic.PixelAt(at.x, at.y), RasterColour(column, row))
                    << "cell " << column << "," << row;
        }
    EXPECT_EQ(pic.PixelAt(kRasterTarget.right, kRasterTarget.top), kBackground);
    EXPECT_EQ(pic.PixelAt(kRasterTarget.left, kRasterTarget.bottom), kBackground);
    // Opaque text fills its whole cell: the advance wide, 14 pixels high.
    int width = 0;
    {
        plat::Picture probe(4, 4);
        plat::Painter p(probe);
        p.SetFont(LabelFont());
        width = p.TextExtent(kOpaqueText).x;
        EXPECT_EQ(p.FontAscent() + p.FontDescent(), 14);
    }
    const plat::Point t = kOpaqueTextAt;
    EXPECT_EQ(pic.PixelAt(t.x, t.y), kTextBack);
    EXPECT_EQ(pic.PixelAt(t.x + width - 1, t.y), kTextBack);
    EXPECT_EQ(pic.PixelAt(t.x, t.y + 13), kTextBack);
    EXPECT_EQ(pic.PixelAt(t.x + width, t.y), kBackground);
    EXPECT_EQ(pic.PixelAt(t.x, t.y + 14), kBackground);
    EXPECT_EQ(pic.PixelAt(t.x - 1, t.y), kBackground);
    // The turned title: upright ink centred on its anchor, left of it.
    const plat::Rect ink = pattern::InkBox(pic, kBackground, {250, 0, kWidth, kHeight});
    EXPECT_GT(ink.Height(), 4 * ink.Width());
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, kTurnedTextAt.y, 3);
    EXPECT_LE(ink.right, kTurnedTextAt.x + 1);
}

TEST_F(PainterTest, TurnedTextInEachAlignment)
{
    const std::string text = "HHHH";
    int width = 0, ascent = 0, descent = 0;
    {
        plat::Picture probe(10, 10);
        plat::Painter p(probe);
        p.SetFont(pattern::LabelFont(900));
        width = p.TextExtent(text).x;
        ascent = p.FontAscent();
        descent = p.FontDescent();
    }
    // Turned a quarter to the left, the text runs up from its start and its
    // baseline is a vertical line: the letters' feet face right.
    const plat::Point at{50, 100};
    const struct {
        unsigned flags;
        int baselineX; // the column right of the letters' feet
        int startY;    // the row below where the text starts
    } cases[] = {
        {plat::text::Left, 50 + ascent, 100},
        {plat::text::Center, 50 + ascent, 100 + width / 2},
        {plat::text::Right, 50 + ascent, 100 + width},
        {plat::text::Left | plat::text::Baseline, 50, 100},
        {plat::text::Left | plat::text::Bottom, 50 - descent, 100},
        {plat::text::Right | plat::text::Baseline, 50, 100 + width},
    };
    for (const auto& c : cases) {
        plat::Picture picture(100, 200, kWhite);
        {
            plat::Painter p(picture);
            p.SetFont(pattern::LabelFont(900));
            p.SetTextColour(kBlack);
            p.DrawTextAt(at, text, c.flags);
        }
        const plat::Rect ink = InkBox(picture, kWhite);
        EXPECT_NEAR(ink.right, c.baselineX, 1) << c.flags;
        EXPECT_NEAR(ink.bottom, c.startY, 2) << c.flags;
        EXPECT_NEAR(ink.top, c.startY - width, 3) << c.flags;
    }
}

TEST_F(PainterTest, DialogFaceStandsInWithAFourteenPixelCell)
{
    for (const char* face : {"MS Shell Dlg", "ms shell dlg 2", "MS Sans Serif"}) {
        plat::Font f;
        f.face = face;
        f.cellHeight = 14;
        const QFont q = plat::MakeQFont(f);
        EXPECT_EQ(QFontInfo(q).family().toStdString(), plat::kDialogFaceStandIn) << face;
        QFontMetrics fm(q);
        EXPECT_EQ(fm.ascent() + fm.descent(), 14) << face;
    }
    plat::Font other;
    other.face = "DejaVu Serif";
    EXPECT_EQ(QFontInfo(plat::MakeQFont(other)).family().toStdString(), "DejaVu Serif");
}

TEST_F(PainterTest, MappingScalesADrawingOntoAViewport)
{
    plat::Picture picture(300, 200, kWhite);
    {
        plat::Painter p(picture);
        // A 100 x 50 drawing shown twice as large from (10, 10).
        p.SetMapping({0, 0, 100, 50}, {10, 10, 210, 110});
        p.FillRect({0, 0, 50, 25}, kRed);
        p.ResetMapping();
        p.FillRect({0, 150, 5, 155}, kBlue);
    }
    EXPECT_EQ(InkBox(picture, kWhite), (plat::Rect{0, 10, 110, 155}));
    EXPECT_EQ(picture.PixelAt(10, 10), kRed);
    EXPECT_EQ(picture.PixelAt(109, 59), kRed);
    EXPECT_EQ(picture.PixelAt(110, 59), kWhite);
    EXPECT_EQ(picture.PixelAt(109, 60), kWhite);
    EXPECT_EQ(picture.PixelAt(4, 154), kBlue);
}

} // namespace
