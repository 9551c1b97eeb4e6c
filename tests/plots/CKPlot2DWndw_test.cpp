// The 2-D plot window base on a worker, as the plot manager runs it: the
// picture, the mouse tools, the value pop-up, the colour schemes, the image,
// print, clipboard and data commands and the Axes Limits results.
#include "plots/CKPlot2DLimitsDlg.h"
#include "plots/CKPlot2DWndw.h"

#include "PlotWindowHarness.h"
#include "common/ExpectError.h"
#include "common/RunCommand.h"
#include "common/TempFolder.h"
#include "framework/CKError.h"
#include "framework/CKNumberText.h"
#include "platform/Picture.h"
#include "resources/LVResourceIds.h"
#include "signal/CKNumeric.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

namespace {

using lvtest::Mouse;
using plat::MouseEvent;
namespace mouse = plat::mouse;

// Pixels compare as 0xRRGGBB values. kGrey is the grid, kYellow the colour of data set 1 on the
// screen scheme, and kGreen is what PlotGreen draws, which is why it is 0x00b400 and not full
// green.
constexpr plat::Rgb kBlack = 0x000000, kWhite = 0xffffff, kGrey = 0x808080, kYellow = 0xffff00,
                    kGreen = 0x00b400, kBlue = 0x0000ff;

// What the Axes Limits dialog was shown.
struct LimitsShown {
    // TestPlot::RunDialog fills this struct by position, from a braced list. Moving a member here
    // without moving its value there would put, say, yMax into barWidth with no error from the
    // compiler, since the first five are all doubles.
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0, barWidth = 0;
    bool xAuto = false, yAuto = false, xEditable = false, yEditable = false, bars = false;
    std::string xTitle, yTitle, unit;
};

// A plot window as the derived windows make one: the time views' items in
// its menu, and hooks that write down what the base calls.
class TestPlot : public CKPlot2DWndw {
public:
    // One entry for each ApplyZoomRectangle call, holding the point it was given, so the size
    // tells how many clicks or drags counted as a zoom.
    std::vector<plat::Point> zooms;
    // The hooks below raise these on the plot's own thread, so the tests read them inside OnOwner.
    // They run from creation on: areaChanges is already 1 once the window has been made.
    int selectionStarts = 0, timeDialogs = 0, recomputes = 0, areaChanges = 0, playbackControls = 0;
    // The (min, max) pairs passed to ApplyYLimits, in order of the calls, also when the new limits
    // are too close to the old ones to count as a new plot area.
    std::vector<std::pair<double, double>> appliedY;
    // Answers the Axes Limits dialog as the user would (after seeing it).
    std::function<int(CKPlot2DLimitsDlg&)> answerLimits;
    // Copied before answerLimits runs, so it holds what the plot offered and not what the answer
    // typed over it.
    LimitsShown limitsShown;

    using CKPlot2DWndw::AnyBars;
    using CKPlot2DWndw::DrawWholeChart;
    using CKPlot2DWndw::OnMenuCommand;

protected:
    // Create calls this when the base has already put its own items in contextMenu, so the entries
    // added here come after them.
    bool OnCreate() override
    {
        contextMenu.push_back(plat::MenuItem::Separator());
        // The loop counts on the ids from ID_PLOT_TD_LOG_MAG to ID_PLOT_TD_IQ_VS_TIME being
        // consecutive. The selection tests look these items up by id to see which are enabled.
        for (int id = res::ID_PLOT_TD_LOG_MAG; id <= res::ID_PLOT_TD_IQ_VS_TIME; ++id)
            contextMenu.push_back(plat::MenuItem::Command(id, "view " + std::to_string(id)));
        return true;
    }
    // Stands in for a derived window's zoom. It works out the new ranges but leaves xMin, xMax,
    // yMin and yMax as they are, so a test reads the outcome from zoomSettings, and repeated zooms
    // start from the same limits.
    bool ApplyZoomRectangle(int x, int y) override
    {
        zooms.push_back({x, y});
        // The y range is worked out after the x range has succeeded; when CalcXRange returns
        // false, CalcYRange is not called and newYMin and newYMax keep their earlier values.
        return zoomSettings->CalcXRange(plotRect.left, plotRect.right, xMin, xMax) &&
               zoomSettings->CalcYRange(plotRect.top, plotRect.bottom, yMin, yMax);
    }
    void OnTimeSelectionStart() override { ++selectionStarts; }
    void ShowTimeInputDialog() override { ++timeDialogs; }
    void Recompute() override { ++recomputes; }
    void OnPlotAreaChanged() override { ++areaChanges; }
    void OnPlaybackControl() override { ++playbackControls; }
    // Writes the call down and then passes it to the base, because the tests also check that yMin
    // really changed.
    void ApplyYLimits(double min, double max) override
    {
        appliedY.push_back({min, max});
        CKPlot2DWndw::ApplyYLimits(min, max);
    }
    // Takes the place of a modal dialog. With answerLimits set, the Axes Limits dialog is answered
    // at once by that function, and its return value (kAccepted or kCancelled) becomes the
    // dialog's result.
    int RunDialog(plat::Dialog& dialog) override
    {
        auto* limits = dynamic_cast<CKPlot2DLimitsDlg*>(&dialog);
        // The cast gives null for a dialog of another type. Those, and an Axes Limits dialog with
        // no answer prepared, go to the base.
        if (!limits || !answerLimits)
            return CKPlot2DWndw::RunDialog(dialog);
        // The order must match the members of LimitsShown. This comes before the answer because
        // answerLimits edits the same dialog object.
        limitsShown = {limits->xMin,      limits->xMax,      limits->yMin,     limits->yMax,
                       limits->barWidth,  limits->xAuto,     limits->yAuto,    limits->xEditable,
                       limits->yEditable, limits->barsPresent, limits->xTitle, limits->yTitle,
                       limits->xUnitText};
        return answerLimits(*limits);
    }
};

using lvtest::Tone;

// Each test gets a visible 600 x 405 plot that lives on the owner thread. Its fields are read and
// set inside OnOwner; simulated input is sent from the test thread, followed by Settle before the
// result is looked at.
class CKPlot2DWndwTest : public lvtest::PlotWindowFixture {
protected:
    void SetUp() override
    {
        // The base comes first, since OnOwner needs the thread that the fixture sets up.
        PlotWindowFixture::SetUp();
        OnOwner([&] {
            plot = std::make_unique<TestPlot>();
            // The rectangle is 600 pixels wide and 405 high, and the pixel positions in the tests
            // rest on that size: the plot area becomes {60, 10, 570, 370}, which leaves 60 pixels
            // at the left, 10 at the top, 30 at the right and 35 at the bottom.
            ASSERT_TRUE(plot->Create("Current Time Domain", {10, 10, 610, 415}));
            plot->ShowWindow(true);
        });
    }
    void TearDown() override
    {
        // The window is destroyed on the thread that made it, and before the base takes that
        // thread down; the reverse of SetUp.
        OnOwner([&] { plot.reset(); });
        PlotWindowFixture::TearDown();
    }
    // The tone as I and Q against time, drawn.
    void DrawTone()
    {
        // The second data set gets its own colour so that a pixel test can tell Q from I.
        // PlotNewData comes last, when the axes, data and colours it draws are all in place.
        OnOwner([&] {
            plot->SetNumDatasets(2);
            plot->xAxisType = AxisTime;
            plot->yAxisType = AxisAmplitude;
            plot->SetDatasetData(1, tone.t.data(), tone.i.data(), Tone::kN);
            plot->SetDatasetData(2, tone.t.data(), tone.q.data(), Tone::kN);
            plot->SetDatasetColor(PlotGreen, 2);
            plot->PlotNewData();
        });
        Settle();
    }
    // Press and release at one point with no move between them, so a tool that needs a drag sees a
    // distance of zero.
    void Click(unsigned button, plat::Point at)
    {
        plot->SimulateMouse(Mouse(MouseEvent::Down, button, at.x, at.y));
        plot->SimulateMouse(Mouse(MouseEvent::Up, button, at.x, at.y));
    }
    // The move carries button 0, as it reports a position and not a press. The release is at the
    // same point as the move, so the band and the end of the drag agree.
    void Drag(plat::Point from, plat::Point to)
    {
        plot->SimulateMouse(Mouse(MouseEvent::Down, mouse::Left, from.x, from.y));
        plot->SimulateMouse(Mouse(MouseEvent::Move, 0, to.x, to.y));
        plot->SimulateMouse(Mouse(MouseEvent::Up, mouse::Left, to.x, to.y));
    }
    // The pointer is fetched on the owner thread, and the pixels can then be read on the test
    // thread. The shared pointer keeps that picture alive after the plot has gone on to a new one,
    // which lets a test compare before and after.
    std::shared_ptr<const plat::Picture> Picture()
    {
        std::shared_ptr<const plat::Picture> p;
        OnOwner([&] { p = plot->Picture(); });
        return p;
    }
    // The prompter's record grows through the whole test and is not cleared between steps, so a
    // later count includes the earlier calls: a second menu in a test is menus[1] and the size is
    // then 2.
    std::vector<plat::ScriptedPrompter::Call> CallsOf(plat::ScriptedPrompter::Call::Kind kind)
    {
        std::vector<plat::ScriptedPrompter::Call> out;
        for (auto& c : prompter.Calls())
            if (c.kind == kind)
                out.push_back(c);
        return out;
    }

    // Made in SetUp and reset in TearDown, both on the owner thread, so nothing is left here for
    // the fixture's destructor to destroy on the test thread.
    std::unique_ptr<TestPlot> plot;
    Tone tone;
    lvtest::TempFolder dir;
};

TEST_F(CKPlot2DWndwTest, CreationGivesAHiddenPlotWithItsPictureMenuAndValuePopUp)
{
    std::unique_ptr<TestPlot> fresh;
    OnOwner([&] {
        fresh = std::make_unique<TestPlot>();
        ASSERT_TRUE(fresh->Create("Current Spectrum", {10, 10, 410, 310}));
        // A second Create on a window that exists must fail and leave the first one usable; the
        // checks that follow run on the same object.
        EXPECT_FALSE(fresh->Create("again", {0, 0, 10, 10}));
        EXPECT_FALSE(fresh->IsWindowVisible());
        EXPECT_FALSE(fresh->centerRelativeFreq);
        // An id of 0 with an empty text stands for a separator, which the loop below checks
        // through the separator flag. The order is part of what is tested.
        const std::vector<std::pair<int, std::string>> want = {
            {res::ID_PLOT_COPY_IMAGE, "Copy Image"},      {res::ID_PLOT_SAVE_IMAGE, "Save Image..."},
            {res::ID_PLOT_PRINT_IMAGE, "Print Image..."}, {0, ""},
            {res::ID_PLOT_SAVE_DATA, "Save Data..."},     {0, ""},
            {res::ID_PLOT_SCREEN_COLORS, "Screen Color Scheme"},
            {res::ID_PLOT_PAPER_COLORS, "Paper Color Scheme"},
            {0, ""},
            {res::ID_PLOT_PLAYBACK_CONTROL, "Playback Control..."},
            {0, ""},
            {res::ID_PLOT_AXES_LIMITS, "Axes Limits..."}};
        // At least this many, not exactly: the items from TestPlot::OnCreate come after the
        // base's. It is an ASSERT because the loop indexes contextMenu up to want.size().
        ASSERT_GE(fresh->contextMenu.size(), want.size());
        for (std::size_t k = 0; k < want.size(); ++k) {
            EXPECT_EQ(fresh->contextMenu[k].id, want[k].first) << k;
            EXPECT_EQ(fresh->contextMenu[k].text, want[k].second) << k;
            EXPECT_EQ(fresh->contextMenu[k].separator, want[k].first == 0) << k;
        }
        EXPECT_TRUE(plat::FindMenuItem(fresh->contextMenu, res::ID_PLOT_SCREEN_COLORS)->checked);
        EXPECT_FALSE(plat::FindMenuItem(fresh->contextMenu, res::ID_PLOT_PAPER_COLORS)->checked);
        EXPECT_EQ(fresh->contextMenu.back().id, res::ID_PLOT_TD_IQ_VS_TIME) << "the derived items follow";
        // A black picture of the client size.
        const auto picture = fresh->Picture();
        EXPECT_EQ(picture->Width(), fresh->GetClientRect().Width());
        EXPECT_EQ(picture->Height(), fresh->GetClientRect().Height());
        EXPECT_EQ(picture->PixelAt(200, 150), kBlack);
        // Compares pointers: the picture handed to the screen is the very one the plot holds, not
        // a copy with equal pixels.
        EXPECT_EQ(fresh->Presented(), picture);
        // The value pop-up: a hidden child over the plot.
        ASSERT_TRUE(fresh->valueWindow);
        EXPECT_EQ(fresh->valueWindow->GetParent(), fresh.get());
        EXPECT_FALSE(fresh->valueWindow->IsWindowVisible());
        EXPECT_EQ(fresh->valueWindow->GetWindowRect(), CKPlot2DValueWndw::kInitialRect);
    });
    // The close box only hides the plot, and the manager sees it inactive.
    OnOwner([&] {
        fresh->ShowWindow(true);
        // Set by hand so that the false seen after the close can only come from the close itself.
        fresh->plotActive = true;
    });
    fresh->SimulateClose();
    Settle();
    OnOwner([&] {
        EXPECT_FALSE(fresh->IsWindowVisible());
        EXPECT_FALSE(fresh->plotActive);
        EXPECT_TRUE(fresh->IsCreated());
        // fresh is a local of the test thread. Without this reset on the owner thread, the window
        // would be destroyed on the wrong thread at the end of the test.
        fresh.reset();
    });
}

TEST_F(CKPlot2DWndwTest, AToneAsIAndQAgainstTimeHasItsGridWhereTheLimitsPutIt)
{
    DrawTone();
    const auto picture = Picture();
    plat::Rect r;
    OnOwner([&] {
        r = plot->plotRect;
        EXPECT_EQ(plot->xTitle, "Time (msec)");
        EXPECT_EQ(plot->yMin, -0.5);
        EXPECT_EQ(plot->yMax, 0.5);
        EXPECT_EQ(plot->Presented(), picture);
    });
    // The pixel positions below are worked out from these four numbers, so the test stops here
    // when they differ. The area is 510 wide and 360 high, which divides evenly into ten parts
    // each way.
    ASSERT_EQ(r, (plat::Rect{60, 10, 570, 370}));
    EXPECT_TRUE(picture->SavePng(lvtest::PictureFolder() + "/plot2d_window_tone_iq.png"));
    // The ten divisions of 51 pixels across and 36 down.
    for (int k = 1; k <= 9; ++k) {
        // For k = 1 this is column 111, and the row below is 370 - 36 = 334, counted upwards from
        // the bottom edge. k stops at 9 because 0 and 10 fall on the frame.
        const int column = 60 + 51 * k;
        const int row = 370 - 36 * k;
        int greyDown = 0, greyBeside = 0, greyAcross = 0, greyBelow = 0;
        // The scans start one pixel inside and stop before the far edge, so the frame is not
        // counted along with the grid.
        for (int y = r.top + 1; y < r.bottom; ++y) {
            greyDown += picture->PixelAt(column, y) == kGrey;
            greyBeside += picture->PixelAt(column + 1, y) == kGrey;
        }
        for (int x = r.left + 1; x < r.right; ++x) {
            greyAcross += picture->PixelAt(x, row) == kGrey;
            greyBelow += picture->PixelAt(x, row + 1) == kGrey;
        }
        // The traces cross the grid lines; beside them only the nine lines
        // across are grey.
        EXPECT_GT(greyDown, r.Height() / 2) << "column " << column;
        // The exact count does two jobs: it shows that all nine lines of the other direction are
        // there, and that the line at this column is one pixel wide. A line two pixels wide would
        // give hundreds.
        EXPECT_EQ(greyBeside, 9) << "beside column " << column;
        EXPECT_GT(greyAcross, r.Width() / 2) << "row " << row;
        EXPECT_EQ(greyBelow, 9) << "below row " << row;
    }
    // Both traces, the background in the corners.
    EXPECT_TRUE(lvtest::AnyPixel(*picture, r, kYellow));
    EXPECT_TRUE(lvtest::AnyPixel(*picture, r, kGreen));
    for (plat::Point corner : {plat::Point{0, 0}, plat::Point{599, 0}, plat::Point{0, 404}, plat::Point{599, 404}})
        EXPECT_EQ(picture->PixelAt(corner.x, corner.y), kBlack) << corner.x << "," << corner.y;
    // I starts at its top (0.5) at the left edge, Q in the middle.
    EXPECT_EQ(picture->PixelAt(60, 10), kYellow);
    EXPECT_EQ(picture->PixelAt(60, 190), kGreen);
}

TEST_F(CKPlot2DWndwTest, AToneAsADbmSpectrumPeaksAtOneKilohertz)
{
    const lvtest::ToneSpectrum spectrum;
    const std::vector<double>& freq = spectrum.freq;
    const std::vector<float>& dbm = spectrum.dbm;
    const int n = static_cast<int>(freq.size());
    OnOwner([&] {
        // The axis types are set before PlotNewData, which picks the titles and the y limits
        // checked below from them.
        plot->xAxisType = AxisFrequency;
        plot->yAxisType = AxisMagnitudeDbm;
        plot->SetDatasetData(1, freq.data(), dbm.data(), n);
        plot->PlotNewData();
    });
    Settle();
    const auto picture = Picture();
    OnOwner([&] {
        EXPECT_EQ(plot->xTitle, "Frequency (kHz)");
        EXPECT_EQ(plot->yTitle, "Magnitude (dBm)");
        EXPECT_EQ(plot->yMin, -90.0);
        EXPECT_EQ(plot->yMax, 10.0);
    });
    EXPECT_TRUE(picture->SavePng(lvtest::PictureFolder() + "/plot2d_window_tone_spectrum.png"));
    // The peak: 20 log10(0.5) + 10 = 3.98 dBm at 1 kHz, near the top.
    const int column = static_cast<int>(std::lround(60 + (1000.0 + 4096.0) / (8192.0 - 8.0) * 510));
    // 3.98 dBm is 93.98 above the bottom limit of -90, out of 100 dB: 370 - 0.9398 * 360 = 31.67,
    // so row 32. The column above comes out the same way: 5096 / 8184 of 510 pixels is 317.57,
    // plus 60, so 378.
    const int peakRow = static_cast<int>(std::lround(370 - (3.98 + 90.0) / 100.0 * 360));
    // One pixel to each side and two up and down allow for rounding in the projection: columns 377
    // to 379 and rows 30 to 34.
    EXPECT_TRUE(lvtest::AnyPixel(*picture, {column - 1, peakRow - 2, column + 2, peakRow + 3}, kYellow));
    // The area ends just above the tolerance band, at row 28, and starts at 61, 11 to keep clear
    // of the frame.
    EXPECT_FALSE(lvtest::AnyPixel(*picture, {61, 11, 570, peakRow - 3}, kYellow)) << "nothing above the peak";
    // The grid rows every 10 dB above the noise, the corners in the background.
    for (int k = 4; k <= 9; ++k)
        EXPECT_GT(lvtest::CountPixels(*picture, {61, 370 - 36 * k, 570, 371 - 36 * k}, kGrey), 250) << k;
    EXPECT_EQ(picture->PixelAt(0, 0), kBlack);
    EXPECT_EQ(picture->PixelAt(599, 404), kBlack);
}

TEST_F(CKPlot2DWndwTest, ADragZoomsFromSixPixelsAndZoomOutActsOnEveryClick)
{
    DrawTone();
    OnOwner([&] { plot->SetToolMode(ToolZoomIn); });
    // While the drag runs, the band follows it and the mouse is held.
    plot->SimulateMouse(Mouse(MouseEvent::Down, mouse::Left, 200, 200));
    // The drag goes right by 6 pixels and up by 20, so its start is not the top left corner of the
    // band.
    plot->SimulateMouse(Mouse(MouseEvent::Move, 0, 206, 180));
    Settle();
    // The band has its corners sorted: from (200, 200) to (206, 180) the top is 180 and the bottom
    // 200. An unsorted rectangle would have a negative height and count as empty.
    EXPECT_EQ(Shown(*plot)->rubberBand, (plat::Rect{200, 180, 206, 200}));
    OnOwner([&] { EXPECT_TRUE(plot->HasCapture()); });
    plot->SimulateMouse(Mouse(MouseEvent::Up, mouse::Left, 206, 180));
    Settle();
    EXPECT_TRUE(Shown(*plot)->rubberBand.IsEmpty());
    OnOwner([&] {
        EXPECT_FALSE(plot->HasCapture());
        ASSERT_EQ(plot->zooms.size(), 1u) << "6 pixels zoom";
        // The hook is given the point of the release. The start of the drag is not passed; it is
        // kept in zoomSettings, from which the ranges are worked out.
        EXPECT_EQ(plot->zooms[0], (plat::Point{206, 180}));
        // The new x range: (200 - 60) and (206 - 60) of 509 pixels of 10 ms.
        EXPECT_DOUBLE_EQ(plot->zoomSettings->newXMin, 140 * 0.01 / 509);
        // 146 * 0.01 / 509 is about 2.87 msec. The divisor is one less than the width of 510, so
        // the last pixel inside the plot stands for the full 10 msec. The value pop-up divides by
        // a different number.
        EXPECT_DOUBLE_EQ(plot->zoomSettings->newXMax, 146 * 0.01 / 509);
    });
    // Five pixels both ways, first down and right, then up and left, so the threshold is tested
    // for either sign of the distance.
    Drag({300, 150}, {305, 155});
    Drag({300, 150}, {295, 145});
    // A press outside the plot starts nothing.
    Drag({20, 20}, {300, 300});
    Settle();
    OnOwner([&] {
        EXPECT_EQ(plot->zooms.size(), 1u) << "5 pixels do not zoom";
        EXPECT_FALSE(plot->HasCapture());
    });
    EXPECT_TRUE(Shown(*plot)->rubberBand.IsEmpty());

    // Zoom out: every release inside the plot, without a drag.
    OnOwner([&] { plot->SetToolMode(ToolZoomOut); });
    Click(mouse::Left, {300, 200});
    Click(mouse::Left, {300, 200});
    // x = 20 is left of the plot's edge at 60, and y = 380 is below its bottom at 370.
    Click(mouse::Left, {20, 380}); // outside
    Settle();
    OnOwner([&] {
        // One zoom from the first drag and two from the clicks inside. The clicks have no movement
        // at all, so the six pixel threshold does not apply to this tool.
        ASSERT_EQ(plot->zooms.size(), 3u);
        // Each end moves out by 2, half of the span of 4: -0.5 - 2 = -2.5 and 0.5 + 2 = 2.5. The
        // second click gives the same numbers as the first because TestPlot does not write the new
        // range into yMin and yMax.
        EXPECT_EQ(plot->zoomSettings->newYMin, -2.5) << "a span of 1 counts as 4";
        EXPECT_EQ(plot->zoomSettings->newYMax, 2.5);
        EXPECT_FALSE(plot->HasCapture());
    });
}

TEST_F(CKPlot2DWndwTest, TheTimeSelectionStaysAndARightClickInsideItAsksForTheTimes)
{
    DrawTone();
    OnOwner([&] {
        // With this set, the band survives the release of the button. In the zoom test, which does
        // not set it, the band is empty after the release.
        plot->keepSelection = true;
        plot->SetToolMode(ToolTimeSelect);
    });
    Drag({150, 100}, {300, 250});
    Settle();
    OnOwner([&] {
        EXPECT_EQ(plot->selectionStarts, 1);
        // A time selection goes through ApplyZoomRectangle like a zoom does, in addition to the
        // OnTimeSelectionStart call.
        EXPECT_EQ(plot->zooms.size(), 1u);
        EXPECT_FALSE(plot->HasCapture());
        // The plot decides from this rectangle whether a right click falls inside the selection,
        // so the clicks below at (200, 200) and (400, 300) are chosen to lie on either side of its
        // edges.
        EXPECT_EQ(plot->zoomSettings->bandRect, (plat::Rect{150, 100, 300, 250}));
    });
    EXPECT_EQ(Shown(*plot)->rubberBand, (plat::Rect{150, 100, 300, 250})) << "the selection stays on screen";

    // Inside the selection: the time dialog, no menu.
    Click(mouse::Right, {200, 200});
    Settle();
    OnOwner([&] { EXPECT_EQ(plot->timeDialogs, 1); });
    EXPECT_TRUE(CallsOf(plat::ScriptedPrompter::Call::Menu).empty());
    // Outside it: the menu, with the views other than log magnitude off.
    Click(mouse::Right, {400, 300});
    Settle();
    auto menus = CallsOf(plat::ScriptedPrompter::Call::Menu);
    ASSERT_EQ(menus.size(), 1u);
    // The menu position is in the plot's own coordinates, the same as the mouse point, and goes
    // together with the window handle on the next line.
    EXPECT_EQ(menus[0].menu.at, std::optional<plat::Point>(plat::Point{400, 300}));
    EXPECT_EQ(menus[0].menu.window, plot->Handle());
    EXPECT_TRUE(plat::FindMenuItem(menus[0].menu.items, res::ID_PLOT_TD_LOG_MAG)->enabled);
    // Starts at the id after log magnitude and again relies on the ids being consecutive.
    for (int id = res::ID_PLOT_TD_PHASE; id <= res::ID_PLOT_TD_IQ_VS_TIME; ++id)
        EXPECT_FALSE(plat::FindMenuItem(menus[0].menu.items, id)->enabled) << id;

    // A new drag replaces the kept selection; clearing the plot takes it away.
    Drag({100, 50}, {120, 80});
    Settle();
    EXPECT_EQ(Shown(*plot)->rubberBand, (plat::Rect{100, 50, 120, 80}));
    OnOwner([&] { plot->ClearPlot(); });
    Settle();
    EXPECT_TRUE(Shown(*plot)->rubberBand.IsEmpty());
    EXPECT_EQ(Picture()->PixelAt(300, 200), kBlack) << "the bare background";

    // In another tool the views come back.
    OnOwner([&] { plot->SetToolMode(ToolValue); });
    // The same point opened the time dialog earlier. Now the selection is gone and the value tool
    // is in use, so the click gives the menu, and timeDialogs stays at 1.
    Click(mouse::Right, {200, 200});
    Settle();
    menus = CallsOf(plat::ScriptedPrompter::Call::Menu);
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_TRUE(plat::FindMenuItem(menus[1].menu.items, res::ID_PLOT_TD_PHASE)->enabled);
    OnOwner([&] { EXPECT_EQ(plot->timeDialogs, 1); });
}

TEST_F(CKPlot2DWndwTest, TheValuePopUpFollowsTheMouseWhileTheButtonIsDown)
{
    DrawTone();
    // (315, 187) lies half way across and about half way down.
    plot->SimulateMouse(Mouse(MouseEvent::Down, mouse::Left, 315, 100));
    Settle();
    OnOwner([&] {
        const CKPlot2DValueWndw& v = *plot->valueWindow;
        EXPECT_TRUE(v.IsWindowVisible());
        EXPECT_TRUE(plot->valueTracking);
        // 255 of 511 parts of 10 msec is about 4.99 msec. The pop-up divides by the width plus
        // one, 510 + 1, and y by the height plus one: 0.5 - 90 / 361 is about 0.2507.
        EXPECT_DOUBLE_EQ(v.xValue, 0.01 * (315 - 60) / 511.0);
        EXPECT_DOUBLE_EQ(v.yValue, 0.5 - 1.0 * (100 - 10) / 361.0);
        EXPECT_EQ(v.xAxisType, AxisTime);
        EXPECT_EQ(v.yAxisType, AxisAmplitude);
        EXPECT_EQ(v.YText(), "Amplitude = " + CKNumberText::FormatFixed(v.yValue, 6));
        // The stored value stays in seconds and is multiplied by 1000 for the text only, so xValue
        // can be compared in the units of the data.
        EXPECT_EQ(v.XText(), "Time (msec) = " + CKNumberText::FormatFixed(v.xValue * 1e3, 6));
        // Left of the point, centred on it.
        EXPECT_EQ(v.GetWindowRect(), (plat::Rect{315 - 175 - 12, 100 - 21, 315 - 12, 100 - 21 + 43}));
    });
    // Near the left edge it opens to the right; near the bottom it stays inside.
    plot->SimulateMouse(Mouse(MouseEvent::Move, 0, 70, 395));
    Settle();
    OnOwner([&] {
        // The point is (70, 395). On the left the window would start at 70 - 175 - 12 = -117, so
        // it goes to the right, at 70 + 13 = 83. Centred, it would end at 395 - 21 + 43 = 417,
        // below the client height of 405, so its bottom is held at 404. The point is also below
        // the plot area, so tracking goes on outside it.
        EXPECT_EQ(plot->valueWindow->GetWindowRect(), (plat::Rect{83, 405 - 1 - 43, 83 + 175, 404}));
        EXPECT_EQ(plot->valueWindow->point, (plat::Point{70, 395}));
    });
    const plat::WindowSnapshot* pop = Shown(*plot->valueWindow);
    // Shown can give null for a window that is not on display, and the lines below read through
    // the pointer.
    ASSERT_NE(pop, nullptr);
    EXPECT_TRUE(pop->visible);
    EXPECT_EQ(pop->parent, plot->Handle());
    ASSERT_TRUE(pop->picture);
    EXPECT_EQ(pop->picture->PixelAt(5, 20), plat::syscolour::Window);
    // Counts pixels with little red as text on the light background. The scan keeps a few pixels
    // from the edges so that a border does not add to the count.
    int dark = 0;
    for (int y = 4; y < 40; ++y)
        for (int x = 10; x < 170; ++x)
            dark += plat::RedOf(pop->picture->PixelAt(x, y)) < 100;
    EXPECT_GT(dark, 100) << "the two lines of text";
    pop->picture->SavePng(lvtest::PictureFolder() + "/plot2d_value_popup.png");

    plot->SimulateMouse(Mouse(MouseEvent::Up, mouse::Left, 70, 395));
    Settle();
    OnOwner([&] {
        EXPECT_FALSE(plot->valueWindow->IsWindowVisible());
        EXPECT_FALSE(plot->valueTracking);
    });
    // A relative-frequency axis reads relative to the reference.
    OnOwner([&] {
        plot->xAxisType = AxisRelativeFreq;
        plot->referenceFreq = 1e6;
        double x = 0, y = 0;
        // The top left corner has an offset of zero on both axes, so the results are exactly xMin
        // less the reference and yMax, and can be compared without a tolerance.
        plot->ValueAt({60, 10}, x, y);
        EXPECT_EQ(x, plot->xMin - 1e6);
        EXPECT_EQ(y, plot->yMax);
    });
}

// For a 175 x 43 window the left edge is x - 187. At x = 187 that is 0 and still fits; at 186 it
// would be -1, so the window moves to x + 13 = 199. The top is y - 21, kept at 1 or more, and the
// bottom is kept at the parent's bottom less 1: for y = 390 the window would end at 412, so it is
// moved up to 356 to 399.
TEST(CKPlot2DValueWndwTest, PlacementKeepsThePopUpBesideThePointAndInsideTheParent)
{
    const struct {
        plat::Point at;
        int parentBottom;
        plat::Rect placed;
    } cases[] = {
        {{300, 200}, 400, {113, 179, 288, 222}}, // left of the point, centred
        {{187, 200}, 400, {0, 179, 175, 222}},   // just fits on the left
        {{186, 200}, 400, {199, 179, 374, 222}}, // one pixel less: to the right
        {{300, 10}, 400, {113, 1, 288, 44}},     // the top stays on the parent
        {{300, 390}, 400, {113, 356, 288, 399}}, // the bottom too
    };
    for (const auto& c : cases)
        EXPECT_EQ(CKPlot2DValueWndw::PlaceNearPoint(c.at, 175, 43, c.parentBottom), c.placed)
            << c.at.x << "," << c.at.y;
}

TEST_F(CKPlot2DWndwTest, ToolsOtherThanTheValueToolKeepTheYLimitsAndGiveThemBack)
{
    DrawTone();
    OnOwner([&] {
        // The test is about SetToolMode turning autoscaling off, so it means nothing unless
        // autoscaling is on to begin with.
        ASSERT_TRUE(plot->autoscaleYOn);
        // Leaving the value tool saves the current y limits and stops autoscaling, so that new
        // data does not undo a zoom.
        plot->SetToolMode(ToolZoomIn);
        EXPECT_FALSE(plot->autoscaleYOn);
        EXPECT_EQ(plot->savedYMin, -0.5);
        EXPECT_EQ(plot->savedYMax, 0.5);
        EXPECT_EQ(plot->zoomSettings->mode, ToolZoomIn);
        // The cursor of the tool over the plot, the arrow elsewhere.
        EXPECT_EQ(plat::CursorAt(plot->BuildSnapshot().cursorZones, plot->GetCursor(), {300, 200}),
                  plat::Cursor::ZoomIn);
        // x = 20 lies in the label margin, left of the plot's edge at 60. The tool's cursor
        // belongs to a zone over the plot area, and GetCursor supplies the one used elsewhere.
        EXPECT_EQ(plat::CursorAt(plot->BuildSnapshot().cursorZones, plot->GetCursor(), {20, 200}),
                  plat::Cursor::Arrow);
        // A zoom changes the limits; another zoom tool keeps the saved ones.
        plot->yMin = -0.1;
        plot->yMax = 0.2;
        plot->SetToolMode(ToolZoomOut);
        // Going from one zoom tool to another must not save again: the limits are -0.1 and 0.2 by
        // now, and the ones from before the zoom would be lost.
        EXPECT_EQ(plot->savedYMin, -0.5);
        // An unknown mode is ignored and the tool in use stays.
        plot->SetToolMode(42); // no such tool
        EXPECT_EQ(plot->toolMode, ToolZoomOut);
        // Going back to the value tool puts the saved limits in place of the zoomed ones.
        plot->SetToolMode(ToolValue);
        EXPECT_EQ(plot->yMin, -0.5);
        EXPECT_EQ(plot->yMax, 0.5);
        EXPECT_FALSE(plot->autoscaleYOn) << "autoscaling stays off";
        EXPECT_EQ(plat::CursorAt(plot->BuildSnapshot().cursorZones, plot->GetCursor(), {300, 200}),
                  plat::Cursor::CrossHair);
        plot->SetToolMode(ToolTimeSelect);
        EXPECT_EQ(plat::CursorAt(plot->BuildSnapshot().cursorZones, plot->GetCursor(), {300, 200}),
                  plat::Cursor::TimeSelect);
    });
}

TEST_F(CKPlot2DWndwTest, TheColourSchemesRepaintTheChart)
{
    DrawTone();
    auto before = Picture();
    EXPECT_EQ(before->PixelAt(2, 2), kBlack);
    plot->SimulateCommand(res::ID_PLOT_PAPER_COLORS);
    Settle();
    auto paper = Picture();
    // Compares pointers: a repaint makes a new picture and leaves the one that before still holds
    // untouched, so code that kept the old picture can go on reading it.
    EXPECT_NE(paper, before);
    EXPECT_EQ(paper->PixelAt(2, 2), kWhite);
    // The strip below the plot area, which ends at row 370, holds the labels of the x axis. On
    // white paper they have to turn black to be seen.
    EXPECT_TRUE(lvtest::AnyPixel(*paper, {0, 372, 600, 405}, kBlack)) << "black labels";
    EXPECT_TRUE(lvtest::AnyPixel(*paper, {61, 11, 570, 370}, kYellow)) << "two data sets keep their colours";
    EXPECT_TRUE(lvtest::AnyPixel(*paper, {61, 11, 570, 370}, kGreen));
    EXPECT_EQ(Shown(*plot)->picture, paper);
    OnOwner([&] {
        EXPECT_TRUE(plot->paperScheme);
        EXPECT_FALSE(plot->screenScheme);
        EXPECT_TRUE(plat::FindMenuItem(plot->contextMenu, res::ID_PLOT_PAPER_COLORS)->checked);
        EXPECT_FALSE(plat::FindMenuItem(plot->contextMenu, res::ID_PLOT_SCREEN_COLORS)->checked);
        // With one data set the trace turns blue on paper and yellow on screen.
        plot->SetNumDatasets(1);
        // Called directly, so it must redraw by itself: the picture checked below has blue in it
        // without a PlotNewData in between.
        plot->SetPaperColorScheme();
        EXPECT_EQ(plot->datasetColor[0], PlotBlue);
        // The first and the eighth entry are checked because the scheme recolours the whole array,
        // not just the one data set in use.
        EXPECT_EQ(plot->datasetColor[7], PlotBlue);
    });
    EXPECT_TRUE(lvtest::AnyPixel(*Picture(), {61, 11, 570, 370}, kBlue));
    plot->SimulateCommand(res::ID_PLOT_SCREEN_COLORS);
    Settle();
    auto screen = Picture();
    EXPECT_EQ(screen->PixelAt(2, 2), kBlack);
    EXPECT_TRUE(lvtest::AnyPixel(*screen, {61, 11, 570, 370}, kYellow));
    EXPECT_FALSE(lvtest::AnyPixel(*screen, {61, 11, 570, 370}, kBlue));
    OnOwner([&] {
        EXPECT_TRUE(plot->screenScheme);
        EXPECT_TRUE(plat::FindMenuItem(plot->contextMenu, res::ID_PLOT_SCREEN_COLORS)->checked);
    });
}

// The extension is compared without regard to case and must come after a dot, so "png" becomes
// "png.png". Filters 1 to 4 mean bmp, jpg, gif and png; 0 acts as 1 and 9 as 4. ".jpeg" is not the
// filter's ".jpg", so the extension is added after it.
TEST(CKPlot2DWndwNamesTest, SaveImageAddsTheFiltersExtensionUnlessTheNameHasIt)
{
    const struct {
        const char* chosen;
        int filter;
        const char* saved;
    } cases[] = {
        {"/t/plot.png", 4, "/t/plot.png"}, {"/t/plot.png", 1, "/t/plot.png.bmp"},
        {"/t/plot.BMP", 1, "/t/plot.BMP"}, {"/t/plot.JpG", 2, "/t/plot.JpG"},
        {"/t/plot", 3, "/t/plot.gif"},     {"png", 4, "png.png"},
        {"", 1, ".bmp"},                   {"/t/plot.jpeg", 2, "/t/plot.jpeg.jpg"},
        {"/t/plot", 0, "/t/plot.bmp"},     {"/t/plot", 9, "/t/plot.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CKPlot2DWndw::ImageFileName(c.chosen, c.filter), c.saved) << c.chosen << " " << c.filter;
}

TEST_F(CKPlot2DWndwTest, SaveImageWritesTheFourFormatsAndReportsAFolderItCannotWrite)
{
    DrawTone();
    const struct {
        const char* name;
        int filter;
        const char* file;
        const char* kind; // what file(1) calls it
    } cases[] = {
        {"a.bmp", 1, "a.bmp", "PC bitmap"},
        {"b", 2, "b.jpg", "JPEG image data"},
        {"c.GIF", 3, "c.GIF", "GIF image data"},
        {"d.png", 4, "d.png", "PNG image data"},
        {"e.png", 1, "e.png.bmp", "PC bitmap"},
    };
    for (const auto& c : cases) {
        // The path and filter wait in the prompter until the command asks for a file, so they are
        // pushed before the command is sent.
        prompter.PushPath(dir.File(c.name), c.filter);
        plot->SimulateCommand(res::ID_PLOT_SAVE_IMAGE);
        Settle();
        const std::string path = dir.File(c.file);
        std::string kind;
        // The file is judged by its content and not by its extension, so a bitmap written under a
        // ".jpg" name would be noticed. The command must succeed, which also shows that the file
        // exists under the expected name.
        ASSERT_EQ(lvtest::RunCommand("file -b " + lvtest::ShellQuote(path), kind), 0) << kind;
        EXPECT_NE(kind.find(c.kind), std::string::npos) << c.file << ": " << kind;
        // The file command writes the size with spaces for some formats and without them for
        // others, so both spellings are accepted.
        EXPECT_TRUE(kind.find("600 x 405") != std::string::npos || kind.find("600x405") != std::string::npos)
            << c.file << ": " << kind;
    }
    const auto saves = CallsOf(plat::ScriptedPrompter::Call::SaveFile);
    ASSERT_EQ(saves.size(), 5u);
    EXPECT_EQ(saves[0].file.filter, CKPlot2DWndw::kImageFilter);
    // The dialog knows only the name before its extension is added: the
    // plot asks itself, about the name it writes.
    EXPECT_FALSE(saves[0].file.overwritePrompt);
    EXPECT_TRUE(saves[0].file.pathMustExist);
    EXPECT_TRUE(saves[0].file.defaultName.empty());
    EXPECT_TRUE(CallsOf(plat::ScriptedPrompter::Call::Box).empty());

    // A folder that cannot take the file: the error report says where.
    const std::string missing = dir.File("missing/plot.png");
    prompter.PushPath(missing, 4);
    plot->SimulateCommand(res::ID_PLOT_SAVE_IMAGE);
    Settle();
    const auto boxes = CallsOf(plat::ScriptedPrompter::Call::Box);
    // ASSERT, since the next lines read boxes[0]. The five saves before this one brought up no
    // box, so this one belongs to the failed save.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].box.caption, "Processing Error");
    EXPECT_NE(boxes[0].box.text.find("could not be saved in \"" + missing + "\""), std::string::npos)
        << boxes[0].box.text;
    // Cancel writes nothing and says nothing.
    plot->SimulateCommand(res::ID_PLOT_SAVE_IMAGE);
    Settle();
    // No path was pushed for this command, which the prompter answers as a cancelled dialog. The
    // count is still 1, from the failure before.
    EXPECT_EQ(CallsOf(plat::ScriptedPrompter::Call::Box).size(), 1u);
}

// "BMP" chosen for "e.png" with e.png.bmp there: the question names
// e.png.bmp; No brings the dialog back with that name, Yes replaces it, and
// e.png, which nobody was asked about, stays.
TEST_F(CKPlot2DWndwTest, SaveImageAsksAboutTheFileItWritesWhenThatIsThere)
{
    DrawTone();
    const std::string typed = dir.File("e.png"), written = dir.File("e.png.bmp");
    // The two files start with different contents, so the end of the test can tell which of them
    // was written.
    lvtest::WriteWholeFile(typed, "keep");
    lvtest::WriteWholeFile(written, "old");
    prompter.PushPath(typed, 1);
    prompter.PushAnswer(plat::Answer::No);
    plot->SimulateCommand(res::ID_PLOT_SAVE_IMAGE);
    Settle();
    // The second path is pushed only after the first command has finished. After No the dialog
    // opens again, and a path already waiting would have answered that one instead of the second
    // command.
    prompter.PushPath(typed, 1);
    prompter.PushAnswer(plat::Answer::Yes);
    plot->SimulateCommand(res::ID_PLOT_SAVE_IMAGE);
    Settle();

    const auto boxes = CallsOf(plat::ScriptedPrompter::Call::Box);
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.box.text, written + " already exists.\nDo you want to replace it?");
        EXPECT_EQ(box.box.caption, "Save As");
        EXPECT_EQ(box.box.buttons, plat::Buttons::YesNo);
        EXPECT_EQ(box.box.owner, plot->Handle()) << "over the plot that asked";
    }
    const auto saves = CallsOf(plat::ScriptedPrompter::Call::SaveFile);
    // The first command asks for a file twice, since No reopens the dialog, which then finds no
    // path and is cancelled. The second command asks once, and Yes ends it: 2 + 1 = 3.
    ASSERT_EQ(saves.size(), 3u);
    EXPECT_EQ(saves[1].file.defaultName, written) << "No proposes the name asked about";
    EXPECT_EQ(saves[1].file.filterIndex, 1);
    EXPECT_EQ(lvtest::ReadWholeFile(typed), "keep");
    // A bitmap file begins with the letters BM, so "old" has been replaced by a real picture.
    EXPECT_EQ(lvtest::ReadWholeFile(written).substr(0, 2), "BM");
}

// A picture file in PGM form (what pdftoppm -gray writes).
struct Pgm {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
    // Rows are stored one after another from the top: in a picture 100 wide, (5, 2) is element
    // 205. There is no range check, so x and y must lie inside the picture.
    int At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Reads the binary grey form with one byte for each pixel. It returns false for a file that cannot
// be opened, another format, a maximum other than 255, or fewer pixels than the header promises. A
// header comment is not handled and makes the read fail.
bool ReadPgm(const std::string& path, Pgm& out)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    if (!(in >> magic >> out.width >> out.height >> maxValue) || magic != "P5" || maxValue != 255)
        return false;
    // Takes the single whitespace character between the header and the pixels. Without it each
    // pixel would be shifted by one and the last read would come up short.
    in.get();
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(out.pixels.data()), out.pixels.size()));
}

TEST_F(CKPlot2DWndwTest, PrintPutsTheChartFiveInchesWideInTheMiddleOfThePage)
{
    DrawTone();
    plat::PrintSetup setup;
    // An output file makes the print go to a PDF, which the test can then turn into pixels.
    setup.outputFile = dir.File("plot.pdf");
    setup.resolution = 300;
    prompter.PushPrintSetup(setup);
    plot->SimulateCommand(res::ID_PLOT_PRINT_IMAGE);
    Settle();
    const auto prints = CallsOf(plat::ScriptedPrompter::Call::Print);
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_FALSE(prints[0].print.pageNumbers);
    EXPECT_FALSE(prints[0].print.selection);
    EXPECT_TRUE(CallsOf(plat::ScriptedPrompter::Call::Box).empty());

    // The page at 50 pixels per inch: the black chart 250 x 169 pixels.
    std::string output;
    // At 50 pixels per inch five inches are 250 pixels. With -singlefile the output name gets no
    // page number, so the file is page.pgm.
    ASSERT_EQ(lvtest::RunCommand("pdftoppm -r 50 -gray -singlefile " + lvtest::ShellQuote(dir.File("plot.pdf")) +
                                     " " + lvtest::ShellQuote(dir.File("page")),
                                 output),
              0)
        << output;
    Pgm page;
    ASSERT_TRUE(ReadPgm(dir.File("page.pgm"), page));
    // In colour, for a person to look at.
    lvtest::RunCommand("pdftoppm -r 50 -png -singlefile " + lvtest::ShellQuote(dir.File("plot.pdf")) + " " +
                           lvtest::ShellQuote(lvtest::PictureFolder() + "/plot2d_printed_page"),
                       output);
    // The page is 210 mm wide: 210 / 25.4 * 50 is about 413 pixels.
    EXPECT_NEAR(page.width, 210 / 25.4 * 50, 1);
    // Starts inside out, with the left and top at their largest and the right and bottom at -1, so
    // the first dark pixel sets all four sides. With no dark pixel the width stays negative and
    // the checks below fail.
    plat::Rect ink{page.width, page.height, -1, -1};
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (page.At(x, y) < 40) {
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                // One past the pixel, so that Width and Height count the pixels themselves.
                ink.right = std::max(ink.right, x + 1);
                ink.bottom = std::max(ink.bottom, y + 1);
            }
    EXPECT_NEAR(ink.Width(), 250, 2);
    // The height follows the shape of the window: 250 * 405 / 600 = 168.75.
    EXPECT_NEAR(ink.Height(), 250 * 405 / 600.0, 2);
    // Twelve pixels, about a quarter of an inch, leave room for page margins that are not equal on
    // both sides.
    EXPECT_NEAR((ink.left + ink.right) / 2.0, page.width / 2.0, 12);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, page.height / 2.0, 12);
    // The traces are printed too: lighter pixels inside the black chart.
    int light = 0;
    // The chart is printed at 250 / 600 of its size on screen, so the 60 pixel label margin
    // becomes 25, the 35 below 15, the 30 at the right 13 and the 10 above 4. The insets are
    // larger than these and keep the white labels out of the count.
    for (int y = ink.top + 10; y < ink.bottom - 20; ++y)
        for (int x = ink.left + 30; x < ink.right - 15; ++x)
            light += page.At(x, y) > 100;
    EXPECT_GT(light, 200);

    // A printer that cannot start: the error report, with the reason.
    setup.outputFile = dir.File("missing/plot.pdf");
    // The setup is pushed again because the first one was used up by the first print.
    prompter.PushPrintSetup(setup);
    plot->SimulateCommand(res::ID_PLOT_PRINT_IMAGE);
    Settle();
    const auto boxes = CallsOf(plat::ScriptedPrompter::Call::Box);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].box.text.find("The plot could not be printed"), std::string::npos) << boxes[0].box.text;
    EXPECT_NE(boxes[0].box.text.find("missing/plot.pdf"), std::string::npos) << boxes[0].box.text;
}

// The scripted prompter, with a clipboard that takes nothing.
class NoClipboard : public plat::Prompter {
public:
    // Keeps a reference, so inner must live longer than this object. Messages, files and menus go
    // on to it, so the error box that follows a refused copy still ends up in the scripted
    // prompter's record.
    explicit NoClipboard(plat::Prompter& inner) : inner_(inner) {}
    plat::Answer MessageBox(const plat::MessageBoxRequest& r) override { return inner_.MessageBox(r); }
    std::optional<plat::FileChoice> ChooseFile(const plat::FileDialogRequest& r) override
    {
        return inner_.ChooseFile(r);
    }
    std::optional<int> PopupMenu(const plat::PopupMenuRequest& r) override { return inner_.PopupMenu(r); }
    // Reports failure without passing the content on, so a refused copy adds nothing to the inner
    // record.
    bool SetClipboard(const plat::ClipboardContent&) override { return false; }

private:
    plat::Prompter& inner_;
};

TEST_F(CKPlot2DWndwTest, CopyImagePutsThePictureAndItsDrawingOnTheClipboard)
{
    DrawTone();
    plot->SimulateCommand(res::ID_PLOT_COPY_IMAGE);
    Settle();
    const auto copies = CallsOf(plat::ScriptedPrompter::Call::Clipboard);
    ASSERT_EQ(copies.size(), 1u);
    // The clipboard gets the same picture object that the plot shows, compared by pointer.
    EXPECT_EQ(copies[0].clipboard.picture, Picture());
    const std::string& svg = copies[0].clipboard.svg;
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("Lumivra Plot"), std::string::npos);
    EXPECT_NE(svg.find("polyline"), std::string::npos) << "the traces as lines";
    lvtest::WriteWholeFile(dir.File("copy.svg"), svg);
    std::string output;
    // xmllint ends with 0 when the text is well-formed XML, which the searches for single words
    // above cannot show.
    EXPECT_EQ(lvtest::RunCommand("xmllint --noout " + lvtest::ShellQuote(dir.File("copy.svg")), output), 0)
        << output;

    // A clipboard that takes nothing: the error report.
    NoClipboard refusing(prompter);
    // Put in place for one command. Settle must come before the scripted prompter is installed
    // again, or the command could run with that one, and the install must come before refusing
    // goes out of scope.
    plat::Prompter::Install(&refusing);
    plot->SimulateCommand(res::ID_PLOT_COPY_IMAGE);
    Settle();
    plat::Prompter::Install(&prompter);
    const auto boxes = CallsOf(plat::ScriptedPrompter::Call::Box);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].box.text.find("could not be copied to the clipboard"), std::string::npos);
}

TEST_F(CKPlot2DWndwTest, SaveDataWritesTheChosenFileAndReportsWhatFails)
{
    DrawTone();
    const std::string path = dir.File("tone.dat");
    prompter.PushPath(path);
    plot->SimulateCommand(res::ID_PLOT_SAVE_DATA);
    Settle();
    const auto saves = CallsOf(plat::ScriptedPrompter::Call::SaveFile);
    ASSERT_EQ(saves.size(), 1u);
    // The plot's title: ".txt" alone would name a hidden file.
    EXPECT_EQ(saves[0].file.defaultName, "Current Time Domain.txt");
    EXPECT_EQ(saves[0].file.filter, CKPlot2DWndw::kDataFilter);
    EXPECT_TRUE(saves[0].file.overwritePrompt);
    const std::string text = lvtest::ReadWholeFile(path);
    // The header has the x title and then one column for each data set; both sets share the
    // Amplitude title.
    EXPECT_EQ(text.substr(0, text.find('\n')), "Time \tAmplitude\tAmplitude");
    // One line for the header and one for each sample, each ended by a newline.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), Tone::kN + 1);

    prompter.PushPath(dir.File("missing/tone.dat"));
    plot->SimulateCommand(res::ID_PLOT_SAVE_DATA);
    Settle();
    const auto boxes = CallsOf(plat::ScriptedPrompter::Call::Box);
    ASSERT_EQ(boxes.size(), 1u);
    // The box names the file and why.
    EXPECT_NE(boxes[0].box.text.find("Error creating output file \"" + dir.File("missing/tone.dat") +
                                     "\": No such file or directory."),
              std::string::npos)
        << boxes[0].box.text;
}

TEST_F(CKPlot2DWndwTest, AxesLimitsAreShownInDisplayUnitsAndAppliedInBaseUnits)
{
    DrawTone();
    // Manual x from 1 to 2 msec, y from -0.25 to 0.75.
    OnOwner([&] {
        // The answer types values in the units shown, msec for x, and turns both automatic
        // settings off.
        plot->answerLimits = [](CKPlot2DLimitsDlg& d) {
            d.xAuto = false;
            d.xMin = 1.0;
            d.xMax = 2.0;
            d.yAuto = false;
            d.yMin = -0.25;
            d.yMax = 0.75;
            return CKPlot2DLimitsDlg::kAccepted;
        };
    });
    plot->SimulateCommand(res::ID_PLOT_AXES_LIMITS);
    Settle();
    OnOwner([&] {
        const LimitsShown& s = plot->limitsShown;
        // The data ends at 0.01 s, and the dialog shows 10.
        EXPECT_DOUBLE_EQ(s.xMin, 0.0);
        EXPECT_DOUBLE_EQ(s.xMax, 10.0) << "msec";
        EXPECT_TRUE(s.xAuto);
        EXPECT_EQ(s.xTitle, "Time (msec)");
        EXPECT_EQ(s.unit, "msec");
        EXPECT_EQ(s.yMin, -0.5);
        EXPECT_EQ(s.yTitle, "Amplitude");
        EXPECT_FALSE(s.bars);
        EXPECT_FALSE(plot->autoscaleXOn);
        // 1.0 msec typed becomes 0.001 in the plot, so the factor of 1000 is undone on the way
        // back.
        EXPECT_DOUBLE_EQ(plot->xMin, 1e-3);
        EXPECT_DOUBLE_EQ(plot->xMax, 2e-3);
        ASSERT_EQ(plot->appliedY.size(), 1u);
        EXPECT_EQ(plot->appliedY[0], (std::pair<double, double>{-0.25, 0.75}));
        EXPECT_EQ(plot->areaChanges, 2) << "creation, then the new y limits";
        EXPECT_EQ(plot->xTitle, "Time (msec)");
    });
    // The chart shows in its new limits (not a bare background).
    const auto shown = Picture();
    EXPECT_TRUE(lvtest::AnyPixel(*shown, {61, 11, 570, 370}, kYellow));
    // The command has to present the redrawn picture too, not just keep it in the plot.
    EXPECT_EQ(Shown(*plot)->picture, shown);

    // Axes that may not change stay; a small y change is no new area.
    OnOwner([&] {
        // With x locked, the 5.0 typed below is dropped and xMin stays at 0.001, while the y value
        // from the same dialog is still taken.
        plot->xLimitsEditable = false;
        plot->answerLimits = [](CKPlot2DLimitsDlg& d) {
            d.xMin = 5.0;
            d.yMin = -0.245;
            return CKPlot2DLimitsDlg::kAccepted;
        };
        // Called directly, as this block already runs on the owner thread and the result can be
        // checked on the next line.
        plot->OnMenuCommand(res::ID_PLOT_AXES_LIMITS);
        EXPECT_FALSE(plot->limitsShown.xEditable);
        EXPECT_DOUBLE_EQ(plot->xMin, 1e-3);
        // -0.25 to -0.245 is a change of 0.005 on a span of 1. The limits are still applied, as
        // the second entry in appliedY shows, but the change is too small to report as a new area.
        EXPECT_EQ(plot->areaChanges, 2);
        EXPECT_EQ(plot->appliedY.size(), 2u);
        // Cancel changes nothing at all.
        plot->answerLimits = [](CKPlot2DLimitsDlg& d) {
            d.yMin = -100;
            return CKPlot2DLimitsDlg::kCancelled;
        };
        plot->OnMenuCommand(res::ID_PLOT_AXES_LIMITS);
        EXPECT_EQ(plot->appliedY.size(), 2u);
        EXPECT_EQ(plot->yMin, -0.245);
    });
}

TEST_F(CKPlot2DWndwTest, ANewBarWidthRebuildsTheBars)
{
    std::vector<float> bins = {-100.0f, -90.0f, -80.0f}, pct = {10.0f, 60.0f, 30.0f};
    OnOwner([&] {
        plot->xAxisType = AxisPowerDbm;
        plot->yAxisType = AxisProbability;
        // Lines off and bars on for the first data set, since AnyBars and the dialog's bar width
        // depend on a set drawn as bars.
        plot->drawLines[0] = false;
        plot->drawBars[0] = true;
        plot->SetDatasetData(1, bins.data(), pct.data(), 3);
        plot->PlotNewData();
        EXPECT_TRUE(plot->AnyBars());
        plot->answerLimits = [](CKPlot2DLimitsDlg& d) {
            d.barWidth = 2.0;
            return CKPlot2DLimitsDlg::kAccepted;
        };
        plot->OnMenuCommand(res::ID_PLOT_AXES_LIMITS);
        EXPECT_TRUE(plot->limitsShown.bars);
        // 5.0 is the width the plot starts with; nothing in this test has set it before.
        EXPECT_EQ(plot->limitsShown.barWidth, 5.0);
        EXPECT_EQ(plot->limitsShown.unit, "dBm");
        EXPECT_EQ(plot->barWidth, 2.0);
        // A new width calls for the bins to be worked out again, and not just for the bars to be
        // redrawn. TestPlot's Recompute just counts the calls.
        EXPECT_EQ(plot->recomputes, 1);
        // The same width within a thousandth is no change.
        plot->answerLimits = [](CKPlot2DLimitsDlg& d) {
            // The difference of 0.0015 is more than 0.001 in itself, but as a share of the width
            // of 2.0 it is 0.00075, so the comparison is relative.
            d.barWidth = 2.0015;
            return CKPlot2DLimitsDlg::kAccepted;
        };
        plot->OnMenuCommand(res::ID_PLOT_AXES_LIMITS);
        EXPECT_EQ(plot->barWidth, 2.0);
        EXPECT_EQ(plot->recomputes, 1);
    });
}

TEST_F(CKPlot2DWndwTest, ResizingMakesAPictureOfTheNewClientSize)
{
    DrawTone();
    plot->SimulateMove({10, 10, 810, 510});
    Settle();
    const auto picture = Picture();
    EXPECT_EQ(picture->Width(), 800);
    EXPECT_EQ(picture->Height(), 500);
    OnOwner([&] {
        EXPECT_EQ(plot->clientRect, (plat::Rect{0, 0, 800, 500}));
        // The margins keep their size and the plot area takes up the rest: 800 - 30 = 770 and 500
        // - 35 = 465.
        EXPECT_EQ(plot->plotRect, (plat::Rect{60, 10, 770, 465}));
        EXPECT_EQ(plot->areaChanges, 2);
    });
    // The strip starts at column 700, well to the right of the old edge at 570, so yellow here
    // means the data was drawn again for the new size.
    EXPECT_TRUE(lvtest::AnyPixel(*picture, {700, 11, 770, 465}, kYellow)) << "the chart fills the new size";
    EXPECT_EQ(Shown(*plot)->picture, picture);
}

TEST_F(CKPlot2DWndwTest, ChunksOfOneBlockAddUpAndTheNextBlockStartsAfresh)
{
    // Two chunks of one block under fixed limits, then a block of its own.
    std::vector<double> t1 = {0.0, 0.5}, t2 = {0.5, 1.0};
    std::vector<float> high = {0.8f, 0.8f}, low = {-0.8f, -0.8f};
    OnOwner([&] {
        // With autoscaling on, the second chunk would move the limits, and the first chunk's
        // pixels would no longer fit the scale.
        plot->autoscaleXOn = plot->autoscaleYOn = false;
        plot->xMin = 0.0;
        plot->xMax = 1.0;
        plot->yMin = -1.0;
        plot->yMax = 1.0;
        plot->SetDatasetData(1, t1.data(), high.data(), 2);
        plot->PlotNewData();
        plot->SetDatasetData(1, t2.data(), low.data(), 2);
        // Continue draws over what is there. The plain call before it, and the one further down,
        // start with an empty chart.
        plot->PlotNewData(CKPlot2D::DrawMode::Continue);
    });
    Settle();
    int rowHigh = 0, rowLow = 0;
    OnOwner([&] {
        // The rows come from the plot's own projection, so the check does not repeat its rounding.
        // For 0.8 the row lies near 46 and for -0.8 near 334.
        rowHigh = plot->ProjectY(0.8);
        rowLow = plot->ProjectY(-0.8);
    });
    auto picture = Picture();
    EXPECT_EQ(picture->PixelAt(100, rowHigh), kYellow) << "the first chunk stays";
    // The first chunk runs from 0 to 0.5, columns 60 to about 315, and the second from there to
    // 570. Columns 100 and 500 therefore belong to one chunk each.
    EXPECT_EQ(picture->PixelAt(500, rowLow), kYellow);
    OnOwner([&] {
        plot->SetDatasetData(1, t2.data(), low.data(), 2);
        plot->PlotNewData();
    });
    Settle();
    picture = Picture();
    // The data is the second chunk again, so column 100 has nothing of its own, and yellow there
    // could only be left over from the earlier block.
    EXPECT_NE(picture->PixelAt(100, rowHigh), kYellow) << "a new block leaves nothing behind";
    EXPECT_EQ(picture->PixelAt(500, rowLow), kYellow);
}

TEST_F(CKPlot2DWndwTest, AKeptFrameGivesTheSamePixelsAsAWholeDrawing)
{
    // The window keeps the frame, grid and labels of its last drawing and
    // copies them while nothing they show has changed.
    auto sameAsWhole = [&](const char* step) {
        OnOwner([&] {
            const auto shown = plot->Picture();
            // Filled with a colour the chart does not use, so a pixel that DrawWholeChart leaves
            // unpainted shows up as a difference and not as a match with a black background.
            plat::Picture whole(shown->Width(), shown->Height(), 0x123456);
            {
                // The inner block ends the painter before the pixels are read.
                plat::Painter dc(whole);
                plot->DrawWholeChart(dc);
            }
            int differ = 0;
            for (int y = 0; y < whole.Height(); ++y)
                for (int x = 0; x < whole.Width(); ++x)
                    differ += whole.PixelAt(x, y) != shown->PixelAt(x, y);
            EXPECT_EQ(differ, 0) << step;
        });
    };
    DrawTone();
    sameAsWhole("first drawing");
    // Twice the tone peaks at 1.0, outside the limits of -0.5 to 0.5, so autoscaling must change
    // the labels and the kept frame can no longer be used.
    std::vector<float> louder(tone.i.size());
    for (std::size_t k = 0; k < louder.size(); ++k)
        louder[k] = 2.0f * tone.i[k];
    // The steps build on one another: each changes something in the frame, grid, labels or legend
    // and leaves the rest as the step before left it. The first keeps the limits, so the kept
    // frame may be used again. A new setting that shows in the frame needs a step here.
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"the same frame, new data", [&] { plot->SetDatasetData(1, tone.t.data(), tone.q.data(), Tone::kN); }},
        {"autoscaled to new data", [&] { plot->SetDatasetData(1, tone.t.data(), louder.data(), Tone::kN); }},
        {"manual limits",
         [&] {
             plot->autoscaleYOn = false;
             plot->yMin = -3.0;
             plot->yMax = 0.25;
         }},
        {"legend and notation",
         [&] {
             plot->legendOn = plot->notationOn = true;
             plot->SetDatasetLabel(1, "I");
             plot->SetDatasetLabel(2, "Q");
             plot->SetTopRightNotation("Time Origin = 05-Mar-2024 14:03:21");
         }},
        {"another label", [&] { plot->SetDatasetLabel(2, "Imaginary"); }},
        {"another notation", [&] { plot->SetTopRightNotation("Time Origin = 06-Mar-2024"); }},
        {"no grid", [&] { plot->gridOn = false; }},
        {"a legend colour", [&] { plot->SetDatasetColor(PlotRed, 2); }},
        {"paper", [&] { plot->SetPaperColorScheme(); }},
    };
    for (const auto& step : steps) {
        OnOwner([&] {
            // The change and the redraw are one visit to the owner thread. The comparison comes
            // after it, since sameAsWhole makes its own OnOwner call.
            step.second();
            plot->PlotNewData();
        });
        sameAsWhole(step.first);
    }
}

TEST_F(CKPlot2DWndwTest, DrawingErrorsArePassedOnWithTheWindowsName)
{
    DrawTone();
    OnOwner([&] {
        // Setting the colour does not check it; the error is raised when the plot is drawn. The
        // cast is needed because 9 is not one of the named colours.
        plot->SetDatasetColor(static_cast<PlotColor>(9), 2);
        EXPECT_TRUE(lvtest::RaisesError([&] { plot->PlotNewData(); }, "Invalid color for plotting data.",
                                        "CKPlot2DWndw::PlotNewData"));
        plot->xAxisType = static_cast<AxisType>(30);
        // The location in the error names the window's method that was called, though the error
        // itself comes up further down, while drawing.
        EXPECT_TRUE(lvtest::RaisesError([&] { plot->SetPaperColorScheme(); }, "Invalid axis type.",
                                        "CKPlot2DWndw::SetPaperColorScheme"));
    });
    // From a menu command, the error report.
    plot->SimulateCommand(res::ID_PLOT_SCREEN_COLORS);
    Settle();
    const auto boxes = CallsOf(plat::ScriptedPrompter::Call::Box);
    ASSERT_EQ(boxes.size(), 1u);
    // An error raised while a menu command is handled has no caller to catch it in the test, so it
    // must end up in a message box.
    EXPECT_NE(boxes[0].box.text.find("Invalid axis type."), std::string::npos);
    // Puts a valid axis type back before TearDown, so that later drawing does not raise the error
    // again.
    OnOwner([&] { plot->xAxisType = AxisTime; });
}

TEST_F(CKPlot2DWndwTest, PlaybackControlReachesTheDerivedWindow)
{
    // The base just hands the command on through OnPlaybackControl, and TestPlot counts the call.
    plot->SimulateCommand(res::ID_PLOT_PLAYBACK_CONTROL);
    Settle();
    OnOwner([&] { EXPECT_EQ(plot->playbackControls, 1); });
}

} // namespace
