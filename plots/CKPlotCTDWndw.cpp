/*
 * Copies blocks of complex samples and draws them in one of five views, either as the current
 * block or as an accumulated overview, chosen once at construction. A block comes in through
 * SetData, which stores a copy and, on the overview, feeds the envelope; a later DrawPlot shows
 * it. For the current block, DrawPlot sets up the axes, fits limits when the block needs several
 * chunks, then computes and plots chunk after chunk through shared work buffers. The overview
 * instead asks the envelope for traces over its axis. Menu commands change the view state and
 * redraw, while zooms and the time dialog send new settings to the playback.
 */
#include "plots/CKPlotCTDWndw.h"

#include "plots/CKTdInputDlg.h"

#include "framework/CKBoundParamIds.h"
#include "framework/CKError.h"
#include "framework/CKSaveFileDialog.h"
#include "platform/Prompter.h"
#include "recording/CKKIQFile.h"
#include "resources/LVResourceIds.h"
#include "signal/CKArrayMath.h"
#include "signal/CKDateTime.h"
#include "signal/CKFArray.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// The order must follow PlotViewType: AddViewItems gives text number v the command id of view v,
// and UpdateIQLabelMenu picks texts by view. The doubled ampersand is how a menu text shows a
// single one.
const char* const kViewTexts[kNumPlotViews] = {"Log Mag vs Time", "Phase vs Time", "Unwrapped Phase vs Time",
                                               "Imaginary vs Real", "Real && Imaginary vs Time"};
const char* const kIQViewTexts[2] = {"Q vs I", "I && Q vs Time"};
// The names the "Use IQ Labels" command gives when it turns the labels off.
const char* const kShortViewTexts[2] = {"Imag vs Real", "Real && Imag vs Time"};

// Smallest and largest value of n floats; NaNs are passed over.
void Extremes(const float* v, int n, double& lo, double& hi)
{
    // A comparison with NaN is false, so a NaN changes neither limit. The two tests are
    // independent because callers start from lo = 1e300 and hi = -1e300: a first value of 3 has to
    // set both, which an else would prevent.
    for (int i = 0; i < n; ++i) {
        if (v[i] < lo)
            lo = v[i];
        if (v[i] > hi)
            hi = v[i];
    }
}

} // namespace

CKPlotCTDWndw::CKPlotCTDWndw(bool isOverview) : CKPlotComplexWndw(res::ID_PLOT_TD_LOG_MAG)
{
    // keepSelection doubles as the role of the window: IsOverview() returns it, so changing it
    // later would switch drawing, zooming and data handling to the other role.
    keepSelection = isOverview;
}

// The menu is built before it is adjusted: the check mark needs the labels item, and
// UpdateIQLabelMenu renames two of the view items that AddViewItems has just added.
bool CKPlotCTDWndw::OnCreate()
{
    contextMenu.push_back(plat::MenuItem::Separator());
    contextMenu.push_back(plat::MenuItem::Command(res::ID_PLOT_TD_IQ_LABELS, "Use IQ Labels"));
    plat::CheckMenuItem(contextMenu, res::ID_PLOT_TD_IQ_LABELS, useIQLabels);
    AddViewItems(kViewTexts);
    UpdateIQLabelMenu();
    if (IsOverview()) {
        // Calls the base directly, since this class's own SetToolMode ignores requests on an
        // overview.
        CKPlot2DWndw::SetToolMode(ToolTimeSelect);
        // The time axis is a span set from outside, not one fitted to data: SetData and
        // DrawOverview pass xMin and xMax to the envelope as they stand.
        autoscaleXOn = false;
        absoluteTime = true;
        // Until a time-overview run reads the recording, the overview shows
        // its frame, grid and time axis: a black window looked broken.
        frameWithoutData = true;
        // Sets axis types, data sets and legend now, as no block has come yet that would lead a
        // drawing to do so.
        PrepareView();
    }
    return true;
}

void CKPlotCTDWndw::UpdateIQLabelMenu()
{
    // With the labels off, this gives the long texts from kViewTexts, whereas OnIQLabels gives the
    // short ones.
    plat::SetMenuItemText(contextMenu, res::ID_PLOT_TD_Q_VS_I,
                          useIQLabels ? kIQViewTexts[0] : kViewTexts[PlotViewImagVsReal]);
    plat::SetMenuItemText(contextMenu, res::ID_PLOT_TD_IQ_VS_TIME,
                          useIQLabels ? kIQViewTexts[1] : kViewTexts[PlotViewRealImag]);
}

// ---------------------------------------------------------------------------
// Data and drawing

void CKPlotCTDWndw::SetData(const CKCArrayTD* block)
{
    try {
        // Both checks come before any change, so a rejected block leaves the last copy, the axis
        // and the envelope as they were.
        if (!block)
            throw new CKError("Null pointer to input data.");
        if (block->numPoints <= 0 || !block->data)
            throw new CKError("Invalid number of input points.");
        if (!data)
            data = std::make_unique<CKCArrayTD>();
        data->Set(block);
        notationDue_ = blockTimeNotation_;
        xAxisType = TimeAxis();
        // Opens the way for DrawPlot, which draws nothing for the current time domain while
        // numArrays is below 1.
        numArrays = 1;
        if (IsOverview()) {
            // Taken in now, drawn whenever the plot manager gets to it: a
            // read it never draws on its own still shows.
            const bool timeAxis = viewType != PlotViewImagVsReal;
            const double nan = std::numeric_limits<double>::quiet_NaN();
            envelope_.Add(*data, timeAxis ? xMin : nan, timeAxis ? xMax : nan);
            newOverviewData = true;
        }
    } catch (CKError* e) {
        // The error goes on to the caller with this name added, unlike in DrawPlot, which reports
        // and deletes it.
        e->AddFunctionName("CKPlotCTDWndw::SetData");
        throw;
    }
}

void CKPlotCTDWndw::PrepareView()
{
    // Has to come first: PrepareDatasets clears the labels and turns the legend off, and the real
    // and imaginary case below sets them again.
    PrepareDatasets(viewType == PlotViewRealImag ? 2 : 1);
    if (viewType != PlotViewImagVsReal && xAxisType != AxisTime && xAxisType != AxisRelativeTime)
        xAxisType = TimeAxis();
    switch (viewType) {
    case PlotViewLogMag:
        yAxisType = showDb ? AxisMagnitudeDb : AxisMagnitudeDbm;
        break;
    case PlotViewPhase:
    case PlotViewUnwrappedPhase:
        yAxisType = AxisPhaseDeg;
        break;
    case PlotViewImagVsReal:
        xAxisType = useIQLabels ? AxisI : AxisReal;
        yAxisType = useIQLabels ? AxisQ : AxisImaginary;
        break;
    case PlotViewRealImag:
        yAxisType = AxisAmplitude;
        legendOn = true;
        SetDatasetLabel(1, useIQLabels ? "I" : "Real");
        SetDatasetLabel(2, useIQLabels ? "Q" : "Imaginary");
        break;
    }
}

// The range must lie inside the block, and count must fit the room DrawPlot reserved in the work
// buffers. For the unwrapped phase, chunks must be asked for in rising order from 0, because each
// later one builds on lastUnwrapped_. Times follow from the sample index: with a start time of 2 s
// and 1000 samples per second, a chunk with first = 4000 begins at 6 s.
void CKPlotCTDWndw::ComputeChunk(int first, int count)
{
    const CKComplex* src = data->data + first;
    if (viewType == PlotViewImagVsReal) {
        // The real parts are the x values here, so no time ramp is needed.
        CKArrayMath::CopyArray(src, count, x_.get(), y1_.get());
        return;
    }
    // Times in double, so that long recordings keep their sample spacing.
    CKArrayMath::Ramp(times_.get(), count, data->startTime + first / data->sampleRate, 1.0 / data->sampleRate);
    switch (viewType) {
    case PlotViewLogMag:
        // The -200 passed in both cases is also the lowest limit ClampYLimits allows for this
        // view.
        if (showDb)
            CKArrayMath::LogMagdB20(src, count, y1_.get(), -200.0f);
        else
            CKArrayMath::LogMagdBm(src, count, y1_.get(), -200.0f);
        break;
    case PlotViewPhase:
        CKArrayMath::PhaseDeg(src, count, y1_.get());
        break;
    case PlotViewUnwrappedPhase: {
        float* y = y1_.get();
        CKArrayMath::UnwrapPhaseDeg(src, count, y);
        // A later chunk goes on from where the one before it ended.
        if (first > 0) {
            // Each chunk is unwrapped on its own and may start whole turns away from the last one.
            // If the last value was 350 and this chunk starts at -5, then -355 / 360 rounds to -1
            // turn, and adding 360 makes it start at 355. Rounding to whole turns keeps the true
            // phase step between the two samples.
            const float turns = std::round((y[0] - lastUnwrapped_) / 360.0f);
            if (turns != 0.0f)
                CKArrayMath::ArrayScalarAdd(y, -360.0f * turns, count);
        }
        // Taken after the shift, so corrections carry on from chunk to chunk. A pass that starts
        // at sample 0 does not read the old value, so repeated passes need no reset.
        lastUnwrapped_ = y[count - 1];
        break;
    }
    case PlotViewRealImag:
        CKArrayMath::CopyArray(src, count, y1_.get(), y2_.get());
        break;
    default:
        break;
    }
}

// Runs over the samples before anything is drawn, so DrawPlot computes the chunks again
// afterwards. The axis types must already be set, since the rounding depends on them.
void CKPlotCTDWndw::FitLimitsToBlock(int shown, int chunk)
{
    if (autoscaleXOn) {
        // The limits start reversed; if every value is NaN they stay so, the test below fails and
        // the old limits stand.
        double lo = 1e300, hi = -1e300;
        if (viewType == PlotViewImagVsReal) {
            for (int first = 0; first < shown; first += chunk) {
                const int count = std::min(chunk, shown - first);
                ComputeChunk(first, count);
                Extremes(x_.get(), count, lo, hi);
            }
        } else {
            // Samples are evenly spaced, so the time limits need no pass over the data. The last
            // of n samples lies n - 1 steps after the start: 5 samples at 10 per second span 0.4
            // s.
            lo = data->startTime;
            hi = data->startTime + (shown - 1) / data->sampleRate;
        }
        if (lo <= hi) {
            xMin = lo;
            xMax = hi;
            RoundLimitsByType(xAxisType, false, xMin, xMax);
        }
    }
    if (autoscaleYOn) {
        double lo = 1e300, hi = -1e300;
        // A separate pass from sample 0, whatever the x fit did, so the unwrapped phase gets the
        // same values as in the drawing.
        for (int first = 0; first < shown; first += chunk) {
            const int count = std::min(chunk, shown - first);
            ComputeChunk(first, count);
            Extremes(y1_.get(), count, lo, hi);
            // Real and imaginary parts share one y axis, so both widen the same limits.
            if (viewType == PlotViewRealImag)
                Extremes(y2_.get(), count, lo, hi);
        }
        if (lo <= hi) {
            yMin = lo;
            yMax = hi;
            RoundLimitsByType(yAxisType, true, yMin, yMax);
        }
    }
}

void CKPlotCTDWndw::DrawChunk(int first, int count, DrawMode mode)
{
    try {
        // The work buffers are shared by the chunks, so this one is handed over and plotted before
        // the next overwrites them.
        ComputeChunk(first, count);
        if (viewType == PlotViewImagVsReal)
            SetDatasetData(1, x_.get(), y1_.get(), count);
        else
            SetDatasetData(1, times_.get(), y1_.get(), count);
        if (viewType == PlotViewRealImag)
            SetDatasetData(2, times_.get(), y2_.get(), count);
        PlotNewData(mode);
    } catch (CKError* e) {
        e->AddFunctionName("CKPlotCTDWndw::DrawDataPlot");
        throw;
    }
}

void CKPlotCTDWndw::ShowBlockTimeNotation()
{
    blockTimeNotation_ = true;
    // Marks the notation as due at once, so a block that is already stored gets its text at the
    // next drawing without waiting for another SetData.
    notationDue_ = true;
    notationOn = true;
}

// Needs a stored block; DrawPlot checks that before calling.
void CKPlotCTDWndw::FormatBlockTimeNotation()
{
    CKDateTime origin = data->GetTimeOrigin();
    // The first text is the moment the block starts, the recording's origin plus the start time.
    // The second puts the start time alone through the same class, so both are formatted alike.
    origin.AddSeconds(data->startTime);
    CKDateTime offset;
    offset.AddSeconds(data->startTime);
    origin.Normalize();
    offset.Normalize();
    char originText[64];
    char offsetText[64];
    origin.time.Format(6, sizeof originText, originText);
    offset.time.Format(6, sizeof offsetText, offsetText);
    // Large enough for the worst case: 33 fixed characters, two texts of at most 63 and the
    // terminator make 160.
    char notation[192];
    std::snprintf(notation, sizeof notation, "Time Origin = %s File Time Offset= %s", originText, offsetText);
    // A window too narrow for the one line shows the offset under the origin.
    const std::size_t originEnd = std::strlen("Time Origin = ") + std::strlen(originText);
    // The break position is the blank before "File": with an origin text of 15 characters it is 14
    // + 15 = 29.
    SetTopRightNotation(notation, {originEnd});
}

void CKPlotCTDWndw::DrawPlot()
{
    // Done before the overview branches off, so both kinds of window get the notation. Clearing
    // the flag keeps redraws of the same block from formatting it again.
    if (notationDue_ && data && data->numPoints > 0) {
        notationDue_ = false;
        FormatBlockTimeNotation();
    }
    if (IsOverview()) {
        DrawOverview();
        return;
    }
    if (numArrays < 1 || !data || data->numPoints <= 0)
        return;
    // The flags are switched off for a chunked drawing, so the user's settings are kept here and
    // put back on both the normal and the error path.
    const bool keepX = autoscaleXOn, keepY = autoscaleYOn;
    try {
        chunkSizes_.clear();
        const int n = data->numPoints;
        // The zoomed share holds while the x axis autoscales and the value tool is not in use;
        // otherwise whole blocks are drawn again.
        if (!autoscaleXOn || toolMode == ToolValue)
            xZoomRatio = 1.0;
        int shown = n;
        if (viewType == PlotViewLogMag) {
            // A block of 1000 samples with a ratio of 0.25 shows its first 250. At least 3 samples
            // are asked for; when the block has fewer, such as 2, the ratio goes back to 1 and the
            // whole block is drawn.
            shown = std::max(static_cast<int>(std::trunc(n * xZoomRatio)), 3);
            if (shown > n) {
                xZoomRatio = 1.0;
                shown = n;
            }
        }
        // With 10,000,000 samples shown, the chunks are 4194304, 4194304 and 1611392. A shorter
        // block is one chunk of its own length.
        const int chunk = std::min(shown, kChunkPoints);
        times_.Room(static_cast<std::size_t>(chunk));
        x_.Room(static_cast<std::size_t>(chunk));
        y1_.Room(static_cast<std::size_t>(chunk));
        y2_.Room(static_cast<std::size_t>(chunk));
        // Must precede FitLimitsToBlock, which rounds by the axis types set here.
        PrepareView();
        DrawMode mode = DrawMode::Fresh;
        // A single chunk leaves the autoscale flags as they are. With several, the limits are
        // fixed for the whole block first and the flags turned off, or a later chunk could change
        // the scale under those already drawn.
        if (shown > chunk && (autoscaleXOn || autoscaleYOn)) {
            FitLimitsToBlock(shown, chunk);
            autoscaleXOn = autoscaleYOn = false;
        }
        for (int first = 0; first < shown; first += chunk) {
            const int count = std::min(chunk, shown - first);
            DrawChunk(first, count, mode);
            chunkSizes_.push_back(count);
            mode = DrawMode::Continue;
        }
        autoscaleXOn = keepX;
        autoscaleYOn = keepY;
    } catch (CKError* e) {
        autoscaleXOn = keepX;
        autoscaleYOn = keepY;
        e->AddFunctionName("CKPlotCTDWndw::DrawPlot");
        e->ReportAndDelete();
    }
}

void CKPlotCTDWndw::DrawOverview()
{
    if (envelope_.Empty()) {
        DrawEmptyOverview();
        return;
    }
    try {
        PrepareView();
        // Room for the fullest trace, with every bin giving its largest number of points, so the
        // envelope can write without a further size check here.
        const std::size_t room = static_cast<std::size_t>(CKTimeEnvelope::kBins) * CKTimeEnvelope::kMaxPointsPerBin;
        int n = 0;
        if (viewType == PlotViewImagVsReal) {
            n = envelope_.IQTrace(x_.Room(room), y1_.Room(room), lineStarts_);
            if (n > 0)
                SetDatasetData(1, x_.get(), y1_.get(), n);
        } else {
            using Value = CKTimeEnvelope::Value;
            // The view with two traces starts with the real part; the imaginary part follows below
            // as data set 2.
            const Value value = viewType == PlotViewPhase            ? Value::Phase
                                : viewType == PlotViewUnwrappedPhase ? Value::UnwrappedPhase
                                : viewType == PlotViewRealImag       ? Value::Real
                                : showDb                             ? Value::MagnitudeDb
                                                                     : Value::MagnitudeDbm;
            n = envelope_.TimeTrace(value, xMin, xMax, times_.Room(room), y1_.Room(room), lineStarts_);
            if (n > 0)
                SetDatasetData(1, times_.get(), y1_.get(), n);
            if (n > 0 && viewType == PlotViewRealImag) {
                // The second trace gets its own times and line starts, because the first trace's
                // arrays are still needed until PlotNewData below.
                std::vector<int> starts;
                const int m =
                    envelope_.TimeTrace(Value::Imaginary, xMin, xMax, times2_.Room(room), y2_.Room(room), starts);
                if (m > 0) {
                    SetDatasetData(2, times2_.get(), y2_.get(), m);
                    SetDatasetLineBreaks(2, std::move(starts));
                }
            }
        }
        // Nothing read lies on the axis as it stands.
        if (n == 0) {
            DrawEmptyOverview();
            return;
        }
        // Set after the points, so the breaks belong to the trace just handed over. They keep
        // separate stretches of the trace from being joined by a line.
        SetDatasetLineBreaks(1, lineStarts_);
        PlotNewData(DrawMode::Fresh);
    } catch (CKError* e) {
        e->AddFunctionName("CKPlotCTDWndw::DrawPlot");
        e->ReportAndDelete();
    }
}

void CKPlotCTDWndw::ClearPlot()
{
    // Without this the next drawing would bring back the blocks read before the clearing. The
    // stored copy in data is not touched here.
    envelope_.Clear();
    CKPlot2DWndw::ClearPlot();
}

void CKPlotCTDWndw::DrawEmptyOverview()
{
    try {
        // Marks the plot as holding no data, so that with frameWithoutData on the frame and axes
        // are drawn alone.
        hasData = false;
        PrepareView();
        PlotNewData(DrawMode::Fresh);
    } catch (CKError* e) {
        e->AddFunctionName("CKPlotCTDWndw::DrawPlot");
        e->ReportAndDelete();
    }
}

// ---------------------------------------------------------------------------
// Views and menu

void CKPlotCTDWndw::OnMenuCommand(int id)
{
    // Ids outside the five view commands give -1 and fall through to the labels command or the
    // base class.
    const int view = ViewOfCommand(id);
    if (view >= 0)
        OnViewCommand(static_cast<PlotViewType>(view));
    else if (id == res::ID_PLOT_TD_IQ_LABELS)
        OnIQLabels();
    else
        CKPlot2DWndw::OnMenuCommand(id);
}

void CKPlotCTDWndw::OnViewCommand(PlotViewType view)
{
    // Ticks the item even when the view stays the same; the early return then spares a redraw and
    // keeps the current limits.
    TickView(view);
    if (view == viewType)
        return;
    viewType = view;
    switch (view) {
    case PlotViewLogMag:
        // The extremes start reversed, here and in the other cases, so FitYLimitsToData refuses to
        // work until data has moved them. For the phase, the ends of its range are enough.
        dataYMin = 999.0;
        dataYMax = -999.0;
        break;
    case PlotViewPhase:
        dataYMin = 180.0;
        dataYMax = -180.0;
        break;
    default:
        dataYMin = 1e39;
        dataYMax = -1e39;
        break;
    }
    autoscaleYOn = true;
    // The overview keeps its time span across views, so x autoscaling comes back for the current
    // time domain alone.
    if (!IsOverview())
        autoscaleXOn = true;
    // Another view starts a new drawing, on the overview too.
    hasData = false;
    DrawPlot();
}

void CKPlotCTDWndw::OnIQLabels()
{
    useIQLabels = !useIQLabels;
    plat::CheckMenuItem(contextMenu, res::ID_PLOT_TD_IQ_LABELS, useIQLabels);
    plat::SetMenuItemText(contextMenu, res::ID_PLOT_TD_Q_VS_I, useIQLabels ? kIQViewTexts[0] : kShortViewTexts[0]);
    plat::SetMenuItemText(contextMenu, res::ID_PLOT_TD_IQ_VS_TIME,
                          useIQLabels ? kIQViewTexts[1] : kShortViewTexts[1]);
    // The labels change the axis types and the legend, so the plot is drawn afresh rather than
    // just relabelled.
    autoscaleYOn = true;
    hasData = false;
    DrawPlot();
}

void CKPlotCTDWndw::SetToolMode(int mode)
{
    // The overview keeps the time-selection tool for its whole life.
    if (!IsOverview())
        CKPlot2DWndw::SetToolMode(mode);
}

void CKPlotCTDWndw::SetAbsoluteTimeAxis(bool absolute)
{
    // The overview stays on the absolute time set in OnCreate.
    if (IsOverview())
        return;
    absoluteTime = absolute;
    if ((xAxisType == AxisTime || xAxisType == AxisRelativeTime) && xAxisType != TimeAxis()) {
        xAxisType = TimeAxis();
        Redraw();
    }
}

void CKPlotCTDWndw::AutoscaleY()
{
    // FitYLimitsToData sets yMin and yMax and turns y autoscaling off; it returns false without
    // usable extremes, and then nothing is sent or drawn.
    if (IsOverview() || !FitYLimitsToData())
        return;
    if (viewType == PlotViewLogMag && HasPlayback()) {
        SendToPlayback(CKBoundParamId::kPlaybackTdMagnitudeMin, static_cast<float>(yMin));
        SendToPlayback(CKBoundParamId::kPlaybackTdMagnitudeMax, static_cast<float>(yMax));
    }
    DrawPlot();
}

void CKPlotCTDWndw::ApplyYLimits(double min, double max)
{
    yMin = min;
    yMax = max;
    // The playback is told about y limits in the log-magnitude view alone; limits of the other
    // views stay in this window.
    if (viewType == PlotViewLogMag && HasPlayback()) {
        SendToPlayback(CKBoundParamId::kPlaybackTdMagnitudeMin, static_cast<float>(min));
        SendToPlayback(CKBoundParamId::kPlaybackTdMagnitudeMax, static_cast<float>(max));
    }
}

// ---------------------------------------------------------------------------
// Zoom, selection and the time dialog

bool CKPlotCTDWndw::ApplyZoomRectangle(int, int)
{
    CKZoomSettings& z = *zoomSettings;
    int offset = 0;
    // These calls fill the new ranges in the zoom settings used below. If one fails, the limits,
    // the ratio and the autoscaling stay as they were.
    if (!z.CalcXZoomRatio(plotRect.left, plotRect.right, offset) ||
        !z.CalcXRange(plotRect.left, plotRect.right, xMin, xMax) ||
        !z.CalcYRange(plotRect.top, plotRect.bottom, yMin, yMax))
        return false;
    autoscaleYOn = false;
    // Zooms multiply: two successive zooms to half the width leave 0.25 of each block. DrawPlot
    // applies the ratio in the log-magnitude view.
    xZoomRatio *= z.xRatio;
    double replayTime = z.newXMin;
    // Here the x range holds values of I, not times. It becomes the new x limits, and the replay
    // starts from 0 instead of from a meaningless time.
    if (viewType == PlotViewImagVsReal) {
        xMin = z.newXMin;
        xMax = z.newXMax;
        replayTime = 0.0;
    }
    if (!HasPlayback())
        return true;
    if (IsOverview()) {
        // The span goes out before the restart command that is to use it.
        SendToPlayback(CKBoundParamId::kPlaybackStartTime, 1, z.newXMin);
        SendToPlayback(CKBoundParamId::kPlaybackStopTime, 1, z.newXMax);
        SendToPlayback(CKBoundParamId::kPlaybackRestartForward, 1, true);
    } else {
        yMin = z.newYMin;
        yMax = z.newYMax;
        // Clamped before sending, so the window and the playback hold the same limits.
        ClampYLimits(viewType, yMin, yMax);
        if (viewType == PlotViewLogMag) {
            SendToPlayback(CKBoundParamId::kPlaybackTdMagnitudeMin, static_cast<float>(yMin));
            SendToPlayback(CKBoundParamId::kPlaybackTdMagnitudeMax, static_cast<float>(yMax));
        }
        SendToPlayback(CKBoundParamId::kPlaybackReplayTime, 1, replayTime);
        SendToPlayback(CKBoundParamId::kPlaybackReplay, 0, true);
    }
    ResumePlayback();
    return true;
}

void CKPlotCTDWndw::ShowTimeInputDialog()
{
    if (!IsOverview())
        return;
    try {
        // The times of the selection on screen.
        CKZoomSettings& z = *zoomSettings;
        if (!z.CalcXRange(plotRect.left, plotRect.right, xMin, xMax))
            return;
        CKTdInputDlg dlg(this);
        dlg.startTime = z.newXMin;
        dlg.stopTime = z.newXMax;
        if (RunDialog(dlg) == CKTdInputDlg::kCancelled)
            return;
        // The window takes the new span even without a playback, before the playback is told of
        // it.
        SetXLimits(dlg.startTime, dlg.stopTime);
        if (HasPlayback()) {
            SendToPlayback(CKBoundParamId::kPlaybackOverviewAutoSamples, 1, dlg.playAll);
            SendToPlayback(CKBoundParamId::kPlaybackOverviewStartTime, 1, dlg.startTime);
            SendToPlayback(CKBoundParamId::kPlaybackOverviewStopTime, 1, dlg.stopTime);
            // The overview is read again over its new span.
            if (newOverviewData) {
                // Sent once per batch of new data: the flag is cleared here and set again by the
                // next SetData, so reopening the dialog in between sends just the span.
                SendToPlayback(CKBoundParamId::kPlaybackStopTimeOverview, 1, true);
                newOverviewData = false;
            }
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKPlotCTDWndw::ShowTimeInputDialog");
        e->ReportAndDelete();
    }
}

// ---------------------------------------------------------------------------
// Saving

void CKPlotCTDWndw::SaveData()
{
    plat::FileDialogRequest request;
    request.save = true;
    request.defaultName = DataFileName(".kiq");
    request.filter = kSaveFilter;
    request.pathMustExist = true;
    // A kiq name is written as its pair of files: the question is about
    // them, not about the name typed.
    const std::optional<std::string> path = ChooseSaveFile(
        request, [](const plat::FileChoice& choice) { return choice.path; },
        [](const std::string& name) {
            // SaveData makes the same test when it chooses the writer, and the two must agree so
            // that the files asked about are the ones written.
            if (!CKKIQFile::IsKIQFile(name.c_str()))
                return std::vector<std::string>{name};
            std::vector<std::string> pair(2);
            CKKIQFile::CreateIFileName(pair[0], name.c_str());
            CKKIQFile::CreateQFileName(pair[1], name.c_str());
            return pair;
        });
    if (!path)
        return;
    try {
        if (CKKIQFile::IsKIQFile(path->c_str()))
            SaveDataToKIQFile(path->c_str());
        else
            SaveDataToFile(path->c_str());
    } catch (CKError* e) {
        e->AddFunctionName("CKPlotCTDWndw::SaveData");
        e->ReportAndDelete();
    }
}

void CKPlotCTDWndw::SaveDataToKIQFile(const char* fileName)
{
    // Checked before the name, so without data even a null name returns quietly instead of
    // throwing.
    if (!data || data->numPoints <= 0)
        return;
    try {
        if (!fileName)
            throw new CKError("Null pointer to file name.");
        if (!CKKIQFile::IsKIQFile(fileName))
            throw new CKError("The selected file name is not a valid name for an kiq file.");
        std::unique_ptr<CKFArrayTD> parts[2] = {std::unique_ptr<CKFArrayTD>(data->MakeCopyOfReal()),
                                                std::unique_ptr<CKFArrayTD>(data->MakeCopyOfImag())};
        std::string names[2];
        CKKIQFile::CreateIFileName(names[0], fileName);
        CKKIQFile::CreateQFileName(names[1], fileName);
        for (int channel = 0; channel < 2; ++channel) {
            CKKIQFile writer;
            writer.CKFArrayTD::Set(parts[channel].get());
            writer.isIFile = channel == 0 ? 1 : 0;
            writer.centerFreq = 0.0;
            writer.rbw = 0.0;
            writer.WriteToFile(names[channel].c_str());
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKPlotCTDWndw::SaveDataToKIQFile");
        throw;
    }
}
