/*
 * Owns the scrolling spectrogram and the persistence spectrum inside one frame, and turns
 * parameter requests, plot messages and stored settings into calls on them. Spectra enter through
 * SetNewData, which settles a put-off reset and the picture's width before the plot takes the
 * data. The active flag of each window is the state the methods share: it decides whether spectra
 * are taken, whether the plot gets a place in a layout and what is published to the rest of the
 * program. A layout ends by telling the playback session to refresh its point counts.
 */
#include "playback/CKLVSpgmMgrWndw.h"

#include "framework/CKAppState.h"
#include "framework/CKError.h"
#include "framework/CKGetSetData.h"
#include "framework/CKMainWndwLink.h"
#include "framework/CKUIThread.h"
#include "platform/Arrange.h"
#include "playback/CKLVPersSpecWndw.h"
#include "playback/CKLVActivePlots.h"
#include "playback/CKLVDisplayFeed.h"
#include "playback/CKLVPlaybackSession.h"
#include "playback/CKLVPlotFrame.h"
#include "playback/CKLVScrollingSpgmWndw.h"
#include "plots/CKPlotType.h"
#include "plots/CKSpgmDataFile.h"
#include "signal/CKCArrayFD.h"
#include "signal/CKNumeric.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kClass = "CKLVSpgmMgrWndw";

std::string Trail(const char* method)
{
    return std::string(kClass) + "::" + method;
}

// Runs fn and, when it raises a CKError, adds this method to the error's trail and passes the same
// pointer on. Nested calls each add their name, the inner one first: an error inside Preset gets
// RecallSettings and then Preset. Other exception types pass through without an entry.
template <class Fn>
void Traced(const char* method, Fn&& fn)
{
    try {
        fn();
    } catch (CKError* e) {
        e->AddFunctionName(Trail(method).c_str());
        throw;
    }
}

// A rows count the spectrogram can take: it must be able to scroll, and no
// settings file or setting makes it allocate beyond any screen's height.
bool IsUsableRows(int rows)
{
    return rows >= CKScrollingSpgm::kMinRows && rows <= CKScrollingSpgm::kMaxRows;
}

// Sizes the persistence raster takes: what its data files may hold.
bool IsUsablePersPoints(int points)
{
    return points >= 1 && points <= CKSpgmDataFile::kMaxPoints;
}

bool IsUsablePersLevels(int levels)
{
    return levels >= 1 && levels <= CKSpgmDataFile::kMaxRows;
}

} // namespace

// Makes the frame, then both windows as its children, and raises when one of them cannot be made.
// The order of the rest matters: callbacks are in place before the first layout moves a window,
// and the active flags are set before RearrangePlots, which gives no place to an inactive plot.
CKLVSpgmMgrWndw::CKLVSpgmMgrWndw()
    : CKLVFrameMgrWndw(kClass, Plot3DFrame, PlotScrollingSpectrogram, PlotPersistenceSpectrum)
{
    if (!CreateFrame("3D Plots", kFrameRect, [this] { RearrangePlots(); }))
        Raise("Error creating the spectrogram windows.", "CKLVSpgmMgrWndw");
    spgm_ = std::make_unique<CKLVScrollingSpgmWndw>();
    if (!spgm_->Create(kPlotRect, GetFrame())) {
        // An exception leaving a constructor skips this class's destructor, so DestroyWindows will
        // not run. What was made is let go here, before the base class and its frame are unwound.
        spgm_.reset();
        Raise("Error creating the spectrogram windows.", "CKLVSpgmMgrWndw");
    }
    pers_ = std::make_unique<CKLVPersSpecWndw>();
    if (!pers_->Create(kPlotRect, GetFrame())) {
        pers_.reset();
        spgm_.reset();
        Raise("Error creating the spectrogram windows.", "CKLVSpgmMgrWndw");
    }
    spgm_->active = true;
    // The close box deactivates the spectrogram: the published set follows.
    spgm_->onDeactivated = [this] {
        PublishActive();
        PlotClosed();
    };
    if (pers_) {
        pers_->onDeactivated = [this] {
            PublishActive();
            PlotClosed();
        };
        // A read-out turned on below the window's bottom: room is made.
        pers_->onReadoutsCut = [this] { RearrangePlots(); };
    }
    // The pictures follow the windows' client areas, also when the window
    // system tells a frame around a window other than the one guessed (its
    // client area then changes while the window stays where it was laid
    // out): the playback session sizes its spectra anew.
    for (auto* resized : {static_cast<std::function<void()>*>(&spgm_->onResized), &pers_->onResized})
        *resized = [this] {
            // RearrangePlots moves the windows one after the other, and each move may report a new
            // size. The flag mutes those reports, since the layout sends one request itself when
            // all windows stand.
            if (!layingOut_)
                SendRefreshPointCounts();
        };
    // The spectrogram's scale limits are plain fields, so whoever writes them must also ask for
    // the repaint, as SetParam does.
    spgm_->scaleMin = -75.0f;
    spgm_->scaleMax = 0.0f;
    spgm_->Invalidate();
    pers_->active = true;
    RearrangePlots();
    ShowPlot(Plot3DFrame, true);
    ShowPlot(PlotAll, true);
    PublishActive();
}

CKLVSpgmMgrWndw::~CKLVSpgmMgrWndw()
{
    DestroyWindows();
}

// Withdraws the plots from the published set before their windows go, and lets the children go
// before the frame that holds them. The thread calls this when it ends and the destructor calls it
// again; the second time the window pointers are already null. This is also why the other methods
// test the pointers before use.
void CKLVSpgmMgrWndw::DestroyWindows()
{
    CKLVActivePlots::Withdraw({PlotScrollingSpectrogram, PlotPersistenceSpectrum});
    spgm_.reset();
    pers_.reset();
    DestroyFrame();
}

void CKLVSpgmMgrWndw::Raise(const char* message, const char* method) const
{
    throw new CKError(message, Trail(method).c_str());
}

// ---------------------------------------------------------------------------
// Requests

void CKLVSpgmMgrWndw::SetParam(CKGetSetData* record)
{
    // Parameters of the frame belong to the base class; once it has taken the record nothing is
    // left to do here. The rest is dispatched below, where a known parameter for a window that is
    // gone is dropped, while an unknown one raises.
    if (SetFrameParam(record, "SetParam"))
        return;
    Traced("SetParam", [&] {
        const CKGetSetData& r = *record;
        CKLVScrollingSpgmWndw* w = spgm_.get();
        CKLVPersSpecWndw* p = pers_.get();
        switch (r.paramType) {
        case SpgmMgrParamNewDataForward:
        case SpgmMgrParamNewDataReverse:
            SetNewData(r, r.paramType == SpgmMgrParamNewDataForward);
            return;
        case SpgmMgrParamHorizNumPoints:
            // Mind the argument order: the horizontal setter takes the count first and the plot
            // second, the vertical one the plot first. All are int, so the compiler would not
            // notice a swap.
            SetHorizontalNumPoints(r.intValue, r.index);
            return;
        case SpgmMgrParamVertNumPoints:
            SetVerticalNumPoints(r.index, r.intValue);
            return;
        case SpgmMgrParamPersSpecScaleMin:
            if (p)
                p->SetMinDbm(r.floatValue);
            return;
        case SpgmMgrParamPersSpecScaleMax:
            if (p)
                p->SetMaxDbm(r.floatValue);
            return;
        case SpgmMgrParamSpgmScaleMin:
            if (w) {
                w->scaleMin = r.floatValue;
                w->Invalidate();
            }
            return;
        case SpgmMgrParamSpgmScaleMax:
            if (w) {
                w->scaleMax = r.floatValue;
                w->Invalidate();
            }
            return;
        case SpgmMgrParamRootFileName:
        case SpgmMgrParamSaveFilesDirectory: {
            const bool root = r.paramType == SpgmMgrParamRootFileName;
            // The parameter type picks the field and the index picks the window. An index that
            // names neither plot changes nothing and raises nothing.
            if (r.index == PlotScrollingSpectrogram && w)
                (root ? w->rootFileName : w->saveFilesDirectory) = r.stringValue;
            else if (r.index == PlotPersistenceSpectrum && p)
                (root ? p->rootFileName : p->saveFilesDirectory) = r.stringValue;
            return;
        }
        // Tool mode and the two frequency axis settings go to both windows whatever the record's
        // index, so the plots stay alike in them.
        case SpgmMgrParamToolMode:
            if (w)
                w->SetToolMode(r.intValue);
            if (p)
                p->SetToolMode(r.intValue);
            return;
        case SpgmMgrParamAutoscale:
            if (p)
                p->AutoscalePower();
            return;
        case SpgmMgrParamAbsoluteFreq:
            if (w) {
                w->freqAxisMode = r.intValue;
                w->Invalidate();
            }
            if (p) {
                p->freqAxisMode = r.intValue;
                p->Invalidate();
            }
            return;
        case SpgmMgrParamCenterRelativeFreq:
            if (w) {
                w->centerRelative = r.boolValue;
                w->Invalidate();
            }
            if (p) {
                p->centerRelative = r.boolValue;
                p->Invalidate();
            }
            return;
        case SpgmMgrParamAbsoluteTime:
            if (w) {
                w->absoluteTime = r.boolValue;
                w->Invalidate();
            }
            return;
        case SpgmMgrParamPersistence:
            if (p)
                p->raster.SetPersistenceType(r.intValue);
            return;
        default:
            RaiseUnknown("SetParam");
        }
    });
}

// Answers in the caller's own record, setting the value and the data type that tells which field
// holds it. The suggested sizes and the existence test raise for a plot they do not know.
void CKLVSpgmMgrWndw::GetParam(CKGetSetData* record)
{
    if (GetFrameParam(record, "GetParam"))
        return;
    Traced("GetParam", [&] {
        CKGetSetData& r = *record;
        switch (r.paramType) {
        case SpgmMgrParamPlotExists:
            r.dataType = GetSetDataType::Bool;
            r.boolValue = GetPlotExist(r.index);
            return;
        case SpgmMgrParamSuggestedHorizNumPoints:
        case SpgmMgrParamSuggestedVertNumPoints:
            r.intValue = r.paramType == SpgmMgrParamSuggestedHorizNumPoints ? GetSuggestedHorizNumPoints(r.index)
                                                                           : GetSuggestedVertNumPoints(r.index);
            r.dataType = GetSetDataType::Int;
            return;
        case SpgmMgrParamMarkerTime:
            r.doubleValue = 0.0;
            // Only the indexes 0 and 1 name a marker. Any other index, or a spectrogram that is
            // gone, answers 0.0 instead of raising.
            if (spgm_ && (r.index == 0 || r.index == 1))
                r.doubleValue = spgm_->markers[r.index].time;
            r.dataType = GetSetDataType::Double;
            return;
        default:
            RaiseUnknown("GetParam");
        }
    });
}

void CKLVSpgmMgrWndw::SetNewData(const CKGetSetData& record, bool forward)
{
    // The check stands ahead of the casts below, because a static_cast from the record's untyped
    // pointer verifies nothing itself.
    CheckNewData(record);
    Traced("SetNewData", [&] {
        if (record.index == PlotPersistenceSpectrum) {
            CKLVPersSpecWndw* p = pers_.get();
            // A recalled picture drops live spectra until the next run.
            if (!p || !p->active || p->HoldsRecalledPicture())
                return;
            // The reset flag below is read and cleared in one step, and only after the drop test
            // above. A reset asked for while spectra are being dropped therefore stays due until
            // the first spectrum that is accepted.
            const auto* spectrum = static_cast<const CKCSpectrumArray*>(record.pointerValue);
            // The spectrum that follows at once paints the window.
            if (std::exchange(persResetDue_, false))
                p->ResetPlot(false);
            // The raster follows the width of the spectrum and keeps its rows: with 200 rows and
            // 800 points, a spectrum of 1024 points leads to SetSize(200, 1024) and a reset.
            // Widths outside 1 to kMaxPoints do not resize it.
            if (spectrum->numPoints != p->raster.points && IsUsablePersPoints(spectrum->numPoints)) {
                p->SetSize(p->raster.rows, spectrum->numPoints);
                p->ResetPlot();
            }
            p->SetData(spectrum, lvplayback::FedLevels(record));
            return;
        }
        CKLVScrollingSpgmWndw* w = spgm_.get();
        // A recalled picture drops live spectra until the next run.
        if (!w || !w->active || w->HoldsRecalledPicture())
            return;
        const auto* spectrum = static_cast<const CKCSpectrumArray*>(record.pointerValue);
        // A put-off reset has to come before the spectrum is added; done afterwards it would act
        // on a picture that already holds the new line.
        if (std::exchange(spgmResetDue_, false))
            w->ResetPlot(false);
        // Stored ahead of the add, so a change of direction already applies to this spectrum and
        // not just to the one after it.
        w->forward = forward;
        // Only the width comes from the spectrum, the row count is kept. A picture that has no
        // rows yet is left alone.
        if (spectrum->numPoints != w->points && w->rows > 0)
            w->SetSize(w->rows, spectrum->numPoints);
        w->AddASpectrum(spectrum, lvplayback::FedLevels(record));
    });
}

// ---------------------------------------------------------------------------
// Plot messages

void CKLVSpgmMgrWndw::ShowPlot(int plot, bool show)
{
    // A plot named by itself is shown or hidden whatever its active flag says. PlotAll reaches
    // only active plots, so showing everything does not bring back one that was closed. The flags
    // themselves do not change here, and the base class gets each call as well, whichever plot it
    // names.
    if (plot == PlotScrollingSpectrogram && spgm_)
        spgm_->ShowWindow(show);
    if (plot == PlotPersistenceSpectrum && pers_)
        pers_->ShowWindow(show);
    if (plot == PlotAll && spgm_ && spgm_->active)
        spgm_->ShowWindow(show);
    if (plot == PlotAll && pers_ && pers_->active)
        pers_->ShowWindow(show);
    CKLVFrameMgrWndw::ShowPlot(plot, show);
}

void CKLVSpgmMgrWndw::CreatePlot(int plot)
{
    CheckPlot(plot, "CreatePlot");
    // The windows are made with the manager, so creating a plot means making an existing window
    // active again. After DestroyWindows there is none, and the request is dropped.
    if (!(plot == PlotScrollingSpectrogram ? static_cast<bool>(spgm_) : static_cast<bool>(pers_)))
        return;
    SetPlotActive(plot, true);
    // The plot had no share while it was inactive, so the frame is divided anew.
    RearrangePlots();
}

// Hides the plot and marks it inactive but keeps the window object with its scales and markers, so
// that CreatePlot can bring it back as it was. The objects themselves go in DestroyWindows.
void CKLVSpgmMgrWndw::DestroyPlot(int plot)
{
    CheckPlot(plot, "DestroyPlot");
    SetPlotActive(plot, false);
}

// Keeps three things in step: the active flag, the window's visibility and the published set.
// Writing the flag alone would leave a window on screen that takes no spectra, or other readers
// with an outdated set. Publishing comes last so that it reads the new flag.
void CKLVSpgmMgrWndw::SetPlotActive(int plot, bool active)
{
    plat::Window* window = nullptr;
    if (plot == PlotScrollingSpectrogram && spgm_) {
        spgm_->active = active;
        window = spgm_.get();
    } else if (plot == PlotPersistenceSpectrum && pers_) {
        pers_->active = active;
        window = pers_.get();
    }
    if (window)
        window->ShowWindow(active);
    PublishActive();
}

bool CKLVSpgmMgrWndw::AnyPlotActiveHere() const
{
    return (spgm_ && spgm_->active) || (pers_ && pers_->active);
}

void CKLVSpgmMgrWndw::PublishActive() const
{
    // Both plots are published from their flags on each call, so callers need not say which one
    // changed. A window that is gone counts as inactive.
    CKLVActivePlots::Publish(PlotScrollingSpectrogram, spgm_ && spgm_->active);
    CKLVActivePlots::Publish(PlotPersistenceSpectrum, pers_ && pers_->active);
}

// Unlike its neighbours this does not check the plot: an unknown number, or an inactive
// spectrogram, is passed over without an error. RequestDraw in the thread class can thus forward
// numbers it has no draw state for.
void CKLVSpgmMgrWndw::DrawPlot(int plot)
{
    if (plot == PlotScrollingSpectrogram && spgm_ && spgm_->active)
        spgm_->Invalidate();
    // The persistence spectrum marks itself for its next paint with every
    // spectrum it takes.
}

void CKLVSpgmMgrWndw::ResetPlot(int plot)
{
    CheckPlot(plot, "ResetPlot");
    if (plot == PlotScrollingSpectrogram) {
        // A reset done now also settles one that was put off. Left set, the flag would make the
        // next spectrum reset the picture a second time.
        spgmResetDue_ = false;
        if (spgm_)
            spgm_->ResetPlot();
    }
    if (plot == PlotPersistenceSpectrum) {
        persResetDue_ = false;
        if (pers_)
            Traced("ResetPlot", [&] { pers_->ResetPlot(); });
    }
}

// Only raises a flag; SetNewData does the reset when it accepts the next spectrum. Until then the
// old picture stays in view instead of an empty one.
void CKLVSpgmMgrWndw::ResetPlotWithNextSpectrum(int plot)
{
    CheckPlot(plot, "ResetPlot");
    (plot == PlotScrollingSpectrogram ? spgmResetDue_ : persResetDue_) = true;
}

void CKLVSpgmMgrWndw::SaveToFile(int plot)
{
    // The window has to exist but need not be active, so a plot that was closed can still be
    // written to its file.
    CheckPlot(plot, "SaveToFile");
    if (plot == PlotScrollingSpectrogram && spgm_)
        Traced("SaveToFile", [&] { spgm_->MakeFileNameAndWriteToFile(); });
    if (plot == PlotPersistenceSpectrum && pers_)
        Traced("SaveToFile", [&] { pers_->MakeFileNameAndWriteToFile(); });
}

bool CKLVSpgmMgrWndw::GetPlotExist(int plot) const
{
    // A plot exists here when it is active, not when its window object does: a closed plot answers
    // false although CreatePlot can bring it back.
    switch (plot) {
    case PlotScrollingSpectrogram:
        return spgm_ && spgm_->active;
    case PlotPersistenceSpectrum:
        return pers_ && pers_->active;
    case PlotAny:
        return (spgm_ && spgm_->active) || (pers_ && pers_->active);
    default:
        // Raise throws in all cases, so this branch needs no return value.
        Raise("Unknown plot type.", "GetPlotExist");
    }
}

// The picture width that fits the window now: its client width less the left margin and 30 pixels
// on the right. Were the left margin 70, a client width of 600 would give 500, while one of 80
// would give 0, as the result is held at zero instead of going negative. A plot whose window is
// gone also answers 0.
int CKLVSpgmMgrWndw::GetSuggestedHorizNumPoints(int plot) const
{
    CheckPlot(plot, "GetSuggestedHorizNumPoints");
    if (plot == PlotPersistenceSpectrum && pers_)
        return std::max(pers_->GetClientRect().Width() - CKPersSpecWndw::kPictureLeft - 30, 0);
    if (plot != PlotScrollingSpectrogram || !spgm_)
        return 0;
    const int width = spgm_->GetClientRect().Width();
    return std::max(width - CKScrollingSpgmWndw::kPictureLeft - 30, 0);
}

// The same reckoning for the height, with the picture's top offset and the scale margin taken off.
// It measures the client area as it is now, so an answer from before a layout may no longer fit
// after it.
int CKLVSpgmMgrWndw::GetSuggestedVertNumPoints(int plot) const
{
    CheckPlot(plot, "GetSuggestedVertNumPoints");
    if (plot == PlotPersistenceSpectrum && pers_)
        return std::max(pers_->GetClientRect().Height() - CKPersSpecWndw::kPictureTop -
                            CKPersSpecWndw::kScaleMargin,
                        0);
    if (plot != PlotScrollingSpectrogram || !spgm_)
        return 0;
    const int height = spgm_->GetClientRect().Height();
    return std::max(height - CKScrollingSpgmWndw::kPictureTop - CKScrollingSpgmWndw::kScaleMargin, 0);
}

void CKLVSpgmMgrWndw::SetHorizontalNumPoints(int newPoints, int plot)
{
    // Only the width changes, the rows are handed back as they are. A width the persistence raster
    // cannot take is ignored without an error, and its picture stays as it was.
    CheckPlot(plot, "SetHorizontalNumPoints");
    if (plot == PlotPersistenceSpectrum) {
        if (pers_ && IsUsablePersPoints(newPoints))
            Traced("SetHorizontalNumPoints", [&] { pers_->SetSize(pers_->raster.rows, newPoints); });
        return;
    }
    if (spgm_ && spgm_->rows > 0)
        Traced("SetHorizontalNumPoints", [&] { spgm_->SetSize(spgm_->rows, newPoints); });
}

void CKLVSpgmMgrWndw::SetVerticalNumPoints(int plot, int newRows)
{
    // The counterpart for the height: the points are handed back as they are, and a row count
    // outside the plot's own limits is ignored without an error. The two plots have different
    // limits, hence the two tests.
    CheckPlot(plot, "SetVerticalNumPoints");
    if (plot == PlotPersistenceSpectrum) {
        if (pers_ && IsUsablePersLevels(newRows))
            Traced("SetVerticalNumPoints", [&] { pers_->SetSize(newRows, pers_->raster.points); });
        return;
    }
    // A picture that cannot scroll would fail every spectrum after its first.
    if (spgm_ && IsUsableRows(newRows))
        Traced("SetVerticalNumPoints", [&] { spgm_->SetSize(newRows, spgm_->points); });
}

// ---------------------------------------------------------------------------
// Layout

void CKLVSpgmMgrWndw::RearrangePlots()
{
    // The three lists run in parallel, one entry for each active plot, the spectrogram first.
    // LayOut returns its places in the same order, so the index alone ties a place to its window;
    // an entry added to one list must be added to all.
    Traced("RearrangePlots", [&] {
        CKLVPlotFrame* frame = GetFrame();
        std::vector<plat::Window*> windows;
        std::vector<plat::Rect> minimum;
        std::vector<int> needed;
        // The shares go by what each window holds with its picture as it
        // starts: not by the pictures as they are, which follow the shares
        // (each layout would keep the split the one before left, and a start
        // would split the frame by the order its sizes came in), nor by the
        // frames around the windows, which the window system may tell only
        // after a layout.
        if (spgm_ && spgm_->active) {
            windows.push_back(spgm_.get());
            minimum.push_back(spgm_->GetLayoutShareSize());
            // No read-outs are reported for the spectrogram, so its need is 0 and all of its
            // height may be given to the other plot.
            needed.push_back(0);
        }
        if (pers_ && pers_->active) {
            windows.push_back(pers_.get());
            minimum.push_back(pers_->GetLayoutShareSize());
            needed.push_back(pers_->GetReadoutsWindowHeight());
        }
        // This leaves only the lambda: the point counts are refreshed below even when there was
        // nothing to lay out.
        if (!frame || windows.empty())
            return;
        const plat::Rect area = frame->GetChildAreaRect();
        LaidOut(area);
        const std::vector<plat::Rect> places = LayOut(area, GetArrangement(), minimum, needed);
        // Raised only around the moves. LayOut has already returned by then, so an unknown
        // arrangement raises without leaving the flag set, which would mute later size reports.
        layingOut_ = true;
        for (std::size_t i = 0; i < windows.size(); ++i)
            windows[i]->MoveWindow(places[i]);
        layingOut_ = false;
    });
    SendRefreshPointCounts();
}

// Divides r in proportion to the minimum sizes: 1 stacks the windows, 2 cascades them, 3 sets them
// side by side, and any other value raises. Example, stacked in a height of 601 from top 0 with
// minimum heights 300 and 200: the length to share is 600, the shares are 360 and 240, and the
// windows run from 0 to 360 and from 361 to 601. The one pixel taken off the length is the gap
// between the two.
std::vector<plat::Rect> CKLVSpgmMgrWndw::LayOut(const plat::Rect& r, int arrangement,
                                                const std::vector<plat::Rect>& minimum,
                                                const std::vector<int>& needed)
{
    if (arrangement < 1 || arrangement > 3)
        throw new CKError("Unknown plot arrangement.");
    if (arrangement == 2)
        return plat::Cascade(r, static_cast<int>(minimum.size()), 50);
    const bool stacked = arrangement == 1;
    float sum = 0.0f;
    for (const plat::Rect& m : minimum)
        sum += static_cast<float>(stacked ? m.Height() : m.Width());
    const float length = static_cast<float>((stacked ? r.Height() : r.Width()) - 1);
    std::vector<int> sizes;
    for (const plat::Rect& m : minimum) {
        const float share = static_cast<float>(stacked ? m.Height() : m.Width());
        // If all the minimum sizes are zero there is no proportion to go by; the windows then get
        // size 0 and the division by zero is avoided.
        sizes.push_back(sum > 0.0f ? RoundToInt(length * share / sum) : 0);
    }
    // The needs are heights, so they count only when it is the height that is shared out.
    // RaiseToNeeded indexes both lists together, so their lengths must agree.
    if (stacked && needed.size() == sizes.size())
        RaiseToNeeded(sizes, needed);
    std::vector<plat::Rect> places;
    int at = stacked ? r.top : r.left;
    for (int size : sizes) {
        places.push_back(stacked ? plat::Rect{r.left, at, r.right, at + size}
                                 : plat::Rect{at, r.top, at + size, r.bottom});
        at += size + 1;
    }
    return places;
}

// Moves height from windows that have more than they need to those that have less, keeping the
// total. Example: sizes 400 and 200 with needs 0 and 260 lack 60 and have 400 to spare, so 60 is
// moved and the result is 340 and 260. Both lists must have the same length.
void CKLVSpgmMgrWndw::RaiseToNeeded(std::vector<int>& sizes, const std::vector<int>& needed)
{
    // The shares follow the minimum sizes, which hold the pictures as they
    // are; a picture shrinks to its window, but read-outs stand where they
    // stand, and one cut off at the window's bottom cannot be read at all.
    long long lacking = 0, spare = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        lacking += std::max(needed[i] - sizes[i], 0);
        spare += std::max(sizes[i] - needed[i], 0);
    }
    // The smaller total sets the limit: with 100 lacking and 30 to spare only 30 moves, and some
    // window stays below its need.
    const long long moved = std::min(lacking, spare);
    // Past this test both totals are above zero, which the two divisions in the loop rely on.
    if (moved <= 0)
        return;
    // Each gives in proportion to what it has above its need and each takes
    // in proportion to what it lacks; what the rounding leaves goes to (or
    // comes from) the first that can.
    long long given = 0, taken = 0;
    std::vector<int> next = sizes;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        // The shares are worked out from sizes, which stays untouched while next is built.
        // Products are formed in 64 bits, and the divisions round down, so neither sum can go past
        // moved; it can only fall short.
        const long long above = std::max(sizes[i] - needed[i], 0);
        const long long below = std::max(needed[i] - sizes[i], 0);
        const long long give = above * moved / spare;
        const long long take = below * moved / lacking;
        next[i] += static_cast<int>(take - give);
        given += give;
        taken += take;
    }
    // Collects what the rounding left. With sizes 11, 12 and 9 and a need of 10 each, 1 is moved,
    // but the givers' shares 1 * 1 / 3 and 2 * 1 / 3 are both 0. The first window then gives the
    // 1, and the result is 10, 12 and 10. No giver is taken below its need.
    for (std::size_t i = 0; i < sizes.size() && given < moved; ++i)
        if (next[i] > needed[i] && sizes[i] > needed[i]) {
            const long long d = std::min<long long>(moved - given, next[i] - needed[i]);
            next[i] -= static_cast<int>(d);
            given += d;
        }
    // The same for the takers, none of which is raised above its need. With both sums brought up
    // to moved, the total height is what it was.
    for (std::size_t i = 0; i < sizes.size() && taken < moved; ++i)
        if (next[i] < needed[i]) {
            const long long d = std::min<long long>(moved - taken, needed[i] - next[i]);
            next[i] += static_cast<int>(d);
            taken += d;
        }
    sizes = next;
}

void CKLVSpgmMgrWndw::SendRefreshPointCounts()
{
    if (!gPlaybackSessionThread)
        return;
    // Sent without waiting, because the session may itself be waiting for this manager, and two
    // threads waiting for each other would both stand still. The error is swallowed here, so this
    // handler must delete it, whereas Traced passes its pointer on and must not.
    try {
        CKUIThread::SetParamNoWait(true, static_cast<int>(PlaybackParam::RefreshPointCounts), 0);
    } catch (CKError* e) {
        // A playback thread that does not serve yet (or any more) sizes its
        // pictures when its next run starts.
        delete e;
    }
}

void CKLVSpgmMgrWndw::SetWindowPosition(const CKRect& rect)
{
    CKLVFrameMgrWndw::SetWindowPosition(rect);
    // The plots lie inside the frame, so a frame of another size needs its area divided anew.
    RearrangePlots();
}

void CKLVSpgmMgrWndw::ResetForNewFile(bool keepSettings)
{
    // Resets put off under the old file are dropped, as both windows are reset right here. Left
    // set, they would reset the plots once more at the new file's first spectrum.
    spgmResetDue_ = persResetDue_ = false;
    if (spgm_)
        Traced("ResetForNewFile", [&] { spgm_->ResetForNewFile(keepSettings); });
    if (pers_)
        Traced("ResetForNewFile", [&] { pers_->ResetForNewFile(keepSettings); });
}

// ---------------------------------------------------------------------------
// Settings

namespace {

// Saving and recalling meet only through these texts. If one is changed, values stored under the
// old text are no longer found and the recall leaves that setting as it is.
const char kKeyFrameVisible[] = "SpgmManager:Frame visible";
const char kKeyFrameRect[] = "SpgmManager:Frame rect";
const char kKeySpgmActive[] = "SpgmManager:Spgm plot active";
const char kKeySpgmRect[] = "SpgmManager:Spgm plot rect";
const char kKeySpgmScaleMin[] = "SpgmManager:Spgm scale min";
const char kKeySpgmScaleMax[] = "SpgmManager:Spgm scale max";
const char kKeySpgmRows[] = "SpgmManager:Spgm num time points";
const char kKeySpgmColorScale[] = "SpgmManager:Spgm color scale";
const char kKeyPersActive[] = "SpgmManager:PersSpec plot active";
const char kKeyPersRect[] = "SpgmManager:PersSpec plot rect";
const char kKeyPersPersistence[] = "SpgmManager:PersSpec persistence";
const char kKeyPersScaleMin[] = "SpgmManager:PersSpec scale min";
const char kKeyPersScaleMax[] = "SpgmManager:PersSpec scale max";
const char kKeyPersLevels[] = "SpgmManager:PersSpec scale num points";
const char kKeyPersOverlay[] = "SpgmManager:PersSpec overlay on";
const char kKeyPersGrid[] = "SpgmManager:PersSpec grid on";
const char kKeyPersColorScale[] = "SpgmManager:PersSpec color scale";
const char kKeyPersTraceOn[] = "SpgmManager:PersSpec trace marker on";
const char kKeyPersTraceFreq[] = "SpgmManager:PersSpec trace marker freq";
// Entry 0 belongs to marker 1 and entry 1 to marker 2, in the order of the window's fixed array.
const char* const kKeyPersMarkerOn[2] = {"SpgmManager:PersSpec marker1 on", "SpgmManager:PersSpec marker2 on"};
const char* const kKeyPersMarkerPoint[2] = {"SpgmManager:PersSpec marker1 point",
                                            "SpgmManager:PersSpec marker2 point"};
const char kKeyPersDelta[] = "SpgmManager:PersSpec marker delta on";
const char kKeyArrangement[] = "SpgmManager:plot arrangement";

CKRect RectOf(const plat::Rect& r)
{
    return CKLVPlotFrame::ToCKRect(r);
}

} // namespace

void CKLVSpgmMgrWndw::SaveSettings()
{
    // A window that is gone writes none of its keys. Rectangles are stored for inactive plots too,
    // though the recall applies them only to plots stored as active.
    Traced("SaveSettings", [&] {
        CKAppState::SetValue(kKeyFrameVisible, IsFrameShown());
        CKAppState::SetValue(kKeyFrameRect, GetFrameRect());
        if (spgm_) {
            CKAppState::SetValue(kKeySpgmActive, spgm_->active);
            CKAppState::SetValue(kKeySpgmRect, RectOf(spgm_->GetWindowRect()));
            CKAppState::SetValue(kKeySpgmScaleMin, spgm_->scaleMin);
            CKAppState::SetValue(kKeySpgmScaleMax, spgm_->scaleMax);
            // Stored as int because RecallSettings reads it back into an int; the same holds for
            // the colour scale, the persistence type and the levels.
            CKAppState::SetValue(kKeySpgmRows, static_cast<int>(spgm_->rows));
            CKAppState::SetValue(kKeySpgmColorScale, static_cast<int>(spgm_->colorMap.type));
        }
        if (const CKLVPersSpecWndw* p = pers_.get()) {
            CKAppState::SetValue(kKeyPersActive, p->active);
            CKAppState::SetValue(kKeyPersRect, RectOf(p->GetWindowRect()));
            CKAppState::SetValue(kKeyPersPersistence, static_cast<int>(p->raster.persistenceType));
            CKAppState::SetValue(kKeyPersScaleMin, p->scaleMin);
            CKAppState::SetValue(kKeyPersScaleMax, p->scaleMax);
            CKAppState::SetValue(kKeyPersLevels, static_cast<int>(p->raster.rows));
            CKAppState::SetValue(kKeyPersOverlay, p->raster.overlay);
            CKAppState::SetValue(kKeyPersGrid, p->grid);
            CKAppState::SetValue(kKeyPersColorScale, static_cast<int>(p->colorMap.type));
            CKAppState::SetValue(kKeyPersTraceOn, p->trace.on);
            CKAppState::SetValue(kKeyPersTraceFreq, p->trace.freq);
            for (int i = 0; i < 2; ++i) {
                CKAppState::SetValue(kKeyPersMarkerOn[i], p->fixed[i].on);
                CKAppState::SetValue(kKeyPersMarkerPoint[i], CKPoint{p->fixed[i].pos.x, p->fixed[i].pos.y});
            }
            CKAppState::SetValue(kKeyPersDelta, p->markerDelta);
        }
        CKAppState::SetValue(kKeyArrangement, GetArrangement());
    });
}

void CKLVSpgmMgrWndw::RecallSettings()
{
    // Also after a recall that raised: what it placed is placed.
    const FitAfterRecall fit;
    Traced("RecallSettings", [&] {
        bool visible = false;
        CKRect rect;
        // A key that is not found leaves the present state alone, here and in the recalls that
        // follow. The rectangle is looked up only for a frame that is to be visible.
        if (CKAppState::GetValue(kKeyFrameVisible, visible)) {
            ShowPlot(Plot3DFrame, visible);
            // The base class's version is called by name. This class's own would lay out the plots
            // at once, before their active flags, rectangles and arrangement have been recalled.
            if (visible && CKAppState::GetValue(kKeyFrameRect, rect) && IsUsableRect(rect))
                CKLVFrameMgrWndw::SetWindowPosition(rect);
        }
        if (CKLVScrollingSpgmWndw* w = spgm_.get()) {
            bool active = false;
            if (CKAppState::GetValue(kKeySpgmActive, active)) {
                SetPlotActive(PlotScrollingSpectrogram, active);
                // The plot's own rectangle is applied only when it is active and the stored values
                // pass the test; otherwise the window stays where it is.
                if (active && CKAppState::GetValue(kKeySpgmRect, rect) && IsUsableRect(rect))
                    w->MoveWindow(CKLVPlotFrame::ToRect(rect));
            }
            float level = 0.0f;
            if (CKAppState::GetValue(kKeySpgmScaleMin, level))
                w->scaleMin = level;
            if (CKAppState::GetValue(kKeySpgmScaleMax, level))
                w->scaleMax = level;
            int value = 0;
            // A one-row picture could not scroll; a huge one is no picture.
            if (CKAppState::GetValue(kKeySpgmRows, value) && IsUsableRows(value))
                w->SetSize(value, w->points);
            if (CKAppState::GetValue(kKeySpgmColorScale, value))
                w->SetColorScale(value);
            w->Invalidate();
        }
        if (CKLVPersSpecWndw* p = pers_.get())
            RecallPersistenceSettings(*p);
        // Windows saved in a larger frame, or on another screen, come back
        // into view.
        std::vector<plat::Window*> active;
        if (spgm_ && spgm_->active)
            active.push_back(spgm_.get());
        if (pers_ && pers_->active)
            active.push_back(pers_.get());
        // Runs after both plots' flags and rectangles are in, because the list holds just the
        // plots active at this moment. Called earlier, it would miss a plot that the recall is
        // about to turn on.
        RecallArrangementLast(kKeyArrangement, active, [this] { RearrangePlots(); });
    });
}

// Does for the persistence spectrum what RecallSettings does for the spectrogram, with the same
// rule that a missing key changes nothing; the marker delta is the exception, as a marker without
// a stored state turns it off.
void CKLVSpgmMgrWndw::RecallPersistenceSettings(CKLVPersSpecWndw& p)
{
    bool on = false;
    CKRect rect;
    if (CKAppState::GetValue(kKeyPersActive, on)) {
        SetPlotActive(PlotPersistenceSpectrum, on);
        if (on && CKAppState::GetValue(kKeyPersRect, rect) && IsUsableRect(rect))
            p.MoveWindow(CKLVPlotFrame::ToRect(rect));
    }
    int value = 0;
    float level = 0.0f;
    double freq = 0.0;
    if (CKAppState::GetValue(kKeyPersPersistence, value))
        p.raster.SetPersistenceType(value);
    if (CKAppState::GetValue(kKeyPersScaleMin, level))
        p.SetMinDbm(level);
    if (CKAppState::GetValue(kKeyPersScaleMax, level))
        p.SetMaxDbm(level);
    // Only the levels are stored. The points are handed back unchanged, since SetNewData fits them
    // to the spectra that come in.
    if (CKAppState::GetValue(kKeyPersLevels, value) && IsUsablePersLevels(value))
        p.SetSize(value, p.raster.points);
    if (CKAppState::GetValue(kKeyPersOverlay, on))
        p.SetOverlayCurrentSpectrum(on);
    if (CKAppState::GetValue(kKeyPersGrid, on))
        p.SetGrid(on);
    if (CKAppState::GetValue(kKeyPersColorScale, value))
        p.SetColorScale(value);
    // The marker is set only if it was stored as on and its frequency is found as well. A stored
    // off is not applied, so a marker already showing stays.
    if (CKAppState::GetValue(kKeyPersTraceOn, on) && on && CKAppState::GetValue(kKeyPersTraceFreq, freq))
        p.SetTraceMarker(true, freq);
    // The delta between the markers needs both of them, so this falls to false as soon as one is
    // off or has no stored state. With marker 1 on and marker 2 off the delta is turned off,
    // whatever its own key says.
    bool bothOn = true;
    for (int i = 0; i < 2; ++i) {
        CKPoint at;
        if (!CKAppState::GetValue(kKeyPersMarkerOn[i], on)) {
            bothOn = false;
            continue;
        }
        // The position goes in before the marker is switched on below, so it does not first appear
        // at its old place.
        if (on && CKAppState::GetValue(kKeyPersMarkerPoint[i], at)) {
            p.fixed[i].pos = {at.x, at.y};
            p.UpdateFixedMarkers();
        }
        // The setter numbers the markers from 1, the arrays from 0.
        p.SetFixedMarker(on, i + 1);
        bothOn = bothOn && on;
    }
    if (!bothOn)
        p.SetMarkerDelta(false);
    else if (CKAppState::GetValue(kKeyPersDelta, on))
        p.SetMarkerDelta(on);
    p.Invalidate();
}

void CKLVSpgmMgrWndw::Preset()
{
    // The factory rectangle of the frame suits no screen in particular: the
    // main window places the frame once the recall is in, also one that
    // raised.
    struct LayOut {
        // The destructor runs on a normal return and also while an exception unwinds, so the
        // frames are placed in both cases. The object must stand before the recall below, or an
        // error there would pass it by.
        ~LayOut() { CKMainWndwLink::LayOutFrames(); }
    } layOut;
    Traced("Preset", [&] { RecallSettings(); });
}
