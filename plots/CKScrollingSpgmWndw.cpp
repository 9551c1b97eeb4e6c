/*
 * Shows played spectra as a scrolling picture with colour, frequency and time scales, two
 * draggable markers and zooming, and copies, saves or prints the same drawing. A spectrum enters
 * the raster as a row of colours and its time enters rowTimes; the two must stay in step, because
 * scales, markers and zoom look up times by picture row. Invalidate limits how often Paint runs,
 * and adding a spectrum requests no paint itself. Create must succeed before anything is painted.
 * In the mouse handlers an attached marker takes precedence over zooming.
 */
#include "plots/CKScrollingSpgmWndw.h"

#include "plots/CKAxisScale.h"
#include "plots/CKErrorTrail.h"
#include "plots/CKImageCommands.h"
#include "plots/CKPlot2DWndw.h"
#include "plots/CKSpgmScales.h"
#include "plots/CKTextMetrics.h"

#include "framework/CKError.h"
#include "framework/CKNumberText.h"
#include "framework/CKUnitFormat.h"
#include "platform/Prompter.h"
#include "platform/UiThread.h"
#include "resources/LVResourceIds.h"
#include "signal/CKCArrayFD.h"
#include "signal/CKNumeric.h"
#include "signal/CKSignalBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

using CKErrorTrail::Traced;
using CKErrorTrail::Reported;

// Empty rows hold kNoTime itself, not a computed value, so the exact comparison is enough.
bool IsValidTime(double t)
{
    return t != CKScrollingSpgmWndw::kNoTime;
}

// A time of day: seconds from midnight, as the labels show it.
std::string TimeOfDay(double seconds)
{
    // All the seconds go in at once and Normalize carries them over: 3725.5 becomes 1 hour, 2
    // minutes and 5.5 seconds.
    CKTime t(0, 0, seconds);
    t.Normalize();
    return t.Format(6);
}

plat::Rect Inflate(const plat::Rect& r, int dx, int dy)
{
    return {r.left - dx, r.top - dy, r.right + dx, r.bottom + dy};
}

int CentreX(const plat::Rect& r)
{
    return (r.left + r.right) / 2;
}

} // namespace

CKScrollingSpgmWndw::CKScrollingSpgmWndw() : zoomSettings(std::make_unique<CKZoomSettings>())
{
    font_.cellHeight = 14;
    // The same font turned by a quarter circle, for the titles that run upwards beside the scales.
    verticalFont_ = font_;
    verticalFont_.escapement = 900;
}

CKScrollingSpgmWndw::~CKScrollingSpgmWndw()
{
    // A paint still scheduled finds the window gone.
    alive_.reset();
}

// ---------------------------------------------------------------------------
// Creation and size

bool CKScrollingSpgmWndw::Create(const plat::Rect& windowRect, plat::Window* parent)
{
    const std::uint32_t style = plat::wstyle::Resizable | (parent ? plat::wstyle::Child : 0u);
    if (!Window::Create("Playback Spectrogram", windowRect, style, parent))
        return false;
    // The order matters: the colour table must exist before the colour bar is made from it, and
    // the menu ticks read colorMap.type. SetSize gives the raster and the row times their first
    // size, which PictureRect needs for placing the markers.
    try {
        colorMap.type = ColorMapRainbow;
        colorMap.CreateColorArray();
        colorBar_ = colorMap.MakeColorScale(kColorBarRect.Width(), kColorBarRect.Height());
        BuildContextMenu();
        const plat::Rect client = GetClientRect();
        picture_.Resize(client.Width(), client.Height(), plat::syscolour::Light3D);
        SetSize(kInitialRows, kInitialPoints);
        const plat::Rect p = PictureRect();
        for (Marker& m : markers)
            m.pos = {CentreX(p), (p.top + p.bottom) / 2};
        zoomSettings = std::make_unique<CKZoomSettings>();
        // The tool may have been chosen before the window existed, so the new zoom settings take
        // it over.
        zoomSettings->mode = static_cast<ToolMode>(toolMode);
        if (OnCreate()) {
            Paint();
            return true;
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKScrollingSpgmWndw::Create");
        e->ReportAndDelete();
    }
    // Reached both when OnCreate refuses and when a CKError was reported above, so a half-built
    // window does not stay behind.
    DestroyWindow();
    return false;
}

void CKScrollingSpgmWndw::BuildContextMenu()
{
    using plat::MenuItem;
    contextMenu = {
        MenuItem::Command(res::ID_SPGM_COPY_IMAGE, "Copy Image"),
        MenuItem::Command(res::ID_SPGM_SAVE_IMAGE, "Save Image..."),
        MenuItem::Command(res::ID_SPGM_PRINT_IMAGE, "Print Image..."),
        MenuItem::Separator(),
        MenuItem::Command(res::ID_SPGM_SAVE_DATA, "Save Data..."),
        MenuItem::Command(res::ID_SPGM_RECALL_DATA, "Recall Data..."),
        MenuItem::Separator(),
        MenuItem::Command(res::ID_SPGM_PLAYBACK_CONTROL, "Playback Control..."),
        MenuItem::Separator(),
        MenuItem::Command(res::ID_SPGM_MARKER1, "Marker 1"),
        MenuItem::Command(res::ID_SPGM_MARKER2, "Marker 2"),
        MenuItem::Command(res::ID_SPGM_MARKER_DELTA, "Marker Delta"),
        MenuItem::Separator(),
        MenuItem::Command(res::ID_SPGM_RAINBOW, "Rainbow Color Scale"),
        MenuItem::Command(res::ID_SPGM_GRAYSCALE, "Grayscale Color Scale"),
    };
    plat::CheckMenuItem(contextMenu, res::ID_SPGM_RAINBOW, colorMap.type == ColorMapRainbow);
    plat::CheckMenuItem(contextMenu, res::ID_SPGM_GRAYSCALE, colorMap.type == ColorMapGrayscale);
}

// One pixel per spectrum point and per row, unscaled. Painting and mouse handling rely on this:
// row r lies at y = bottom - 1 - r, with row 0 at the bottom.
plat::Rect CKScrollingSpgmWndw::PictureRect() const
{
    return {kPictureLeft, kPictureTop, kPictureLeft + points, kPictureTop + rows};
}

void CKScrollingSpgmWndw::GetMinWindowSize(plat::Rect* out) const
{
    if (!out)
        return;
    const plat::Rect p = PictureRect();
    const plat::Rect outer = GetWindowRect();
    const plat::Rect client = GetClientRect();
    // The sizes are worked out for the client area; the frame is the difference between the outer
    // and the client rectangle and is added so that the result is a whole window's size.
    const int frameX = outer.Width() - client.Width();
    const int frameY = outer.Height() - client.Height();
    *out = {0, 0, p.right + kScaleMargin + frameX,
            std::max(p.bottom + kScaleMargin, kMinClientHeight) + frameY};
}

// Uses the initial picture size and not the current one, so the share stays the same however the
// picture has been resized. The frame is not included.
plat::Rect CKScrollingSpgmWndw::GetLayoutShareSize() const
{
    return {0, 0, kPictureLeft + kInitialPoints + kScaleMargin,
            std::max(kPictureTop + kInitialRows + kScaleMargin, kMinClientHeight)};
}

plat::Point CKScrollingSpgmWndw::ImageSize() const
{
    const plat::Rect p = PictureRect();
    return {p.right + kScaleMargin, std::max(p.bottom + kScaleMargin, kMinImageHeight) + 1};
}

void CKScrollingSpgmWndw::OnSize(int width, int height)
{
    // The off-screen picture must match the client area before Paint draws into it. The paint runs
    // at once, without the interval that Invalidate keeps.
    picture_.Resize(width, height, plat::syscolour::Light3D);
    Reported("CKScrollingSpgmWndw::OnSize", [&] { Paint(); });
}

void CKScrollingSpgmWndw::OnShowWindow(bool show)
{
    // Makes up for a paint that Invalidate noted while the window was hidden; without it the
    // window would show an old picture until the next request.
    if (show && paintPending_)
        Reported("CKScrollingSpgmWndw::OnPaint", [&] { Paint(); });
}

void CKScrollingSpgmWndw::OnClose()
{
    // Closing hides the window without destroying it, so the rows, markers and settings are still
    // there when it is shown again.
    ShowWindow(false);
    active = false;
}

// ---------------------------------------------------------------------------
// Rows

void CKScrollingSpgmWndw::ClearRowTimes()
{
    // Must go with emptying the raster: a time left behind would let a marker or a scale label
    // refer to a black row.
    for (int i = 0; i < rowTimes.numPoints; ++i)
        rowTimes.data[i] = kNoTime;
    rowTimes.top = 0;
}

int CKScrollingSpgmWndw::ValidRowCount() const
{
    int n = 0;
    for (int i = 0; i < rowTimes.numPoints; ++i)
        n += IsValidTime(rowTimes.data[i]) ? 1 : 0;
    return n;
}

void CKScrollingSpgmWndw::AddASpectrum(const CKCSpectrumArray* spectrum, const float* dbm)
{
    Traced("CKScrollingSpgmWndw::AddASpectrum", [&] {
        // A recalled picture is held against spectra still arriving from playback; they are
        // dropped until ResetPlot releases it.
        if (holdRecalled_)
            return;
        showingRecalledData = false;
        hasData = true;
        // The model checks the spectrum and throws on null before its fields are read below. Row
        // and time are added in the same direction, so both scroll together.
        if (forward) {
            AddASpectrumForward(spectrum, scaleMax, scaleMin, dbm);
            rowTimes.AddValueForward(spectrum->blockCenterTime);
        } else {
            AddASpectrumReverse(spectrum, scaleMax, scaleMin, dbm);
            rowTimes.AddValueReverse(spectrum->blockCenterTime);
        }
        // Row times are block centres; Zoom subtracts this to reach the start of a block.
        halfBlockDuration = spectrum->blockHalfDuration;
        if (!CKDateTime::IsEqual(spectrum->timeOrigin, globalTimeOrigin, 1e-9))
            globalTimeOrigin = spectrum->timeOrigin;
        // The bottom row is the zero of the relative time scale. Once a forward picture scrolls,
        // that row changes with each spectrum and the origin moves along.
        const double row0 = rowTimes.GetValue(0);
        if (std::fabs(row0 - timeOrigin) > 1e-9)
            timeOrigin = row0;
        // Differences of up to 1 Hz are ignored. The comparison is with the value kept, not with
        // the previous spectrum, so a slow drift is taken over once it adds up: from 100.0 a start
        // of 100.8 is ignored, 101.2 is taken.
        auto take = [](double& field, double value) {
            if (std::fabs(field - value) > 1.0)
                field = value;
        };
        take(freqOrigin, spectrum->freqOrigin);
        take(referenceFreq, spectrum->referenceFreq);
        take(startFreq, spectrum->startFreq);
        take(stopFreq, spectrum->stopFreq);
    });
}

// Empties the picture and releases a recalled one. Size, markers and frequency range stay. The
// repaint comes last, because Invalidate may paint immediately and must find raster and row times
// already cleared.
void CKScrollingSpgmWndw::ResetPlot(bool repaint)
{
    Traced("CKScrollingSpgmWndw::ResetPlot", [&] {
        showingRecalledData = false;
        holdRecalled_ = false;
        currentRow = 0;
        raster.ResetContent();
        ClearRowTimes();
    });
    if (repaint)
        Invalidate();
}

void CKScrollingSpgmWndw::SetSize(int newRows, int newPoints)
{
    // An unchanged size returns early and keeps the picture untouched. A width below 1 is ignored
    // silently, whereas a row count outside the limits throws from SetBitmapSize.
    if (newPoints <= 0 || (newPoints == points && newRows == rows))
        return;
    // The rows held so far, newest first, stay in the new picture (as many
    // as it has rows, each stretched to the new width): a window that is
    // resized or tiled shows them at once, not a blank picture until new
    // spectra come.
    const int oldPoints = points;
    const int oldRows = rows;
    std::vector<int> kept;
    // Before the first sizing there are no pixels to keep, and rows can be matched with their
    // times only while both have the same count.
    if (raster.pixels && oldPoints > 0 && rowTimes.numPoints == oldRows) {
        // Forward rows grow upwards (the newest below currentRow), reverse
        // rows downwards (the newest above it).
        for (int i = 0; i < oldRows && static_cast<int>(kept.size()) < newRows; ++i) {
            // Forward with currentRow at 3 this visits rows 2, 1, 0; reverse with currentRow at 3
            // it visits 4, 5 and so on. The first row without a time ends the walk, so the kept
            // rows are contiguous.
            const int row = forward ? currentRow - 1 - i : currentRow + 1 + i;
            if (row < 0 || row >= oldRows || !IsValidTime(rowTimes.data[row]))
                break;
            kept.push_back(row);
        }
    }
    const int n = static_cast<int>(kept.size());
    // Pixels and times are copied out first because resizing blanks the raster and clearing wipes
    // the times. Entry 0 is the newest row.
    cksignal::WorkBuffer<plat::Rgb> oldPixels(n * oldPoints);
    cksignal::WorkBuffer<double> oldTimes(n);
    for (int k = 0; k < n; ++k) {
        const plat::Rgb* from = raster.GetRowPointer(kept[k]);
        std::copy(from, from + oldPoints, oldPixels.get() + static_cast<std::size_t>(k) * oldPoints);
        oldTimes.get()[k] = rowTimes.data[kept[k]];
    }
    // The raster first: a size it refuses changes nothing here.
    SetBitmapSize(newPoints, newRows);
    // The times are created anew only for another row count; a change of width alone keeps the
    // array and just clears it below.
    if (rowTimes.numPoints != newRows) {
        rowTimes.Create(newRows);
        timeOrigin = 0.0;
    }
    currentRow = 0;
    ClearRowTimes();
    if (n > 0) {
        cksignal::WorkBuffer<plat::Rgb> row(newPoints);
        for (int k = 0; k < n; ++k) {
            const plat::Rgb* from = oldPixels.get() + static_cast<std::size_t>(k) * oldPoints;
            // Takes the old column under the centre of each new one. From 4 to 8 columns, x = 1
            // gives 0.75 and so column 0, x = 7 gives 3.75 and so column 3. As x + 0.5 stays below
            // newPoints, the index stays below oldPoints.
            for (int x = 0; x < newPoints; ++x)
                row.get()[x] = from[static_cast<int>((x + 0.5) * oldPoints / newPoints)];
            // Newest at the growing end, as it was.
            const int at = forward ? n - 1 - k : newRows - n + k;
            raster.SetRow(at, row.get(), newPoints);
            rowTimes.data[at] = oldTimes.get()[k];
        }
        // The next row follows the newest one. With 3 rows kept out of 10, forward fills rows 0 to
        // 2 and goes on at 3; reverse fills 7 to 9, newest at 7, and goes on at 6. If the kept
        // rows fill the picture, this gives newRows or -1, and the next spectrum scrolls.
        currentRow = forward ? n : newRows - n - 1;
        rowTimes.top = currentRow;
        // The time scale reads from the bottom row, as each new row has it
        // (a reverse picture may have none there yet).
        if (IsValidTime(rowTimes.data[0]))
            timeOrigin = rowTimes.data[0];
    }
    // The cursor zones are built from PictureRect and would otherwise keep the old size.
    UpdateCursor();
    Invalidate();
}

void CKScrollingSpgmWndw::SetColorScale(int type)
{
    // Types other than the two maps are ignored, and choosing the current one again rebuilds
    // nothing.
    if (type == colorMap.type || (type != ColorMapRainbow && type != ColorMapGrayscale))
        return;
    // Rows already in the raster are stored as colours, so they keep the look of the old map; the
    // new table applies to spectra added from now on and to the colour bar.
    colorMap.type = static_cast<ColorMapType>(type);
    colorMap.CreateColorArray();
    plat::CheckMenuItem(contextMenu, res::ID_SPGM_RAINBOW, type == ColorMapRainbow);
    plat::CheckMenuItem(contextMenu, res::ID_SPGM_GRAYSCALE, type == ColorMapGrayscale);
    colorBar_ = colorMap.MakeColorScale(kColorBarRect.Width(), kColorBarRect.Height());
    Invalidate();
}

void CKScrollingSpgmWndw::ResetForNewFile(bool keepSettings)
{
    // With keepSettings the markers stay on at their time and frequency; otherwise both go off
    // together with the delta and their menu ticks.
    if (!keepSettings) {
        for (Marker& m : markers) {
            m.on = false;
            m.attached = false;
        }
        markerDelta = false;
        plat::CheckMenuItem(contextMenu, res::ID_SPGM_MARKER1, false);
        plat::CheckMenuItem(contextMenu, res::ID_SPGM_MARKER2, false);
        plat::CheckMenuItem(contextMenu, res::ID_SPGM_MARKER_DELTA, false);
    }
    // Scales and origin boxes are left out of the drawing until the next spectrum sets hasData
    // again.
    hasData = false;
    timeOrigin = 0.0;
    freqOrigin = 0.0;
    startFreq = 0.0;
    stopFreq = 0.0;
    ResetPlot();
}

void CKScrollingSpgmWndw::SetToolMode(int mode)
{
    // Anything but the two zoom tools counts as the value tool. A drag in progress is dropped,
    // since its rubber band belongs to the tool being left.
    toolMode = (mode == ToolZoomIn || mode == ToolZoomOut) ? mode : ToolValue;
    zoomSettings->EraseRubberBand(*this);
    zoomSettings->CancelDrag();
    zoomSettings->mode = static_cast<ToolMode>(toolMode);
    UpdateCursor();
}

// ---------------------------------------------------------------------------
// Painting

void CKScrollingSpgmWndw::Invalidate()
{
    // Set before the tests below, so a request made while the window is hidden is remembered for
    // OnShowWindow. A paint already scheduled covers later requests too, so they need no second
    // one.
    paintPending_ = true;
    if (!IsCreated() || paintScheduled_ || !IsWindowVisible())
        return;
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastPaint_);
    // Paints synchronously when the interval has passed, or when there is no thread to post to.
    // Callers must therefore have their state complete before calling Invalidate.
    if (since.count() >= kPaintIntervalMs || !GetOwner().Thread()) {
        Reported("CKScrollingSpgmWndw::OnPaint", [&] { Paint(); });
        return;
    }
    // Waits just for the rest of the interval: 10 ms after the last paint, the delay is
    // kPaintIntervalMs - 10.
    SchedulePaint(static_cast<int>(kPaintIntervalMs - since.count()));
}

void CKScrollingSpgmWndw::SchedulePaint(int delayMs)
{
    // The posted call can outlive the window, so it checks this weak pointer before touching any
    // member. The destructor resets alive_ to make it expire.
    std::weak_ptr<bool> alive = alive_;
    paintScheduled_ = GetOwner().Thread()->PostAfter(delayMs, [this, alive] {
        if (alive.expired())
            return;
        paintScheduled_ = false;
        // Nothing is painted if another path, such as OnSize, has done it meanwhile. If the window
        // was hidden, the request stays pending.
        if (paintPending_ && IsWindowVisible())
            Reported("CKScrollingSpgmWndw::OnPaint", [&] { Paint(); });
    });
}

void CKScrollingSpgmWndw::Paint()
{
    if (!IsCreated())
        return;
    // Cleared before drawing, so a request arriving during the drawing is not lost. The interval
    // is measured from the start of one paint to the start of the next.
    paintPending_ = false;
    lastPaint_ = Clock::now();
    ++paintCount_;
    plat::Picture& canvas = picture_.Canvas(false);
    canvas.Fill(plat::syscolour::Light3D);
    {
        // The painter's scope closes before the finished picture is presented to the window.
        plat::Painter dc(canvas);
        Draw(dc, PartsScreen);
    }
    picture_.PresentTo(*this);
}

// Draws the chosen parts for the screen, an image or a printout, at the same coordinates. The
// markers come after the picture, which would cover them. The font and colours set here are
// expected by the later parts, so a part that changes the font must put it back.
void CKScrollingSpgmWndw::Draw(plat::Painter& dc, unsigned parts)
{
    dc.SetFont(font_);
    dc.SetTextColour(plat::MakeRgb(0, 0, 0));
    dc.SetTextBackground(kTextBackground);
    if (parts & PartColorScale)
        PaintColorScale(dc);
    if (parts & PartPicture) {
        const plat::Rect p = PictureRect();
        raster.DrawToDC(dc, p.Width(), p.Height(), p.left, p.top);
    }
    if (parts & PartMarkers)
        PaintMarkers(dc);
    if (hasData) {
        if (parts & PartFreqScale)
            PaintXScale(dc);
        if (parts & PartTimeScale)
            PaintSpgmSideScale(dc, PictureRect(), TimeScaleLabels(), font_, verticalFont_, 3, 0);
        PaintBoxes(dc, parts);
    }
    if (parts & PartReadouts)
        PaintReadouts(dc);
}

// Returns the title as entry 0 and the six values after it. PaintColorScale relies on that order,
// because the title needs the upright font.
std::vector<CKPlotLabel> CKScrollingSpgmWndw::ColorScaleLabels(int ascent) const
{
    const plat::Rect& bar = kColorBarRect;
    std::vector<CKPlotLabel> labels;
    labels.push_back({{kColorScaleRect.left + 1, (bar.top + bar.bottom) / 2}, "Magnitude (dBm)",
                      plat::text::Center});
    // The colours of a recalled picture were made with the range stored in its file, so the scale
    // shows that range and not the current setting.
    const double lo = showingRecalledData ? fileScaleMin : scaleMin;
    const double hi = showingRecalledData ? fileScaleMax : scaleMax;
    const int decimals = std::min(CalcNumDecimals(lo, hi, 6), 1);
    // Six values from the bottom of the bar upwards: for -100 to 0 dBm they are -100, -80, -60,
    // -40, -20 and 0. Half the ascent is added because the text is placed by its baseline and
    // should be centred on its level.
    for (int d = 0; d <= 5; ++d) {
        const double value = lo + (hi - lo) * d / 5.0;
        const int y = bar.bottom - d * bar.Height() / 5 + ascent / 2;
        labels.push_back({{bar.left - 4, y}, CKNumberText::FormatFixed(value, decimals),
                          plat::text::Right | plat::text::Baseline});
    }
    // A label as long as "-101.2" reaches under the title's usual place: the
    // title then stands further left, as far as the window's edge.
    const CKTextMetrics text(font_), upward(verticalFont_);
    int labelsLeft = bar.left;
    for (std::size_t i = 1; i < labels.size(); ++i)
        labelsLeft = std::min(labelsLeft, text.Box(labels[i].at, labels[i].text, labels[i].align).left);
    labels[0].at.x = std::max(1, std::min(labels[0].at.x, labelsLeft - kTextGap - upward.Height()));
    return labels;
}

void CKScrollingSpgmWndw::PaintColorScale(plat::Painter& dc)
{
    if (colorBar_.IsNull())
        return;
    const plat::Rect& bar = kColorBarRect;
    dc.DrawPicture(bar, colorBar_);
    dc.SetPen(plat::syscolour::WindowFrame);
    dc.SetNoBrush();
    // One pixel higher and lower than the bar, so the frame's horizontal lines do not cover the
    // end colours.
    dc.DrawRect(Inflate(bar, 0, 1));
    const std::vector<CKPlotLabel> labels = ColorScaleLabels(dc.FontAscent());
    for (std::size_t i = 1; i < labels.size(); ++i)
        dc.DrawTextAt(labels[i].at, labels[i].text, labels[i].align);
    dc.SetFont(verticalFont_);
    dc.DrawTextAt(labels[0].at, labels[0].text, labels[0].align);
    // Put back for the parts drawn after this one.
    dc.SetFont(font_);
}

CKSpgmFreqScaleText CKScrollingSpgmWndw::FreqScaleText() const
{
    return SpgmFreqScaleText(PictureRect(), startFreq, stopFreq, referenceFreq, freqAxisMode, centerRelative, font_);
}

void CKScrollingSpgmWndw::PaintXScale(plat::Painter& dc)
{
    Traced("CKScrollingSpgmWndw::PaintXScale", [&] {
        PaintSpgmFreqScale(dc, PictureRect(), startFreq, stopFreq, referenceFreq, freqAxisMode, centerRelative, font_);
    });
}

std::vector<CKPlotLabel> CKScrollingSpgmWndw::TimeScaleLabels() const
{
    const plat::Rect p = PictureRect();
    const int middle = (p.top + p.bottom) / 2;
    // The upright title stands in the middle of the gap between the time
    // values of the origin boxes on its left (centred in their box, they
    // are wider than it) and the labels on its right, each as wide as a
    // time with six decimals; never left of the scale's own region.
    const CKTextMetrics upright(font_), upward(verticalFont_);
    const int timeWidth = upright.Width("00:00:00.000000");
    const int depth = upward.Height();
    const int boxesReach = CentreX(kTimeOriginRect) + timeWidth / 2 + 1;
    const int labelsReach = p.left - 5 - timeWidth;
    const int titleX = std::max(kTimeScaleLeft, (boxesReach + labelsReach - depth) / 2);
    // Along the picture's middle as far as the window's least height lets a
    // title longer than a low picture stand.
    auto along = [&](const char* title) {
        // Shifts the title just enough to fit between the top edge and the lowest usable line. If
        // it is longer than that space, it stays on the picture's middle.
        const int half = upward.Width(title) / 2 + 1;
        const int low = std::max(p.bottom + kScaleMargin, kMinClientHeight);
        return 2 * half <= low ? std::clamp(middle, half, low - half) : middle;
    };
    std::vector<CKPlotLabel> labels;
    // Without rows there is no time to label, so the title stands alone.
    if (ValidRowCount() == 0) {
        labels.push_back({{titleX, along("Relative Time (msec)")}, "Relative Time (msec)", plat::text::Center});
        return labels;
    }
    const char* title = absoluteTime ? "Time (hh:mm:ss)" : "Relative Time (hh:mm:ss)";
    labels.push_back({{titleX, along(title)}, title, plat::text::Center});
    const int height = p.Height();
    // Fewer labels for a lower picture, so they do not overlap: up to 80 rows just bottom and top,
    // up to 130 three, up to 230 six, above that eleven.
    const int step = height <= 80 ? 10 : height <= 130 ? 5 : height <= 230 ? 2 : 1;
    for (int w = 0; w <= 10; w += step) {
        // Row and y describe the same line from opposite ends. With a height of 201 and w = 4, the
        // row is 80 and y is top + 120, which is bottom - 1 - 80.
        const int row = w * (height - 1) / 10;
        const double t = rowTimes.GetValue(row);
        // A forward picture fills from the bottom, so the labels end where its rows end.
        if (!IsValidTime(t))
            break;
        const int y = RoundToInt((10 - w) * (height - 1) / 10.0 + p.top);
        std::string label;
        // Row times are seconds from globalTimeOrigin. Absolute labels add them to that date and
        // time; relative ones subtract the bottom row's time, so the lowest label reads zero.
        if (absoluteTime) {
            CKDateTime at = globalTimeOrigin;
            at.AddSeconds(t);
            at.Normalize();
            label = at.time.Format(6);
        } else {
            label = TimeOfDay(t - timeOrigin);
        }
        // The lowest label stands on its line, the last one hangs below its line and the others
        // are centred, which keeps the text within the picture's height.
        const unsigned along = w == 0 ? plat::text::Bottom : (w + step > 10 ? 0u : plat::text::VCenter);
        labels.push_back({{p.left - 5, y}, label, plat::text::Right | along});
    }
    return labels;
}

std::vector<CKPlotLabel> CKScrollingSpgmWndw::BoxLabels(int lineHeight, unsigned parts) const
{
    std::vector<CKPlotLabel> labels;
    // The title goes 2 pixels below the box's top, and each further line one line height lower,
    // centred on the box.
    auto box = [&](const plat::Rect& r, const char* title, std::initializer_list<std::string> lines) {
        const int x = CentreX(r);
        int y = r.top + 2;
        labels.push_back({{x, y}, title, plat::text::Center});
        for (const std::string& line : lines) {
            y += lineHeight;
            labels.push_back({{x, y}, line, plat::text::Center});
        }
    };
    if (parts & PartTimeOrigin) {
        CKDateTime at = globalTimeOrigin;
        at.AddSeconds(timeOrigin);
        at.Normalize();
        // A date of all zeros means none is known; blanks take its line so that the time keeps its
        // place below.
        const std::string date = at.date.day == 0 && at.date.month == 0 && at.date.year == 0
                                     ? std::string(11, ' ')
                                     : at.date.Format();
        box(kTimeOriginRect, "Time Origin", {date, at.time.Format(6)});
    }
    if (parts & PartFileOffset)
        box(kFileOffsetRect, "File Time Offset", {TimeOfDay(timeOrigin)});
    if (parts & PartFreqOrigin)
        box(kFreqOriginRect, "Freq Origin", {FormatFrequency(freqOrigin)});
    if (parts & PartRefFreq)
        box(kRefFreqRect, "Reference Freq ", {FormatFrequency(referenceFreq)});
    return labels;
}

void CKScrollingSpgmWndw::PaintBoxes(plat::Painter& dc, unsigned parts)
{
    for (const CKPlotLabel& l : BoxLabels(dc.FontAscent() + dc.FontDescent(), parts))
        dc.DrawTextAt(l.at, l.text, l.align);
}

// Works out the markers' positions anew from their time and frequency, since scrolling, zooming or
// resizing moves them under a fixed screen position. The stored pos is what the hit test and the
// cursor zones use.
void CKScrollingSpgmWndw::PaintMarkers(plat::Painter& dc)
{
    const plat::Rect p = PictureRect();
    const double lowest = rowTimes.GetMinValue(kNoTime);
    const double newest = rowTimes.GetMaxValue(kNoTime);
    const bool anyRow = ValidRowCount() > 0;
    for (int i = 0; i < 2; ++i) {
        Marker& m = markers[i];
        // A marker that is off, or has no rows to stand on, gets no cursor zone of its own.
        m.drawn = false;
        if (!m.on || !anyRow)
            continue;
        bool heldX = false, heldY = false;
        int x = 0;
        const double span = stopFreq - startFreq;
        // Outside the shown frequencies a marker is held at the nearer edge. The first one stands
        // 3 pixels further in, so two markers held at the same edge can be told apart.
        if (m.freq < startFreq) {
            x = i == 0 ? p.left + 3 : p.left;
            heldX = true;
        } else if (m.freq > stopFreq) {
            x = i == 0 ? p.right - 3 : p.right;
            heldX = true;
        } else {
            // For 100 to 200 Hz across 101 columns, 150 Hz lands at left + 50. An empty span would
            // divide by zero and uses the left edge.
            x = span > 0 ? RoundToInt((m.freq - startFreq) / span * (p.Width() - 1) + p.left) : p.left;
        }
        int y = 0;
        // A marker whose row has scrolled out is held near the bottom if older than the rows
        // shown, near the top if newer. Its own time is not changed.
        if (m.time < lowest) {
            y = p.bottom - 3;
            heldY = true;
        } else if (m.time > newest) {
            y = p.top + 3;
            heldY = true;
        } else {
            // Row 0 is the bottom line, hence the subtraction; the row nearest in time is used
            // because the marker's exact time may no longer be present.
            y = p.bottom - 1 - rowTimes.GetNearestIndex(m.time);
        }
        m.pos = {x, y};
        m.drawn = true;
        PaintSpgmMarker(dc, x, y, kMarkerColor[i], heldX || heldY);
    }
    // The markers may have moved, so their cursor zones are renewed with every drawing that
    // includes them.
    UpdateCursor();
}

std::vector<CKPlotLabel> CKScrollingSpgmWndw::ReadoutLabels(int lineHeight) const
{
    std::vector<CKPlotLabel> labels;
    auto lines = [&](const plat::Rect& r, std::initializer_list<std::string> texts) {
        int y = r.top + 2;
        for (const std::string& t : texts) {
            labels.push_back({{CentreX(r), y}, t, plat::text::Center});
            y += lineHeight;
        }
    };
    for (int i = 0; i < 2; ++i) {
        const Marker& m = markers[i];
        if (!m.on)
            continue;
        // A marker without a row time reads as zero instead of showing the placeholder value.
        const double t = IsValidTime(m.time) ? m.time : 0.0;
        std::string timeText;
        if (absoluteTime) {
            CKDateTime at = globalTimeOrigin;
            at.AddSeconds(t);
            at.Normalize();
            timeText = at.time.Format(6);
        } else {
            timeText = TimeOfDay(t);
        }
        // Axis mode 1 shows the frequency itself, other modes the distance from the reference: 101
        // MHz with a reference of 100 MHz reads 1 MHz.
        const double f = freqAxisMode == 1 ? m.freq : m.freq - referenceFreq;
        lines(kReadoutRect[i], {"Marker " + std::to_string(i + 1), timeText, FormatFrequency(f)});
    }
    // First marker minus second, so the differences are negative when the second is later or
    // higher.
    if (markerDelta)
        lines(kReadoutRect[2], {"Marker Delta", FormatTime(markers[0].time - markers[1].time),
                                FormatFrequency(markers[0].freq - markers[1].freq)});
    return labels;
}

void CKScrollingSpgmWndw::PaintReadouts(plat::Painter& dc)
{
    for (const CKPlotLabel& l : ReadoutLabels(dc.FontAscent() + dc.FontDescent()))
        dc.DrawTextAt(l.at, l.text, l.align);
}

// ---------------------------------------------------------------------------
// Mouse and markers

void CKScrollingSpgmWndw::UpdateCursor()
{
    if (!IsCreated())
        return;
    SetCursor(plat::Cursor::Arrow);
    std::vector<plat::CursorZone> zones;
    for (const Marker& m : markers) {
        // While a marker is attached, the marker cursor covers the whole picture. Otherwise it
        // covers 5 by 5 pixels around the marker, the same area in which OnLButtonDown picks it
        // up.
        if (m.attached)
            zones.push_back({PictureRect(), plat::Cursor::Marker});
        else if (m.on && m.drawn)
            zones.push_back({{m.pos.x - 2, m.pos.y - 2, m.pos.x + 3, m.pos.y + 3}, plat::Cursor::Marker});
    }
    if (toolMode == ToolZoomIn)
        zones.push_back({PictureRect(), plat::Cursor::ZoomIn});
    else if (toolMode == ToolZoomOut)
        zones.push_back({PictureRect(), plat::Cursor::ZoomOut});
    SetCursorZones(std::move(zones));
}

double CKScrollingSpgmWndw::FreqAtX(int x) const
{
    const plat::Rect p = PictureRect();
    // The inverse of the mapping in PaintMarkers: left + 50 of 101 columns from 100 to 200 Hz
    // gives 150 Hz. The lower limit of 1 avoids dividing by zero for a single column.
    return startFreq + (stopFreq - startFreq) * (x - p.left) / std::max(p.Width() - 1, 1);
}

bool CKScrollingSpgmWndw::PlaceMarker(int index, plat::Point at, bool tell)
{
    const plat::Rect p = PictureRect();
    // The pointer may be outside the picture while the mouse is captured; the marker then follows
    // along the nearest edge.
    const int x = std::clamp(at.x, p.left, p.right);
    const int y = std::clamp(at.y, p.top, p.bottom - 1);
    const int row = p.bottom - 1 - y;
    const double t = rowTimes.GetValue(row);
    // A row without a spectrum has no time to mark. The marker keeps its former place, and the
    // user is told only on the final placement, not on each move of a drag.
    if (!IsValidTime(t)) {
        if (tell) {
            plat::MessageBoxRequest box;
            box.text = kMarkerRefusal;
            box.caption = "CKScrollingSpgmWndw";
            box.icon = plat::Icon::Warning;
            box.owner = Handle();
            plat::Prompter::Current().MessageBox(box);
        }
        return false;
    }
    Marker& m = markers[index];
    m.time = t;
    m.freq = FreqAtX(x);
    m.on = true;
    plat::CheckMenuItem(contextMenu, index == 0 ? res::ID_SPGM_MARKER1 : res::ID_SPGM_MARKER2, true);
    // Two markers switch the delta readout on by themselves.
    if (markers[0].on && markers[1].on) {
        markerDelta = true;
        plat::CheckMenuItem(contextMenu, res::ID_SPGM_MARKER_DELTA, true);
    }
    Invalidate();
    return true;
}

void CKScrollingSpgmWndw::ToggleMarker(int index)
{
    Marker& m = markers[index];
    m.on = !m.on;
    plat::CheckMenuItem(contextMenu, index == 0 ? res::ID_SPGM_MARKER1 : res::ID_SPGM_MARKER2, m.on);
    // A marker switched on from the menu is attached without a button press, so OnMouseMove moves
    // it straight away. Switching either marker off ends the delta, which needs both.
    if (m.on) {
        // It follows the pointer until the next button release.
        m.attached = true;
    } else {
        m.attached = false;
        markerDelta = false;
        plat::CheckMenuItem(contextMenu, res::ID_SPGM_MARKER_DELTA, false);
    }
    UpdateCursor();
    Invalidate();
}

void CKScrollingSpgmWndw::OnMouse(const plat::MouseEvent& event)
{
    switch (event.type) {
    case plat::MouseEvent::Down:
    // The second press of a double click counts as an ordinary press, so fast clicking does not
    // lose one.
    case plat::MouseEvent::DoubleClick:
        if (event.button == plat::mouse::Left)
            Reported("CKScrollingSpgmWndw::OnLButtonDown", [&] { OnLButtonDown(event.at); });
        else if (event.button == plat::mouse::Right)
            TrackPopupMenu(contextMenu, event.at);
        break;
    case plat::MouseEvent::Up:
        if (event.button == plat::mouse::Left)
            Reported("CKScrollingSpgmWndw::OnLButtonUp", [&] { OnLButtonUp(event.at); });
        break;
    case plat::MouseEvent::Move:
        Reported("CKScrollingSpgmWndw::OnMouseMove", [&] { OnMouseMove(event.at); });
        break;
    default:
        break;
    }
}

void CKScrollingSpgmWndw::OnLButtonDown(plat::Point at)
{
    if (GetParent())
        BringToTop();
    if (!PictureRect().Contains(at))
        return;
    // A marker attached from the menu keeps the pointer; another one is looked for only when none
    // is attached. The first marker wins where both are within reach.
    const bool anyAttached = markers[0].attached || markers[1].attached;
    if (!anyAttached) {
        for (Marker& m : markers) {
            if (std::abs(m.pos.x - at.x) < 3 && std::abs(m.pos.y - at.y) < 3) {
                m.attached = true;
                break;
            }
        }
    }
    if (markers[0].attached || markers[1].attached) {
        // With the mouse captured, moves and the release still arrive when the pointer leaves the
        // window.
        SetCapture();
        UpdateCursor();
        return;
    }
    // Zooming in needs a rectangle and starts it here; zooming out acts on the release alone.
    if (toolMode == ToolZoomIn) {
        SetCapture();
        zoomSettings->StartRubberBand(*this, at.x, at.y);
    }
}

void CKScrollingSpgmWndw::OnMouseMove(plat::Point at)
{
    // An attached marker takes the move, so a rubber band is not tracked at the same time.
    for (int i = 0; i < 2; ++i) {
        if (markers[i].attached) {
            PlaceMarker(i, at, false);
            return;
        }
    }
    if (zoomSettings->dragging)
        zoomSettings->TrackRubberBand(*this, at.x, at.y);
}

void CKScrollingSpgmWndw::OnLButtonUp(plat::Point at)
{
    for (int i = 0; i < 2; ++i) {
        if (!markers[i].attached)
            continue;
        // The marker is let go and the capture released before PlaceMarker, which may open a
        // message box; the marker must not follow the pointer while that is open.
        markers[i].attached = false;
        ReleaseCapture();
        UpdateCursor();
        Invalidate();
        PlaceMarker(i, at, true);
        return;
    }
    // Reached only when no marker was attached, so dropping a marker does not also zoom.
    if (toolMode != ToolValue)
        Zoom(at);
}

void CKScrollingSpgmWndw::Zoom(plat::Point at)
{
    CKZoomSettings& z = *zoomSettings;
    z.mode = static_cast<ToolMode>(toolMode);
    if (toolMode == ToolZoomIn) {
        // Without a usable rectangle nothing is zoomed; the band and the capture are just cleaned
        // up.
        if (!z.EndRubberBand(at)) {
            z.EraseRubberBand(*this);
            ReleaseCapture();
            return;
        }
    } else {
        // Zooming out has no rectangle, so the point of the release is entered as a finished
        // selection.
        z.applied = true;
        z.endX = at.x;
        z.endY = at.y;
    }
    const plat::Rect p = PictureRect();
    z.CalcXRange(p.left, p.right, startFreq, stopFreq);
    const double start = z.newXMin;
    double stop = z.newXMax;
    // Keeps at least 2 Hz between the limits: 100 to 100.5 becomes 100 to 102.
    if (stop < start + 2.0)
        stop = start + 2.0;
    int offset = 0;
    z.CalcYZoomRatio(p.top, p.bottom, offset);
    const float ratio = static_cast<float>(z.yRatio);
    const int row = toolMode == ToolZoomIn ? std::max(offset - 1, 0) : 0;
    double t = rowTimes.GetValue(row);
    // Zooming out starts earlier by half the time shown. With the bottom row at 10 s and the
    // newest at 14 s, t becomes 8 s. The newest row is looked for from the top because the picture
    // may be partly filled.
    if (toolMode != ToolZoomIn) {
        double newest = rowTimes.GetValue(0);
        for (int r = rows - 1; r >= 0; --r) {
            if (IsValidTime(rowTimes.data[r])) {
                newest = rowTimes.data[r];
                break;
            }
        }
        t -= (newest - t) / 2.0;
    }
    // Goes from the block's centre to its start but not before zero: 0.3 s with a half duration of
    // 0.5 s gives 0.
    const double replay = t > halfBlockDuration ? t - halfBlockDuration : 0.0;
    OnZoom(start, stop, ratio, replay);
    z.EraseRubberBand(*this);
    if (toolMode == ToolZoomIn) {
        ReleaseCapture();
        Invalidate();
    }
}

// Ends a drag without placing anything: a marker stays where its last move put it, and a rubber
// band is dropped without zooming.
void CKScrollingSpgmWndw::OnCancelMode()
{
    for (Marker& m : markers)
        m.attached = false;
    zoomSettings->CancelDrag();
    zoomSettings->EraseRubberBand(*this);
    ReleaseCapture();
    UpdateCursor();
    Invalidate();
}

// A marker that was following the pointer when the menu came up is let go where it stands.
void CKScrollingSpgmWndw::OnMenuClosed()
{
    for (Marker& m : markers)
        m.attached = false;
    UpdateCursor();
}

void CKScrollingSpgmWndw::OnMenuCommand(int id)
{
    // The commands may throw; their errors are reported here under one name and do not leave the
    // handler.
    Reported("CKScrollingSpgmWndw::OnCommand", [&] {
        switch (id) {
        case res::ID_SPGM_COPY_IMAGE: CopyImage(); break;
        case res::ID_SPGM_SAVE_IMAGE: SaveImage(); break;
        case res::ID_SPGM_PRINT_IMAGE: PrintImage(); break;
        case res::ID_SPGM_PLAYBACK_CONTROL: OnPlaybackControl(); break;
        case res::ID_SPGM_SAVE_DATA: SaveData(); break;
        case res::ID_SPGM_RECALL_DATA: RecallData(); break;
        case res::ID_SPGM_MARKER1: ToggleMarker(0); break;
        case res::ID_SPGM_MARKER2: ToggleMarker(1); break;
        case res::ID_SPGM_MARKER_DELTA:
            // The delta can be toggled only while both markers are on; otherwise the command
            // changes nothing.
            if (markers[0].on && markers[1].on) {
                markerDelta = !markerDelta;
                plat::CheckMenuItem(contextMenu, res::ID_SPGM_MARKER_DELTA, markerDelta);
                Invalidate();
            }
            break;
        case res::ID_SPGM_RAINBOW: SetColorScale(ColorMapRainbow); break;
        case res::ID_SPGM_GRAYSCALE: SetColorScale(ColorMapGrayscale); break;
        // Commands not handled here go to the base window.
        default: Window::OnMenuCommand(id); break;
        }
    });
}

// ---------------------------------------------------------------------------
// Images

void CKScrollingSpgmWndw::CopyImage()
{
    // The image is drawn afresh at its own size and not taken from the screen, so a covered or
    // smaller window does not affect it.
    CKImageCommands::Copy(ImageSize(), "Lumivra Spectrogram", [&](plat::Painter& dc) { Draw(dc, PartsImage); },
                          "CKScrollingSpgmWndw::CopyImage");
}

void CKScrollingSpgmWndw::SaveImage()
{
    CKImageCommands::Save(ImageSize(), "Playback spectrogram", [&](plat::Painter& dc) { Draw(dc, PartsImage); },
                          "CKScrollingSpgmWndw::SaveImage");
}

void CKScrollingSpgmWndw::PrintImage()
{
    // Printing passes its own set of parts; the drawing code is the same.
    CKImageCommands::Print(ImageSize(), "Playback Spectrogram Plot", "spectrogram",
                           [&](plat::Painter& dc) { Draw(dc, PartsPrint); }, "CKScrollingSpgmWndw::PrintImage");
}
