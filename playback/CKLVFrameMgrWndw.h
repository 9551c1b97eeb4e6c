#pragma once
// What the plot manager and the spectrogram manager share: the frame window
// that holds their plots ("2D Plots", "3D Plots"; the manager makes it with
// CreateFrame), with its arrangement, visibility and position, and the
// checks both make of the PlotTypes and records they are sent. Everything
// about the plots themselves is each manager's own.

#include "framework/CKGeometry.h"
#include "platform/Geometry.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CKGetSetData;
class CKLVPlotFrame;
namespace plat {
class Window;
}

// Where a manager's frame stands and whether it is shown, as the manager
// last published it.
struct CKFramePlacement {
    bool shown = false;
    // The frame's window rectangle, screen pixels.
    CKRect rect;
    // The user has maximised or minimised the frame through the window
    // system, which says where it stands until the user restores it.
    bool maximizedOrMinimized = false;
    friend bool operator==(const CKFramePlacement&, const CKFramePlacement&) = default;
};

// The ids both frame managers give the same meaning; their own enums
// (PlotMgrParam, SpgmMgrParam) take them from here.
enum FrameMgrParam : int {
    FrameMgrParamArrangement = 3,
    FrameMgrParamPlotExists = 4,
};

class CKLVFrameMgrWndw {
public:
    CKLVFrameMgrWndw(const CKLVFrameMgrWndw&) = delete;
    CKLVFrameMgrWndw& operator=(const CKLVFrameMgrWndw&) = delete;

    // The manager's thread.
    // MsgPlotShowPlot for the frame (the manager's frame PlotType) or for
    // every plot (PlotAll): shown, a frame also comes to the front with its
    // plots, above the main window and whatever covers it (Show Plots,
    // Arrange Plots); hidden. Show Plots shows no frame without an active
    // plot: it would stand empty.
    void ShowPlot(int plot, bool show);
    // MsgSetWindowPosition: the frame's rectangle in screen coordinates. The
    // plots are laid out again once the frame has its new size.
    void SetWindowPosition(const CKRect& rect);

    // Arrangement 1 (stacked), 2 (cascade) or 3 (side by side); another
    // raises "Unknown plot arrangement." and changes nothing. The plots are
    // not laid out again here.
    void SetPlotArrangement(int n);
    int GetArrangement() const { return arrangement; }
    // The frame window's state once it exists, else the state asked for.
    bool IsFrameShown() const;
    CKRect GetFrameRect() const;
    // Null until the manager has made its frame.
    CKLVPlotFrame* GetFrame() const { return frame.get(); }

    // Any thread: where the frame of the manager of `framePlot`
    // (Plot2DFrame, Plot3DFrame) stands and whether it is shown, as the
    // manager last published it; nothing while it has no frame. The main
    // window reads it without asking the manager's thread, which may sit in
    // a plot's dialog.
    static std::optional<CKFramePlacement> PublishedFrame(int framePlot);
    // What a manager (or a stand-in for one) publishes; nothing withdraws it.
    static void PublishFrame(int framePlot, std::optional<CKFramePlacement> placement);

protected:
    // `className` names the manager in error trails; `framePlot` is the
    // PlotType of its frame (Plot2DFrame, Plot3DFrame); its plots are the
    // PlotTypes firstPlot to lastPlot.
    CKLVFrameMgrWndw(const char* className, int framePlot, int firstPlot, int lastPlot);
    ~CKLVFrameMgrWndw();

    // Makes the frame window, hidden, at `rect` (screen pixels) on the
    // calling (the manager's) thread, owned by the main window. Its menu's
    // arrangements are set here and then `rearrange` lays the plots out;
    // `rearrange` runs too whenever the platform reports that the frame's
    // child area has changed size since the last layout (see LaidOut): the
    // plots follow a frame that the program moved (Arrange Plots) or the
    // user dragged. False when it cannot be made.
    bool CreateFrame(const char* title, const CKRect& rect, std::function<void()> rearrange);
    // The manager has laid its plots out over `area` (the child area).
    void LaidOut(const plat::Rect& area) { laidOutArea = area; }
    // The last step of a recall (whose file may come from another screen):
    // the arrangement under `key`, if present; then, when one of the active
    // plots `active` does not lie wholly in the frame's child area, they are
    // laid out again (`rearrange`) by the arrangement in use. A bad
    // arrangement is raised after that.
    void RecallArrangementLast(const char* key, const std::vector<plat::Window*>& active,
                               const std::function<void()>& rearrange);
    // Held through a recall: once it is in (also when it raised), the main
    // window is asked to lay the frames out again in its plot area when one
    // of them does not lie in it (CKMainWndwLink::FitFrames).
    struct FitAfterRecall {
        ~FitAfterRecall();
    };
    // The frame window goes (its placement is withdrawn first).
    void DestroyFrame();
    // Whether one of the manager's plots is active (the base: always).
    virtual bool AnyPlotActiveHere() const { return true; }
    // A plot's close box made it inactive: a frame left without an active
    // plot hides, as the main window hides it when the Active Plots dialog
    // switches its last plot off.
    void PlotClosed();

    // The arrangement request: true when `record` was one. A null record
    // raises "Null pointer to input data.".
    bool SetFrameParam(CKGetSetData* record, const char* method);
    bool GetFrameParam(CKGetSetData* record, const char* method);
    // Raises "Unknown parameter type." with "<class>::<method>".
    [[noreturn]] void RaiseUnknown(const char* method) const;
    // New data for a plot: "Null pointer to input data." without an array,
    // "Unknown plot type." for another manager's plot.
    void CheckNewData(const CKGetSetData& record) const;
    // "Unknown plot type." (with "<class>::<method>") unless the manager owns `plot`.
    void CheckPlot(int plot, const char* method) const;

private:
    // Publishes where the frame stands now.
    void PublishPlacement() const;

    const char* className;
    int framePlot;
    int firstPlot;
    int lastPlot;
    int arrangement = 1;
    bool frameShown = false;
    CKRect frameRect;
    plat::Rect laidOutArea;
    std::unique_ptr<CKLVPlotFrame> frame;
};
