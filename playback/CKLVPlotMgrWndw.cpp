/*
 * Runs five plot windows inside one frame, feeds them data, draws them and keeps their settings.
 * Data come in through SetParam, go to the matching plot and mark its slot dirty; a message posted
 * through postDraw then leads to DrawPlot, and a plot drawn too recently waits for DrawDue.
 * Requests that arrive faster than drawing are thus merged. The active state of the plots is also
 * published in an atomic flag and in CKLVActivePlots, so a change of plotActive must be followed
 * by PublishActive. Errors travel as CKError pointers that gather method names on their way out.
 */
#include "playback/CKLVPlotMgrWndw.h"

#include "framework/CKAppState.h"
#include "framework/CKError.h"
#include "framework/CKGetSetData.h"
#include "framework/CKMainWndwLink.h"
#include "platform/Arrange.h"
#include "platform/Menu.h"
#include "platform/ScopeExit.h"
#include "playback/CKLVActivePlots.h"
#include "playback/CKLVPlotFrame.h"
#include "plots/CKPlotCFDWndw.h"
#include "plots/CKPlotCTDWndw.h"
#include "plots/CKPlotPwrHistWndw.h"
#include "plots/CKPlotType.h"
#include "resources/LVResourceIds.h"
#include "signal/CKCArrayFD.h"
#include "signal/CKDateTime.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <new>

namespace {

constexpr const char* kClass = "CKLVPlotMgrWndw";

// What the manager last published; false while none exists.
std::atomic<bool> gAnyPlotActive{false};

// The plots whose activity the manager publishes one by one.
constexpr int kPlots[] = {PlotTimeOverview, PlotCurrentTimeDomain, PlotCurrentSpectrum, PlotTDPowerHistogram,
                          PlotFDPowerHistogram};

// The words that name plots 2 to 6 in the settings keys.
const char* PlotWord(int plot)
{
    static const char* const words[] = {"Input", "CurrTD", "CurrFD", "CurrTDPwrHist", "CurrFDPwrHist"};
    // The table starts at plot 2, so plot 4 reads index 2, "CurrFD". The index is not checked:
    // callers must pass one of the five plots.
    return words[plot - PlotTimeOverview];
}

const char* PlotTitle(int plot)
{
    switch (plot) {
    case PlotTimeOverview: return "Playback Time Overview";
    case PlotCurrentTimeDomain: return "Playback Current Time Domain";
    case PlotCurrentSpectrum: return "Playback Current Frequency Domain";
    case PlotTDPowerHistogram: return "Playback Current Time Domain Power Histogram";
    default: return "Playback Current Frequency Domain Power Histogram";
    }
}

// The layout order of the plots.
constexpr int kLayoutOrder[] = {PlotTimeOverview, PlotCurrentTimeDomain, PlotTDPowerHistogram, PlotCurrentSpectrum,
                                PlotFDPowerHistogram};

// A magnitude limit that playback sends. While a zoom tool is picked it is
// also the limit the plot comes back to when the tool is put down: the plot
// shows playback's scales, not the ones it had before the tool (a recall's,
// sent while the Unzoom of the reset before it was on its way, would
// otherwise be taken back by that Unzoom).
void SetLogMagLimit(CKPlot2DWndw& w, bool isMin, float value)
{
    w.autoscaleYOn = false;
    // One end moves and the other is passed back as it stands: a minimum of -100 on an axis from
    // -90 to 10 gives -100 to 10.
    w.SetYLimits(isMin ? value : w.yMin, isMin ? w.yMax : value);
    if (w.toolMode != ToolValue) {
        w.savedYMin = w.yMin;
        w.savedYMax = w.yMax;
    }
}

// A limit from a settings file: finite and of a size any axis can have.
bool IsUsableLimit(double v)
{
    // NaN is the one value unequal to itself, so the first test rejects it; the bounds reject both
    // infinities.
    return v == v && v > -1e300 && v < 1e300;
}

// Reads both limits of an axis (a missing key keeps its value); true when
// either was present and both are usable.
bool RecallLimits(const std::string& minKey, const std::string& maxKey, double& min, double& max)
{
    // The present limits are the starting values, so a file that holds one end is judged together
    // with the other end in use. The caller's variables change after both have passed, never one
    // alone.
    double lo = min;
    double hi = max;
    // Both keys are read, whether or not the first is there.
    const bool haveMin = CKAppState::GetValue(minKey.c_str(), lo);
    const bool haveMax = CKAppState::GetValue(maxKey.c_str(), hi);
    if (!(haveMin || haveMax) || !IsUsableLimit(lo) || !IsUsableLimit(hi))
        return false;
    min = lo;
    max = hi;
    return true;
}

CKRect ToCKRect(const plat::Rect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

} // namespace

CKLVPlotMgrWndw::CKLVPlotMgrWndw()
    : CKLVFrameMgrWndw(kClass, Plot2DFrame, PlotTimeOverview, PlotFDPowerHistogram)
{
    // The destructor does not run for an object whose constructor throws, so both handlers destroy
    // by hand what was already made. DestroyWindows skips plots that are still null.
    try {
        if (!CreateFrame("2D Plots", kFrameRect, [this] { RearrangePlots(); }))
            throw new CKError("Error creating the plot windows.");
        input_ = std::make_unique<CKPlotCTDWndw>(true);
        currTD_ = std::make_unique<CKPlotCTDWndw>(false);
        currFD_ = std::make_unique<CKPlotCFDWndw>();
        const plat::Rect at = CKLVPlotFrame::ToRect(kPlotRect);
        for (int plot = PlotTimeOverview; plot <= PlotCurrentSpectrum; ++plot) {
            // The cast gives the two branches a common pointer type, which the conditional
            // expression needs because the spectrum and time plots are of different classes.
            CKPlotComplexWndw* w = plot == PlotCurrentSpectrum ? static_cast<CKPlotComplexWndw*>(currFD_.get())
                                   : plot == PlotTimeOverview  ? input_.get()
                                                               : currTD_.get();
            if (!w->Create(PlotTitle(plot), at, GetFrame()))
                throw new CKError("Error creating the plot windows.");
            w->plotActive = true;
            w->autoscaleYOn = false;
            w->SetYLimits(-90.0, 10.0);
            w->timeLimitsEditable = false;
            w->xLimitsEditable = false;
            // The close box deactivates the plot: the published flag follows.
            w->onDeactivated = [this] {
                PublishActive();
                PlotClosed();
            };
        }
        tdHist_ = std::make_unique<CKPlotTDPwrHistWndw>();
        fdHist_ = std::make_unique<CKPlotFDPwrHistWndw>();
        for (int plot : {PlotTDPowerHistogram, PlotFDPowerHistogram}) {
            CKPlot2DWndw* w = GetPlot(plot);
            if (!w->Create(PlotTitle(plot), at, GetFrame()))
                throw new CKError("Error creating the plot windows.");
            // The histograms start inactive, so the ShowPlot(PlotAll) below passes them over until
            // CreatePlot or a recall activates them.
            w->plotActive = false;
            w->autoscaleYOn = false;
            w->SetYLimits(0.0, 100.0);
            w->autoscaleXOn = false;
            w->SetXLimits(-130.0, 20.0);
            w->xLimitsEditable = true;
            w->onDeactivated = [this] {
                PublishActive();
                PlotClosed();
            };
        }
        currTD_->xAxisType = AxisRelativeTime;
        currFD_->xAxisType = AxisRelativeFreq;
        // Layout comes before showing: the plots were all created at the same rectangle, and would
        // otherwise first appear on top of each other.
        RearrangePlots();
        CKLVFrameMgrWndw::ShowPlot(Plot2DFrame, true);
        ShowPlot(PlotAll, true);
        PublishActive();
    } catch (const std::bad_alloc&) {
        DestroyWindows();
        Raise("Error creating the plot windows.", kClass);
    } catch (CKError* e) {
        DestroyWindows();
        e->AddFunctionName("CKLVPlotMgrWndw::CKLVPlotMgrWndw");
        throw;
    }
}

CKLVPlotMgrWndw::~CKLVPlotMgrWndw()
{
    // Takes back the published flags alone. The windows are left to DestroyWindows, which the
    // thread calls from ExitInstance so that they go on their own thread.
    WithdrawActive();
}

void CKLVPlotMgrWndw::DestroyWindows()
{
    // The flags go first, so that nobody is told of an active plot whose window is already gone.
    // The plots then go before the frame that holds them.
    WithdrawActive();
    for (int plot = kFirstPlot; plot <= kLastPlot; ++plot)
        if (CKPlot2DWndw* w = GetPlot(plot))
            w->DestroyWindow();
    DestroyFrame();
}

void CKLVPlotMgrWndw::Raise(const char* message, const char* method) const
{
    // Thrown by pointer, so a handler must catch CKError*. The error starts with the name of the
    // raising method, and the handlers it passes add theirs: a bad plot number in a query names
    // GetPlotExist and then GetParam.
    throw new CKError(message, (std::string(kClass) + "::" + method).c_str());
}

void CKLVPlotMgrWndw::RequireRecord(const CKGetSetData* record, const char* method) const
{
    if (!record)
        Raise("Null pointer to input data.", method);
}

CKPlot2DWndw* CKLVPlotMgrWndw::GetPlot(int plot) const
{
    switch (plot) {
    case PlotTimeOverview: return input_.get();
    case PlotCurrentTimeDomain: return currTD_.get();
    case PlotCurrentSpectrum: return currFD_.get();
    case PlotTDPowerHistogram: return tdHist_.get();
    case PlotFDPowerHistogram: return fdHist_.get();
    default: return nullptr;
    }
}

bool CKLVPlotMgrWndw::IsActive(int plot) const
{
    // A plot that has not been made yet counts as inactive, so a layout asked for while the
    // constructor is still at work leaves it out.
    if (CKPlot2DWndw* w = GetPlot(plot))
        return w->plotActive;
    return false;
}

void CKLVPlotMgrWndw::SetActive(int plot, bool active)
{
    // Changes the flag without touching the window; CreatePlot, DestroyPlot and RecallPlacement
    // show or hide it themselves after this call.
    if (CKPlot2DWndw* w = GetPlot(plot))
        w->plotActive = active;
    PublishActive();
}

bool CKLVPlotMgrWndw::AnyPlotActiveHere() const
{
    for (int plot : kPlots)
        if (IsActive(plot))
            return true;
    return false;
}

void CKLVPlotMgrWndw::PublishActive() const
{
    // The flag of each plot goes out before the sum, so when a first plot becomes active its own
    // flag is already set once the sum turns true. WithdrawActive goes the other way and clears
    // the sum first.
    for (int plot : kPlots)
        CKLVActivePlots::Publish(plot, IsActive(plot));
    bool any = false;
    for (int plot : kPlots)
        any = any || IsActive(plot);
    PublishAnyPlotActive(any);
}

void CKLVPlotMgrWndw::WithdrawActive()
{
    gAnyPlotActive.store(false);
    for (int plot : kPlots)
        CKLVActivePlots::Publish(plot, false);
}

void CKLVPlotMgrWndw::PublishAnyPlotActive(bool any)
{
    gAnyPlotActive.store(any);
}

bool CKLVPlotMgrWndw::AnyPlotActive()
{
    // Reads the atomic and no window, so it can be asked from another thread and while no manager
    // exists. AnyPlotActiveHere asks the plots themselves.
    return gAnyPlotActive.load();
}

// ---------------------------------------------------------------------------
// Requests

void CKLVPlotMgrWndw::SetParam(CKGetSetData* record)
{
    // Stands outside the try because RequireRecord already puts the method name on its error;
    // inside, SetParam would be named twice.
    RequireRecord(record, "SetParam");
    try {
        // The parameter type decides which value field is read, so the sender must fill that one:
        // intValue for the arrangement, floatValue for a magnitude limit, doubleValue for an x
        // limit. The data type is compared for new data alone.
        switch (record->paramType) {
        case PlotMgrParamNewData:
            SetNewData(*record);
            return;
        case PlotMgrParamArrangement:
            SetPlotArrangement(record->intValue);
            return;
        case PlotMgrParamTDYMin:
        case PlotMgrParamTDYMax:
            SetTDYLimit(record->paramType == PlotMgrParamTDYMin, record->floatValue);
            return;
        case PlotMgrParamFDYMin:
        case PlotMgrParamFDYMax:
            SetFDYLimit(record->paramType == PlotMgrParamFDYMin, record->floatValue);
            return;
        case PlotMgrParamToolMode:
            // Tool mode and autoscale reach the two time plots and the spectrum; the histograms
            // take neither from here.
            input_->SetToolMode(record->intValue);
            currTD_->SetToolMode(record->intValue);
            currFD_->SetToolMode(record->intValue);
            return;
        case PlotMgrParamAutoscale:
            input_->AutoscaleY();
            currTD_->AutoscaleY();
            currFD_->AutoscaleY();
            return;
        case PlotMgrParamAbsoluteFreq:
            currFD_->SetAbsoluteFreqAxis(record->intValue);
            return;
        case PlotMgrParamCenterRelativeFreq:
            currFD_->SetCenterRelativeFreq(record->boolValue);
            return;
        case PlotMgrParamAbsoluteTime:
            input_->SetAbsoluteTimeAxis(record->boolValue);
            currTD_->SetAbsoluteTimeAxis(record->boolValue);
            return;
        case PlotMgrParamInputXMin:
            // In the PlotViewImagVsReal view the limit is dropped without an error, and is not
            // kept for a later change of view.
            if (input_->viewType != PlotViewImagVsReal)
                input_->SetXLimits(record->doubleValue, input_->xMax);
            return;
        case PlotMgrParamInputXMax:
            if (input_->viewType != PlotViewImagVsReal)
                input_->SetXLimits(input_->xMin, record->doubleValue);
            return;
        default:
            throw new CKError("Unknown parameter type.");
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKLVPlotMgrWndw::SetParam");
        throw;
    }
}

void CKLVPlotMgrWndw::GetParam(CKGetSetData* record)
{
    RequireRecord(record, "GetParam");
    try {
        switch (record->paramType) {
        case PlotMgrParamArrangement:
            record->dataType = GetSetDataType::Int;
            record->intValue = GetArrangement();
            return;
        case PlotMgrParamPlotExists:
            record->boolValue = GetPlotExist(record->index);
            record->dataType = GetSetDataType::Bool;
            return;
        case PlotMgrParamTDYMin:
        case PlotMgrParamTDYMax:
            // The overview answers for both time plots. SetTDYLimit writes to each one only in its
            // log-magnitude view, so the current time plot may hold other limits than those
            // returned.
            record->floatValue =
                static_cast<float>(record->paramType == PlotMgrParamTDYMin ? input_->yMin : input_->yMax);
            record->dataType = GetSetDataType::Float;
            return;
        case PlotMgrParamFDYMin:
        case PlotMgrParamFDYMax:
            record->floatValue =
                static_cast<float>(record->paramType == PlotMgrParamFDYMin ? currFD_->yMin : currFD_->yMax);
            record->dataType = GetSetDataType::Float;
            return;
        default:
            throw new CKError("Unknown parameter type.");
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKLVPlotMgrWndw::GetParam");
        throw;
    }
}

void CKLVPlotMgrWndw::SetTDYLimit(bool isMin, float value)
{
    // Each time plot takes it only in its log-magnitude view.
    for (CKPlotCTDWndw* w : {input_.get(), currTD_.get()}) {
        if (w->viewType == PlotViewLogMag)
            SetLogMagLimit(*w, isMin, value);
    }
}

void CKLVPlotMgrWndw::SetFDYLimit(bool isMin, float value)
{
    // In any other view the value is dropped, not stored: the plot does not receive it later when
    // it returns to log magnitude.
    if (currFD_->viewType == PlotViewLogMag)
        SetLogMagLimit(*currFD_, isMin, value);
}

// ---------------------------------------------------------------------------
// Plot messages

void CKLVPlotMgrWndw::ShowPlot(int plot, bool show)
{
    if (plot == Plot2DFrame) {
        // The qualified name reaches the base class; a plain ShowPlot would call this method again
        // without end.
        CKLVFrameMgrWndw::ShowPlot(plot, show);
        return;
    }
    if (plot == PlotAll) {
        // Inactive plots are passed over, so showing all does not bring back a plot that was
        // closed. Hiding all leaves the frame itself as it is.
        for (int p = kFirstPlot; p <= kLastPlot; ++p)
            if (IsActive(p))
                GetPlot(p)->ShowWindow(show);
        // The plots show only in a frame that shows; without one the frame
        // would stand empty.
        if (show && AnyPlotActiveHere())
            CKLVFrameMgrWndw::ShowPlot(Plot2DFrame, true);
        return;
    }
    if (CKPlot2DWndw* w = GetPlot(plot))
        w->ShowWindow(show);
}

void CKLVPlotMgrWndw::CreatePlot(int plot)
{
    if (!IsPlot(plot))
        Raise("Unknown plot type.", "CreatePlot");
    // An active overview keeps its place and what it shows.
    if (plot == PlotTimeOverview && IsActive(plot))
        return;
    CKPlot2DWndw* w = GetPlot(plot);
    // The flag must be set before RearrangePlots, which places active plots only; the other way
    // round the new plot would get no place in the layout.
    SetActive(plot, true);
    w->ShowWindow(true);
    RearrangePlots();
}

void CKLVPlotMgrWndw::DestroyPlot(int plot)
{
    if (!IsPlot(plot))
        Raise("Unknown plot type.", "DestroyPlot");
    // The window object is kept and merely hidden, so CreatePlot can show the same one again. The
    // remaining plots are not laid out anew here.
    SetActive(plot, false);
    if (CKPlot2DWndw* w = GetPlot(plot))
        w->ShowWindow(false);
    // drawPosted stays as it is, since a draw message may still be in the queue. DrawPlot clears
    // it on arrival and finds nothing dirty; clearing it here would let a second message be posted
    // beside the first.
    slots_[plot].dirty = false;
}

void CKLVPlotMgrWndw::ResetPlot(int plot)
{
    // Acts on the spectrum while max hold is on and on the two histograms. Any other number does
    // nothing and raises no error.
    if (plot == PlotCurrentSpectrum && currFD_->maxHold)
        currFD_->ResetMaxHold();
    else if (plot == PlotTDPowerHistogram || plot == PlotFDPowerHistogram)
        static_cast<CKPlotPwrHistWndw*>(GetPlot(plot))->ResetAccumulation();
}

bool CKLVPlotMgrWndw::GetPlotExist(int plot) const
{
    // PlotAny is answered from the published flag, a single plot from its own window state.
    if (plot == PlotAny)
        return AnyPlotActive();
    if (!IsPlot(plot))
        Raise("Unknown plot type.", "GetPlotExist");
    return IsActive(plot);
}

void CKLVPlotMgrWndw::SetWindowPosition(const CKRect& rect)
{
    // The frame is placed first because RearrangePlots reads the child area from it; the reverse
    // order would lay the plots out for the old size.
    CKLVFrameMgrWndw::SetWindowPosition(rect);
    RearrangePlots();
}

std::vector<plat::Window*> CKLVPlotMgrWndw::ActivePlotsInOrder() const
{
    // The order is that of kLayoutOrder, not of the plot numbers: with all five active it is 2, 3,
    // 5, 4, 6, which puts each histogram right after the plot of its domain. The pointers are
    // borrowed; the members keep ownership.
    std::vector<plat::Window*> plots;
    for (int plot : kLayoutOrder)
        if (IsActive(plot))
            plots.push_back(GetPlot(plot));
    return plots;
}

std::vector<plat::Rect> CKLVPlotMgrWndw::TileStacked(const plat::Rect& area, int n)
{
    // One column while each plot gets the height its axis titles need;
    // else as many columns as that takes, while they are wide enough for a
    // plot, filled top to bottom and then left to right.
    const int most = std::max(1, std::min(n, area.Width() / kMinPlotWidth));
    int columns = 1;
    // Rounds up, so that a last, partly filled column is counted: five plots in two columns need
    // (5 + 2 - 1) / 2 = 3 rows. n must be at least 1, as a row count of 0 would become a divisor;
    // RearrangePlots returns earlier when no plot is active.
    auto rowsOf = [n](int c) { return (n + c - 1) / c; };
    while (columns < most && area.Height() / rowsOf(columns) < kMinPlotHeight)
        ++columns;
    // The loop ends when the rows are high enough or when no further column fits, so the height
    // has to be tested once more below.
    const int rows = rowsOf(columns);
    // A frame too small for that still shows every plot, one above the
    // other, each lower than its titles: the frame does not scroll, and a
    // plot below its edge could not be reached at all.
    if (columns == 1 || area.Height() / rows < kMinPlotHeight)
        return plat::TileStacked(area, n);
    // Whole-pixel division leaves the remainder free at the right and bottom edges: a width of
    // 1001 in two columns gives 500 each and one pixel unused.
    const int h = area.Height() / rows;
    const int w = area.Width() / columns;
    std::vector<plat::Rect> places;
    for (int i = 0; i < n; ++i) {
        // The quotient is the column and the remainder the row. With five plots in three rows, i =
        // 3 gives column 1, row 0, i = 4 the row below it, and the sixth cell stays empty.
        const int left = area.left + (i / rows) * w;
        const int top = area.top + (i % rows) * h;
        places.push_back({left, top, left + w, top + h});
    }
    return places;
}

void CKLVPlotMgrWndw::RearrangePlots()
{
    const int arrangement = GetArrangement();
    // Checked before the early return, so an unknown arrangement raises even when there is nothing
    // to lay out. It also leaves 2 as the one value that reaches the cascade branch below.
    if (arrangement < 1 || arrangement > 3)
        Raise("Unknown plot arrangement.", "RearrangePlots");
    const std::vector<plat::Window*> plots = ActivePlotsInOrder();
    if (plots.empty() || !GetFrame())
        return;
    const plat::Rect area = GetFrame()->GetChildAreaRect();
    LaidOut(area);
    const int n = static_cast<int>(plots.size());
    const std::vector<plat::Rect> places = arrangement == 1   ? TileStacked(area, n)
                                           : arrangement == 3 ? plat::TileSideBySide(area, n)
                                                              : plat::Cascade(area, n, 50);
    for (std::size_t i = 0; i < plots.size(); ++i)
        plots[i]->MoveWindow(places[i]);
}

// ---------------------------------------------------------------------------
// Data and drawing

void CKLVPlotMgrWndw::SetNewData(const CKGetSetData& record)
{
    try {
        if (!record.pointerValue)
            throw new CKError("Null pointer to input data.");
        const int plot = record.index;
        if (!IsPlot(plot))
            throw new CKError("Unknown plot type.");
        const bool isSpectrum = plot == PlotCurrentSpectrum || plot == PlotFDPowerHistogram;
        // pointerValue carries no type of its own, so the record's data type must match before the
        // casts below: a spectrum array for the spectrum and its histogram, a time array for the
        // other three.
        const GetSetDataType wanted = isSpectrum ? GetSetDataType::SpectrumArray : GetSetDataType::TimeArray;
        if (record.dataType != wanted)
            throw new CKError("The data do not suit the plot.");
        // Data for an inactive plot are checked but then dropped without an error, because a
        // sender may still be going by a flag it read before the plot was closed.
        if (!IsActive(plot))
            return;
        if (plot == PlotCurrentSpectrum) {
            currFD_->SetData(static_cast<const CKCSpectrumArray*>(record.pointerValue));
        } else if (plot == PlotFDPowerHistogram) {
            fdHist_->SetData(static_cast<const CKCSpectrumArray*>(record.pointerValue));
        } else if (plot == PlotTDPowerHistogram) {
            tdHist_->SetData(static_cast<const CKCArrayTD*>(record.pointerValue));
        } else {
            const auto* block = static_cast<const CKCArrayTD*>(record.pointerValue);
            CKPlotCTDWndw* w = plot == PlotTimeOverview ? input_.get() : currTD_.get();
            w->SetData(block);
            if (plot == PlotCurrentTimeDomain)
                w->ShowBlockTimeNotation();
        }
        RequestDraw(plot);
    } catch (CKError* e) {
        e->AddFunctionName("CKLVPlotMgrWndw::SetNewData");
        throw;
    }
}

void CKLVPlotMgrWndw::RequestDraw(int plot)
{
    Slot& slot = slots_[plot];
    // Marked even when a message is already on its way: three requests before that message is
    // served lead to one message and one drawing. Without postDraw the plot stays dirty until
    // DrawDue finds it.
    slot.dirty = true;
    if (slot.drawPosted || !postDraw)
        return;
    // Set before the call: if postDraw were to run DrawPlot directly, a flag set afterwards would
    // stay true and hold back every later request.
    slot.drawPosted = true;
    postDraw(plot);
}

void CKLVPlotMgrWndw::DrawPlot(int plot)
{
    if (!IsPlot(plot))
        return;
    Slot& slot = slots_[plot];
    // The message has been taken from the queue, so the next request may post again, even when
    // this call returns without drawing.
    slot.drawPosted = false;
    if (!slot.dirty || !IsActive(plot))
        return;
    // Too soon after the last picture: the quiet queue brings it (DrawDue).
    if (DrawnRecently(plot))
        return;
    // Data waiting to be copied goes first; this plot then draws the latest.
    if (postDraw && requestWaiting && slot.deferrals < kMaxDeferrals && requestWaiting()) {
        // Counts how often in a row the plot has stepped back. At kMaxDeferrals it draws although
        // requests are waiting, so a steady stream of them cannot hold it off for good; DrawNow
        // sets the count back to 0.
        ++slot.deferrals;
        slot.drawPosted = true;
        postDraw(plot);
        return;
    }
    DrawNow(plot);
}

namespace {

double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

int CKLVPlotMgrWndw::DrawDue()
{
    // A negative value means that no plot is waiting. The result becomes the number of
    // milliseconds after which the idle handler should ask again, or -1 for no further call.
    double nextDue = -1.0; // seconds from now
    for (int plot = kFirstPlot; plot <= kLastPlot; ++plot) {
        if (!slots_[plot].dirty || !IsActive(plot))
            continue;
        if (!DrawnRecently(plot)) {
            // A draw message for this plot may still be queued; DrawPlot then finds the slot no
            // longer dirty and returns.
            DrawNow(plot);
            continue;
        }
        const double wait = slots_[plot].lastDraw + kMinDrawInterval - SteadySeconds();
        // Keeps the shortest wait, so the plot that is due first sets the time of the next call.
        if (nextDue < 0.0 || wait < nextDue)
            nextDue = wait;
    }
    if (nextDue < 0.0)
        return -1;
    // Rounded up so that the next call does not come before the plot is due: 0.0123 s is 12.3 ms
    // and gives 13. The lower bound of 1 keeps a tiny wait from becoming 0.
    return std::max(1, static_cast<int>(std::ceil(nextDue * 1000.0)));
}

bool CKLVPlotMgrWndw::DrawnRecently(int plot) const
{
    // The steady clock does not follow changes of the system time, so setting the clock neither
    // blocks drawing nor hurries it.
    return SteadySeconds() - slots_[plot].lastDraw < kMinDrawInterval;
}

void CKLVPlotMgrWndw::DrawNow(int plot)
{
    Slot& slot = slots_[plot];
    // Cleared before drawing, so a drawing that throws is not repeated until new data mark the
    // slot again.
    slot.dirty = false;
    slot.deferrals = 0;
    const auto start = std::chrono::steady_clock::now();
    // The interval counts from the start of a drawing, not its end, so the time spent drawing is
    // part of it.
    slot.lastDraw = std::chrono::duration<double>(start.time_since_epoch()).count();
    if (plot == PlotCurrentSpectrum) {
        currFD_->DrawPlot();
    } else if (plot == PlotTDPowerHistogram || plot == PlotFDPowerHistogram) {
        static_cast<CKPlotPwrHistWndw*>(GetPlot(plot))->DrawPlot();
    } else {
        // The time plots report their own drawing errors.
        (plot == PlotTimeOverview ? input_ : currTD_)->DrawPlot();
    }
    if (onDrawn)
        onDrawn(plot, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

void CKLVPlotMgrWndw::ClearAll()
{
    for (int plot = kFirstPlot; plot <= kLastPlot; ++plot) {
        // A draw message still in the queue finds nothing dirty, so it does not draw the plot
        // again after the clearing.
        slots_[plot].dirty = false;
        GetPlot(plot)->ClearPlot();
    }
    // Done whether or not max hold is on, unlike in ResetPlot, so nothing held from earlier data
    // is left when it is switched on later.
    currFD_->ResetMaxHold();
    tdHist_->ResetAccumulation();
    fdHist_->ResetAccumulation();
}

void CKLVPlotMgrWndw::ResetForNewFile(bool)
{
    try {
        ClearAll();
    } catch (CKError* e) {
        e->AddFunctionName("CKLVPlotMgrWndw::ResetForNewFile");
        throw;
    }
}

// ---------------------------------------------------------------------------
// Settings

std::string CKLVPlotMgrWndw::Key(int plot, const char* item)
{
    // For plot 2 and the item "type" the key is the prefix followed by "Input type". Words and
    // items are part of the saved format: after a change to either, a recall no longer finds the
    // old values.
    return std::string(kKeyPrefix) + PlotWord(plot) + " " + item;
}

void CKLVPlotMgrWndw::SaveSettings()
{
    const std::string prefix = kKeyPrefix;
    CKAppState::SetValue((prefix + "Frame visible").c_str(), IsFrameShown());
    CKAppState::SetValue((prefix + "Frame rect").c_str(), GetFrameRect());
    for (int plot = PlotTimeOverview; plot <= PlotCurrentSpectrum; ++plot)
        SaveComplexPlot(plot);
    SaveHistogram(PlotTDPowerHistogram);
    SaveHistogram(PlotFDPowerHistogram);
    CKAppState::SetValue((prefix + "plot arrangement").c_str(), GetArrangement());
}

void CKLVPlotMgrWndw::SaveComplexPlot(int plot) const
{
    const auto* w = static_cast<const CKPlotComplexWndw*>(GetPlot(plot));
    // Hands each value on with the type it has, so a member's type decides how it is stored. The
    // view type is cast to int because the recall reads an int.
    auto set = [plot](const char* item, auto value) { CKAppState::SetValue(Key(plot, item).c_str(), value); };
    SavePlacement(*w, plot);
    set("type", static_cast<int>(w->viewType));
    if (plot != PlotCurrentSpectrum) {
        set("use IQ labels", static_cast<const CKPlotCTDWndw*>(w)->useIQLabels);
        set("is gain data", w->showDb);
    } else {
        set("max hold on", currFD_->maxHold);
    }
    // The overview has no automatic x axis setting in the file. RecallComplexPlot uses the same
    // condition, and the two must stay in step.
    SaveScales(*w, plot, plot != PlotTimeOverview);
}

void CKLVPlotMgrWndw::SaveHistogram(int plot) const
{
    const auto* w = static_cast<const CKPlotPwrHistWndw*>(GetPlot(plot));
    auto set = [plot](const char* item, auto value) { CKAppState::SetValue(Key(plot, item).c_str(), value); };
    SavePlacement(*w, plot);
    set("type", static_cast<int>(w->pdfType));
    set("max hold on", w->maxHold);
    set("exclude lt on", w->excludeLess);
    set("exclude lt power", w->lessLevel);
    set("exclude gt on", w->excludeGreater);
    set("exclude gt power", w->greaterLevel);
    if (plot == PlotFDPowerHistogram) {
        set("exclude freq on", fdHist_->bandActive);
        set("exclude freq band", fdHist_->bandExclude);
        set("exclude start freq", fdHist_->bandStart);
        set("exclude stop freq", fdHist_->bandStop);
    }
    SaveScales(*w, plot, true);
}

void CKLVPlotMgrWndw::SavePlacement(const CKPlot2DWndw& w, int plot)
{
    CKAppState::SetValue(Key(plot, "plot active").c_str(), w.plotActive);
    // Written for inactive plots too, although RecallPlacement reads it for active ones only.
    CKAppState::SetValue(Key(plot, "plot rect").c_str(), ToCKRect(w.GetWindowRect()));
}

void CKLVPlotMgrWndw::SaveScales(const CKPlot2DWndw& w, int plot, bool hasXAuto)
{
    auto set = [plot](const char* item, auto value) { CKAppState::SetValue(Key(plot, item).c_str(), value); };
    set("screen colors on", w.screenScheme);
    if (hasXAuto)
        set("x axis auto on", w.autoscaleXOn);
    set("x axis min", w.xMin);
    set("x axis max", w.xMax);
    set("y axis auto on", w.autoscaleYOn);
    set("y axis min", w.yMin);
    set("y axis max", w.yMax);
}

void CKLVPlotMgrWndw::RecallSettings()
{
    // Also after a recall that raised: what it placed is placed.
    const FitAfterRecall fit;
    try {
        const std::string prefix = kKeyPrefix;
        bool visible = false;
        // Without this key the frame keeps its state and its place. The rectangle is read only
        // when the frame is to be shown, and an unusable one is ignored.
        if (CKAppState::GetValue((prefix + "Frame visible").c_str(), visible)) {
            CKLVFrameMgrWndw::ShowPlot(Plot2DFrame, visible);
            CKRect rect;
            if (visible && CKAppState::GetValue((prefix + "Frame rect").c_str(), rect) && IsUsableRect(rect))
                CKLVFrameMgrWndw::SetWindowPosition(rect);
        }
        for (int plot = PlotTimeOverview; plot <= PlotCurrentSpectrum; ++plot)
            RecallComplexPlot(plot);
        RecallHistogram(PlotTDPowerHistogram);
        RecallHistogram(PlotFDPowerHistogram);
        PublishActive();
        // The arrangement comes last: a bad one is raised once all else is
        // in. Plots saved in a larger frame, or on another screen, come back
        // into view.
        RecallArrangementLast((prefix + "plot arrangement").c_str(), ActivePlotsInOrder(),
                              [this] { RearrangePlots(); });
    } catch (CKError* e) {
        e->AddFunctionName("CKLVPlotMgrWndw::RecallSettings");
        throw;
    }
}

void CKLVPlotMgrWndw::RecallComplexPlot(int plot)
{
    auto* w = static_cast<CKPlotComplexWndw*>(GetPlot(plot));
    auto get = [plot](const char* item, auto& value) { return CKAppState::GetValue(Key(plot, item).c_str(), value); };
    RecallPlacement(*w, plot);
    int view = 0;
    if (get("type", view))
        w->SetPlotType(view);
    if (plot != PlotCurrentSpectrum) {
        auto* td = static_cast<CKPlotCTDWndw*>(w);
        // The value is read straight into the member, so the menu is brought into line only when
        // the key was there.
        if (get("use IQ labels", td->useIQLabels))
            td->UpdateIQLabelMenu();
        get("is gain data", td->showDb);
    } else {
        bool maxHold = false;
        if (get("max hold on", maxHold)) {
            // The member is assigned directly, without a menu command, so the check mark has to be
            // set along with it.
            currFD_->maxHold = maxHold;
            plat::CheckMenuItem(currFD_->contextMenu, res::ID_PLOT_FD_MAX_HOLD, maxHold);
        }
    }
    RecallScales(*w, plot, plot != PlotTimeOverview);
}

void CKLVPlotMgrWndw::RecallHistogram(int plot)
{
    auto* w = static_cast<CKPlotPwrHistWndw*>(GetPlot(plot));
    auto get = [plot](const char* item, auto& value) { return CKAppState::GetValue(Key(plot, item).c_str(), value); };
    RecallPlacement(*w, plot);
    int type = 0;
    // A number other than the two known types is ignored and the present type stays.
    if (get("type", type) && (type == PdfInstantaneous || type == PdfAverage))
        w->SetPdfType(type);
    bool flag = false;
    if (get("max hold on", flag))
        w->SetMaxHold(flag);
    // Levels from a file are taken only when they are numbers.
    auto level = [&get](const char* item, float& value) {
        float v = 0.0f;
        if (get(item, v) && std::isfinite(v))
            value = v;
    };
    get("exclude lt on", w->excludeLess);
    level("exclude lt power", w->lessLevel);
    get("exclude gt on", w->excludeGreater);
    level("exclude gt power", w->greaterLevel);
    if (plot == PlotFDPowerHistogram) {
        CKPlotFDPwrHistWndw& fd = *fdHist_;
        get("exclude freq on", fd.bandActive);
        get("exclude freq band", fd.bandExclude);
        // Read into local copies so that a value that is not finite leaves both old ends in place.
        // A missing key keeps the present value of its end.
        double start = fd.bandStart, stop = fd.bandStop;
        get("exclude start freq", start);
        get("exclude stop freq", stop);
        if (std::isfinite(start) && std::isfinite(stop)) {
            fd.bandStart = start;
            fd.bandStop = stop;
        }
        // A band without width would fail every spectrum's histogram.
        if (!(fd.bandStop > fd.bandStart))
            fd.bandActive = false;
    }
    RecallScales(*w, plot, true);
}

void CKLVPlotMgrWndw::RecallPlacement(CKPlot2DWndw& w, int plot)
{
    // Starts as false, so a file without the key switches the plot off.
    bool active = false;
    CKAppState::GetValue(Key(plot, "plot active").c_str(), active);
    // Published at once: playback feeds by what it last read.
    SetActive(plot, active);
    w.ShowWindow(active);
    CKRect rect;
    if (active && CKAppState::GetValue(Key(plot, "plot rect").c_str(), rect) && IsUsableRect(rect))
        w.MoveWindow(CKLVPlotFrame::ToRect(rect));
}

void CKLVPlotMgrWndw::RecallScales(CKPlot2DWndw& w, int plot, bool hasXAuto)
{
    auto get = [plot](const char* item, auto& value) { return CKAppState::GetValue(Key(plot, item).c_str(), value); };
    // The scheme changes only when the key is present; the starting value is not applied by
    // itself.
    bool screen = true;
    if (get("screen colors on", screen)) {
        if (screen)
            w.SetScreenColorScheme();
        else
            w.SetPaperColorScheme();
    }
    if (hasXAuto)
        get("x axis auto on", w.autoscaleXOn);
    // Copies, because SetXLimits takes both ends together and must be called only when
    // RecallLimits has accepted the pair.
    double lo = w.xMin, hi = w.xMax;
    if (RecallLimits(Key(plot, "x axis min"), Key(plot, "x axis max"), lo, hi))
        w.SetXLimits(lo, hi);
    get("y axis auto on", w.autoscaleYOn);
    lo = w.yMin;
    hi = w.yMax;
    if (RecallLimits(Key(plot, "y axis min"), Key(plot, "y axis max"), lo, hi))
        w.SetYLimits(lo, hi);
}

void CKLVPlotMgrWndw::Preset()
{
    // The factory rectangle of the frame suits no screen in particular: the
    // main window places the frame once the recall is in, also one that
    // raised.
    const plat::ScopeExit layOut([] { CKMainWndwLink::LayOutFrames(); });
    // Outside the try because its errors already carry their own method name. If it raises,
    // ClearAll is skipped, but the frames are still laid out on the way out.
    RecallSettings();
    try {
        ClearAll();
    } catch (CKError* e) {
        e->AddFunctionName("CKLVPlotMgrWndw::Preset");
        throw;
    }
}
