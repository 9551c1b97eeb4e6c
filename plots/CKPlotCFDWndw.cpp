/*
 * Turns the latest complex spectrum into one of five views and hands the resulting curves to the
 * chart engine. SetData stores the spectrum without drawing; DrawPlot converts it for the current
 * view into reusable buffers and shows it, so a change of view or max hold can redraw without new
 * data. The max hold trace is shared by both: each merges the current magnitudes into it. Menu
 * commands, y limits and zoom change the view state, and with a playback attached the limits are
 * also sent there.
 */
#include "plots/CKPlotCFDWndw.h"

#include "framework/CKBoundParamIds.h"
#include "framework/CKError.h"
#include "framework/CKUnitFormat.h"
#include "resources/LVResourceIds.h"
#include "signal/CKArrayMath.h"

#include <string>

namespace {

const char* const kViewTexts[kNumPlotViews] = {"Log Mag vs Freq", "Phase vs Freq", "Unwrapped Phase vs Freq",
                                               "Imaginary vs Real", "Real && Imaginary vs Freq"};

} // namespace

CKPlotCFDWndw::CKPlotCFDWndw() : CKPlotComplexWndw(res::ID_PLOT_FD_LOG_MAG) {}

bool CKPlotCFDWndw::OnCreate()
{
    AddViewItems(kViewTexts);
    contextMenu.push_back(plat::MenuItem::Separator());
    contextMenu.push_back(plat::MenuItem::Command(res::ID_PLOT_FD_MAX_HOLD, "Log Mag Max Hold"));
    // The tick follows the flag, so a maxHold set before creation shows correctly in the new menu.
    plat::CheckMenuItem(contextMenu, res::ID_PLOT_FD_MAX_HOLD, maxHold);
    return true;
}

// ---------------------------------------------------------------------------
// Data, max hold and drawing

void CKPlotCFDWndw::SetData(const CKCArrayFD* spectrum)
{
    try {
        if (!spectrum)
            throw new CKError("Null pointer to input data.");
        if (spectrum->numPoints <= 0 || !spectrum->data)
            throw new CKError("Invalid number of input points.");
        if (!data)
            data = std::make_unique<CKCArrayFD>();
        // Set receives only the points and the frequency grid, so the origin and reference are
        // carried over separately, both to the stored spectrum and to the plot.
        data->Set(spectrum->numPoints, spectrum->data, spectrum->startFreq, spectrum->freqStep);
        data->freqOrigin = spectrum->freqOrigin;
        data->referenceFreq = spectrum->referenceFreq;
        freqOrigin = spectrum->freqOrigin;
        referenceFreq = spectrum->referenceFreq;
        // The axis mode is read with each spectrum, so a mode changed in between takes effect
        // here.
        xAxisType = freqAxisMode == 1 ? AxisFrequency : AxisRelativeFreq;
        numArrays = 1;
        notationOn = true;
        const std::string notation = "Freq Origin = " + FormatFrequency(freqOrigin) +
                                     "  Reference Freq = " + FormatFrequency(referenceFreq);
        SetTopRightNotation(notation.c_str());
        // Every spectrum counts for the max hold, drawn or not.
        if (maxHold && viewType == PlotViewLogMag) {
            ComputeMagnitudes();
            AccumulateMaxHold();
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKPlotCFDWndw::SetData");
        throw;
    }
}

// Leaves the magnitudes in y1_, in dB or dBm according to showDb. AccumulateMaxHold reads them
// from there, so this must run first, with data already set.
void CKPlotCFDWndw::ComputeMagnitudes()
{
    float* y = y1_.Room(static_cast<std::size_t>(data->numPoints));
    if (showDb)
        CKArrayMath::LogMagdB20(data->data, data->numPoints, y, -200.0f);
    else
        CKArrayMath::LogMagdBm(data->data, data->numPoints, y, -200.0f);
}

// Merges y1_ into the trace point by point: a held -40, -60 and a new -50, -30 give -40, -30.
// Without a trace, or when the point count differs, the current magnitudes start a new one,
// because the arrays could not be compared index by index.
void CKPlotCFDWndw::AccumulateMaxHold()
{
    const int n = data->numPoints;
    if (!maxHoldTrace || maxHoldTrace->numPoints != n) {
        if (!maxHoldTrace)
            maxHoldTrace = std::make_unique<CKFArrayFD>();
        maxHoldTrace->Set(n, y1_.get(), data->startFreq, data->freqStep);
        return;
    }
    CKArrayMath::FindMaxPtByPt(y1_.get(), maxHoldTrace->data, n, maxHoldTrace->data);
}

void CKPlotCFDWndw::SetCenterRelativeFreq(bool on)
{
    if (on == centerRelativeFreq)
        return;
    centerRelativeFreq = on;
    Redraw();
}

void CKPlotCFDWndw::DrawPlot()
{
    // Commands may arrive before the first spectrum; they then change only the state and nothing
    // is drawn.
    if (numArrays < 1 || !data || data->numPoints <= 0)
        return;
    try {
        const int n = data->numPoints;
        const bool withTrace = viewType == PlotViewLogMag && maxHold;
        PrepareDatasets(viewType == PlotViewRealImag || withTrace ? 2 : 1);
        if (withTrace)
            SetDatasetColor(PlotRed, 2);
        // The imaginary over real view leaves AxisReal behind, so a frequency view chosen after it
        // needs a frequency axis again. A relative axis chosen by SetData is kept.
        if (viewType != PlotViewImagVsReal && xAxisType != AxisFrequency && xAxisType != AxisRelativeFreq)
            xAxisType = AxisFrequency;
        double* f = freqs_.Room(static_cast<std::size_t>(n));
        CKArrayMath::Ramp(f, n, data->startFreq, data->freqStep);
        // ComputeMagnitudes asks y1_ for the same count again, and the log magnitude case relies
        // on this pointer still naming that storage.
        float* y1 = y1_.Room(static_cast<std::size_t>(n));
        switch (viewType) {
        case PlotViewLogMag:
            yAxisType = showDb ? AxisMagnitudeDb : AxisMagnitudeDbm;
            ComputeMagnitudes();
            SetDatasetData(1, f, y1, n);
            if (withTrace) {
                // SetData may have merged this spectrum already; taking the maximum twice changes
                // nothing. The call is needed when max hold has just been switched on and no trace
                // exists yet.
                AccumulateMaxHold();
                const int m = maxHoldTrace->numPoints;
                double* tf = traceFreqs_.Room(static_cast<std::size_t>(m));
                // The trace gets its x values from its own start and step, not from those of the
                // current spectrum.
                CKArrayMath::Ramp(tf, m, maxHoldTrace->startFreq, maxHoldTrace->freqStep);
                SetDatasetData(2, tf, maxHoldTrace->data, m);
            }
            break;
        case PlotViewPhase:
        case PlotViewUnwrappedPhase:
            yAxisType = AxisPhaseDeg;
            if (viewType == PlotViewPhase)
                CKArrayMath::PhaseDeg(data->data, n, y1);
            else
                CKArrayMath::UnwrapPhaseDeg(data->data, n, y1);
            SetDatasetData(1, f, y1, n);
            break;
        case PlotViewImagVsReal: {
            xAxisType = AxisReal;
            yAxisType = AxisImaginary;
            float* x = x_.Room(static_cast<std::size_t>(n));
            // Splits the complex points: real parts become x, imaginary parts y, so the
            // frequencies in f are not used in this view.
            CKArrayMath::CopyArray(data->data, n, x, y1);
            SetDatasetData(1, x, y1, n);
            break;
        }
        case PlotViewRealImag: {
            yAxisType = AxisAmplitude;
            legendOn = true;
            SetDatasetLabel(1, "Real");
            SetDatasetLabel(2, "Imaginary");
            float* y2 = y2_.Room(static_cast<std::size_t>(n));
            CKArrayMath::CopyArray(data->data, n, y1, y2);
            SetDatasetData(1, f, y1, n);
            SetDatasetData(2, f, y2, n);
            break;
        }
        }
        PlotNewData();
    } catch (CKError* e) {
        e->AddFunctionName("CKPlotCFDWndw::DrawPlot");
        throw;
    }
}

// ---------------------------------------------------------------------------
// Views and menu

void CKPlotCFDWndw::OnMenuCommand(int id)
{
    // Menu handling is where errors end: DrawPlot and the functions it calls pass them on, and
    // here they are reported.
    try {
        const int view = ViewOfCommand(id);
        if (view >= 0)
            OnViewCommand(static_cast<PlotViewType>(view));
        else if (id == res::ID_PLOT_FD_MAX_HOLD)
            OnMaxHold();
        else
            CKPlot2DWndw::OnMenuCommand(id);
    } catch (CKError* e) {
        e->AddFunctionName("CKPlotCFDWndw::OnMenuCommand");
        e->ReportAndDelete();
    }
}

void CKPlotCFDWndw::OnViewCommand(PlotViewType view)
{
    TickView(view);
    // "Log Mag vs Freq" starts the max hold again, even in that view.
    if (view == PlotViewLogMag && maxHold)
        ResetMaxHold();
    // Choosing the current view again keeps its y limits and autoscaling and does not redraw.
    if (view == viewType)
        return;
    viewType = view;
    // The units change with the view, for example from dB to degrees, so old extremes must not
    // survive. The inverted start values let the first point replace both: -35 becomes minimum and
    // maximum.
    dataYMin = 1e39;
    dataYMax = -1e39;
    autoscaleYOn = true;
    DrawPlot();
}

void CKPlotCFDWndw::OnMaxHold()
{
    maxHold = !maxHold;
    plat::CheckMenuItem(contextMenu, res::ID_PLOT_FD_MAX_HOLD, maxHold);
    // Reset on switching off as well as on, so a later hold does not begin with old peaks.
    ResetMaxHold();
    DrawPlot();
}

void CKPlotCFDWndw::AutoscaleY()
{
    if (!FitYLimitsToData())
        return;
    try {
        DrawPlot();
    } catch (CKError* e) {
        e->AddFunctionName("CKPlotCFDWndw::AutoscaleY");
        throw;
    }
}

// Only log magnitude limits are sent, since the playback parameters hold magnitudes; degrees or
// amplitudes would be misread. Callers check HasPlayback first.
void CKPlotCFDWndw::SendFdLimits()
{
    if (viewType != PlotViewLogMag)
        return;
    SendToPlayback(CKBoundParamId::kPlaybackFdMagnitudeMin, static_cast<float>(yMin));
    SendToPlayback(CKBoundParamId::kPlaybackFdMagnitudeMax, static_cast<float>(yMax));
}

void CKPlotCFDWndw::ApplyYLimits(double min, double max)
{
    yMin = min;
    yMax = max;
    // Clamping comes before sending, so the playback receives the same limits the plot keeps.
    ClampYLimits(viewType, yMin, yMax);
    if (HasPlayback())
        SendFdLimits();
}

// ---------------------------------------------------------------------------
// Zoom

bool CKPlotCFDWndw::ApplyZoomRectangle(int, int)
{
    CKZoomSettings& z = *zoomSettings;
    if (!z.CalcXRange(plotRect.left, plotRect.right, xMin, xMax))
        return false;
    xMin = z.newXMin;
    xMax = z.newXMax;
    // Keeps the x range at least 2 wide by moving the upper end: 100.0 to 100.5 becomes 100.0 to
    // 102.0.
    if (xMax - xMin < 2.0)
        xMax = xMin + 2.0;
    if (!z.CalcYRange(plotRect.top, plotRect.bottom, static_cast<float>(yMin), static_cast<float>(yMax)))
        return false;
    if (!HasPlayback())
        return true;
    // In the imaginary over real view x is an amplitude, not a frequency, so it must not reach the
    // frequency parameters.
    if (viewType != PlotViewImagVsReal) {
        SendToPlayback(CKBoundParamId::kPlaybackZoomStartFreq, 0, xMin);
        SendToPlayback(CKBoundParamId::kPlaybackZoomStopFreq, 0, xMax);
    }
    yMin = z.newYMin;
    yMax = z.newYMax;
    ClampYLimits(viewType, yMin, yMax);
    SendFdLimits();
    // The replay request follows the new limits, so they are already in place when the playback
    // acts on it.
    SendToPlayback(CKBoundParamId::kPlaybackReplay, 0, true);
    ResumePlayback();
    return true;
}
