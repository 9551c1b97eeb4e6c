#pragma once
// The window of every 2-D plot: the time overview and the current time
// domain, the current spectrum and the power histograms derive from it. It
// owns a chart engine (its CKPlot2D base) and shows it through an off-screen
// picture, so the view only blits; it gives every 2-D plot the same context
// menu (copy, save and print the image, save the data as text, the colour
// schemes, Playback Control, Axes Limits), the same mouse tools (value
// read-out, zoom in, zoom out, time selection) and the same value pop-up.
//
// The window and everything it does belong to its owner thread (the plot
// manager's worker); no locks. Modal dialogs and prompts run from there too.
//
// Deriving a plot window:
// - Construct, then Create(title, rect, frame): a window in the frame's child
//   area (or on the screen without a frame), hidden; the manager shows it.
//   Override OnCreate to add menu items after the base ones (contextMenu) and
//   to set the engine's axis types, flags and colours.
// - Feed the engine (SetDatasetData ...) and call PlotNewData; a long block
//   drawn in chunks passes DrawMode::Continue for every chunk after the first.
//   ClearPlot empties the plot.
// - Commands of the added menu items reach OnMenuCommand; pass ids you do not
//   handle on to the base.
// - The hooks below are called by the base; their base versions say what
//   they do. Handlers report their own errors (CKError::ReportAndDelete);
//   PlotNewData, ClearPlot and RepaintBackground pass errors on with
//   "CKPlot2DWndw::..." on the call stack.

#include "plots/CKPlot2D.h"
#include "plots/CKPlot2DValueWndw.h"
#include "plots/CKPlotPicture.h"
#include "plots/CKZoomSettings.h"

#include "platform/Menu.h"
#include "platform/Window.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat {
class Dialog;
}

class CKPlot2DWndw : public plat::Window, public CKPlot2D {
public:
    // The filters of Save Image, in the order of their indexes (from 1), and
    // the extension each adds.
    static constexpr const char* kImageFilter =
        "Bitmap Files (*.bmp)|*.bmp|JPEG Files (*.jpg)|*.jpg|GIF Files (*.gif)|*.gif|"
        "PNG Files (*.png)|*.png||";
    static constexpr const char* kDataFilter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||";
    // The larger side of a printed chart, inches.
    static constexpr double kPrintInches = 5.0;

    CKPlot2DWndw();
    ~CKPlot2DWndw() override;

    bool hideOnClose = true;      // the close box only hides the window
    bool plotActive = false;      // among the shown plots; the manager sets it, closing clears it
    bool screenScheme = true;     // which colour scheme is ticked
    bool paperScheme = false;
    bool xLimitsEditable = true;  // the Axes Limits dialog may change that axis
    bool yLimitsEditable = true;
    plat::Point mousePos;         // last mouse position, client pixels
    std::vector<plat::MenuItem> contextMenu;
    ToolMode toolMode = ToolValue;
    int32_t freqAxisMode = 1;     // last SetAbsoluteFreqAxis (1 absolute)
    bool absoluteTime = false;    // last SetAbsoluteTimeAxis
    std::unique_ptr<CKPlot2DValueWndw> valueWindow;
    std::unique_ptr<CKZoomSettings> zoomSettings;
    bool keepSelection = false;   // the time selection stays after the drag (time overview)
    bool valueTracking = false;   // the left button is down in the value tool
    // Run after the close box has made the plot inactive (the manager keeps
    // its count of active plots).
    std::function<void()> onDeactivated;

    // A resizable window with a caption: in `parent`'s child area when a
    // frame is given, else on the screen; hidden. Builds the picture, the
    // context menu and the value pop-up, then runs OnCreate. False when it
    // exists already or a step failed (the failure is reported).
    bool Create(const std::string& title, const plat::Rect& windowRect,
                plat::Window* parent = nullptr);

    // Draws the chart and the data into the picture and shows it. Errors are
    // passed on ("CKPlot2DWndw::PlotNewData").
    void PlotNewData(DrawMode mode = DrawMode::Fresh);
    // Forgets the data and the y extremes and shows the bare background; a
    // kept time selection goes too. Errors are passed on. A window that
    // keeps more than the engine's data sets forgets that too.
    virtual void ClearPlot();
    // Yellow on black; with fewer than two data sets they turn yellow. Ticks
    // its menu item and redraws.
    void SetScreenColorScheme();
    // Black on white; with fewer than two data sets they turn blue.
    void SetPaperColorScheme();

    // The latest picture of the chart.
    std::shared_ptr<const plat::Picture> Picture() { return picture_.Latest(); }
    // The name Save Image writes: the chosen name with the extension of the
    // chosen filter (1..4) added unless it ends in that extension already
    // (in any case).
    static std::string ImageFileName(const std::string& chosen, int filterIndex);
    // The name Save Data proposes: the window's title with `extension`
    // ("Playback Current Frequency Domain.txt"), as the spectrogram windows
    // propose theirs; a bare extension would name a hidden file.
    std::string DataFileName(const char* extension) const;
    // The value read-out at a point of the plot rectangle: x (less the
    // reference frequency on a relative-frequency axis) and y.
    void ValueAt(plat::Point at, double& x, double& y) const;

    // ---- the engine's hooks, as the window fills them ----
    // Marks the whole picture for repainting and fills it with the
    // background. Errors are passed on ("CKPlot2DWndw::RepaintBackground").
    void RepaintBackground() override;
    // Another tool: leaving the value tool turns y autoscaling off and keeps
    // the y limits, coming back restores them (autoscaling stays off); a band
    // on screen goes. Modes outside ToolMode are ignored.
    void SetToolMode(int mode) override;
    void SetAbsoluteFreqAxis(int mode) override { freqAxisMode = mode; }
    void SetAbsoluteTimeAxis(bool absolute) override { absoluteTime = absolute; }
    // New limits are drawn at once: the picture on the screen is always the
    // one a repaint of the window would make, whoever changed the values (a
    // new recording, a recall, another thread's scale).
    void SetXLimits(double min, double max) override;
    void SetYLimits(double min, double max) override;

    // Draws the picture again from the values as they stand and shows it, as
    // a new size would; nothing before the window exists. The limits stay
    // as they were set, also where the drawing widened them. Errors are
    // reported here. With data, DrawData draws it; without, the chart's
    // frame alone.
    void Redraw();

protected:
    // ---- hooks for the derived windows ----
    // Redraw's drawing of a window that holds data: the base draws the
    // engine's data sets as they stand. Errors are passed on.
    virtual void DrawData();
    // After the base creation: add menu items, set axis types and defaults.
    // False fails the creation.
    virtual bool OnCreate() { return true; }
    // A drag of the time-selection tool begins. Empty.
    virtual void OnTimeSelectionStart() {}
    // "Playback Control...". Empty.
    virtual void OnPlaybackControl() {}
    // "Save Data...": asks for a text file and writes SaveDataToFile there;
    // errors are reported.
    virtual void SaveData();
    // The Axes Limits dialog set the y limits (base units): stores them.
    virtual void ApplyYLimits(double min, double max);
    // The Axes Limits dialog changed the bar width. Empty.
    virtual void Recompute() {}
    // A zoom or selection drag ended at (x, y), or zoom out was clicked
    // there; the drag is in zoomSettings. False: nothing was applied.
    virtual bool ApplyZoomRectangle(int x, int y) { return false; }
    // A right click inside the kept time selection. Empty.
    virtual void ShowTimeInputDialog() {}
    // Runs a modal dialog over the window (the Axes Limits dialog); tests
    // answer it here.
    virtual int RunDialog(plat::Dialog& dialog);

    // ---- platform handlers ----
    void OnSize(int width, int height) override;
    void OnMouse(const plat::MouseEvent& event) override;
    void OnCancelMode() override;
    // The base menu's commands; other ids go to the bound handlers.
    void OnMenuCommand(int id) override;
    // Hides (and deactivates) the plot, or closes as any window does.
    void OnClose() override;

    // ---- for the derived windows ----
    // Draws the chart and the data into the picture (no showing).
    void DrawChart(DrawMode mode = DrawMode::Fresh);
    // Shows the latest picture; the tool's cursor follows the plot rectangle.
    void Invalidate();
    // The value pop-up shows the values at a point.
    void ShowValue(plat::Point at);
    // The menu commands.
    void CopyImage();
    void SaveImage();
    void PrintImage();
    void ShowAxesLimits();
    // Draws the whole chart with `dc`'s mapping (image copies, print pages).
    void DrawWholeChart(plat::Painter& dc);
    // Whether any data set in use draws bars.
    bool AnyBars() const;

private:
    void BuildContextMenu();
    void UpdateCursor();
    void OnLeftDown(plat::Point at);
    void OnLeftUp(plat::Point at);
    void OnRightDown(plat::Point at);
    void OnMouseMove(plat::Point at);
    void ApplyScheme(bool screen);
    // DrawAll's steps after CalcPlotArea.
    void DrawFrame(plat::Painter& dc);

    CKPlotPicture picture_;
    // The frame, grid and labels of the last fresh drawing, and their
    // signature (empty: none kept).
    plat::Picture frameLayer_;
    std::string frameSignature_;
};
