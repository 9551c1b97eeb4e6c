/*
 * Owns the one window that holds a manager's plots, from creation to hiding and removal, and
 * checks the plot types and records sent to the manager. The manager's thread works on the object
 * itself, while other threads read a copy of the frame's placement from a map behind a mutex. Two
 * callbacks set at creation keep things in step: one republishes the placement, the other has the
 * plots laid out again. Errors travel as heap-allocated CKError pointers, so a catch here either
 * passes one on or disposes of it.
 */
#include "playback/CKLVFrameMgrWndw.h"

#include "framework/CKAppState.h"
#include "framework/CKError.h"
#include "framework/CKGetSetData.h"
#include "framework/CKMainWndwLink.h"
#include "platform/Arrange.h"
#include "playback/CKLVPlotFrame.h"
#include "plots/CKPlotType.h"

#include <map>
#include <mutex>
#include <string>

namespace {

// What the managers last published of their frames, by frame PlotType.
std::mutex gPlacementLock;
// A missing key means that the manager has no frame: withdrawing a placement erases the entry.
// Touch the map only with gPlacementLock held.
std::map<int, CKFramePlacement> gPlacements;

} // namespace

CKLVFrameMgrWndw::CKLVFrameMgrWndw(const char* name, int frame, int first, int last)
    : className(name), framePlot(frame), firstPlot(first), lastPlot(last)
{
}

CKLVFrameMgrWndw::~CKLVFrameMgrWndw()
{
    // The map outlives this object, so an entry left here would go on describing a frame that is
    // gone.
    PublishFrame(framePlot, std::nullopt);
}

std::optional<CKFramePlacement> CKLVFrameMgrWndw::PublishedFrame(int plot)
{
    std::lock_guard<std::mutex> hold(gPlacementLock);
    auto it = gPlacements.find(plot);
    if (it == gPlacements.end())
        return std::nullopt;
    // The copy is made while the lock is still held, so a later publish cannot change what the
    // caller got.
    return it->second;
}

void CKLVFrameMgrWndw::PublishFrame(int plot, std::optional<CKFramePlacement> placement)
{
    std::lock_guard<std::mutex> hold(gPlacementLock);
    if (placement)
        gPlacements[plot] = *placement;
    else
        gPlacements.erase(plot);
}

void CKLVFrameMgrWndw::PublishPlacement() const
{
    // A frame object without a created window counts as no frame, and its entry is erased.
    if (frame && frame->IsCreated())
        PublishFrame(framePlot,
                     CKFramePlacement{frame->IsWindowVisible(), CKLVPlotFrame::ToCKRect(frame->GetWindowRect()),
                                      frame->GetShowState() != plat::ShowState::Normal});
    else
        PublishFrame(framePlot, std::nullopt);
}

void CKLVFrameMgrWndw::DestroyFrame()
{
    PublishFrame(framePlot, std::nullopt);
    // Only the window goes. The CKLVPlotFrame object stays, so GetFrame still returns it.
    if (frame)
        frame->DestroyWindow();
}

bool CKLVFrameMgrWndw::CreateFrame(const char* title, const CKRect& rect, std::function<void()> rearrange)
{
    // This handler takes its own copy of `rearrange`, because the original is moved into onResized
    // below. A bad number throws before the layout runs, so the plots stay where they are.
    frame = std::make_unique<CKLVPlotFrame>([this, rearrange](int n) {
        try {
            SetPlotArrangement(n);
            if (rearrange)
                rearrange();
        } catch (CKError* e) {
            e->ReportAndDelete();
        }
    });
    if (!frame->Create(title, rect)) {
        frame.reset();
        return false;
    }
    frameRect = rect;
    // Whatever moves, sizes, shows or hides the frame (the user too), the
    // main window learns where it stands.
    frame->onPlaced = [this] { PublishPlacement(); };
    // onPlaced was set only after Create, so the first placement is published by hand.
    PublishPlacement();
    // The plots follow the frame's size, by the user's hand or the
    // program's, once the platform reports it.
    frame->onResized = [this, rearrange = std::move(rearrange)] {
        // A report that leaves the child area as LaidOut last recorded it needs no new layout.
        if (!rearrange || !frame || frame->GetChildAreaRect() == laidOutArea)
            return;
        try {
            rearrange();
        } catch (CKError* e) {
            e->ReportAndDelete();
        }
    };
    return true;
}

void CKLVFrameMgrWndw::RecallArrangementLast(const char* key, const std::vector<plat::Window*>& active,
                                             const std::function<void()>& rearrange)
{
    // A bad stored arrangement is held back here, so that plots outside the frame are still
    // brought in before it is thrown.
    CKError* badArrangement = nullptr;
    int n = 0;
    if (CKAppState::GetValue(key, n)) {
        try {
            SetPlotArrangement(n);
        } catch (CKError* e) {
            badArrangement = e;
        }
    }
    const plat::Rect area = frame ? frame->GetChildAreaRect() : plat::Rect{};
    bool outOfFrame = false;
    for (const plat::Window* w : active)
        outOfFrame = outOfFrame || !plat::Inside(w->GetWindowRect(), area);
    if (frame && outOfFrame && rearrange) {
        try {
            rearrange();
        } catch (CKError* e) {
            // Only one error can leave, and the layout's wins. The held one is deleted or it would
            // leak.
            delete badArrangement;
            throw e;
        }
    }
    if (badArrangement)
        throw badArrangement;
}

CKLVFrameMgrWndw::FitAfterRecall::~FitAfterRecall()
{
    // Destructors are noexcept by default, so an exception leaving this one would end the program.
    try {
        CKMainWndwLink::FitFrames();
    } catch (...) {
        // The frames stay where the recall put them.
    }
}

void CKLVFrameMgrWndw::SetPlotArrangement(int n)
{
    if (n < 1 || n > 3)
        throw new CKError("Unknown plot arrangement.", (std::string(className) + "::SetPlotArrangement").c_str());
    arrangement = n;
}

void CKLVFrameMgrWndw::CheckPlot(int plot, const char* method) const
{
    if (plot < firstPlot || plot > lastPlot)
        throw new CKError("Unknown plot type.", (std::string(className) + "::" + method).c_str());
}

void CKLVFrameMgrWndw::CheckNewData(const CKGetSetData& record) const
{
    if (!record.pointerValue)
        throw new CKError("Null pointer to input data.", (std::string(className) + "::SetNewData").c_str());
    CheckPlot(record.index, "SetNewData");
}

bool CKLVFrameMgrWndw::SetFrameParam(CKGetSetData* record, const char* method)
{
    if (!record)
        throw new CKError("Null pointer to input data.", (std::string(className) + "::" + method).c_str());
    // An arrangement record of another data type returns false, just like a foreign id. The getter
    // needs no such test, since it sets the type itself.
    if (record->paramType == FrameMgrParamArrangement && record->dataType == GetSetDataType::Int) {
        SetPlotArrangement(record->intValue);
        return true;
    }
    return false;
}

bool CKLVFrameMgrWndw::GetFrameParam(CKGetSetData* record, const char* method)
{
    if (!record)
        throw new CKError("Null pointer to input data.", (std::string(className) + "::" + method).c_str());
    if (record->paramType == FrameMgrParamArrangement) {
        record->dataType = GetSetDataType::Int;
        record->intValue = arrangement;
        return true;
    }
    return false;
}

void CKLVFrameMgrWndw::RaiseUnknown(const char* method) const
{
    throw new CKError("Unknown parameter type.", (std::string(className) + "::" + method).c_str());
}

void CKLVFrameMgrWndw::ShowPlot(int plot, bool show)
{
    // PlotAll counts only for showing. ShowPlot(PlotAll, false) ends here and hides nothing.
    if (plot != framePlot && !(plot == PlotAll && show))
        return;
    if (plot == PlotAll && !AnyPlotActiveHere())
        return;
    // Remembered even without a window, so that IsFrameShown has an answer.
    frameShown = show;
    if (!frame)
        return;
    frame->ShowWindow(show);
    // Whatever the user clicked on since, the plots come back into sight.
    if (show)
        frame->BringToTop();
}

void CKLVFrameMgrWndw::PlotClosed()
{
    // The frame's own type is passed because ShowPlot ignores a hide for PlotAll.
    if (!AnyPlotActiveHere())
        ShowPlot(framePlot, false);
}

void CKLVFrameMgrWndw::SetWindowPosition(const CKRect& rect)
{
    frameRect = rect;
    if (frame)
        frame->MoveWindow(CKLVPlotFrame::ToRect(rect));
}

bool CKLVFrameMgrWndw::IsFrameShown() const
{
    return frame ? frame->IsWindowVisible() : frameShown;
}

CKRect CKLVFrameMgrWndw::GetFrameRect() const
{
    return frame ? CKLVPlotFrame::ToCKRect(frame->GetWindowRect()) : frameRect;
}
