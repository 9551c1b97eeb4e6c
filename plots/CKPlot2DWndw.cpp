/*
 * Puts the 2-D chart engine into a window: it draws the chart into an off-screen picture, presents
 * that picture, and turns mouse and menu input into tool, zoom, limit and export actions. A change
 * normally runs through DrawChart, which updates the picture, and then Invalidate, which shows it
 * and refreshes the cursor zones. Copying and printing draw the chart again on a painter of their
 * own through DrawWholeChart, while saving an image writes the latest picture. CKErrors collect
 * method names on their way up; event handlers such as OnSize and OnMouse report and delete them.
 */
#include "plots/CKPlot2DWndw.h"

#include "plots/CKImageCommands.h"
#include "plots/CKPlot2DLimitsDlg.h"

#include "framework/CKError.h"
#include "platform/ImageFile.h"
#include "platform/Painter.h"
#include "platform/PrintJob.h"
#include "platform/Prompter.h"
#include "platform/VectorDrawing.h"
#include "resources/LVResourceIds.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// The order matters: ImageFileName picks from this table with a filter index that counts from 1,
// so 2 means ".jpg".
const char* const kImageExtensions[] = {".bmp", ".jpg", ".gif", ".png"};

bool EndsWithNoCase(const std::string& text, const std::string& tail)
{
    // Without this test the start iterator below would lie before the beginning of a shorter text.
    if (text.size() < tail.size())
        return false;
    return std::equal(tail.begin(), tail.end(), text.end() - tail.size(), [](char a, char b) {
        // tolower is undefined for negative values other than EOF, so a plain char must become
        // unsigned first.
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

plat::Cursor CursorOf(ToolMode mode)
{
    switch (mode) {
    case ToolTimeSelect:
        return plat::Cursor::TimeSelect;
    case ToolZoomIn:
        return plat::Cursor::ZoomIn;
    case ToolZoomOut:
        return plat::Cursor::ZoomOut;
    default:
        return plat::Cursor::CrossHair;
    }
}

[[noreturn]] void Fail(const std::string& message, const char* where)
{
    // The error is a heap object thrown by pointer: whoever catches it must rethrow it or delete
    // it, as ReportAndDelete does.
    throw new CKError(message.c_str(), where);
}

} // namespace

CKPlot2DWndw::CKPlot2DWndw() : zoomSettings(std::make_unique<CKZoomSettings>())
{
    centerRelativeFreq = false;
}

CKPlot2DWndw::~CKPlot2DWndw()
{
    // The pop-up goes before the window it lies in.
    valueWindow.reset();
}

// ---------------------------------------------------------------------------
// Creation, sizing, drawing

bool CKPlot2DWndw::Create(const std::string& title, const plat::Rect& windowRect,
                          plat::Window* parent)
{
    const std::uint32_t style = plat::wstyle::Resizable | (parent ? plat::wstyle::Child : 0u);
    if (!Window::Create(title, windowRect, style, parent))
        return false;
    try {
        const plat::Rect client = GetClientRect();
        // The picture gets its size before SetClientRect, because that calls RepaintBackground,
        // which draws into the picture.
        picture_.Resize(client.Width(), client.Height(), GetRGBColor(backgroundColor));
        SetClientRect(client);
        DrawChart();
        BuildContextMenu();
        valueWindow = std::make_unique<CKPlot2DValueWndw>();
        if (!valueWindow->Create(this))
            Fail("Error creating the value window.", "CKPlot2DWndw::Create");
        Invalidate();
        if (OnCreate())
            return true;
    } catch (CKError* e) {
        e->AddFunctionName("CKPlot2DWndw::Create");
        e->ReportAndDelete();
    }
    // Reached after a caught error and also when OnCreate returns false. The pop-up goes first
    // because it is a child of this window.
    valueWindow.reset();
    DestroyWindow();
    return false;
}

void CKPlot2DWndw::BuildContextMenu()
{
    using plat::MenuItem;
    contextMenu = {
        MenuItem::Command(res::ID_PLOT_COPY_IMAGE, "Copy Image"),
        MenuItem::Command(res::ID_PLOT_SAVE_IMAGE, "Save Image..."),
        MenuItem::Command(res::ID_PLOT_PRINT_IMAGE, "Print Image..."),
        MenuItem::Separator(),
        MenuItem::Command(res::ID_PLOT_SAVE_DATA, "Save Data..."),
        MenuItem::Separator(),
        MenuItem::Command(res::ID_PLOT_SCREEN_COLORS, "Screen Color Scheme"),
        MenuItem::Command(res::ID_PLOT_PAPER_COLORS, "Paper Color Scheme"),
        MenuItem::Separator(),
        MenuItem::Command(res::ID_PLOT_PLAYBACK_CONTROL, "Playback Control..."),
        MenuItem::Separator(),
        MenuItem::Command(res::ID_PLOT_AXES_LIMITS, "Axes Limits..."),
    };
    // The menu has just been built anew, so its check marks are taken from the scheme flags, which
    // may have been set before the window existed.
    plat::CheckMenuItem(contextMenu, res::ID_PLOT_SCREEN_COLORS, screenScheme);
    plat::CheckMenuItem(contextMenu, res::ID_PLOT_PAPER_COLORS, paperScheme);
}

void CKPlot2DWndw::OnSize(int width, int height)
{
    try {
        picture_.Resize(width, height, GetRGBColor(backgroundColor));
        SetClientRect({0, 0, width, height});
        DrawChart();
        Invalidate();
    } catch (CKError* e) {
        Invalidate();
        e->AddFunctionName("CKPlot2DWndw::OnSize");
        e->ReportAndDelete();
    }
}

void CKPlot2DWndw::DrawChart(DrawMode mode)
{
    // A continuation adds to pixels already in the picture, and a chart without data may be
    // background alone, so neither uses the stored frame layer.
    if (mode == DrawMode::Continue || !hasData) {
        plat::Painter dc(picture_.Canvas());
        DrawAll(dc, mode);
        PlotData(dc);
        return;
    }
    // Playback redraws a chart whose frame, grid and labels rarely change:
    // they are drawn once and copied while their signature stays the same.
    try {
        // The layout comes before FrameSignature, which describes the frame as this step leaves
        // it. On failure the name DrawAll is added because this call and DrawFrame together stand
        // in for that method.
        CalcPlotArea(mode);
    } catch (CKError* e) {
        e->AddFunctionName("CKPlot2D::DrawAll");
        throw;
    }
    const plat::Rect all{0, 0, picture_.Width(), picture_.Height()};
    // The frame covers the client area, which is the whole picture once the
    // window has its size: nothing of the last picture needs to stay.
    const bool covers = clientRect.left <= 0 && clientRect.top <= 0 &&
                        clientRect.right >= all.right && clientRect.bottom >= all.bottom;
    plat::Picture& canvas = picture_.Canvas(!covers);
    std::string signature = FrameSignature();
    if (signature != frameSignature_ || frameLayer_.Width() != all.right ||
        frameLayer_.Height() != all.bottom) {
        // Cleared before drawing, so that after a failure halfway the half-drawn layer is not kept
        // under its old signature.
        frameSignature_.clear();
        if (frameLayer_.Width() != all.right || frameLayer_.Height() != all.bottom)
            frameLayer_ = plat::Picture(all.right, all.bottom);
        try {
            plat::Painter layer(frameLayer_);
            // When the frame does not reach every pixel, the layer first takes over the picture's
            // old content, since the whole layer is copied back over the canvas.
            if (!covers)
                layer.DrawPicture({0, 0}, canvas, all);
            DrawFrame(layer);
        } catch (CKError*) {
            // What was drawn before the failure shows, as when drawing directly.
            plat::Painter dc(canvas);
            dc.DrawPicture({0, 0}, frameLayer_, all);
            throw;
        }
        // Recorded only once the layer is complete; later drawings with the same signature and
        // size skip DrawFrame.
        frameSignature_ = std::move(signature);
    } else {
        gridPending = false; // as the grid's drawing leaves it
    }
    plat::Painter dc(canvas);
    dc.DrawPicture({0, 0}, frameLayer_, all);
    // The data go on the canvas and not on the layer, so new data over an unchanged frame cost one
    // copy plus the traces.
    PlotData(dc);
}

// Repeats the steps of DrawAll that follow CalcPlotArea, for a chart with data. The order counts,
// since the background would cover whatever was drawn before it. A step added to DrawAll must be
// added here too, or the window and the exported chart would differ.
void CKPlot2DWndw::DrawFrame(plat::Painter& dc)
{
    try {
        DrawBackground(dc);
        if (gridOn)
            DrawGrid(dc);
        DrawAxesLabels(dc);
        DrawLegend(dc);
        DrawNotations(dc);
    } catch (CKError* e) {
        e->AddFunctionName("CKPlot2D::DrawAll");
        throw;
    }
}

void CKPlot2DWndw::DrawWholeChart(plat::Painter& dc)
{
    // Always a fresh drawing. The layout and any autoscaled limits are computed again and stored
    // in the engine's fields, just as for the window.
    DrawAll(dc);
    PlotData(dc);
}

void CKPlot2DWndw::Invalidate()
{
    picture_.PresentTo(*this);
    UpdateCursor();
}

void CKPlot2DWndw::UpdateCursor()
{
    // The arrow is the cursor outside the zones; the tool's cursor applies only inside the plot
    // rectangle. That rectangle can move with every layout, so this must run again after each
    // drawing.
    SetCursor(plat::Cursor::Arrow);
    if (plotRect.IsEmpty())
        SetCursorZones({});
    else
        SetCursorZones({{plotRect, CursorOf(toolMode)}});
}

void CKPlot2DWndw::RepaintBackground()
{
    // The flags are raised even without a window; only the painting below needs one.
    fullRedraw = true;
    gridPending = true;
    if (!IsCreated())
        return;
    try {
        plat::Painter dc(picture_.Canvas());
        DrawBackground(dc);
    } catch (CKError* e) {
        e->AddFunctionName("CKPlot2DWndw::RepaintBackground");
        throw;
    }
    Invalidate();
}

void CKPlot2DWndw::SetXLimits(double min, double max)
{
    // Compared before the base class stores the new limits, as afterwards the test would find them
    // equal. A NaN limit equals nothing and so counts as a change.
    const bool changed = !(min == xMin && max == xMax);
    CKPlot2D::SetXLimits(min, max);
    if (changed)
        Redraw();
}

void CKPlot2DWndw::SetYLimits(double min, double max)
{
    const bool changed = !(min == yMin && max == yMax);
    CKPlot2D::SetYLimits(min, max);
    if (changed)
        Redraw();
}

void CKPlot2DWndw::Redraw()
{
    if (!IsCreated())
        return;
    // A drawing may widen the limits it is given (equal scales of an I/Q
    // view): between the x and the y half of one change that span would
    // stay although the second half no longer asks for it. The values stay
    // as they were set; the picture shows them as a drawing does.
    const double x0 = xMin, x1 = xMax, y0 = yMin, y1 = yMax;
    try {
        if (hasData)
            DrawData();
        else
            PlotNewData();
    } catch (CKError* e) {
        e->AddFunctionName("CKPlot2DWndw::Redraw");
        e->ReportAndDelete();
    }
    // Runs after a failed drawing as well, because the handler above reports the error and does
    // not rethrow it.
    xMin = x0;
    xMax = x1;
    yMin = y0;
    yMax = y1;
}

void CKPlot2DWndw::DrawData()
{
    PlotNewData();
}

void CKPlot2DWndw::PlotNewData(DrawMode mode)
{
    try {
        DrawChart(mode);
    } catch (CKError* e) {
        // What was drawn before the failure shows.
        Invalidate();
        e->AddFunctionName("CKPlot2DWndw::PlotNewData");
        throw;
    }
    Invalidate();
}

void CKPlot2DWndw::ClearPlot()
{
    // The extremes return to an inverted range, minimum above maximum, so that the first value
    // seen next can set both.
    dataYMin = 1e39;
    dataYMax = -1e39;
    // Only the flag is dropped; the copied coordinates are not freed here. DrawChart now takes its
    // direct path.
    hasData = false;
    fullRedraw = true;
    try {
        DrawChart();
    } catch (CKError* e) {
        e->AddFunctionName("CKPlot2DWndw::ClearPlot");
        throw;
    }
    if (keepSelection) {
        zoomSettings->CancelDrag();
        zoomSettings->EraseRubberBand(*this);
        ReleaseCapture();
    }
    Invalidate();
}

// ---------------------------------------------------------------------------
// Tools and colour schemes

void CKPlot2DWndw::SetToolMode(int mode)
{
    // A number that is no tool mode is ignored without an error.
    if (!IsToolMode(mode))
        return;
    // Leaving the value tool saves the y limits, and returning to it restores them. Going from one
    // zoom tool to another keeps the pair first saved: limits 0 to 10, zoomed to 4 to 6 and then
    // 4.5 to 5, come back as 0 to 10. Autoscaling is switched off so that the next drawing does
    // not replace limits set by zooming.
    if (mode != ToolValue) {
        autoscaleYOn = false;
        if (toolMode == ToolValue) {
            savedYMin = yMin;
            savedYMax = yMax;
        }
    }
    zoomSettings->EraseRubberBand(*this);
    // This sets the fields only; the picture follows at the next drawing.
    if (mode == ToolValue && toolMode != ToolValue) {
        yMin = savedYMin;
        yMax = savedYMax;
    }
    toolMode = static_cast<ToolMode>(mode);
    // The zoom settings hold their own copy of the mode, which OnLeftUp reads, so both must change
    // together.
    zoomSettings->mode = toolMode;
    UpdateCursor();
}

void CKPlot2DWndw::ApplyScheme(bool screen)
{
    plat::CheckMenuItem(contextMenu, res::ID_PLOT_SCREEN_COLORS, screen);
    plat::CheckMenuItem(contextMenu, res::ID_PLOT_PAPER_COLORS, !screen);
    SetSchemeColors(screen ? PlotYellow : PlotBlack, screen ? PlotBlack : PlotWhite);
    // Several data sets keep the colours their window gave them.
    if (numDatasets < 2)
        for (PlotColor& c : datasetColor)
            c = screen ? PlotYellow : PlotBlue;
    screenScheme = screen;
    paperScheme = !screen;
    // Colours, flags and menu marks are already set at this point, so a scheme chosen before
    // Create takes effect in the first drawing.
    if (!IsCreated())
        return;
    DrawChart();
    Invalidate();
}

void CKPlot2DWndw::SetScreenColorScheme()
{
    try {
        ApplyScheme(true);
    } catch (CKError* e) {
        e->AddFunctionName("CKPlot2DWndw::SetScreenColorScheme");
        throw;
    }
}

void CKPlot2DWndw::SetPaperColorScheme()
{
    try {
        ApplyScheme(false);
    } catch (CKError* e) {
        e->AddFunctionName("CKPlot2DWndw::SetPaperColorScheme");
        throw;
    }
}

// ---------------------------------------------------------------------------
// Mouse

void CKPlot2DWndw::OnMouse(const plat::MouseEvent& event)
{
    try {
        switch (event.type) {
        case plat::MouseEvent::Down:
        // The second press of a double click is handled like the first, so quick clicks with a
        // tool are not lost.
        case plat::MouseEvent::DoubleClick:
            if (event.button == plat::mouse::Left)
                OnLeftDown(event.at);
            else if (event.button == plat::mouse::Right)
                OnRightDown(event.at);
            break;
        case plat::MouseEvent::Up:
            if (event.button == plat::mouse::Left)
                OnLeftUp(event.at);
            break;
        case plat::MouseEvent::Move:
            OnMouseMove(event.at);
            break;
        default:
            break;
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKPlot2DWndw::OnMouse");
        e->ReportAndDelete();
    }
}

void CKPlot2DWndw::OnLeftDown(plat::Point at)
{
    if (GetParent())
        BringToTop();
    // A press in the margins raises the window but starts no tool.
    if (!plotRect.Contains(at))
        return;
    switch (toolMode) {
    case ToolZoomIn:
    case ToolTimeSelect:
        // Capture keeps the moves and the release coming when the mouse leaves the window during a
        // drag. OnLeftUp and OnCancelMode give it back.
        SetCapture();
        // With keepSelection the band of an earlier drag may still be showing, so it is erased
        // before a new one starts.
        if (keepSelection)
            zoomSettings->EraseRubberBand(*this);
        zoomSettings->StartRubberBand(*this, at.x, at.y);
        if (toolMode == ToolTimeSelect)
            OnTimeSelectionStart();
        break;
    case ToolValue:
        ShowValue(at);
        valueTracking = true;
        break;
    default:
        break;
    }
}

void CKPlot2DWndw::OnMouseMove(plat::Point at)
{
    mousePos = at;
    if (zoomSettings->dragging)
        zoomSettings->TrackRubberBand(*this, at.x, at.y);
    if (valueTracking)
        ShowValue(at);
}

void CKPlot2DWndw::OnLeftUp(plat::Point at)
{
    // Done for every tool before anything else, so a release ends value tracking even if the tool
    // changed while the button was down.
    valueWindow->ShowWindow(false);
    valueTracking = false;
    if (toolMode == ToolValue)
        return;
    bool apply = false;
    if (zoomSettings->mode == ToolZoomOut) {
        // Every click inside the plot zooms out; no drag is needed.
        if (!plotRect.Contains(at))
            return;
        // No EndRubberBand runs for a plain click, so the end point is stored by hand.
        zoomSettings->endX = at.x;
        zoomSettings->endY = at.y;
        apply = true;
    } else if (zoomSettings->dragging) {
        // A false result means that the drag is not applied; the band and the capture are still
        // dealt with below.
        apply = zoomSettings->EndRubberBand(at);
    } else {
        return; // the press was outside the plot: no drag to end
    }
    if (apply) {
        zoomSettings->applied = true;
        ApplyZoomRectangle(at.x, at.y);
    }
    // A time selection stays visible after the drag, since a right click inside its band opens the
    // time input dialog.
    if (toolMode != ToolTimeSelect)
        zoomSettings->EraseRubberBand(*this);
    if (toolMode == ToolZoomIn || toolMode == ToolTimeSelect)
        ReleaseCapture();
}

void CKPlot2DWndw::OnRightDown(plat::Point at)
{
    if (toolMode == ToolTimeSelect && zoomSettings->bandRect.Contains(at)) {
        ShowTimeInputDialog();
        return;
    }
    // The loop needs the ids from the first to the last to be consecutive. BuildContextMenu in
    // this class adds none of these entries.
    for (int id = res::ID_PLOT_TD_PHASE; id <= res::ID_PLOT_TD_IQ_VS_TIME; ++id)
        plat::EnableMenuItem(contextMenu, id, toolMode != ToolTimeSelect);
    TrackPopupMenu(contextMenu, at);
}

void CKPlot2DWndw::OnCancelMode()
{
    // An interrupted drag is dropped without applying its rectangle. As in OnLeftUp, the band of a
    // time selection is left in place.
    if (zoomSettings->dragging) {
        zoomSettings->CancelDrag();
        if (toolMode != ToolTimeSelect)
            zoomSettings->EraseRubberBand(*this);
    }
    ReleaseCapture();
    if (valueTracking) {
        valueTracking = false;
        valueWindow->ShowWindow(false);
    }
}

void CKPlot2DWndw::ValueAt(plat::Point at, double& x, double& y) const
{
    const plat::Rect& r = plotRect;
    // Maps a pixel to a value by its share of the plot's columns, both edges counted. For columns
    // 60 to 559 and limits 0 to 10, column 310 gives 10 * 250 / 500 = 5. The double span must be
    // multiplied in before the division: the pixel difference divided on its own would be an
    // integer division and give 0 across the plot.
    x = xMin + (xMax - xMin) * (at.x - r.left) / (r.right - r.left + 1);
    // Rows count downward while y grows upward, so the share is taken from the maximum; the top
    // row gives yMax itself.
    y = yMax - (yMax - yMin) * (at.y - r.top) / (r.bottom - r.top + 1);
    // The limits of such an axis are held as absolute frequencies. With a reference of 1000 Hz, a
    // position at 1250 Hz reads as 250 Hz.
    if (xAxisType == AxisRelativeFreq)
        x -= referenceFreq;
}

void CKPlot2DWndw::ShowValue(plat::Point at)
{
    double x = 0.0, y = 0.0;
    ValueAt(at, x, y);
    valueWindow->SetValues(x, xAxisType, y, yAxisType);
    valueWindow->MoveNearPoint(at.x, at.y);
}

// ---------------------------------------------------------------------------
// Menu

void CKPlot2DWndw::OnMenuCommand(int id)
{
    try {
        switch (id) {
        case res::ID_PLOT_COPY_IMAGE:
            CopyImage();
            break;
        case res::ID_PLOT_SAVE_IMAGE:
            SaveImage();
            break;
        case res::ID_PLOT_PRINT_IMAGE:
            PrintImage();
            break;
        case res::ID_PLOT_SAVE_DATA:
            SaveData();
            break;
        case res::ID_PLOT_SCREEN_COLORS:
            SetScreenColorScheme();
            break;
        case res::ID_PLOT_PAPER_COLORS:
            SetPaperColorScheme();
            break;
        case res::ID_PLOT_PLAYBACK_CONTROL:
            OnPlaybackControl();
            break;
        case res::ID_PLOT_AXES_LIMITS:
            ShowAxesLimits();
            break;
        default:
            Window::OnMenuCommand(id);
            break;
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKPlot2DWndw::OnMenuCommand");
        e->ReportAndDelete();
    }
}

void CKPlot2DWndw::OnClose()
{
    // With hideOnClose the window object survives its close box: it is hidden and marked inactive,
    // and onDeactivated, when set, tells the owner.
    if (!hideOnClose) {
        Window::OnClose();
        return;
    }
    ShowWindow(false);
    plotActive = false;
    if (onDeactivated)
        onDeactivated();
}

void CKPlot2DWndw::CopyImage()
{
    // The shared pointer keeps this image alive while the vector version is drawn and both are
    // handed to the clipboard.
    const std::shared_ptr<const plat::Picture> shown = picture_.Latest();
    plat::VectorDrawing drawing(shown->Width(), shown->Height(), "Lumivra Plot");
    {
        // The inner scope ends the painter before the finished drawing is read out as SVG.
        plat::Painter dc(drawing);
        DrawWholeChart(dc);
    }
    if (!plat::Prompter::Current().SetClipboard({shown, drawing.Svg()}))
        Fail("The image could not be copied to the clipboard.", "CKPlot2DWndw::CopyImage");
}

std::string CKPlot2DWndw::ImageFileName(const std::string& chosen, int filterIndex)
{
    // The index is clamped to the table: 0 becomes 1 and gives ".bmp", 9 becomes 4 and gives
    // ".png". An ending that already matches in any letter case is kept, so "a.PNG" with index 4
    // stays, while "a.jpg" with index 4 becomes "a.jpg.png".
    const int index = std::clamp(filterIndex, 1, 4);
    const std::string extension = kImageExtensions[index - 1];
    return EndsWithNoCase(chosen, extension) ? chosen : chosen + extension;
}

void CKPlot2DWndw::SaveImage()
{
    const std::optional<std::string> path = CKImageCommands::ChooseImageFile("");
    if (!path)
        return;
    std::string why;
    if (!plat::SaveImageFile(*picture_.Latest(), *path, &why))
        Fail("The image could not be saved in \"" + *path + "\": " + why, "CKPlot2DWndw::SaveImage");
}

void CKPlot2DWndw::PrintImage()
{
    std::unique_ptr<plat::PrintJob> job = CKImageCommands::StartPrintJob("Lumivra Plot", "plot", "CKPlot2DWndw::PrintImage");
    if (!job)
        return;
    // The larger side of the chart becomes five inches, centred on the page.
    const int w = picture_.Width(), h = picture_.Height();
    // Printer dots per chart pixel. The smaller ratio wins so that neither side exceeds the limit:
    // a chart of 1000 by 500 pixels at 300 dpi gives 1500 / 1000 = 1.5 and 1500 / 500 = 3, so 1.5
    // is used and the print measures 1500 by 750 dots.
    const double scale = std::min(kPrintInches * job->DpiX() / w, kPrintInches * job->DpiY() / h);
    plat::Painter& dc = job->GetPainter();
    // The engine goes on drawing in chart pixels, and the mapping enlarges them, so the page gets
    // the same layout as the window.
    dc.SetMapping({0, 0, w, h},
                  plat::CentredViewport(w, h, scale, job->PrintableWidth(), job->PrintableHeight()));
    DrawWholeChart(dc);
    std::string why;
    if (!job->End(&why))
        Fail("The plot could not be printed: " + why, "CKPlot2DWndw::PrintImage");
}

std::string CKPlot2DWndw::DataFileName(const char* extension) const
{
    const std::string& title = GetWindowText();
    return (title.empty() ? std::string("Plot") : title) + extension;
}

void CKPlot2DWndw::SaveData()
{
    plat::FileDialogRequest request;
    request.save = true;
    request.defaultName = DataFileName(".txt");
    request.filter = kDataFilter;
    request.overwritePrompt = true;
    request.pathMustExist = true;
    const std::optional<std::string> path = plat::Prompter::Current().FileDialog(request);
    if (!path)
        return;
    try {
        SaveDataToFile(path->c_str());
    } catch (CKError* e) {
        // Reported here and not rethrown, so a failed save never reaches the handler in
        // OnMenuCommand.
        e->AddFunctionName("CKPlot2DWndw::SaveData");
        e->ReportAndDelete();
    }
}

void CKPlot2DWndw::ApplyYLimits(double min, double max)
{
    // Stores the limits without the redraw that SetYLimits would start; ShowAxesLimits draws once,
    // after all its changes.
    yMin = min;
    yMax = max;
}

bool CKPlot2DWndw::AnyBars() const
{
    // numDatasets is a public field that can hold any number, so it is clamped to keep the index
    // inside the array.
    for (int i = 0; i < std::clamp(numDatasets, 1, kMaxDatasets); ++i)
        if (drawBars[i])
            return true;
    return false;
}

int CKPlot2DWndw::RunDialog(plat::Dialog& dialog)
{
    return dialog.DoModal(this);
}

void CKPlot2DWndw::ShowAxesLimits()
{
    const bool bars = AnyBars();
    // The dialog works in displayed units, so values are divided by the unit factor going in and
    // multiplied by it coming out: with a factor of 1000, a limit of 5000 shows as 5.
    CKPlot2DLimitsDlg dlg(xMin / xUnitFactor, xMax / xUnitFactor, autoscaleXOn, xTitle,
                          xLimitsEditable, yMin / yUnitFactor, yMax / yUnitFactor, autoscaleYOn,
                          yTitle, yLimitsEditable, bars, barWidth / xUnitFactor,
                          GetUnitsText(xTitle));
    if (RunDialog(dlg) != CKPlot2DLimitsDlg::kAccepted)
        return;

    bool areaChanged = false;
    if (xLimitsEditable) {
        autoscaleXOn = dlg.xAuto;
        xMin = dlg.xMin * xUnitFactor;
        xMax = dlg.xMax * xUnitFactor;
    }
    if (yLimitsEditable) {
        autoscaleYOn = dlg.yAuto;
        const double newMin = dlg.yMin * yUnitFactor, newMax = dlg.yMax * yUnitFactor;
        // A difference of at most 0.01 base units does not count as a changed area, though the new
        // limits are stored all the same.
        if (std::fabs(newMin - yMin) > 0.01 || std::fabs(newMax - yMax) > 0.01)
            areaChanged = true;
        ApplyYLimits(newMin, newMax);
    }
    if (bars) {
        const double width = dlg.barWidth * xUnitFactor;
        // The tolerance is relative, so a width of 5 counts as changed only when it moves by more
        // than 0.005. In that case Recompute takes over and the drawing below is skipped.
        if (std::fabs(width - barWidth) > 0.001 * std::fabs(barWidth)) {
            barWidth = width;
            Recompute();
            return;
        }
    }
    // The area is repainted before the chart is drawn on it, so the chart
    // in its new limits shows.
    if (areaChanged) {
        RepaintBackground();
        OnPlotAreaChanged();
    }
    DrawChart();
    Invalidate();
}
