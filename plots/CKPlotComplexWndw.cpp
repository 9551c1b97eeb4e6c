/*
 * Holds what the complex-valued plots share: the menu of five views, the y limits each view
 * allows, the common data set setup and the messages to the playback. Derived windows add the view
 * items once, map menu ids back to views and call PrepareDatasets before setting their own axes
 * and labels. Playback parameters are sent without waiting for an answer.
 */
#include "plots/CKPlotComplexWndw.h"

#include "framework/CKMainWndwLink.h"
#include "framework/CKUIThread.h"
#include "resources/LVResourceIds.h"

#include <algorithm>
#include <cmath>

CKPlotComplexWndw::CKPlotComplexWndw(int firstViewId) : firstViewId_(firstViewId)
{
    legendOn = false;
}

void CKPlotComplexWndw::SetPlotType(int view)
{
    if (!IsPlotView(view))
        return;
    viewType = static_cast<PlotViewType>(view);
    TickView(viewType);
}

void CKPlotComplexWndw::ClampYLimits(PlotViewType view, double& min, double& max)
{
    if (view == PlotViewLogMag) {
        // Both limits are cut to hundredths and max gains 0.001, so equal limits still span
        // something: 5 and 5 become 5 and 5.001.
        min = std::trunc(min * 100.0) / 100.0;
        max = std::trunc(max * 100.0) / 100.0 + 0.001;
        min = std::max(min, -200.0);
        max = std::min(max, 60.0);
    } else if (view == PlotViewPhase) {
        min = std::max(min, -180.0);
        max = std::min(max, 180.0);
    }
}

void CKPlotComplexWndw::AddViewItems(const char* const (&texts)[kNumPlotViews])
{
    contextMenu.push_back(plat::MenuItem::Separator());
    for (int v = 0; v < kNumPlotViews; ++v)
        contextMenu.push_back(plat::MenuItem::Command(firstViewId_ + v, texts[v]));
    TickView(viewType);
}

int CKPlotComplexWndw::ViewOfCommand(int id) const
{
    const int view = id - firstViewId_;
    return IsPlotView(view) ? view : -1;
}

void CKPlotComplexWndw::TickView(PlotViewType view)
{
    for (int v = 0; v < kNumPlotViews; ++v)
        plat::CheckMenuItem(contextMenu, firstViewId_ + v, v == view);
    // The x axis of imaginary against real shows values, so its limits can be edited even where
    // time limits cannot.
    xLimitsEditable = view == PlotViewImagVsReal ? true : timeLimitsEditable;
}

bool CKPlotComplexWndw::FitYLimitsToData()
{
    // Written as a negation so that NaN extremes are refused as well as reversed ones.
    if (!(dataYMin <= dataYMax))
        return false;
    autoscaleYOn = false;
    if (viewType == PlotViewLogMag) {
        // Adds a margin of 5 and cuts to whole numbers: data from -97.6 to 2.3 gives -102 to 7.
        yMin = std::trunc(dataYMin - 5.0);
        yMax = std::trunc(dataYMax + 5.0);
    } else {
        yMin = dataYMin;
        yMax = dataYMax;
    }
    return true;
}

void CKPlotComplexWndw::PrepareDatasets(int count)
{
    // Removes what the last view left behind, so callers set labels and legend afterwards.
    ClearLabels();
    legendOn = false;
    // Imaginary against real is a constellation: a circle must stay round.
    equalScales = viewType == PlotViewImagVsReal;
    SetNumDatasets(count);
    for (int i = 0; i < kMaxDatasets; ++i) {
        drawLines[i] = true;
        drawBars[i] = false;
    }
    SetDatasetColor(FirstColor(), 1);
    SetDatasetColor(PlotGreen, 2);
}

bool CKPlotComplexWndw::HasPlayback()
{
    return gPlaybackSessionThread != nullptr;
}

void CKPlotComplexWndw::SendToPlayback(int id, float value)
{
    CKUIThread::SetParamNoWait(value, id);
}

void CKPlotComplexWndw::SendToPlayback(int id, int index, double value)
{
    CKUIThread::SetParamNoWait(id, index, value);
}

void CKPlotComplexWndw::SendToPlayback(int id, int index, bool value)
{
    CKUIThread::SetParamNoWait(value, id, index);
}

void CKPlotComplexWndw::ResumePlayback()
{
    // The pointer is read once, so the test and the call use the same value.
    if (CKUIThread* playback = gPlaybackSessionThread)
        playback->PutMessage(MsgSessionPause, 0, 0);
}

void CKPlotComplexWndw::OnTimeSelectionStart()
{
    if (CKUIThread* playback = gPlaybackSessionThread)
        playback->PutMessage(MsgSessionStop, 0, 0);
}

void CKPlotComplexWndw::OnPlaybackControl()
{
    CKMainWndwLink::PostCommand(res::ID_PLAYBACK_CONTROL);
}
