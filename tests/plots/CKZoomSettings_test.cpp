// The rubber band of the mouse tools and the ranges and ratios a drag gives.
#include "plots/CKZoomSettings.h"

#include "platform/Window.h"

#include <gtest/gtest.h>

namespace {

// A drag from (x0, y0) to (x1, y1) in a tool.
CKZoomSettings Dragged(ToolMode mode, int x0, int y0, int x1, int y1, plat::Window& owner)
{
    CKZoomSettings z;
    z.mode = mode;
    z.StartRubberBand(owner, x0, y0);
    z.TrackRubberBand(owner, x1, y1);
    z.EndRubberBand({x1, y1});
    return z;
}

TEST(CKZoomSettingsTest, TheBandFollowsTheDragAndOnlyADragOfMoreThanFivePixelsCounts)
{
    plat::Window owner;
    CKZoomSettings z;
    z.TrackRubberBand(owner, 10, 10);
    EXPECT_EQ(z.bandRect, plat::Rect{}) << "no band without a drag";
    z.StartRubberBand(owner, 100, 80);
    EXPECT_EQ(z.bandRect, (plat::Rect{100, 80, 101, 81}));
    EXPECT_EQ(owner.GetRubberBand(), z.bandRect);
    z.TrackRubberBand(owner, 40, 120);
    EXPECT_EQ(z.bandRect, (plat::Rect{40, 80, 100, 120})) << "normalised";
    EXPECT_EQ(owner.GetRubberBand(), z.bandRect);
    z.EraseRubberBand(owner);
    EXPECT_EQ(z.bandRect, plat::Rect{});
    EXPECT_TRUE(owner.GetRubberBand().IsEmpty());

    const struct {
        int dx, dy;
        bool counts;
    } cases[] = {{5, 5, false}, {-5, -5, false}, {6, 0, true}, {0, 6, true}, {-6, 2, true}, {0, 0, false}};
    for (const auto& c : cases) {
        CKZoomSettings d;
        d.StartRubberBand(owner, 200, 150);
        EXPECT_EQ(d.EndRubberBand({200 + c.dx, 150 + c.dy}), c.counts) << c.dx << "," << c.dy;
        EXPECT_EQ(d.applied, c.counts);
        EXPECT_FALSE(d.dragging);
        EXPECT_EQ(d.endX, 200 + c.dx);
        EXPECT_FALSE(d.EndRubberBand({0, 0})) << "no drag to end";
    }
    // Once applied, a short drag later keeps the flag.
    CKZoomSettings d = Dragged(ToolZoomIn, 10, 10, 40, 40, owner);
    d.StartRubberBand(owner, 10, 10);
    EXPECT_FALSE(d.EndRubberBand({12, 12}));
    EXPECT_TRUE(d.applied);
}

TEST(CKZoomSettingsTest, ZoomInMapsTheDragOntoTheLimits)
{
    plat::Window owner;
    // A plot from 60 to 570 pixels with x limits 0 to 10: the drag from 150
    // back to 100 gives 400/509 to 900/509.
    CKZoomSettings z = Dragged(ToolZoomIn, 150, 30, 100, 130, owner);
    ASSERT_TRUE(z.CalcXRange(60, 570, 0.0, 10.0));
    EXPECT_DOUBLE_EQ(z.newXMin, 400.0 / 509.0);
    EXPECT_DOUBLE_EQ(z.newXMax, 900.0 / 509.0);
    // y from a plot 10..165 with limits -90..10: rows 30 and 130.
    ASSERT_TRUE(z.CalcYRange(10, 165, -90.0, 10.0));
    EXPECT_DOUBLE_EQ(z.newYMax, 10.0 - 20.0 * 100.0 / 154.0);
    EXPECT_DOUBLE_EQ(z.newYMin, 10.0 - 120.0 * 100.0 / 154.0);
    // Ratios: the part of the plot the drag covers, limited to the plot.
    int offset = -1;
    ASSERT_TRUE(z.CalcXZoomRatio(60, 570, offset));
    EXPECT_DOUBLE_EQ(z.xRatio, 50.0 / 510.0);
    EXPECT_EQ(offset, 570 - 150);
    CKZoomSettings wide = Dragged(ToolZoomIn, 20, 30, 600, 200, owner);
    ASSERT_TRUE(wide.CalcXZoomRatio(60, 570, offset));
    EXPECT_DOUBLE_EQ(wide.xRatio, 1.0);
    EXPECT_EQ(offset, 0);
    ASSERT_TRUE(wide.CalcYZoomRatio(10, 165, offset));
    EXPECT_DOUBLE_EQ(wide.yRatio, 135.0 / 155.0);
    EXPECT_EQ(offset, 0);

    // A y zoom on a range of 1e-6 never gives a span below 1e-4.
    CKZoomSettings tiny = Dragged(ToolZoomIn, 100, 20, 120, 100, owner);
    ASSERT_TRUE(tiny.CalcYRange(10, 165, 0.0, 1e-6));
    EXPECT_NEAR(tiny.newYMax - tiny.newYMin, 1e-4, 1e-12);

    // The time selection maps x the same way, but y zooms out.
    CKZoomSettings sel = Dragged(ToolTimeSelect, 150, 30, 100, 130, owner);
    ASSERT_TRUE(sel.CalcXRange(60, 570, 0.0, 10.0));
    EXPECT_DOUBLE_EQ(sel.newXMax, 900.0 / 509.0);
    ASSERT_TRUE(sel.CalcYRange(10, 165, 0.0, 10.0));
    EXPECT_EQ(sel.newYMin, -5.0);
    ASSERT_TRUE(sel.CalcXZoomRatio(60, 570, offset));
    EXPECT_EQ(sel.xRatio, 2.0);
}

TEST(CKZoomSettingsTest, ZoomOutDoublesTheSpanAndNothingComesBeforeADrag)
{
    CKZoomSettings z;
    z.mode = ToolZoomOut;
    EXPECT_FALSE(z.CalcXRange(60, 570, 0.0, 1.0));
    EXPECT_FALSE(z.CalcYRange(10, 165, 0.0, 1.0));
    int offset = 7;
    EXPECT_FALSE(z.CalcXZoomRatio(60, 570, offset));
    EXPECT_EQ(offset, 7);
    EXPECT_EQ(z.newYMin, -900.0);

    z.applied = true;
    const struct {
        double min, max, newMin, newMax;
    } cases[] = {{0.0, 1.0, -2.0, 3.0}, {0.0, 10.0, -5.0, 15.0}, {0.0, 2.0, -2.0, 4.0}, {-90.0, 10.0, -140.0, 60.0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(z.CalcXRange(60, 570, c.min, c.max));
        EXPECT_EQ(z.newXMin, c.newMin) << c.min << ".." << c.max;
        EXPECT_EQ(z.newXMax, c.newMax);
        ASSERT_TRUE(z.CalcYRange(10, 165, c.min, c.max));
        EXPECT_EQ(z.newYMin, c.newMin);
        EXPECT_EQ(z.newYMax, c.newMax);
    }
    ASSERT_TRUE(z.CalcYZoomRatio(10, 165, offset));
    EXPECT_EQ(z.yRatio, 2.0);
    EXPECT_EQ(offset, 0);
}

} // namespace
