// The chart drawn on a small picture and read back pixel by pixel.
#include "plots/CKPlot2D.h"

#include "PlotsTestSupport.h"
#include "common/ExpectError.h"
#include "platform/Painter.h"
#include "platform/Picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using lvtest::AllPixels;
using lvtest::AnyPixel;
using lvtest::CountPixels;

// Pixels are compared for equality, so these must match the drawn colours to the bit. Grey is the
// frame and grid; yellow is both the text and a data set whose colour was not set, so tests that
// must tell data from labels choose another colour.
const plat::Rgb kBlack = 0x000000, kGrey = 0x808080, kRed = 0xff0000, kYellow = 0xffff00,
                kBlue = 0x0000ff, kGreen = 0x00b400;
// What the picture holds outside the chart's client rectangle.
const plat::Rgb kOutside = plat::MakeRgb(1, 2, 3);

// A test calls Prepare, sets its data and options, calls Draw and reads the picture. The fixed
// layout and limits let it work out the expected pixels by hand.
class CKPlot2DDrawingTest : public ::testing::Test {
protected:
    void SetUp() override { lvtest::EnsureFonts(); }

    // A 300 x 200 chart at (20, 10) of a 340 x 220 picture: plot rectangle
    // (80, 20)-(290, 175), limits 0..100 and 0..10 without autoscaling.
    void Prepare()
    {
        plot.SetClientRect(client);
        // With fixed limits the projection is plain arithmetic: 210 columns for 100 units give 2.1
        // pixels per x unit, 155 rows for 10 units give 15.5 per y unit, counted up from row 175.
        // So x = 50 lands on column 185, and y = 5 on 97.5, rounded to row 98.
        plot.autoscaleXOn = plot.autoscaleYOn = false;
        plot.xMin = 0.0;
        plot.xMax = 100.0;
        plot.yMin = 0.0;
        plot.yMax = 10.0;
        plot.xAxisType = AxisTime;
        plot.yAxisType = AxisAmplitude;
    }

    void Draw(CKPlot2D::DrawMode mode = CKPlot2D::DrawMode::Fresh)
    {
        // The painter ends with this call, before a test reads pixels. DrawAll comes first because
        // a fresh drawing fills the background and would wipe out data plotted earlier.
        plat::Painter dc(picture);
        plot.DrawAll(dc, mode);
        plot.PlotData(dc);
    }

    plat::Rect Plot() const { return plot.plotRect; }
    // The plot's inside, without the frame.
    plat::Rect Inside() const
    {
        // Rectangles leave out their right and bottom edges, while the frame is drawn on them.
        // Adding one at the left and top is therefore enough to drop all four frame lines.
        const plat::Rect& r = plot.plotRect;
        return {r.left + 1, r.top + 1, r.right, r.bottom};
    }

    CKPlot2D plot;
    plat::Rect client{20, 10, 320, 210};
    plat::Picture picture{340, 220, kOutside};
};

TEST_F(CKPlot2DDrawingTest, WithoutDataOnlyTheBackgroundIsFilled)
{
    Prepare();
    plot.backgroundColor = PlotWhite;
    Draw();
    // Without data there is no frame, grid or text either: every pixel of the client rectangle has
    // the background colour.
    EXPECT_TRUE(AllPixels(picture, client, 0xffffff));
    // 74800 pixels in the picture less 60000 in the chart leave 14800 untouched.
    EXPECT_EQ(CountPixels(picture, {0, 0, 340, 220}, kOutside), 340 * 220 - 300 * 200);
}

TEST_F(CKPlot2DDrawingTest, FrameGridAndALineOfData)
{
    Prepare();
    // 6.5 lies between two grid rows, so the data line does not cover one of them.
    std::vector<float> x = {0.0f, 100.0f}, y = {6.5f, 6.5f};
    plot.SetDatasetData(1, x.data(), y.data(), 2);
    plot.SetDatasetColor(PlotRed, 1);
    Draw();
    const plat::Rect r = Plot();
    ASSERT_EQ(r, (plat::Rect{80, 20, 290, 175}));
    // The frame on all four edges.
    for (int x0 = r.left; x0 <= r.right; ++x0) {
        ASSERT_EQ(picture.PixelAt(x0, r.top), kGrey) << x0;
        ASSERT_EQ(picture.PixelAt(x0, r.bottom), kGrey) << x0;
    }
    for (int y0 = r.top; y0 <= r.bottom; ++y0) {
        if (y0 != 74) // the data line ends on the frame
            ASSERT_EQ(picture.PixelAt(r.left, y0), kGrey) << y0;
        // The red line reaches the right edge and covers the frame in that one row.
        ASSERT_EQ(picture.PixelAt(r.right, y0), y0 == 74 ? kRed : kGrey) << y0;
    }
    // Nine grid columns and rows at the tenths.
    for (int i = 1; i <= 9; ++i) {
        // Column i lies at 80 + 21 * i and row i at 175 - 15.5 * i. The points sampled below,
        // three pixels under the top and five right of the left edge, lie clear of the crossing
        // grid lines and of the data.
        const int gx = plot.ProjectX(10.0 * i), gy = plot.ProjectY(1.0 * i);
        EXPECT_EQ(gx, static_cast<int>(std::lround(80 + 21.0 * i)));
        EXPECT_EQ(picture.PixelAt(gx, r.top + 3), kGrey) << "column " << i;
        EXPECT_EQ(picture.PixelAt(r.left + 5, gy), kGrey) << "row " << i;
    }
    // The line on row 175 - 6.5 * 15.5 = 74.25, from edge to edge over the grid.
    for (int x0 = r.left; x0 <= r.right; ++x0)
        ASSERT_EQ(picture.PixelAt(x0, 74), kRed) << x0;
    // 290 - 80 + 1 = 211 pixels: one row, one pixel thick, and no red anywhere else.
    EXPECT_EQ(CountPixels(picture, {0, 0, 340, 220}, kRed), r.right - r.left + 1);
    // Labels and titles in the text colour lie outside the plot.
    EXPECT_FALSE(AnyPixel(picture, Inside(), kYellow));
    // The x axis's text lies below the plot, the y axis's to the left of it.
    EXPECT_TRUE(AnyPixel(picture, {client.left, r.bottom + 1, client.right, client.bottom}, kYellow));
    EXPECT_TRUE(AnyPixel(picture, {client.left, client.top, r.left, client.bottom}, kYellow));
}

TEST_F(CKPlot2DDrawingTest, WithoutTheGridOnlyDataIsInside)
{
    Prepare();
    plot.gridOn = false;
    std::vector<float> x = {0.0f, 100.0f}, y = {0.0f, 10.0f};
    plot.SetDatasetData(1, x.data(), y.data(), 2);
    Draw();
    // Turning the grid off takes the frame with it, so no grey is left at all.
    EXPECT_FALSE(AnyPixel(picture, client, kGrey));
    // The diagonal runs from the bottom-left corner towards the top-right one.
    EXPECT_EQ(picture.PixelAt(80, 175), kYellow);
    EXPECT_EQ(picture.PixelAt(290, 20), kYellow);
    // Every column of the plot holds one or two pixels of it, near the diagonal.
    for (int col = 80; col <= 290; ++col) {
        // The row where the ideal line crosses this column; for column 185 it is 175 - 105 * 155 /
        // 210 = 97.5.
        const double row = 175 - (col - 80) * 155.0 / 210.0;
        const int n = CountPixels(picture, {col, 19, col + 1, 177}, kYellow);
        // The line is flatter than 45 degrees, so no column needs more than two pixels; none at
        // all would be a gap.
        EXPECT_TRUE(n >= 1 && n <= 2) << col;
        EXPECT_TRUE(AnyPixel(picture, {col, int(row) - 1, col + 1, int(row) + 2}, kYellow)) << col;
    }
}

TEST_F(CKPlot2DDrawingTest, DataOutsideTheLimitsStayOnTheFrame)
{
    Prepare();
    plot.gridOn = false;
    // Points beyond each of the four limits, with a NaN once in y and once in x. Where the NaN
    // points go is left open; they only must not put a pixel outside.
    std::vector<float> x = {-50.0f, 20.0f, 40.0f, 60.0f, 80.0f, 300.0f, NAN},
                       y = {5.0f, 40.0f, -30.0f, 15.0f, NAN, 5.0f, 3.0f};
    plot.SetDatasetData(1, x.data(), y.data(), static_cast<int>(x.size()));
    plot.SetDatasetColor(PlotRed, 1);
    plot.drawSymbols[0] = true;
    Draw();
    const plat::Rect r = Plot();
    // A symbol reaches three pixels left of and above its centre but two right of and below it. As
    // the right and bottom edges are not counted, adding three there allows just two.
    const plat::Rect symbolReach{r.left - 3, r.top - 3, r.right + 3, r.bottom + 3};
    EXPECT_TRUE(AnyPixel(picture, symbolReach, kRed));
    EXPECT_EQ(CountPixels(picture, {0, 0, 340, 220}, kRed), CountPixels(picture, symbolReach, kRed))
        << "no data beyond the plot and the arms of its symbols";
    // Without symbols the lines stay within the plot rectangle itself.
    plot.drawSymbols[0] = false;
    // Refilled so that the arms of the symbols from the first drawing cannot be counted again.
    picture.Fill(kOutside);
    Draw();
    // One more at the right and bottom takes in the frame's own column and row, where limited
    // points may lie.
    const plat::Rect plotWithFrame{r.left, r.top, r.right + 1, r.bottom + 1};
    // Without this the next check would also hold for a drawing with no red at all.
    EXPECT_GT(CountPixels(picture, plotWithFrame, kRed), 0);
    EXPECT_EQ(CountPixels(picture, {0, 0, 340, 220}, kRed), CountPixels(picture, plotWithFrame, kRed));
    // The point (-50, 5) keeps its height, row 98, and only its x is moved to the limit.
    EXPECT_EQ(picture.PixelAt(r.left, 98), kRed) << "x = -50 lies on the left edge";
    EXPECT_EQ(picture.PixelAt(plot.ProjectX(20.0), r.top), kRed) << "y = 40 on the top edge";
}

TEST_F(CKPlot2DDrawingTest, NothingIsDrawnOutsideTheClientRectangle)
{
    Prepare();
    // Autoscaling, legend, notation, two curves and symbols are on together, so each part that
    // might stray outside is drawn.
    plot.autoscaleXOn = plot.autoscaleYOn = true;
    plot.legendOn = plot.notationOn = true;
    plot.SetNumDatasets(2);
    std::vector<float> x(200), i(200), q(200);
    for (int k = 0; k < 200; ++k) {
        x[k] = k * 1e-4f;
        i[k] = std::sin(k * 0.1f);
        q[k] = std::cos(k * 0.1f);
    }
    plot.SetDatasetData(1, x.data(), i.data(), 200);
    plot.SetDatasetData(2, x.data(), q.data(), 200);
    plot.SetDatasetLabel(1, "I");
    plot.SetDatasetLabel(2, "Q");
    plot.SetTopRightNotation("Origin");
    plot.drawSymbols[1] = true;
    Draw();
    // The fill colour is used by none of the drawing's parts, so a single stray pixel would lower
    // the count.
    EXPECT_EQ(CountPixels(picture, {0, 0, 340, 220}, kOutside), 340 * 220 - 300 * 200);

    // A client rectangle larger than the picture is cut at its edges.
    plot.SetClientRect({-40, -30, 400, 260});
    Draw();
    EXPECT_TRUE(AnyPixel(picture, {0, 0, 340, 220}, kYellow));
}

TEST_F(CKPlot2DDrawingTest, SymbolsArePlusSignsWithShortRightAndLowerArms)
{
    Prepare();
    plot.gridOn = false;
    float x = 50.0f, y = 5.0f;
    plot.SetDatasetData(1, &x, &y, 1);
    plot.drawLines[0] = false;
    plot.drawSymbols[0] = true;
    plot.SetDatasetColor(PlotGreen, 1);
    Draw();
    const int cx = plot.ProjectX(50.0), cy = 98;
    ASSERT_EQ(cx, 185);
    // Six pixels along each arm, from -3 to 2, both running through the centre.
    for (int d = -3; d <= 2; ++d) {
        EXPECT_EQ(picture.PixelAt(cx + d, cy), kGreen) << d;
        EXPECT_EQ(picture.PixelAt(cx, cy + d), kGreen) << d;
    }
    EXPECT_NE(picture.PixelAt(cx + 3, cy), kGreen);
    EXPECT_NE(picture.PixelAt(cx, cy + 3), kGreen);
    // 6 + 6 pixels less the shared centre make 11.
    EXPECT_EQ(CountPixels(picture, client, kGreen), 11);
}

TEST_F(CKPlot2DDrawingTest, BarsStandOnTheBottomAndTinyOnesAreLeftOut)
{
    Prepare();
    plot.gridOn = false;
    // In units of the x axis, so a bar reaches 5 to either side of its point.
    plot.barWidth = 10.0;
    std::vector<double> x = {20.0, 50.0, 80.0};
    std::vector<float> y = {5.0f, 0.005f, 10.0f}; // 0.005 is 0.0005 of the range
    plot.SetDatasetData(1, x.data(), y.data(), 3);
    plot.drawLines[0] = false;
    plot.drawBars[0] = true;
    plot.SetDatasetColor(PlotBlue, 1);
    Draw();
    // x 15..25 -> columns 112 (111.5 away from zero) .. 132 (exclusive).
    const plat::Rect bar{plot.ProjectX(15.0), plot.ProjectY(5.0), plot.ProjectX(25.0), 175};
    // The edges are 80 + 15 * 2.1 = 111.5 and 80 + 25 * 2.1 = 132.5, rounded up to 112 and 133,
    // and the top 97.5 becomes 98. That makes a bar 21 wide and 77 high.
    EXPECT_EQ(bar, (plat::Rect{112, 98, 133, 175}));
    EXPECT_TRUE(AllPixels(picture, bar, kBlue));
    EXPECT_FALSE(AnyPixel(picture, {bar.left, 20, bar.right, bar.top}, kBlue));
    // The middle bar would be less than a pixel high; it must leave nothing, not even on the
    // bottom row.
    EXPECT_FALSE(AnyPixel(picture, {plot.ProjectX(45.0), 20, plot.ProjectX(55.0), 176}, kBlue));
    EXPECT_TRUE(AllPixels(picture, {plot.ProjectX(75.0), 20, plot.ProjectX(85.0), 175}, kBlue));
    // The first bar and the full-height third one, 21 * 77 + 21 * 155 = 4872 pixels, are all the
    // blue there is.
    EXPECT_EQ(CountPixels(picture, client, kBlue), bar.Width() * bar.Height() + 21 * 155);
}

TEST_F(CKPlot2DDrawingTest, AContinuationClearsOnlyTheMargins)
{
    Prepare();
    plot.gridOn = false;
    // The first chunk covers the left half at y = 2, which is row 144. The second covers the right
    // half at y = 8, so each can be looked for where the other has no data.
    std::vector<float> x1 = {0.0f, 50.0f}, y1 = {2.0f, 2.0f};
    plot.SetDatasetData(1, x1.data(), y1.data(), 2);
    Draw();
    const int row1 = plot.ProjectY(2.0);
    ASSERT_EQ(picture.PixelAt(100, row1), kYellow);
    std::vector<float> x2 = {50.0f, 100.0f}, y2 = {8.0f, 8.0f};
    plot.SetDatasetData(1, x2.data(), y2.data(), 2);
    Draw(CKPlot2D::DrawMode::Continue);
    // A continuation leaves this flag false, a fresh drawing leaves it true; the test below checks
    // the other case.
    EXPECT_FALSE(plot.fullRedraw);
    // The second data set call replaced the first chunk, so these pixels can only be left from the
    // earlier drawing.
    EXPECT_EQ(picture.PixelAt(100, row1), kYellow) << "the first chunk stays";
    EXPECT_EQ(picture.PixelAt(250, plot.ProjectY(8.0)), kYellow);
}

TEST_F(CKPlot2DDrawingTest, AFreshDrawingLeavesNoStaleTraceWhateverTheLimits)
{
    // A histogram whose user minimum lies below its lowest bin (-200 dBm):
    // its data start right of the left limit, yet each new histogram
    // replaces the last one.
    Prepare();
    plot.gridOn = false;
    plot.xAxisType = AxisPowerDbm;
    // The range is 250 wide, so the lowest bin at -200 lies a fifth of the way in, on column 122,
    // and -150 on column 164. Both bins' curves are flat lines, so one row tells old from new.
    plot.xMin = -250.0;
    plot.xMax = 0.0;
    std::vector<float> bins = {-200.0f, -100.0f, 0.0f};
    std::vector<float> before = {9.0f, 9.0f, 9.0f}, after = {1.0f, 1.0f, 1.0f};
    plot.SetDatasetData(1, bins.data(), before.data(), 3);
    Draw();
    const int oldRow = plot.ProjectY(9.0);
    ASSERT_EQ(picture.PixelAt(plot.ProjectX(-150.0), oldRow), kYellow);
    plot.SetDatasetData(1, bins.data(), after.data(), 3);
    Draw();
    EXPECT_TRUE(plot.fullRedraw);
    // The whole row between the frame's columns is searched, as a remnant could lie anywhere along
    // the old line.
    EXPECT_FALSE(AnyPixel(picture, {plot.plotRect.left + 1, oldRow, plot.plotRect.right, oldRow + 1}, kYellow))
        << "the old histogram is gone";
    EXPECT_EQ(picture.PixelAt(plot.ProjectX(-150.0), plot.ProjectY(1.0)), kYellow);
}

TEST_F(CKPlot2DDrawingTest, LegendNotationAndTheTurnedYTitle)
{
    Prepare();
    plot.legendOn = plot.notationOn = true;
    plot.SetNumDatasets(2);
    std::vector<float> x = {0.0f, 100.0f}, y = {1.0f, 9.0f};
    plot.SetDatasetData(1, x.data(), y.data(), 2);
    // The x values serve as y here and run far past yMax; only this set's label and colour matter
    // to the test.
    plot.SetDatasetData(2, x.data(), x.data(), 2);
    plot.SetDatasetLabel(1, "Real");
    plot.SetDatasetLabel(2, "Imaginary");
    plot.SetDatasetColor(PlotRed, 1);
    plot.SetDatasetColor(PlotGreen, 2);
    plot.SetTopRightNotation("notation");
    Draw();
    const plat::Rect r = Plot();
    // The legend and notation need room above the plot, so its top is at 27 instead of the 20 it
    // has without them.
    ASSERT_EQ(r.top, 27);
    const plat::Rect above{client.left, client.top, client.right, r.top};
    // Both labels in their data set's colours above the plot, the first at its left.
    EXPECT_TRUE(AnyPixel(picture, {r.left, client.top, r.left + 40, r.top}, kRed));
    EXPECT_TRUE(AnyPixel(picture, above, kGreen));
    EXPECT_TRUE(AnyPixel(picture, {r.right - 60, client.top, r.right + 1, r.top}, kYellow));
    // The y title reads upwards in the 14 pixels left of x = left - 44.
    int top = 1000, bottom = -1, left = 1000, right = -1;
    // Finds the box around all pixels that are not background. The scan goes 14 columns further
    // right than the title may reach, so a title or axis label out of its place widens the box and
    // fails the checks below.
    for (int y0 = client.top; y0 < client.bottom; ++y0)
        for (int x0 = client.left; x0 < r.left - 30; ++x0)
            if (picture.PixelAt(x0, y0) != kBlack) {
                top = std::min(top, y0);
                bottom = std::max(bottom, y0);
                left = std::min(left, x0);
                right = std::max(right, x0);
            }
    // bottom is still -1 if nothing was found, and the sizes below would mean nothing.
    ASSERT_GE(bottom, 0) << "no y title";
    EXPECT_GT(bottom - top, 3 * (right - left)) << "the title stands upright";
    EXPECT_LE(right, r.left - 44);
    EXPECT_GE(left, r.left - 44 - 14);
    // The title is centred on the plot's height, not on the client rectangle's.
    EXPECT_NEAR((top + bottom) / 2.0, (r.top + r.bottom) / 2.0, 3.0);
}

TEST_F(CKPlot2DDrawingTest, DrawingStopsAtTheFirstBadDataSet)
{
    Prepare();
    plot.SetNumDatasets(2);
    std::vector<float> x = {0.0f, 100.0f}, y = {2.0f, 2.0f};
    plot.SetDatasetData(1, x.data(), y.data(), 2);
    plot.SetDatasetData(2, x.data(), y.data(), 2);
    plot.SetDatasetColor(PlotRed, 1);
    plot.SetDatasetColor(static_cast<PlotColor>(7), 2); // accepted until drawn
    // One painter serves the whole test, since each step goes on with the same drawing.
    plat::Painter dc(picture);
    plot.DrawAll(dc);
    EXPECT_TRUE(lvtest::RaisesError([&] { plot.PlotData(dc); }, "Invalid color for plotting data.",
                                    "CKPlot2D::PlotDataWithLines"));
    // The sets are plotted in order, so the first is already on the picture when the second one's
    // colour is refused.
    EXPECT_TRUE(AnyPixel(picture, client, kRed)) << "the first data set stays drawn";

    // A data set in use without data.
    plot.SetNumDatasets(3);
    // The second set is mended so that plotting reaches the third, which has no data.
    plot.SetDatasetColor(PlotRed, 2);
    EXPECT_TRUE(lvtest::RaisesError([&] { plot.PlotData(dc); }, "Null pointer to x data.",
                                    "CKPlot2D::PlotData"));
    plot.SetNumDatasets(2);
    // Set directly in the member. With the legend on and a label to draw, DrawLegend is the first
    // to use this colour and refuses it before data are plotted.
    plot.datasetColor[0] = static_cast<PlotColor>(-1);
    plot.legendOn = true;
    plot.SetDatasetLabel(1, "bad");
    EXPECT_TRUE(lvtest::RaisesError([&] { plot.DrawAll(dc); }, "Invalid color.", "CKPlot2D::DrawLegend"));
    // Zero is out of range for the count too, and the bar drawing checks it for itself.
    plot.numDatasets = 0;
    EXPECT_TRUE(lvtest::RaisesError([&] { plot.PlotDataWithBars(dc); }, "Invalid number of data sets.",
                                    "CKPlot2D::PlotDataWithBars"));
    plot.numDatasets = 1;
    // The bad colour and the legend are still in place, yet the axis type is what gets reported:
    // the layout is worked out before the legend is drawn.
    plot.yAxisType = static_cast<AxisType>(19);
    EXPECT_TRUE(lvtest::RaisesError([&] { plot.DrawAll(dc); }, "Invalid axis type.",
                                    "CKPlot2D::CalcPlotArea"));
}

TEST_F(CKPlot2DDrawingTest, LongLinesJoinAcrossProjectionBlocks)
{
    // 100,000 points from the bottom-left to the top-right corner: the
    // drawn line is the same unbroken diagonal as from two points.
    Prepare();
    plot.gridOn = false;
    const int n = 100000;
    std::vector<double> x(n);
    std::vector<float> y(n);
    for (int k = 0; k < n; ++k) {
        // Dividing by n - 1 puts the last point exactly on 100, the corner where the two-point
        // line ends.
        x[k] = 100.0 * k / (n - 1);
        y[k] = static_cast<float>(10.0 * k / (n - 1));
    }
    plot.SetDatasetData(1, x.data(), y.data(), n);
    Draw();
    plat::Picture two(340, 220, kOutside);
    // Only the maxima are set below, so the comparison relies on the minima of a new plot being
    // the zeros that Prepare sets.
    CKPlot2D reference;
    reference.SetClientRect(client);
    reference.autoscaleXOn = reference.autoscaleYOn = false;
    reference.xMax = 100.0;
    reference.yMax = 10.0;
    reference.xAxisType = AxisTime;
    reference.yAxisType = AxisAmplitude;
    reference.gridOn = false;
    float x2[2] = {0.0f, 100.0f}, y2[2] = {0.0f, 10.0f};
    reference.SetDatasetData(1, x2, y2, 2);
    {
        plat::Painter dc(two);
        reference.DrawAll(dc);
        reference.PlotData(dc);
    }
    // The rows of both corners are left out; in every row between them the diagonal must have at
    // least one pixel, or the joins have a gap.
    for (int row = 21; row < 175; ++row) {
        int a = 0, b = 0;
        for (int col = 80; col < 290; ++col) {
            // Each comparison adds one for a yellow pixel, which counts them per row.
            a += picture.PixelAt(col, row) == kYellow;
            b += two.PixelAt(col, row) == kYellow;
        }
        ASSERT_GE(a, 1) << "gap in row " << row;
        // Many short pieces may round to other columns than one long line, so a difference of two
        // pixels in a row is allowed.
        ASSERT_LE(std::abs(a - b), 2) << "row " << row;
    }
}

TEST_F(CKPlot2DDrawingTest, ALineBeginsAnewWhereItsDataSetSaysAndNowhereElse)
{
    // Three runs at y = 5 with gaps between them in x: 0..30, 40..60 and
    // 70..100. The second run starts on the first point of the second
    // projection block, the third inside the fourth. Told where each run
    // begins, the line leaves the gaps empty; a new copy of the data forgets
    // the breaks and joins the runs.
    Prepare();
    plot.gridOn = false;
    // The lengths add up to 100,000, with the second run starting at index 32767 and the third at
    // 52767.
    const int runs[3] = {32767, 20000, 47233};
    const double from[3] = {0.0, 40.0, 70.0}, to[3] = {30.0, 60.0, 100.0};
    std::vector<double> x;
    std::vector<float> y;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < runs[r]; ++k) {
            // Dividing by one less than the run's length puts its first and last point exactly on
            // the ends given above.
            x.push_back(from[r] + (to[r] - from[r]) * k / (runs[r] - 1));
            y.push_back(5.0f);
        }
    const int n = static_cast<int>(x.size());
    plot.SetDatasetData(1, x.data(), y.data(), n);
    // A break is the index of the first point of a new run. It has to be set after the data, since
    // setting data drops the breaks.
    plot.SetDatasetLineBreaks(1, {runs[0], runs[0] + runs[1]});
    Draw();
    const int row = plot.ProjectY(5.0);
    // Counts over three rows around the line and both end columns, so a pixel off by one row is
    // found too. The gaps are measured one unit inside their ends, clear of the runs themselves.
    auto yellowIn = [&](double a, double b) {
        return CountPixels(picture, {plot.ProjectX(a), row - 1, plot.ProjectX(b) + 1, row + 2}, kYellow);
    };
    EXPECT_EQ(yellowIn(31.0, 39.0), 0) << "first gap";
    EXPECT_EQ(yellowIn(61.0, 69.0), 0) << "second gap";
    // Each run's columns, but for the last point, which a line leaves out
    // (as the desktop draws a line to a point).
    auto columns = [&](double a, double b) { return plot.ProjectX(b) - plot.ProjectX(a); };
    // For the first run that is column 80 to 143, so 63 pixels.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(yellowIn(from[k], to[k]), columns(from[k], to[k])) << "run " << k;

    // In any order, with indexes that start no run (the first point, past
    // the end) among them: the same.
    picture = plat::Picture(340, 220, kOutside);
    plot.SetDatasetLineBreaks(1, {n + 5, runs[0] + runs[1], 0, runs[0], n});
    Draw();
    EXPECT_EQ(yellowIn(31.0, 39.0), 0) << "first gap";
    EXPECT_EQ(yellowIn(61.0, 69.0), 0) << "second gap";
    EXPECT_EQ(yellowIn(0.0, 30.0), columns(0.0, 30.0));

    picture = plat::Picture(340, 220, kOutside);
    // The same arrays again, but no breaks after them: the gaps must now be bridged, giving 290 -
    // 80 = 210 pixels.
    plot.SetDatasetData(1, x.data(), y.data(), n);
    Draw();
    EXPECT_EQ(yellowIn(0.0, 100.0), columns(0.0, 100.0)) << "one line again";
    // Only one data set is in use here, so number 2 is refused.
    EXPECT_TRUE(lvtest::RaisesError([&] { plot.SetDatasetLineBreaks(2, {1}); }, "Invalid data set number.",
                                    "CKPlot2D::SetDatasetLineBreaks"));
}

TEST_F(CKPlot2DDrawingTest, ATypicalChartAsPng)
{
    // Left in the build folder for a person to look at.
    plat::Picture chart(640, 400, kBlack);
    CKPlot2D iq;
    iq.SetClientRect({0, 0, 640, 400});
    iq.SetNumDatasets(2);
    iq.legendOn = iq.notationOn = true;
    iq.xAxisType = AxisTime;
    iq.yAxisType = AxisAmplitude;
    const int n = 400;
    std::vector<double> t(n);
    std::vector<float> re(n), im(n);
    for (int k = 0; k < n; ++k) {
        // The times run from 2.5 ms to about 4.5 ms, which is what makes the axis title come out
        // in msec below.
        t[k] = 2.5e-3 + k * 5e-6;
        re[k] = static_cast<float>(0.8 * std::cos(k * 0.05) * std::exp(-k / 600.0));
        im[k] = static_cast<float>(0.8 * std::sin(k * 0.05) * std::exp(-k / 600.0));
    }
    iq.SetDatasetData(1, t.data(), re.data(), n);
    iq.SetDatasetData(2, t.data(), im.data(), n);
    iq.SetDatasetLabel(1, "Real");
    iq.SetDatasetLabel(2, "Imaginary");
    iq.SetDatasetColor(PlotGreen, 2);
    iq.SetTopRightNotation("Time Origin = 05-Mar-2024 14:03:21.250000");
    {
        // The painter is gone before the picture is saved.
        plat::Painter dc(chart);
        iq.DrawAll(dc);
        iq.PlotData(dc);
    }
    EXPECT_EQ(iq.xTitle, "Time (msec)");
    // The curves stay within 0.8 either way, and autoscaling widens that to round limits of -1 and
    // 1.
    EXPECT_EQ(iq.yMin, -1.0);
    EXPECT_EQ(iq.yMax, 1.0);
    EXPECT_TRUE(chart.SavePng(lvtest::PictureFolder() + "/plot2d_time_domain.png"));

    plat::Picture paper(640, 400, kBlack);
    CKPlot2D hist;
    hist.SetClientRect({0, 0, 640, 400});
    // The second chart swaps the dark scheme for a white background with black text, as on paper.
    hist.SetSchemeColors(PlotBlack, PlotWhite);
    hist.legendOn = true;
    hist.xAxisType = AxisPowerDbm;
    hist.yAxisType = AxisProbability;
    hist.drawLines[0] = false;
    hist.drawBars[0] = true;
    hist.SetDatasetColor(PlotBlue, 1);
    std::vector<float> bins(51), pct(51);
    for (int k = 0; k < 51; ++k) {
        // 51 bins in steps of 5, from -200 to 50.
        bins[k] = -200.0f + 5.0f * k;
        pct[k] = static_cast<float>(37.0 * std::exp(-std::pow((bins[k] + 60.0) / 12.0, 2)));
    }
    hist.SetDatasetData(1, bins.data(), pct.data(), 51);
    hist.SetDatasetLabel(1, "Instantaneous");
    {
        plat::Painter dc(paper);
        hist.DrawAll(dc);
        hist.PlotData(dc);
    }
    EXPECT_EQ(hist.yMin, 0.0);
    // The peak of 37 at -60 is rounded up to 40, while the lower limit of a probability axis stays
    // at 0.
    EXPECT_EQ(hist.yMax, 40.0);
    EXPECT_TRUE(paper.SavePng(lvtest::PictureFolder() + "/plot2d_histogram.png"));
}

} // namespace
