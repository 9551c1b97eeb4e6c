#include "plots/CKViewSpgmWndw.h"

#include "plots/CKAxisScale.h"
#include "plots/CKImageCommands.h"
#include "plots/CKPlot2DWndw.h"
#include "plots/CKTextMetrics.h"

#include "framework/CKError.h"
#include "framework/CKNumberText.h"
#include "framework/CKUnitFormat.h"
#include "platform/Prompter.h"
#include "platform/VectorDrawing.h"
#include "resources/LVResourceIds.h"
#include "signal/CKNumeric.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr plat::Rgb kBlack = plat::MakeRgb(0, 0, 0);
constexpr plat::Rgb kWhite = plat::MakeRgb(255, 255, 255);

[[noreturn]] void Fail(const std::string& message, const char* where)
{
    throw new CKError(message.c_str(), where);
}

// "%.*f" of a value.
std::string Fixed(double value, int decimals)
{
    return CKNumberText::FormatFixed(value, decimals);
}

} // namespace

CKViewSpgmWndw::CKViewSpgmWndw()
{
    font.face = "MS Shell Dlg";
    font.cellHeight = 14;
    rotatedFont = font;
    rotatedFont.escapement = 900;
}

CKViewSpgmWndw::~CKViewSpgmWndw()
{
    // The pop-up goes before the window it lies in.
    valueWindow.reset();
}

// ---------------------------------------------------------------------------
// Creation, input, colour scale

bool CKViewSpgmWndw::Create(const plat::Rect& rect, plat::Window* owner)
{
    if (!Window::Create("View Spectrogram", rect, plat::wstyle::Resizable | plat::wstyle::MinMaxBoxes, owner))
        return false;
    try {
        using plat::MenuItem;
        contextMenu = {
            MenuItem::Command(res::ID_SPGM_COPY_IMAGE, "Copy Image"),
            MenuItem::Command(res::ID_SPGM_SAVE_IMAGE, "Save Image..."),
            MenuItem::Command(res::ID_SPGM_PRINT_IMAGE, "Print Image..."),
            MenuItem::Separator(),
            MenuItem::Command(res::ID_SPGM_RAINBOW_SCALE, "Rainbow Color Scale"),
            MenuItem::Command(res::ID_SPGM_GRAYSCALE_SCALE, "Grayscale Color Scale"),
        };
        plat::CheckMenuItem(contextMenu, res::ID_SPGM_RAINBOW_SCALE, colorMap->type == ColorMapRainbow);
        plat::CheckMenuItem(contextMenu, res::ID_SPGM_GRAYSCALE_SCALE, colorMap->type == ColorMapGrayscale);
        BuildColorBar();
        valueWindow = std::make_unique<CKSpgmValueWndw>();
        if (!valueWindow->Create(this))
            Fail("Error creating the value window.", "CKViewSpgmWndw::Create");
        const plat::Rect client = GetClientRect();
        Layout(client.Width(), client.Height());
        RepaintWindow();
        if (OnCreate())
            return true;
    } catch (CKError* e) {
        e->AddFunctionName("CKViewSpgmWndw::Create");
        e->ReportAndDelete();
    }
    valueWindow.reset();
    DestroyWindow();
    return false;
}

void CKViewSpgmWndw::AdoptOrigins()
{
    timeOrigin = input->timeOrigin;
    timeOrigin.AddSeconds(input->startTime);
    timeOrigin.Normalize();
    freqOrigin = input->freqOrigin;
    hasReceivedSamples = true;
}

void CKViewSpgmWndw::SetInputData(const CKCArrayTD* array, double newSpan)
{
    try {
        if (!array)
            throw new CKError("Null pointer to input data.");
        CKViewSpgm::SetInputData(array, newSpan);
        AdoptOrigins();
    } catch (CKError* e) {
        e->AddFunctionName("CKViewSpgmWndw::SetInputData");
        throw;
    }
}

void CKViewSpgmWndw::TakeInputData(std::unique_ptr<CKCArrayTD>& array, double newSpan)
{
    try {
        if (!array)
            throw new CKError("Null pointer to input data.");
        CKViewSpgm::TakeInputData(array, newSpan);
        AdoptOrigins();
    } catch (CKError* e) {
        e->AddFunctionName("CKViewSpgmWndw::SetInputData");
        throw;
    }
}

void CKViewSpgmWndw::SetColorScale(int type)
{
    if (type != ColorMapRainbow && type != ColorMapGrayscale)
        return;
    if (type == colorMap->type)
        return;
    try {
        colorMap->type = static_cast<ColorMapType>(type);
        colorMap->CreateColorArray();
        plat::CheckMenuItem(contextMenu, res::ID_SPGM_RAINBOW_SCALE, type == ColorMapRainbow);
        plat::CheckMenuItem(contextMenu, res::ID_SPGM_GRAYSCALE_SCALE, type == ColorMapGrayscale);
        if (IsCreated())
            BuildColorBar();
        PlotData();
    } catch (CKError* e) {
        e->AddFunctionName("CKViewSpgmWndw::SetColorScale");
        throw;
    }
    if (IsCreated())
        RepaintWindow();
}

void CKViewSpgmWndw::BuildColorBar()
{
    colorBar_ = colorMap->MakeColorScale(kColorBarRect.Width(), kColorBarRect.Height());
}

// ---------------------------------------------------------------------------
// Layout and drawing

void CKViewSpgmWndw::Layout(int width, int height)
{
    const int T = kPictureTop;
    const int B = T + std::max(height - T - 50, kMinPictureSize);
    picture_ = {kPictureLeft, T, kPictureLeft + std::max(width - kPictureLeft - 30, kMinPictureSize), B};
    timeTitleAt_ = {116, 0};
    freqLabelStep_ = 0;
    try {
        const CKTextMetrics text(font);
        const int cell = text.Height();
        // The time title: right of every line of the origin boxes and of the
        // colour scale, and along the picture's middle as far as the window
        // lets it.
        int boxesRight = kColorScaleRect.right;
        for (const CKPlotLabel& l : OriginBoxLabels(cell))
            boxesRight = std::max(boxesRight, text.Box(l.at, l.text, l.align).right);
        const std::vector<CKPlotLabel> time = TimeScaleLabels(text.Ascent());
        const int titleLength = text.Width(time[0].text);
        const int half = titleLength / 2 + kTextGap;
        int y = (T + B) / 2;
        if (2 * half <= height)
            y = std::clamp(y, half, height - half);
        timeTitleAt_ = {std::max(116, boxesRight + kTextGap), y};
        // The picture's left edge: the widest time label beside the title.
        int widest = 0;
        for (std::size_t i = 1; i < time.size(); ++i)
            widest = std::max(widest, text.Width(time[i].text));
        const int L = std::max(kPictureLeft, timeTitleAt_.x + cell + kTextGap + widest + 3);
        picture_.left = L;
        picture_.right = L + std::max(width - L - 30, kMinPictureSize);
        // The right edge: the last frequency label inside the window, and as
        // many labels as stand apart.
        for (int round = 0; round < 4; ++round) {
            const int w = picture_.right - picture_.left + 1;
            const int first = w <= 100 ? 10 : w <= 300 ? 5 : w <= 500 ? 2 : 1;
            int textRight = picture_.right;
            for (int step : {1, 2, 5, 10}) {
                if (step < first)
                    continue;
                freqLabelStep_ = step;
                const std::vector<CKPlotLabel> freq = FreqScaleLabels();
                bool apart = true;
                for (std::size_t i = 2; i < freq.size(); ++i)
                    apart = apart && text.Box(freq[i - 1].at, freq[i - 1].text, freq[i - 1].align).right + kTextGap <=
                                         text.Box(freq[i].at, freq[i].text, freq[i].align).left;
                if (apart || step == 10) {
                    const CKPlotLabel& last = freq.back();
                    textRight = text.Box(last.at, last.text, last.align).right;
                    break;
                }
            }
            const int over = textRight - (width - kTextGap);
            if (over <= 0 || picture_.right - over - picture_.left < kMinPictureSize)
                break;
            picture_.right -= over;
        }
    } catch (CKError* e) {
        // Without its texts the scale keeps the usual places.
        delete e;
    }
    UpdateCursor();
}

void CKViewSpgmWndw::OnSize(int width, int height)
{
    Layout(width, height);
    RepaintWindow();
}

void CKViewSpgmWndw::RepaintWindow()
{
    if (!IsCreated())
        return;
    const plat::Rect client = GetClientRect();
    // The texts follow the data: the layout is made for them.
    Layout(client.Width(), client.Height());
    if (frames_.Width() != client.Width() || frames_.Height() != client.Height())
        frames_.Resize(std::max(client.Width(), 1), std::max(client.Height(), 1), plat::syscolour::Light3D);
    try {
        plat::Painter dc(frames_.Canvas(false));
        DrawWindow(dc);
    } catch (CKError* e) {
        e->AddFunctionName("CKViewSpgmWndw::OnPaint");
        e->ReportAndDelete();
    }
    frames_.PresentTo(*this);
}

void CKViewSpgmWndw::DrawWindow(plat::Painter& dc)
{
    const plat::Rect client{0, 0, frames_.Width(), frames_.Height()};
    dc.FillRect(client, plat::syscolour::Light3D);
    dc.SetPen(plat::syscolour::WindowFrame, 1);
    dc.SetNoBrush();
    dc.DrawRect(client);
    DrawColorScale(dc);
    DrawRaster(dc, true);
    DrawMarkers(dc);
    DrawScalesAndOrigins(dc);
}

void CKViewSpgmWndw::DrawScalesAndOrigins(plat::Painter& dc)
{
    // Until a stretch is computed there is no time span, no frequency range
    // and no origin to tell: a scale of zeros or a made-up range would only
    // mislead.
    if (!HasComputedRows())
        return;
    DrawFreqScale(dc);
    DrawTimeScale(dc);
    DrawOriginBoxes(dc);
}

void CKViewSpgmWndw::DrawImageElements(plat::Painter& dc)
{
    DrawRaster(dc, false);
    DrawColorScale(dc);
    DrawScalesAndOrigins(dc);
}

void CKViewSpgmWndw::DrawColorScale(plat::Painter& dc)
{
    if (colorBar_.IsNull())
        return;
    const plat::Rect bar = kColorBarRect;
    dc.DrawPicture({bar.left, bar.top}, colorBar_, {0, 0, bar.Width(), bar.Height()});
    dc.SetPen(kBlack, 1);
    dc.SetNoBrush();
    dc.DrawRect({bar.left, bar.top - 1, bar.right, bar.bottom + 1});

    dc.SetFont(font);
    dc.SetTextColour(kBlack);
    dc.SetTextBackground(std::nullopt);
    const int decimals = std::min(CalcNumDecimals(minDbm, maxDbm, 6), 1);
    const int ascent = dc.FontAscent();
    for (int i = 0; i <= 5; ++i) {
        const double v = minDbm + (static_cast<double>(maxDbm) - minDbm) * i / 5.0;
        dc.DrawTextAt({81, 251 - 48 * i + ascent / 2}, Fixed(v, decimals), plat::text::Right | plat::text::Baseline);
    }
    dc.SetFont(rotatedFont);
    dc.DrawTextAt({31, 131}, "Magnitude (dBm)", plat::text::Center);
}

void CKViewSpgmWndw::DrawRaster(plat::Painter& dc, bool screen)
{
    const plat::Rect& p = picture_;
    // On screen the raster covers the picture area with its last column and
    // row; images leave them out, as they always have.
    const int extra = screen ? 1 : 0;
    bitmap->DrawToDC(dc, p.right - p.left + extra, p.bottom - p.top + extra, p.left, p.top);
}

void CKViewSpgmWndw::DrawMarkers(plat::Painter& dc)
{
    if (!hasReceivedSamples || !HasComputedRows() || !input)
        return;
    const double t0 = tdSpgm->firstRowTime, t1 = tdSpgm->lastRowTime;
    if (!(t1 > t0))
        return;
    const plat::Rect& p = picture_;
    const struct {
        bool on;
        double time;
        PlotColor colour;
    } markers[] = {{marker1On, marker1Time, PlotGreen}, {marker2On, marker2Time, PlotRed}};
    dc.SetEndPointDrawn(false);
    for (const auto& m : markers) {
        if (!m.on)
            continue;
        const double r = m.time - input->startTime;
        if (r < t0 || r > t1)
            continue;
        const int y = p.bottom - RoundToInt((r - t0) / (t1 - t0) * (p.bottom - p.top - 1));
        dc.SetPen(GetRGBColor(m.colour), 1);
        dc.DrawLine({p.left, y}, {p.right, y});
    }
    dc.SetEndPointDrawn(true);
}

std::vector<CKPlotLabel> CKViewSpgmWndw::FreqScaleLabels() const
{
    const plat::Rect& p = picture_;
    double factor = 1.0;
    std::string title;
    CKAxisScale::MakeAxisLabel(AxisRelativeFreq, freqMin, freqMax, factor, title);
    std::vector<CKPlotLabel> labels;
    labels.push_back({{(p.left - 50 + p.right + 50) / 2, p.bottom + 20}, title, plat::text::Center});
    const int w = p.right - p.left + 1;
    const int d = freqLabelStep_ > 0 ? freqLabelStep_ : w <= 100 ? 10 : w <= 300 ? 5 : w <= 500 ? 2 : 1;
    const int decimals = CalcNumDecimals(freqMin / factor, freqMax / factor, 10 / d + 1);
    for (int k = 0; k <= 10; k += d) {
        const int x = p.left + RoundToInt(k * (w - 1) / 10.0);
        const double v = (freqMin + k * (freqMax - freqMin) / 10.0) / factor;
        labels.push_back({{x, p.bottom + 3}, Fixed(v, decimals), plat::text::Center});
    }
    return labels;
}

void CKViewSpgmWndw::DrawFreqScale(plat::Painter& dc)
{
    const std::vector<CKPlotLabel> labels = FreqScaleLabels();
    dc.SetFont(font);
    dc.SetTextColour(kBlack);
    dc.SetTextBackground(std::nullopt);
    dc.SetPen(kBlack, 1);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const CKPlotLabel& l = labels[i];
        if (i > 0)
            dc.DrawLine({l.at.x, picture_.bottom}, {l.at.x, picture_.bottom + 3});
        dc.DrawTextAt(l.at, l.text, l.align);
    }
}

std::vector<CKPlotLabel> CKViewSpgmWndw::TimeScaleLabels(int ascent) const
{
    const plat::Rect& p = picture_;
    const double t0 = tdSpgm->firstRowTime, t1 = tdSpgm->lastRowTime;
    const double spanT = HasComputedRows() ? t1 - t0 : 0.0;
    double factor = 1.0;
    std::string title;
    CKAxisScale::MakeAxisLabel(AxisRelativeTime, 0.0, spanT, factor, title);
    std::vector<CKPlotLabel> labels;
    labels.push_back({{timeTitleAt_.x, timeTitleAt_.y > 0 ? timeTitleAt_.y : (p.top + p.bottom) / 2}, title,
                      plat::text::Center});
    const int h = p.bottom - p.top + 1;
    const int d = h <= 80 ? 10 : h <= 130 ? 5 : h <= 230 ? 2 : 1;
    const int decimals = std::min(CalcNumDecimals(0.0, spanT / factor, 10 / d + 1), 2);
    for (int k = 0; k <= 10; k += d) {
        const int y = p.top + RoundToInt((10 - k) * (h - 1) / 10.0);
        const std::string label = Fixed(k * spanT / 10.0 / factor, decimals);
        if (k == 0)
            labels.push_back({{p.left - 3, y}, label, plat::text::Right | plat::text::Bottom});
        else if (k == 10)
            labels.push_back({{p.left - 3, y}, label, plat::text::Right});
        else
            labels.push_back({{p.left - 3, y + ascent / 2}, label, plat::text::Right | plat::text::Baseline});
    }
    return labels;
}

void CKViewSpgmWndw::DrawTimeScale(plat::Painter& dc)
{
    // A failure here costs only the scale.
    try {
        dc.SetFont(font);
        const std::vector<CKPlotLabel> labels = TimeScaleLabels(dc.FontAscent());
        dc.SetTextColour(kBlack);
        dc.SetTextBackground(std::nullopt);
        dc.SetFont(rotatedFont);
        dc.DrawTextAt(labels[0].at, labels[0].text, labels[0].align);
        dc.SetFont(font);
        dc.SetPen(kBlack, 1);
        const plat::Rect& p = picture_;
        for (std::size_t i = 1; i < labels.size(); ++i) {
            const CKPlotLabel& l = labels[i];
            // The tick stands on the label's row: its anchor, or half the
            // ascent above a label on its baseline.
            const int y = (l.align & plat::text::Baseline) ? l.at.y - dc.FontAscent() / 2 : l.at.y;
            dc.DrawLine({p.left, y}, {p.left - 3, y});
            dc.DrawTextAt(l.at, l.text, l.align);
        }
    } catch (CKError* e) {
        delete e;
    }
}

std::vector<CKPlotLabel> CKViewSpgmWndw::OriginBoxLabels(int lineHeight) const
{
    std::vector<CKPlotLabel> labels;
    const plat::Rect& tb = kTimeOriginRect;
    const int cx = (tb.left + tb.right) / 2;
    int y = tb.top + 2;
    labels.push_back({{cx, y}, "Time Origin", plat::text::Center});
    CKDateTime first = timeOrigin;
    if (HasComputedRows())
        first.AddSeconds(tdSpgm->firstRowTime);
    first.Normalize();
    if (!first.IsZero()) {
        y += lineHeight;
        labels.push_back({{cx, y}, first.date.Format(), plat::text::Center});
    }
    y += lineHeight;
    labels.push_back({{cx, y}, first.time.Format(6), plat::text::Center});

    const plat::Rect& fb = kFreqOriginRect;
    labels.push_back({{cx, fb.top + 2}, "Freq Origin", plat::text::Center});
    labels.push_back({{cx, fb.top + 2 + lineHeight}, FormatFrequency(freqOrigin), plat::text::Center});
    return labels;
}

void CKViewSpgmWndw::DrawOriginBoxes(plat::Painter& dc)
{
    dc.SetFont(font);
    dc.SetTextColour(kBlack);
    dc.SetTextBackground(std::nullopt);
    for (const CKPlotLabel& l : OriginBoxLabels(dc.FontAscent() + dc.FontDescent()))
        dc.DrawTextAt(l.at, l.text, l.align);
}

// ---------------------------------------------------------------------------
// Mouse

bool CKViewSpgmWndw::InPicture(plat::Point at) const
{
    const plat::Rect& p = picture_;
    return at.x >= p.left && at.x <= p.right && at.y >= p.top && at.y <= p.bottom;
}

void CKViewSpgmWndw::UpdateCursor()
{
    SetCursor(plat::Cursor::Arrow);
    const plat::Rect& p = picture_;
    SetCursorZones({{{p.left, p.top, p.right + 1, p.bottom + 1}, plat::Cursor::CrossHair}});
}

void CKViewSpgmWndw::CellAt(plat::Point at, int& column, int& row) const
{
    const plat::Rect& p = picture_;
    const float fx = static_cast<float>(at.x - p.left) / static_cast<float>(p.right - p.left) *
                     static_cast<float>(numFreqPoints);
    const float fy = static_cast<float>(p.bottom - at.y) / static_cast<float>(p.bottom - p.top) *
                     static_cast<float>(numTimePoints);
    column = RoundToInt(fx);
    row = RoundToInt(fy);
}

void CKViewSpgmWndw::ShowValue(plat::Point at)
{
    int column = 0, row = 0;
    CellAt(at, column, row);
    double time = 0.0, freq = 0.0;
    CellToTimeFreq(column, row, time, freq);
    double cellTime = 0.0, cellFreq = 0.0;
    CKComplex value;
    tdSpgm->GetValue(time, freq, &cellTime, &value, &cellFreq);
    valueWindow->SetValues(cellTime - tdSpgm->firstRowTime, cellFreq, value, CKSpgmValueWndw::kMagnitudeDbm);
    valueWindow->MoveNearPoint(at.x, at.y);
}

void CKViewSpgmWndw::OnMouse(const plat::MouseEvent& event)
{
    try {
        mousePos = event.at;
        switch (event.type) {
        case plat::MouseEvent::Down:
        case plat::MouseEvent::DoubleClick:
            if (event.button == plat::mouse::Left) {
                if (InPicture(event.at) && HasComputedRows()) {
                    valueTracking = true;
                    ShowValue(event.at);
                }
            } else if (event.button == plat::mouse::Right) {
                TrackPopupMenu(contextMenu, event.at);
            }
            break;
        case plat::MouseEvent::Up:
            if (event.button == plat::mouse::Left) {
                valueTracking = false;
                valueWindow->ShowWindow(false);
            }
            break;
        case plat::MouseEvent::Move:
            if (valueTracking && InPicture(event.at) && HasComputedRows())
                ShowValue(event.at);
            break;
        default:
            break;
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKViewSpgmWndw::OnLButtonDown");
        e->ReportAndDelete();
    }
}

void CKViewSpgmWndw::OnCancelMode()
{
    if (valueTracking) {
        valueTracking = false;
        valueWindow->ShowWindow(false);
    }
}

// ---------------------------------------------------------------------------
// Menu, closing

void CKViewSpgmWndw::OnMenuCommand(int id)
{
    try {
        switch (id) {
        case res::ID_SPGM_COPY_IMAGE:
            CopyImage();
            break;
        case res::ID_SPGM_SAVE_IMAGE:
            SaveImage();
            break;
        case res::ID_SPGM_PRINT_IMAGE:
            PrintImage();
            break;
        case res::ID_SPGM_RAINBOW_SCALE:
        case res::ID_SPGM_GRAYSCALE_SCALE:
            // A ticked item changes nothing.
            if (const plat::MenuItem* item = plat::FindMenuItem(contextMenu, id); item && !item->checked)
                SetColorScale(id == res::ID_SPGM_RAINBOW_SCALE ? ColorMapRainbow : ColorMapGrayscale);
            break;
        default:
            Window::OnMenuCommand(id);
            break;
        }
    } catch (CKError* e) {
        e->AddFunctionName("CKViewSpgmWndw::OnMenuCommand");
        e->ReportAndDelete();
    }
}

void CKViewSpgmWndw::OnClose()
{
    ShowWindow(false);
}

// ---------------------------------------------------------------------------
// Image copies

plat::Point CKViewSpgmWndw::ImageSize() const
{
    return {picture_.right + 50, std::max(picture_.bottom + 50 + 1, kFreqOriginRect.bottom + 1)};
}

void CKViewSpgmWndw::CopyImage()
{
    const plat::Point size = ImageSize();
    auto shown = std::make_shared<plat::Picture>(size.x, size.y, kWhite);
    {
        plat::Painter dc(*shown);
        DrawImageElements(dc);
    }
    plat::VectorDrawing drawing(size.x, size.y, "View Spectrogram");
    {
        plat::Painter dc(drawing);
        DrawImageElements(dc);
    }
    if (!plat::Prompter::Current().SetClipboard({shown, drawing.Svg()}))
        Fail("The image could not be copied to the clipboard.", "CKViewSpgmWndw::CopyImage");
}

void CKViewSpgmWndw::SaveImage()
{
    CKImageCommands::Save(ImageSize(), "View spectrogram", [&](plat::Painter& dc) { DrawImageElements(dc); },
                          "CKViewSpgmWndw::SaveImage");
}

void CKViewSpgmWndw::PrintImage()
{
    CKImageCommands::Print(ImageSize(), "Playback Spectrogram Plot", "spectrogram",
                           [&](plat::Painter& dc) { DrawImageElements(dc); }, "CKViewSpgmWndw::PrintImage");
}
