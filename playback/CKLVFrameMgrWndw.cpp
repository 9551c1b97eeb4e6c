#include "playback/CKLVFrameMgrWndw.h"

#include "framework/CKAppState.h"
#include "framework/CKError.h"
#include "framework/CKGetSetData.h"
#include "framework/CKMainWndwLink.h"
#include "platform/Arrange.h"
#include "platform/Picture.h"
#include "plots/CKPlotType.h"
#include "resources/LVImages.h"
#include "resources/LVMenus.h"
#include "resources/LVResourceIds.h"

#include <atomic>
#include <memory>

namespace {

// What the two frame managers last published.
std::atomic<bool> gAny2D{false};
std::atomic<bool> gAny3D{false};

std::atomic<bool>* PublishedFlag(int framePlot)
{
    if (framePlot == Plot2DFrame)
        return &gAny2D;
    if (framePlot == Plot3DFrame)
        return &gAny3D;
    return nullptr;
}

} // namespace

CKLVFrameMgrWndw::CKLVFrameMgrWndw(const char* name, int frame) : className(name), framePlot(frame) {}

CKLVFrameMgrWndw::~CKLVFrameMgrWndw()
{
    // A manager that goes has no active plot left.
    PublishAnyPlotActive(framePlot, false);
}

std::string CKLVFrameMgrWndw::Trail(const char* method) const
{
    return std::string(className) + "::" + method;
}

void CKLVFrameMgrWndw::Raise(const char* message, const char* method) const
{
    throw new CKError(message, Trail(method).c_str());
}

bool CKLVFrameMgrWndw::CreateFrame(const std::string& title, const plat::Rect& rect)
{
    if (!Create(title, rect, plat::wstyle::ChildArea | plat::wstyle::Resizable | plat::wstyle::MinMaxBoxes))
        return false;
    SetIcon(std::make_shared<const plat::Picture>(res::DrawProductIcon(32)));
    SetMenuBar(res::PlotsFrameMenu());
    return true;
}

// ---------------------------------------------------------------------------
// Requests

void CKLVFrameMgrWndw::SetParam(CKGetSetData* record)
{
    if (!record)
        Raise("Null pointer to input data.", "SetParam");
    if (record->paramType != FrameMgrParamArrangement)
        Raise("Unknown parameter type.", "SetParam");
    try {
        SetPlotArrangement(record->intValue);
    } catch (CKError* e) {
        e->AddFunctionName(Trail("SetParam").c_str());
        throw;
    }
}

void CKLVFrameMgrWndw::GetParam(CKGetSetData* record)
{
    if (!record)
        Raise("Null pointer to input data.", "GetParam");
    try {
        switch (record->paramType) {
        case FrameMgrParamArrangement:
            record->dataType = GetSetDataType::Int;
            record->intValue = arrangement_;
            return;
        case FrameMgrParamPlotExists:
            record->boolValue = GetPlotExist(record->index);
            record->dataType = GetSetDataType::Bool;
            return;
        default:
            throw new CKError("Unknown parameter type.");
        }
    } catch (CKError* e) {
        e->AddFunctionName(Trail("GetParam").c_str());
        throw;
    }
}

bool CKLVFrameMgrWndw::GetPlotExist(int plot) const
{
    if (plot != PlotAny)
        Raise("Unknown plot type.", "GetPlotExist");
    return !ActivePlots().empty();
}

// ---------------------------------------------------------------------------
// Frame and layout

void CKLVFrameMgrWndw::ShowPlot(int plot, bool show)
{
    if (plot == framePlot) {
        ShowWindow(show);
        return;
    }
    if (plot != PlotAll)
        return;
    for (plat::Window* w : ActivePlots())
        w->ShowWindow(show);
    // The plots show only in a frame that shows.
    if (show)
        ShowWindow(true);
}

void CKLVFrameMgrWndw::SetWindowPosition(const CKRect& rect)
{
    MoveWindow({rect.left, rect.top, rect.right, rect.bottom});
    RearrangePlots();
}

CKRect CKLVFrameMgrWndw::GetFrameRect() const
{
    const plat::Rect r = GetWindowRect();
    return {r.left, r.top, r.right, r.bottom};
}

void CKLVFrameMgrWndw::SetPlotArrangement(int arrangement)
{
    if (arrangement < kTileVertical || arrangement > kTileHorizontal)
        Raise("Unknown plot arrangement.", "SetPlotArrangement");
    arrangement_ = arrangement;
}

void CKLVFrameMgrWndw::RearrangePlots()
{
    if (arrangement_ < kTileVertical || arrangement_ > kTileHorizontal)
        Raise("Unknown plot arrangement.", "RearrangePlots");
    const std::vector<plat::Window*> plots = ActivePlots();
    if (plots.empty())
        return;
    const plat::Rect area = GetChildAreaRect();
    const int n = static_cast<int>(plots.size());
    std::vector<plat::Rect> places;
    if (arrangement_ == kTileVertical)
        places = plat::TileStacked(area, n);
    else if (arrangement_ == kTileHorizontal)
        places = plat::TileSideBySide(area, n);
    else
        places = plat::Cascade(area, n, kCascadeStep);
    for (int i = 0; i < n; ++i)
        plots[static_cast<std::size_t>(i)]->MoveWindow(places[static_cast<std::size_t>(i)]);
}

void CKLVFrameMgrWndw::OnMenuCommand(int id)
{
    int arrangement = 0;
    switch (id) {
    case res::ID_PLOTS_TILE_VERTICAL:
        arrangement = kTileVertical;
        break;
    case res::ID_PLOTS_TILE_HORIZONTAL:
        arrangement = kTileHorizontal;
        break;
    case res::ID_PLOTS_CASCADE:
        arrangement = kCascade;
        break;
    default:
        FrameWindow::OnMenuCommand(id);
        return;
    }
    try {
        SetPlotArrangement(arrangement);
        RearrangePlots();
    } catch (CKError* e) {
        e->AddFunctionName(Trail("OnMenuCommand").c_str());
        e->ReportAndDelete();
    }
}

plat::Rect CKLVFrameMgrWndw::AdjustPlacement(const plat::Rect& proposed)
{
    const std::optional<CKRect> area = CKMainWndwLink::PlotArea();
    if (!area)
        return proposed;
    return plat::ClampToArea(proposed, {area->left, area->top, area->right, area->bottom});
}

void CKLVFrameMgrWndw::OnClose()
{
    ShowWindow(false);
}

// ---------------------------------------------------------------------------
// Published state and settings

bool CKLVFrameMgrWndw::AnyPlotActive(int framePlot)
{
    const std::atomic<bool>* flag = PublishedFlag(framePlot);
    return flag && flag->load();
}

void CKLVFrameMgrWndw::PublishAnyPlotActive(int framePlot, bool any)
{
    if (std::atomic<bool>* flag = PublishedFlag(framePlot))
        flag->store(any);
}

void CKLVFrameMgrWndw::PublishActive()
{
    PublishAnyPlotActive(framePlot, !ActivePlots().empty());
}

void CKLVFrameMgrWndw::SaveFrameSettings(const std::string& prefix) const
{
    CKAppState::SetValue((prefix + "Frame visible").c_str(), IsWindowVisible());
    CKAppState::SetValue((prefix + "Frame rect").c_str(), GetFrameRect());
}

void CKLVFrameMgrWndw::RecallFrameSettings(const std::string& prefix)
{
    bool visible = false;
    if (!CKAppState::GetValue((prefix + "Frame visible").c_str(), visible))
        return;
    ShowWindow(visible);
    CKRect rect;
    // The plots keep the places that their own keys give them.
    if (visible && CKAppState::GetValue((prefix + "Frame rect").c_str(), rect) && IsUsableRect(rect))
        MoveWindow({rect.left, rect.top, rect.right, rect.bottom});
}

bool CKLVFrameMgrWndw::IsUsableRect(const CKRect& r)
{
    // Screen pixels of any desktop; a settings file may hold anything.
    constexpr int kLimit = 100000;
    auto within = [](int v) { return v > -kLimit && v < kLimit; };
    return within(r.left) && within(r.top) && within(r.right) && within(r.bottom) && r.right > r.left &&
           r.bottom > r.top;
}
