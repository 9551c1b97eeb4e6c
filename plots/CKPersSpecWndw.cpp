/*
 * Shows a persistence spectrum in a window, with its scales, markers, zooming, menu, image output
 * and data files. Spectra enter through SetData, which adds them to the raster, takes over their
 * origins and range, and asks for a repaint limited in rate; changes made by the user go through
 * setters that call Invalidate and paint at once if the window is visible. Paint and the image
 * commands share Draw, which is told by flags what parts to draw. A fixed marker is held as a
 * pixel position from which frequency and level are derived, while the trace marker goes from a
 * frequency to a pixel. ReadFromFile puts a stored picture in place and holds off new spectra
 * until ResetPlot.
 */
#include "plots/CKPersSpecWndw.h"

#include "plots/CKAxisScale.h"
#include "plots/CKErrorTrail.h"
#include "plots/CKImageCommands.h"
#include "plots/CKPersSpecMarkerDlg.h"
#include "plots/CKPlot2DWndw.h"
#include "plots/CKSpgmDataFile.h"
#include "plots/CKSpgmScales.h"
#include "plots/CKTextMetrics.h"

#include "framework/CKError.h"
#include "framework/CKNumberText.h"
#include "framework/CKUnitFormat.h"
#include "platform/UiThread.h"
#include "platform/Prompter.h"
#include "resources/LVResourceIds.h"
#include "signal/CKCArrayFD.h"
#include "signal/CKNumeric.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

using CKErrorTrail::Traced;
using CKErrorTrail::Reported;

// The unit must bring its own leading space: callers pass " dBm" for a level and " dB" for a
// difference. -40.26 with " dBm" gives "-40.3 dBm".
std::string Dbm(double level, const char* unit)
{
    return CKNumberText::FormatFixed(level, 1) + unit;
}

// Takes the zero-based index used with the marker array, not the 1 or 2 that SetFixedMarker
// expects.
int MarkerMenuId(int index)
{
    return index == 0 ? res::ID_PERS_FIXED_MARKER1 : res::ID_PERS_FIXED_MARKER2;
}

// Where a line of a box or read-out is centred: the middle of its column,
// or as far right of it as keeps a line wider than the column ("Fixed Marker
// Delta") inside the window.
int InsideX(const CKTextMetrics& text, const plat::Rect& column, const std::string& line)
{
    return std::max((column.left + column.right) / 2, text.Width(line) / 2 + 1);
}

// Truncated toward zero to hundredths of a dB.
float Hundredths(double level)
{
    // For negative levels this rounds upward: -87.349 becomes -87.34.
    return static_cast<float>(std::trunc(level * 100.0) / 100.0);
}

} // namespace

CKPersSpecWndw::CKPersSpecWndw() : zoomSettings(std::make_unique<CKZoomSettings>())
{
    font_.cellHeight = 14;
    // Copied once the height is set, so that the turned font has the same size. The escapement
    // counts tenths of a degree: 900 is a quarter turn.
    verticalFont_ = font_;
    verticalFont_.escapement = 900;
}

CKPersSpecWndw::~CKPersSpecWndw() = default;

// ---------------------------------------------------------------------------
// Creation, size and layout

bool CKPersSpecWndw::Create(const plat::Rect& windowRect, plat::Window* parent)
{
    // Without a parent the window stands on its own at top level; OnLButtonDown makes the same
    // distinction before it raises the window.
    const std::uint32_t style = plat::wstyle::Resizable | (parent ? plat::wstyle::Child : 0u);
    if (!Window::Create("Playback Persistence Spectrum", windowRect, style, parent))
        return false;
    try {
        // The type is set directly because SetColorScale returns early when the type does not
        // change, and the colour array would then not be built.
        colorMap.type = ColorMapRainbow;
        colorMap.CreateColorArray();
        BuildContextMenu();
        const plat::Rect client = GetClientRect();
        picture_.Resize(client.Width(), client.Height(), plat::syscolour::Light3D);
        SetSize(kInitialRows, kInitialPoints);
        // PictureRect follows from the raster's rows and points, so the markers can be centred
        // only after SetSize.
        const plat::Rect p = PictureRect();
        for (FixedMarker& m : fixed)
            m.pos = {(p.left + p.right) / 2, (p.top + p.bottom) / 2};
        // The positions have just been changed by hand; this derives the frequencies and levels
        // that belong to them.
        UpdateFixedMarkers();
        zoomSettings->mode = static_cast<ToolMode>(toolMode);
        // OnCreate can still refuse the window. The first paint waits until it has agreed.
        if (OnCreate()) {
            Paint();
            return true;
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKPersSpecWndw::Create");
        e->ReportAndDelete();
    }
    // Reached when OnCreate refuses or a CKError has been reported. The window already exists by
    // then, so it is destroyed before the caller is told of the failure.
    DestroyWindow();
    return false;
}

void CKPersSpecWndw::BuildContextMenu()
{
    using plat::MenuItem;
    contextMenu = {
        MenuItem::Command(res::ID_PERS_COPY_IMAGE, "Copy Image"),
        MenuItem::Command(res::ID_PERS_SAVE_IMAGE, "Save Image..."),
        MenuItem::Command(res::ID_PERS_PRINT_IMAGE, "Print Image..."),
        MenuItem::Separator(),
        MenuItem::Command(res::ID_PERS_SAVE_DATA, "Save Data..."),
        MenuItem::Command(res::ID_PERS_RECALL_DATA, "Recall Data..."),
        MenuItem::Separator(),
        MenuItem::Command(res::ID_PLOT_PLAYBACK_CONTROL, "Playback Control..."),
        MenuItem::Command(res::ID_PERS_OVERLAY, "Overlay Current Spectrum"),
        MenuItem::Command(res::ID_PERS_GRID, "Grid"),
        MenuItem::Separator(),
        MenuItem::Command(res::ID_PERS_TRACE_MARKER, "Trace Marker..."),
        MenuItem::Separator(),
        MenuItem::Command(res::ID_PERS_FIXED_MARKER1, "Fixed Marker 1"),
        MenuItem::Command(res::ID_PERS_FIXED_MARKER2, "Fixed Marker 2"),
        MenuItem::Command(res::ID_PERS_MARKER_DELTA, "Fixed Marker Delta"),
        MenuItem::Separator(),
        MenuItem::Command(res::ID_PERS_RAINBOW, "Rainbow color scale"),
        MenuItem::Command(res::ID_PERS_GRAYSCALE, "Grayscale color scale"),
    };
    // The check marks are taken from the present state once; afterwards the setters keep them in
    // step whenever they change a setting.
    plat::CheckMenuItem(contextMenu, res::ID_PERS_OVERLAY, raster.overlay);
    plat::CheckMenuItem(contextMenu, res::ID_PERS_GRID, grid);
    plat::CheckMenuItem(contextMenu, res::ID_PERS_RAINBOW, colorMap.type == ColorMapRainbow);
    plat::CheckMenuItem(contextMenu, res::ID_PERS_GRAYSCALE, colorMap.type == ColorMapGrayscale);
}

plat::Rect CKPersSpecWndw::PictureRect() const
{
    // One pixel per raster point and row. Right and bottom are exclusive, so the last column of
    // the picture is right - 1, which the marker and grid arithmetic relies on.
    return {kPictureLeft, kPictureTop, kPictureLeft + raster.points, kPictureTop + raster.rows};
}

void CKPersSpecWndw::GetMinWindowSize(plat::Rect* out) const
{
    if (!out)
        return;
    // ImageSize is in client pixels and one row taller than its content; that row is taken off
    // below. The difference between window and client size adds the frame: a window 820 wide with
    // a client width of 804 needs 16 more.
    const plat::Point size = ImageSize();
    const plat::Rect outer = GetWindowRect();
    const plat::Rect client = GetClientRect();
    *out = {0, 0, size.x + outer.Width() - client.Width(),
            std::max(size.y - 1, kMinClientHeight) + outer.Height() - client.Height()};
}

plat::Rect CKPersSpecWndw::GetLayoutShareSize() const
{
    // Uses the initial rows and points rather than the raster's present ones, so the share does
    // not change when SetSize does. The result is a client size, without the frame.
    int height = std::max(kPictureTop + kInitialRows + kScaleMargin, kMinClientHeight);
    for (int i = 0; i < 2; ++i)
        if (fixed[i].on)
            height = std::max(height, kReadoutRect[i].bottom);
    if (markerDelta)
        height = std::max(height, kReadoutRect[2].bottom);
    return {0, 0, kPictureLeft + kInitialPoints + kScaleMargin, height};
}

int CKPersSpecWndw::GetReadoutsWindowHeight() const
{
    // Starts at the least client height and grows to the bottom of the lowest read-out that is
    // switched on. The frame is added at the end, which makes the result comparable with
    // GetWindowRect.
    int height = kMinClientHeight;
    if (trace.on)
        height = std::max(height, kTraceReadoutRect.bottom);
    for (int i = 0; i < 2; ++i)
        if (fixed[i].on)
            height = std::max(height, kReadoutRect[i].bottom);
    if (markerDelta)
        height = std::max(height, kReadoutRect[2].bottom);
    return height + GetWindowRect().Height() - GetClientRect().Height();
}

void CKPersSpecWndw::CheckReadoutsFit()
{
    // The window is not resized here; whoever set the callback decides what to do. The marker
    // setters call this last, when their read-outs are already switched on or off.
    if (onReadoutsCut && IsCreated() && GetWindowRect().Height() < GetReadoutsWindowHeight())
        onReadoutsCut();
}

plat::Point CKPersSpecWndw::ImageSize() const
{
    // The read-outs can reach below the picture and its scale, so the height is the larger of the
    // two; otherwise a short picture would be copied with its read-outs cut off.
    const plat::Rect p = PictureRect();
    int height = p.bottom + kScaleMargin;
    for (int i = 0; i < 2; ++i)
        if (fixed[i].on)
            height = std::max(height, kReadoutRect[i].bottom);
    if (markerDelta)
        height = std::max(height, kReadoutRect[2].bottom);
    return {p.right + kScaleMargin, height + 1};
}

void CKPersSpecWndw::OnSize(int width, int height)
{
    // The backing picture must have the new size before Paint draws into it. Paint returns at once
    // while the window is not yet created.
    picture_.Resize(width, height, plat::syscolour::Light3D);
    Reported("CKPersSpecWndw::OnPaint", [&] { Paint(); });
}

void CKPersSpecWndw::OnShowWindow(bool show)
{
    // While the window is hidden, changes merely set paintPending_. The paint they asked for is
    // made up here.
    if (show && paintPending_)
        Reported("CKPersSpecWndw::OnPaint", [&] { Paint(); });
}

void CKPersSpecWndw::OnClose()
{
    // Closing hides the window and does not destroy it: data, markers and settings stay and are
    // there when it is shown again.
    ShowWindow(false);
    active = false;
}

// ---------------------------------------------------------------------------
// Data

void CKPersSpecWndw::SetData(const CKCSpectrumArray* spectrum, const float* dbm)
{
    Traced("CKPersSpecWndw::SetData", [&] {
        // While a recalled picture is held, a new spectrum is dropped whole: neither the raster
        // nor the origins and range change.
        if (holdRecalled_)
            return;
        showingRecalledData = false;
        hasData = true;
        AddASpectrum(spectrum, dbm);
        // The time shown is that of the block's centre: the spectrum's time origin plus the offset
        // in seconds, normalised before it is compared and stored.
        CKDateTime at = spectrum->timeOrigin;
        at.AddSeconds(spectrum->blockCenterTime);
        at.Normalize();
        if (!CKDateTime::IsEqual(at, timeOrigin, 1e-9))
            timeOrigin = at;
        // Differences of 1 Hz or less are ignored. The comparison is with the stored value, not
        // with the previous spectrum, so a slow drift is taken over once it adds up to more than 1
        // Hz.
        if (std::fabs(freqOrigin - spectrum->freqOrigin) > 1.0)
            freqOrigin = spectrum->freqOrigin;
        if (std::fabs(referenceFreq - spectrum->referenceFreq) > 1.0)
            referenceFreq = spectrum->referenceFreq;
        // With another frequency range the raster's columns stand for other frequencies, so the
        // range is replaced and the plot reset. The new limits are stored first, since
        // UpdateFixedMarkers computes with them.
        if (std::fabs(startFreq - spectrum->startFreq) > 1.0 ||
            std::fabs(stopFreq - spectrum->stopFreq) > 1.0) {
            startFreq = spectrum->startFreq;
            stopFreq = spectrum->stopFreq;
            // Calls the base version on purpose: this class's Reset would also paint at once,
            // whereas the repaint for data goes through InvalidateForData below.
            CKPersSpec::Reset();
            UpdateFixedMarkers();
        }
        // Needed for each spectrum taken in, not just for a new range, because the marker reads
        // its level from the latest spectrum.
        UpdateTraceMarker();
    });
    InvalidateForData();
}

void CKPersSpecWndw::ResetPlot(bool repaint)
{
    // Clearing holdRecalled_ is what lets SetData accept spectra again after a recall.
    Traced("CKPersSpecWndw::ResetPlot", [&] {
        showingRecalledData = false;
        holdRecalled_ = false;
        raster.ResetImage();
        raster.ResetPersistence();
        // Autoscaling follows what comes after the reset, not an old run.
        ResetLevelsSeen();
    });
    if (repaint)
        Invalidate();
}

void CKPersSpecWndw::SetSize(int newRows, int newPoints)
{
    // The raster takes points before rows, the reverse of this method's own order.
    raster.SetSize(newPoints, newRows);
    const plat::Rect p = PictureRect();
    // A marker outside the new picture goes to its centre instead of being pushed to the edge: one
    // at column 700 lands at column 250 when the picture shrinks to 500 points.
    for (FixedMarker& m : fixed)
        if (!p.Contains(m.pos))
            m.pos = {(p.left + p.right) / 2, (p.top + p.bottom) / 2};
    UpdateFixedMarkers();
    UpdateTraceMarker();
    // The cursor zones hold copies of the picture and marker rectangles, so they are built anew
    // when either changes.
    UpdateCursor();
    Invalidate();
}

void CKPersSpecWndw::SetColorScale(int type)
{
    // The current type and unknown types are ignored. Further down the picture has to be refreshed
    // before the map changes, or spectra still waiting to be rendered would get the new colours.
    if (type == colorMap.type || (type != ColorMapRainbow && type != ColorMapGrayscale))
        return;
    // Spectra already added keep the colours they came with; the picture
    // takes the new ones with the next spectrum.
    RefreshPicture();
    colorMap.type = static_cast<ColorMapType>(type);
    colorMap.CreateColorArray();
    plat::CheckMenuItem(contextMenu, res::ID_PERS_RAINBOW, type == ColorMapRainbow);
    plat::CheckMenuItem(contextMenu, res::ID_PERS_GRAYSCALE, type == ColorMapGrayscale);
}

void CKPersSpecWndw::SetOverlayCurrentSpectrum(bool on)
{
    if (on == raster.overlay)
        return;
    // The flag changes even while a recalled picture is shown, although that picture itself is
    // left alone.
    raster.overlay = on;
    plat::CheckMenuItem(contextMenu, res::ID_PERS_OVERLAY, on);
    // A recalled picture is not the counts' picture: it stays as read.
    if (!showingRecalledData)
        raster.RenderToBitmap(&colorMap);
    Invalidate();
}

void CKPersSpecWndw::SetGrid(bool on)
{
    if (on == grid)
        return;
    grid = on;
    plat::CheckMenuItem(contextMenu, res::ID_PERS_GRID, on);
    Invalidate();
}

void CKPersSpecWndw::SetFixedMarker(bool on, int which)
{
    // The marker number is 1 or 2 here; other values are ignored.
    if (which != 1 && which != 2)
        return;
    const int i = which - 1;
    fixed[i].on = on;
    // Switching a marker off also ends its drag, so the pointer does not go on moving a marker
    // that is not drawn.
    if (!on)
        fixed[i].attached = false;
    plat::CheckMenuItem(contextMenu, MarkerMenuId(i), on);
    // The delta needs both markers: it goes off with either of them and comes on when both are on.
    // That also holds for a call on a marker that is on already, as DropMarker makes after a drag.
    markerDelta = markerDelta && fixed[0].on && fixed[1].on;
    if (fixed[0].on && fixed[1].on)
        markerDelta = true;
    plat::CheckMenuItem(contextMenu, res::ID_PERS_MARKER_DELTA, markerDelta);
    UpdateFixedMarkers();
    UpdateCursor();
    Invalidate();
    CheckReadoutsFit();
}

void CKPersSpecWndw::SetMarkerDelta(bool on)
{
    // Switching on is refused unless both markers are on; switching off is possible at any time.
    if (on && !(fixed[0].on && fixed[1].on))
        return;
    markerDelta = on;
    plat::CheckMenuItem(contextMenu, res::ID_PERS_MARKER_DELTA, on);
    if (on) {
        UpdateFixedMarkers();
        // Takes the keyboard focus so that the arrow keys can move the markers.
        if (IsCreated())
            TakeFocus();
    }
    Invalidate();
    CheckReadoutsFit();
}

void CKPersSpecWndw::SetTraceMarker(bool on, double freq)
{
    trace.on = on;
    // The frequency is ignored when switching off. The last one therefore stays in trace.freq and
    // is what the dialog offers next time.
    if (on)
        trace.freq = freq;
    UpdateTraceMarker();
    Invalidate();
    CheckReadoutsFit();
}

void CKPersSpecWndw::AutoscalePower()
{
    if (lowestSeen > highestSeen)
        return; // no spectrum since the last reset
    // Leaves about 5 dB of room on both sides, cut to whole dB toward zero. A lowest level of
    // -97.6 gives -102.6 and so -102, a highest of -31.2 gives -26.2 and so -26.
    const float lo = static_cast<float>(std::trunc(lowestSeen - 5.0));
    const float hi = static_cast<float>(std::trunc(highestSeen + 5.0));
    SetMinDbm(lo);
    SetMaxDbm(hi);
    // Passes on the new limits once both are in force.
    OnAutoscale(lo, hi);
}

void CKPersSpecWndw::ResetForNewFile(bool keepSettings)
{
    // With keepSettings the markers and their check marks stay as they are; the data and its
    // origins are cleared either way.
    if (!keepSettings) {
        for (FixedMarker& m : fixed) {
            m.on = false;
            m.attached = false;
        }
        markerDelta = false;
        trace.on = false;
        plat::CheckMenuItem(contextMenu, res::ID_PERS_FIXED_MARKER1, false);
        plat::CheckMenuItem(contextMenu, res::ID_PERS_FIXED_MARKER2, false);
        plat::CheckMenuItem(contextMenu, res::ID_PERS_MARKER_DELTA, false);
        UpdateTraceMarker();
    }
    // With the range back at zero, the first spectrum of the next file normally differs by more
    // than 1 Hz, so SetData takes its limits as new.
    timeOrigin = CKDateTime();
    freqOrigin = 0.0;
    referenceFreq = 0.0;
    startFreq = 0.0;
    stopFreq = 0.0;
    // Without data Draw leaves out the scales and the origin boxes, so the zeros set above are not
    // shown.
    hasData = false;
    ResetPlot();
}

void CKPersSpecWndw::SetToolMode(int mode)
{
    // A mode other than the two zoom modes falls back to ToolValue.
    toolMode = (mode == ToolZoomIn || mode == ToolZoomOut) ? mode : ToolValue;
    // A zoom drag under way is abandoned, so a band begun in one mode cannot be completed in
    // another.
    zoomSettings->EraseRubberBand(*this);
    zoomSettings->CancelDrag();
    zoomSettings->mode = static_cast<ToolMode>(toolMode);
    UpdateCursor();
}

void CKPersSpecWndw::SetMinDbm(float level)
{
    CKPersSpec::SetMinDbm(level);
    Invalidate();
}

void CKPersSpecWndw::SetMaxDbm(float level)
{
    CKPersSpec::SetMaxDbm(level);
    Invalidate();
}

void CKPersSpecWndw::Reset()
{
    // The base version clears the plot; both kinds of marker are then derived again before the
    // repaint shows them.
    CKPersSpec::Reset();
    UpdateFixedMarkers();
    UpdateTraceMarker();
    Invalidate();
}

// ---------------------------------------------------------------------------
// Markers

void CKPersSpecWndw::UpdateFixedMarkers()
{
    // The one place where fixed marker positions are clamped and their values derived, so code
    // that changes a position has to call it before painting. The picture must be at least one
    // pixel wide and high, or the bounds given to std::clamp would cross.
    const plat::Rect p = PictureRect();
    // One less than the size, so that the first and last pixels stand exactly for the ends of the
    // scales. The least value of 1 avoids a division by zero for a picture one pixel wide or high.
    const int w = std::max(p.Width() - 1, 1), h = std::max(p.Height() - 1, 1);
    for (FixedMarker& m : fixed) {
        m.pos.x = std::clamp(m.pos.x, p.left, p.right - 1);
        m.pos.y = std::clamp(m.pos.y, p.top, p.bottom - 1);
        // In a picture 501 pixels wide from 100 to 200 MHz, a marker 125 pixels from the left
        // reads 100 + 125 * 100 / 500 = 125 MHz.
        m.freq = startFreq + (m.pos.x - p.left) * (stopFreq - startFreq) / w;
        // Pixel rows count downward, so the top row is scaleMax. With 401 rows from 0 down to -100
        // dBm, a marker 100 rows below the top reads -25 dBm.
        m.level = scaleMax - static_cast<float>(m.pos.y - p.top) * (scaleMax - scaleMin) /
                                 static_cast<float>(h);
    }
    // Marker 1 minus marker 2, so both differences are negative when marker 1 has the lower
    // frequency and level.
    deltaFreq = fixed[0].freq - fixed[1].freq;
    deltaLevel = fixed[0].level - fixed[1].level;
}

void CKPersSpecWndw::UpdateTraceMarker()
{
    if (!trace.on)
        return;
    const plat::Rect p = PictureRect();
    // With no spectrum there is no level to read: the marker rests at the lower left corner and
    // its frequency becomes 0.
    if (!latestSpectrum) {
        trace.level = scaleMin;
        trace.freq = 0.0;
        trace.pos = {p.left, p.bottom};
        return;
    }
    // Taking the smaller and larger limit keeps the clamp valid if the range runs downward. The
    // clamped value replaces the requested one, so a range that widens later does not bring the
    // old frequency back.
    trace.freq = std::clamp(trace.freq, std::min(startFreq, stopFreq), std::max(startFreq, stopFreq));
    trace.level = latestSpectrum->GetMagdBmAtFreq(trace.freq);
    // The reverse of the arithmetic in UpdateFixedMarkers, with the same size minus one: 125 MHz
    // in a 501-pixel picture from 100 to 200 MHz lies 125 pixels from the left. An empty span or
    // range would divide by zero, so the marker then goes to the left column or the bottom row.
    const double span = stopFreq - startFreq;
    const double range = static_cast<double>(scaleMax) - scaleMin;
    trace.pos.x = span != 0.0 ? RoundToInt((trace.freq - startFreq) / span * (p.Width() - 1) + p.left)
                              : p.left;
    // Not held to the picture: a level off the scale draws outside it.
    trace.pos.y = range > 0.0 ? RoundToInt((scaleMax - trace.level) / range * (p.Height() - 1) + p.top)
                              : p.bottom - 1;
}

void CKPersSpecWndw::ToggleFixedMarker(int index)
{
    FixedMarker& m = fixed[index];
    if (!m.on) {
        // It follows the pointer until the next button release.
        m.attached = true;
        // The marker is attached before this call because SetFixedMarker rebuilds the cursor
        // zones, and an attached marker gets the whole picture as its zone.
        SetFixedMarker(true, index + 1);
        if (IsCreated())
            TakeFocus();
    } else {
        SetFixedMarker(false, index + 1);
    }
}

void CKPersSpecWndw::MoveKeyboardMarker(int key, int repeat)
{
    // The digit keys choose the marker that the arrow keys move from then on; '2' - '0' gives 2.
    if (key == '1' || key == '2') {
        keyboardMarker = key - '0';
        return;
    }
    FixedMarker& m = fixed[keyboardMarker - 1];
    if (!m.on)
        return;
    // A held key can arrive as one event with a repeat count: a count of 5 moves the marker 5
    // pixels. A count of 0 still moves it by one.
    const int n = std::max(repeat, 1);
    switch (key) {
    case plat::key::Right: m.pos.x += n; break;
    case plat::key::Left: m.pos.x -= n; break;
    case plat::key::Up: m.pos.y -= n; break;
    case plat::key::Down: m.pos.y += n; break;
    default: return;
    }
    // A step past the edge is clamped here, so the marker stops at the border of the picture.
    UpdateFixedMarkers();
    Invalidate();
}

void CKPersSpecWndw::ShowTraceMarkerDialog()
{
    CKPersSpecMarkerDlg dlg(trace.on, trace.freq);
    if (RunDialog(dlg) != CKPersSpecMarkerDlg::kAccepted)
        return;
    // Accepting with the box unchanged and a frequency within 1 Hz of the old one does nothing,
    // not even a repaint.
    if (dlg.on != trace.on || std::fabs(dlg.freq - trace.freq) > 1.0)
        SetTraceMarker(dlg.on, dlg.freq);
}

int CKPersSpecWndw::RunDialog(plat::Dialog& dialog)
{
    return dialog.DoModal(this);
}

// ---------------------------------------------------------------------------
// Mouse, keys and menu

void CKPersSpecWndw::UpdateCursor()
{
    if (!IsCreated())
        return;
    std::vector<plat::CursorZone> zones;
    for (const FixedMarker& m : fixed) {
        // While a marker follows the pointer, its cursor applies to the whole picture. A marker at
        // rest has a zone of 5 by 5 pixels, from -2 to +2 around it, the same reach as the hit
        // test in OnLButtonDown.
        if (m.attached)
            zones.push_back({PictureRect(), plat::Cursor::Marker});
        else if (m.on)
            zones.push_back({{m.pos.x - 2, m.pos.y - 2, m.pos.x + 3, m.pos.y + 3}, plat::Cursor::Marker});
    }
    if (toolMode == ToolZoomIn)
        zones.push_back({PictureRect(), plat::Cursor::ZoomIn});
    else if (toolMode == ToolZoomOut)
        zones.push_back({PictureRect(), plat::Cursor::ZoomOut});
    SetCursorZones(std::move(zones));
}

void CKPersSpecWndw::OnMouse(const plat::MouseEvent& event)
{
    switch (event.type) {
    case plat::MouseEvent::Down:
    // The second press of a double click arrives as its own event type and is handled as a plain
    // press, so quick clicks can still grab a marker or start a zoom.
    case plat::MouseEvent::DoubleClick:
        if (event.button == plat::mouse::Left)
            Reported("CKPersSpecWndw::OnLButtonDown", [&] { OnLButtonDown(event.at); });
        else if (event.button == plat::mouse::Right)
            TrackPopupMenu(contextMenu, event.at);
        break;
    case plat::MouseEvent::Up:
        if (event.button == plat::mouse::Left)
            Reported("CKPersSpecWndw::OnLButtonUp", [&] { OnLButtonUp(event.at); });
        break;
    case plat::MouseEvent::Move:
        Reported("CKPersSpecWndw::OnMouseMove", [&] { OnMouseMove(event.at); });
        break;
    default:
        break;
    }
}

void CKPersSpecWndw::OnKey(const plat::KeyEvent& event)
{
    // Key releases are ignored; otherwise one keystroke would move the marker twice.
    if (event.down)
        MoveKeyboardMarker(event.key, event.repeat);
}

void CKPersSpecWndw::OnLButtonDown(plat::Point at)
{
    // Only a child window has to be raised above its siblings by hand.
    if (GetParent())
        BringToTop();
    if (PictureRect().Contains(at)) {
        // A marker switched on from the menu is already attached. The press then belongs to it,
        // and no other marker is picked up.
        if (!fixed[0].attached && !fixed[1].attached) {
            for (FixedMarker& m : fixed) {
                // Hits within 2 pixels in both directions count. Where the markers overlap, the
                // first one wins and the loop stops, so a press attaches no more than one.
                if (m.on && std::abs(m.pos.x - at.x) < 3 && std::abs(m.pos.y - at.y) < 3) {
                    m.attached = true;
                    break;
                }
            }
        }
        if (fixed[0].attached || fixed[1].attached) {
            // With the mouse captured, the release reaches this window even outside it; without
            // that the marker could stay attached.
            SetCapture();
            UpdateCursor();
            return;
        }
        if (toolMode == ToolZoomIn) {
            SetCapture();
            zoomSettings->StartRubberBand(*this, at.x, at.y);
            return;
        }
    }
    // Reached by a press outside the picture, or inside it when it neither takes a marker nor
    // starts a zoom band.
    TakeFocus();
    // A click on a fixed marker's read-out makes it the one the arrow keys move.
    // MoveKeyboardMarker ignores them while that marker is off.
    for (int i = 0; i < 2; ++i)
        if (kReadoutRect[i].Contains(at))
            keyboardMarker = i + 1;
}

void CKPersSpecWndw::OnMouseMove(plat::Point at)
{
    // A zoom band being dragged takes the movement before any marker does.
    if (zoomSettings->dragging) {
        zoomSettings->TrackRubberBand(*this, at.x, at.y);
        return;
    }
    for (FixedMarker& m : fixed) {
        if (!m.attached)
            continue;
        // The pointer may be outside the picture. UpdateFixedMarkers clamps the position, so the
        // marker slides along the edge.
        m.pos = at;
        UpdateFixedMarkers();
        Invalidate();
        return;
    }
}

void CKPersSpecWndw::DropMarker(int index, plat::Point at)
{
    FixedMarker& m = fixed[index];
    // Detached before SetFixedMarker, so that the cursor zone shrinks back to the marker's
    // surroundings. That call also clamps the new position and repaints.
    m.attached = false;
    m.pos = at;
    ReleaseCapture();
    SetFixedMarker(true, index + 1);
    TakeFocus();
}

void CKPersSpecWndw::OnLButtonUp(plat::Point at)
{
    // A release that drops a marker ends here, so it does not also zoom when a zoom tool is
    // selected.
    for (int i = 0; i < 2; ++i) {
        if (fixed[i].attached) {
            DropMarker(i, at);
            return;
        }
    }
    if (toolMode != ToolValue)
        Zoom(at);
}

void CKPersSpecWndw::Zoom(plat::Point at)
{
    CKZoomSettings& z = *zoomSettings;
    z.mode = static_cast<ToolMode>(toolMode);
    if (toolMode == ToolZoomIn) {
        // When the band does not end in a usable zoom, the band and the mouse capture are given up
        // and the ranges stay as they were.
        if (!z.EndRubberBand(at)) {
            z.EraseRubberBand(*this);
            ReleaseCapture();
            return;
        }
    } else {
        // Zooming out needs no band: a click in the picture is enough, and its point is entered by
        // hand in the fields below.
        if (!PictureRect().Contains(at))
            return;
        z.applied = true;
        z.endX = at.x;
        z.endY = at.y;
    }
    const plat::Rect p = PictureRect();
    // Turns the pixels of the band or click into new limits, starting from the range now shown;
    // the results are read from newXMin and newXMax.
    z.CalcXRange(p.left, p.right, startFreq, stopFreq);
    const double start = z.newXMin;
    // The new range is at least 2 Hz wide, so a very narrow band cannot give an empty or reversed
    // one.
    const double stop = std::max(z.newXMax, start + 2.0);
    z.CalcYRange(p.top, p.bottom, scaleMin, scaleMax);
    // The limits are cut to hundredths of a dB and held between -200 and 60. The 0.001 added to
    // the top keeps limits apart that are cut to the same value: -40.128 and -40.121 become -40.12
    // and -40.119.
    const float lo = std::max(Hundredths(z.newYMin), -200.0f);
    const float hi = std::min(Hundredths(z.newYMax) + 0.001f, 60.0f);
    // The ranges are handed over and not stored here; changing the scales is up to OnZoom.
    OnZoom(start, stop, lo, hi);
    z.EraseRubberBand(*this);
    // Zooming out did not capture the mouse when the button went down, so there is nothing to
    // release.
    if (toolMode == ToolZoomIn) {
        ReleaseCapture();
        Invalidate();
    }
}

void CKPersSpecWndw::OnCancelMode()
{
    // An interrupted drag lets go of the markers where they stand; they stay switched on.
    for (FixedMarker& m : fixed)
        m.attached = false;
    zoomSettings->CancelDrag();
    zoomSettings->EraseRubberBand(*this);
    ReleaseCapture();
    UpdateCursor();
    Invalidate();
}

void CKPersSpecWndw::OnMenuClosed()
{
    // A marker still following the pointer is released at its present place and stays on.
    for (FixedMarker& m : fixed)
        m.attached = false;
    UpdateCursor();
}

void CKPersSpecWndw::OnMenuCommand(int id)
{
    Reported("CKPersSpecWndw::OnCommand", [&] {
        // Menu entries that toggle pass the opposite of the present state, and the setters update
        // the check marks. Unknown commands go on to the base class.
        switch (id) {
        case res::ID_PERS_COPY_IMAGE: CopyImage(); break;
        case res::ID_PERS_SAVE_IMAGE: SaveImage(); break;
        case res::ID_PERS_PRINT_IMAGE: PrintImage(); break;
        case res::ID_PERS_SAVE_DATA: SaveData(); break;
        case res::ID_PERS_RECALL_DATA: RecallData(); break;
        case res::ID_PLOT_PLAYBACK_CONTROL: OnPlaybackControl(); break;
        case res::ID_PERS_OVERLAY: SetOverlayCurrentSpectrum(!raster.overlay); break;
        case res::ID_PERS_GRID: SetGrid(!grid); break;
        case res::ID_PERS_TRACE_MARKER: ShowTraceMarkerDialog(); break;
        case res::ID_PERS_FIXED_MARKER1: ToggleFixedMarker(0); break;
        case res::ID_PERS_FIXED_MARKER2: ToggleFixedMarker(1); break;
        case res::ID_PERS_MARKER_DELTA: SetMarkerDelta(!markerDelta); break;
        case res::ID_PERS_RAINBOW: SetColorScale(ColorMapRainbow); break;
        case res::ID_PERS_GRAYSCALE: SetColorScale(ColorMapGrayscale); break;
        default: Window::OnMenuCommand(id); break;
        }
    });
}

// ---------------------------------------------------------------------------
// Painting

void CKPersSpecWndw::Invalidate()
{
    // Set before the visibility test, so that OnShowWindow can catch up on a hidden window's
    // paint. A visible window is painted within this call, so callers must have finished changing
    // the state first.
    paintPending_ = true;
    if (IsCreated() && IsWindowVisible())
        Reported("CKPersSpecWndw::OnPaint", [&] { Paint(); });
}

void CKPersSpecWndw::InvalidateForData()
{
    paintPending_ = true;
    // If a paint is already scheduled, the flag set above is enough: that paint will show whatever
    // data has arrived by then.
    if (!IsCreated() || paintScheduled_ || !IsWindowVisible())
        return;
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                             lastPaint_);
    // Paints at once if the last paint is long enough ago, or if there is no thread that could run
    // a delayed one.
    if (since.count() >= kPaintIntervalMs || !GetOwner().Thread()) {
        Reported("CKPersSpecWndw::OnPaint", [&] { Paint(); });
        return;
    }
    // The delayed call may come after the window is gone. The weak pointer has expired by then,
    // and the call returns before it touches any member.
    std::weak_ptr<bool> alive = alive_;
    // Waits for the rest of the interval: if it were 50 ms and 20 had passed, the paint would come
    // in 30. The flag takes PostAfter's result, so if nothing was scheduled the next spectrum
    // tries again.
    paintScheduled_ = GetOwner().Thread()->PostAfter(static_cast<int>(kPaintIntervalMs - since.count()),
                                                     [this, alive] {
                                                         if (alive.expired())
                                                             return;
                                                         paintScheduled_ = false;
                                                         // Tested again because in the meantime another paint
                                                         // may have shown the data or the window may have
                                                         // been hidden.
                                                         if (paintPending_ && IsWindowVisible())
                                                             Reported("CKPersSpecWndw::OnPaint", [&] { Paint(); });
                                                     });
}

void CKPersSpecWndw::Paint()
{
    if (!IsCreated())
        return;
    // Cleared before drawing, so a change reported during the paint marks the window as pending
    // again.
    paintPending_ = false;
    lastPaint_ = std::chrono::steady_clock::now();
    ++paintCount_;
    plat::Picture& canvas = picture_.Canvas(false);
    canvas.Fill(plat::syscolour::Light3D);
    {
        // The painter lives in a block of its own, so it has finished with the canvas before the
        // picture is put on the window.
        plat::Painter dc(canvas);
        dc.SetPen(plat::syscolour::WindowFrame);
        dc.SetNoBrush();
        dc.DrawRect({0, 0, canvas.Width(), canvas.Height()});
        Draw(dc, PartsScreen);
    }
    picture_.PresentTo(*this);
}

void CKPersSpecWndw::Draw(plat::Painter& dc, unsigned parts)
{
    // Set on every call, because the image commands bring painters of their own that know nothing
    // of the window's font and colours.
    dc.SetFont(font_);
    dc.SetTextColour(plat::MakeRgb(0, 0, 0));
    dc.SetTextBackground(std::nullopt);
    const plat::Rect p = PictureRect();
    if (parts & PartPicture) {
        // Spectra are brought into the picture here, when it is drawn, and not as they arrive;
        // several between two paints cost one refresh.
        RefreshPicture();
        raster.DrawToDC(dc, p.Width(), p.Height(), p.left, p.top);
    }
    // The order of drawing is the stacking order: the grid lies over the picture and the markers
    // over the grid.
    if ((parts & PartGrid) && grid)
        PaintGrid(dc);
    if (parts & PartMarkers)
        PaintMarkers(dc);
    // Scales and boxes need a range and origins from a spectrum or a file. Markers and read-outs
    // are drawn without them.
    if (hasData) {
        if (parts & PartFreqScale)
            Traced("CKPersSpecWndw::PaintXScale", [&] {
                PaintSpgmFreqScale(dc, p, startFreq, stopFreq, referenceFreq, freqAxisMode,
                                   centerRelative, font_);
            });
        if (parts & PartLevelScale)
            PaintSpgmSideScale(dc, PictureRect(), LevelScaleLabels(), font_, verticalFont_, 4, 1);
        PaintBoxes(dc, parts);
    }
    if (parts & PartReadouts)
        PaintReadouts(dc);
}

void CKPersSpecWndw::PaintGrid(plat::Painter& dc)
{
    const plat::Rect p = PictureRect();
    const int w = p.Width(), h = p.Height();
    // The scale is divided into tenths and the step thins the lines out: a width of 400 gives a
    // step of 2 and six lines, one of 600 a step of 1 and eleven.
    const int xStep = w <= 100 ? 1 : w <= 300 ? 5 : w <= 500 ? 2 : 1;
    const int yStep = h <= 80 ? 1 : h <= 130 ? 5 : h <= 230 ? 2 : 1;
    dc.SetPen(kGridColor);
    for (int v = 0; v <= 10; v += xStep) {
        // Using w - 1 puts the tenth line on the picture's last column instead of just beyond it.
        const int x = RoundToInt(p.left + v * (w - 1) / 10.0);
        dc.DrawLine({x, p.top}, {x, p.bottom - 1});
    }
    for (int u = 0; u <= 10; u += yStep) {
        // Counted from the bottom with the same formula as LevelScaleLabels, so that lines and
        // numbers meet on the same rows.
        const int y = RoundToInt(p.top + (10 - u) * (h - 1) / 10.0);
        dc.DrawLine({p.left, y}, {p.right - 1, y});
    }
}

std::vector<CKPlotLabel> CKPersSpecWndw::LevelScaleLabels() const
{
    const plat::Rect p = PictureRect();
    std::vector<CKPlotLabel> labels;
    // The title has to be the first label: the code below measures the numbers from index 1 and
    // then moves index 0.
    labels.push_back({{p.left - kLevelScaleWidth, (p.top + p.bottom) / 2}, "Magnitude (dBm)", plat::text::Center});
    const CKTextMetrics text(font_), upward(verticalFont_);
    // A recalled picture was made with the file's range, so its labels use that and not the scale
    // set for live data.
    const double lo = showingRecalledData ? fileScaleMin : scaleMin;
    const double hi = showingRecalledData ? fileScaleMax : scaleMax;
    const int height = p.Height();
    // A taller picture gets more numbers: steps of 10, 5, 2 and 1 give 2, 3, 6 and 11 labels, the
    // count handed to CalcNumDecimals.
    const int step = height <= 80 ? 10 : height <= 130 ? 5 : height <= 230 ? 2 : 1;
    const int decimals = CalcNumDecimals(lo, hi, 10 / step + 1);
    for (int w = 0; w <= 10; w += step) {
        const int y = RoundToInt((10 - w) * (height - 1) / 10.0 + p.top);
        // The lowest number stands on its row and the highest hangs from its own, which keeps both
        // within the picture's height; the others are centred. The highest is the one after which
        // another step would pass 10.
        const unsigned along = w == 0 ? plat::text::Bottom : (w + step > 10 ? 0u : plat::text::VCenter);
        labels.push_back({{p.left - 4, y}, CKNumberText::FormatFixed(lo + (hi - lo) * w / 10.0, decimals),
                          plat::text::Right | along});
    }
    // The levels a zoom leaves (hundredths of a dB, the top plus 0.001) make
    // long labels: the title stands left of the widest, though never in the
    // column of the boxes, and along the picture's middle as far as the
    // window's least height lets it.
    int labelsLeft = p.left - 4;
    for (std::size_t i = 1; i < labels.size(); ++i)
        labelsLeft = std::min(labelsLeft, text.Box(labels[i].at, labels[i].text, labels[i].align).left);
    CKPlotLabel& title = labels[0];
    title.at.x = std::max(kBoxesRight + kTextGap,
                          std::min(title.at.x, labelsLeft - kTextGap - upward.Height()));
    const int half = upward.Width(title.text) / 2 + 1;
    const int low = std::max(p.bottom + kScaleMargin, kMinClientHeight);
    // Moves the title only if it fits at all; this also keeps the clamp's bounds in order. With
    // half at 60 and low at 200, its middle stays between 60 and 140.
    if (2 * half <= low)
        title.at.y = std::clamp(title.at.y, half, low - half);
    return labels;
}

CKSpgmFreqScaleText CKPersSpecWndw::FreqScaleText() const
{
    // Takes the same values that Draw gives to PaintSpgmFreqScale, so the labels can be had
    // without painting. A change to one call belongs in the other too.
    return SpgmFreqScaleText(PictureRect(), startFreq, stopFreq, referenceFreq, freqAxisMode, centerRelative, font_);
}

void CKPersSpecWndw::PaintMarkers(plat::Painter& dc)
{
    for (int i = 0; i < 2; ++i)
        if (fixed[i].on)
            PaintSpgmMarker(dc, fixed[i].pos.x, fixed[i].pos.y, kMarkerColor[i], false);
    if (trace.on) {
        // Three diamonds, one inside the other with radii 4, 3 and 2, in black, white and black,
        // so that the marker shows on dark and light colours alike.
        const plat::Rgb colours[3] = {plat::MakeRgb(0, 0, 0), plat::MakeRgb(255, 255, 255),
                                      plat::MakeRgb(0, 0, 0)};
        const int x = trace.pos.x, y = trace.pos.y;
        for (int k = 0; k < 3; ++k) {
            const int d = 4 - k;
            // The first corner is repeated as the fifth point, because a polyline does not close
            // itself.
            const plat::Point diamond[5] = {{x, y - d}, {x + d, y}, {x, y + d}, {x - d, y}, {x, y - d}};
            dc.SetPen(colours[k]);
            dc.DrawPolyline(diamond, 5);
        }
    }
}

std::vector<CKPlotLabel> CKPersSpecWndw::BoxLabels(int lineHeight, unsigned parts) const
{
    std::vector<CKPlotLabel> labels;
    const CKTextMetrics text(font_);
    auto box = [&](const plat::Rect& r, const char* title, std::initializer_list<std::string> lines) {
        int y = r.top + 2;
        labels.push_back({{InsideX(text, r, title), y}, title, plat::text::Center});
        for (const std::string& line : lines) {
            y += lineHeight;
            labels.push_back({{InsideX(text, r, line), y}, line, plat::text::Center});
        }
    };
    if (parts & PartTimeOrigin) {
        // Works on a copy since the method is const; PaintBoxes normalises the stored value.
        CKDateTime at = timeOrigin;
        at.Normalize();
        // A zero date is written as blanks. The line itself stays, because PaintBoxes counts on
        // three lines from this box.
        const std::string date = at.IsZero() ? std::string(11, ' ') : at.date.Format();
        box(kTimeOriginRect, "Time Origin", {date, at.time.Format(6)});
    }
    if (parts & PartFreqOrigin)
        box(kFreqOriginRect, "Freq Origin", {FormatFrequency(freqOrigin)});
    if (parts & PartRefFreq)
        box(kRefFreqRect, "Reference Freq", {FormatFrequency(referenceFreq)});
    return labels;
}

std::vector<CKPlotLabel> CKPersSpecWndw::ReadoutLabels(int lineHeight) const
{
    std::vector<CKPlotLabel> labels;
    const CKTextMetrics text(font_);
    auto lines = [&](const plat::Rect& r, std::initializer_list<std::string> texts) {
        int y = r.top + 2;
        for (const std::string& t : texts) {
            labels.push_back({{InsideX(text, r, t), y}, t, plat::text::Center});
            y += lineHeight;
        }
    };
    if (trace.on)
        lines(kTraceReadoutRect, {"Trace Marker", FormatFrequency(trace.freq), Dbm(trace.level, " dBm")});
    for (int i = 0; i < 2; ++i) {
        if (!fixed[i].on)
            continue;
        // In axis mode 1 the absolute frequency is shown, otherwise the distance from the
        // reference: 101 MHz with a reference of 100 MHz reads as 1 MHz. The trace marker above is
        // given as an absolute frequency in both cases.
        const double f = freqAxisMode == 1 ? fixed[i].freq : fixed[i].freq - referenceFreq;
        lines(kReadoutRect[i], {"Fixed Marker " + std::to_string(i + 1), FormatFrequency(f),
                                Dbm(fixed[i].level, " dBm")});
    }
    // The difference needs no such correction, as the reference cancels out. For the same reason
    // its level is in dB, not dBm.
    if (markerDelta)
        lines(kReadoutRect[2], {"Fixed Marker Delta", FormatFrequency(deltaFreq), Dbm(deltaLevel, " dB")});
    return labels;
}

void CKPersSpecWndw::PaintBoxes(plat::Painter& dc, unsigned parts)
{
    // The stored time origin is kept normalised, as the box shows it.
    if (parts & PartTimeOrigin)
        timeOrigin.Normalize();
    // The line height comes from the painter in use, so the spacing fits the font on the screen as
    // well as in an image.
    const std::vector<CKPlotLabel> labels = BoxLabels(dc.FontAscent() + dc.FontDescent(), parts);
    // Only the "Time Origin" box (its three lines come first) stands on a
    // background of its own.
    const std::size_t opaque = (parts & PartTimeOrigin) ? 3 : 0;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        dc.SetTextBackground(i < opaque ? std::optional<plat::Rgb>(kTimeOriginBackground) : std::nullopt);
        dc.DrawTextAt(labels[i].at, labels[i].text, labels[i].align);
    }
    // Cleared again so that text drawn afterwards, such as the read-outs, has no background.
    dc.SetTextBackground(std::nullopt);
}

void CKPersSpecWndw::PaintReadouts(plat::Painter& dc)
{
    for (const CKPlotLabel& l : ReadoutLabels(dc.FontAscent() + dc.FontDescent()))
        dc.DrawTextAt(l.at, l.text, l.align);
}

// ---------------------------------------------------------------------------
// Images

void CKPersSpecWndw::CopyImage()
{
    // The image is drawn anew at ImageSize instead of being taken from the screen, so it does not
    // depend on the window's size or on whether it is covered. Saving and printing work the same
    // way.
    CKImageCommands::Copy(ImageSize(), "Lumivra Persistence Spectrum", [&](plat::Painter& dc) { Draw(dc, PartsImage); },
                          "CKPersSpecWndw::CopyImage");
}

void CKPersSpecWndw::SaveImage()
{
    CKImageCommands::Save(ImageSize(), "Persistence spectrum", [&](plat::Painter& dc) { Draw(dc, PartsImage); },
                          "CKPersSpecWndw::SaveImage");
}

void CKPersSpecWndw::PrintImage()
{
    CKImageCommands::Print(ImageSize(), "Persistence Spectrum Plot", "persistence spectrum",
                           [&](plat::Painter& dc) { Draw(dc, PartsImage); }, "CKPersSpecWndw::PrintImage");
}

// ---------------------------------------------------------------------------
// Data files

void CKPersSpecWndw::WriteToFile(const char* path)
{
    Traced("CKPersSpecWndw::WriteToFile", [&] {
        CKPersSpecFileHeader h;
        h.freqOrigin = freqOrigin;
        h.startFreq = startFreq;
        h.stopFreq = stopFreq;
        h.points = raster.points;
        h.timeOrigin = timeOrigin;
        // A recalled picture is written with the range it was read with.
        h.powerMin = showingRecalledData ? fileScaleMin : scaleMin;
        h.powerMax = showingRecalledData ? fileScaleMax : scaleMax;
        h.rows = raster.rows;
        // Brings in spectra added since the last paint; otherwise the rows written below would
        // lack them.
        RefreshPicture();
        CKSpgmDataFile::WritePersistence(path, h, [&](int row) { return raster.GetRowPointer(row); });
    });
}

void CKPersSpecWndw::ReadFromFile(const char* path)
{
    Traced("CKPersSpecWndw::ReadFromFile", [&] {
        CKSpgmDataFile::ReadPersistence(
            path,
            [&](const CKPersSpecFileHeader& h) {
                // The size comes first: the rows that follow need a raster of the file's
                // dimensions.
                SetSize(h.rows, h.points);
                freqOrigin = h.freqOrigin;
                startFreq = h.startFreq;
                stopFreq = h.stopFreq;
                // Kept apart from scaleMin and scaleMax, so the live scale is unchanged when the
                // recalled picture is given up.
                fileScaleMin = h.powerMin;
                fileScaleMax = h.powerMax;
                timeOrigin = h.timeOrigin;
                hasData = true;
                showingRecalledData = true;
                // From here on SetData drops new spectra, which would otherwise be added to the
                // recalled picture.
                holdRecalled_ = true;
                // SetSize has already updated the markers, but with the old frequency limits, so
                // it is done again with those from the file.
                UpdateFixedMarkers();
            },
            [&](int row, const plat::Rgb* words, int count) { raster.SetRow(row, words, count); });
    });
    Invalidate();
}

std::string CKPersSpecWndw::MakeSaveFileName() const
{
    return CKSpgmDataFile::SaveFileName(CKSpgmFileKind::Persistence, saveFilesDirectory, rootFileName,
                                        timeOrigin);
}

void CKPersSpecWndw::MakeFileNameAndWriteToFile()
{
    // Writes under the generated name without asking the user, unlike SaveData.
    Traced("CKPersSpecWndw::MakeFileNameAndWriteToFile", [&] { WriteToFile(MakeSaveFileName().c_str()); });
}

void CKPersSpecWndw::SaveData()
{
    Reported("CKPersSpecWndw::OnPopupMenuDataToFile", [&] {
        // The name is a suggestion for the dialog: a root of "run1" gives "run1 Persistence
        // Spectrum.persspec". If the user cancels, no path comes back and nothing is written.
        const std::string name = rootFileName.empty() ? std::string("Playback Persistence Spectrum.persspec")
                                                       : rootFileName + " Persistence Spectrum.persspec";
        const std::optional<std::string> path = CKSpgmDataFile::ChooseFileToWrite(name, kDataFilter);
        if (path)
            WriteToFile(path->c_str());
    });
}

void CKPersSpecWndw::RecallData()
{
    Reported("CKPersSpecWndw::OnPopupMenuDataFromFile", [&] {
        const std::optional<std::string> path = CKSpgmDataFile::ChooseFileToRead(kDataFilter);
        if (!path)
            return;
        // Playback is stopped only once a file has been chosen, so cancelling leaves it running,
        // and before reading, so that it does not go on while the picture is replaced.
        OnStopPlayback();
        ReadFromFile(path->c_str());
    });
}
