#include "plots/CKSpgmValueWndw.h"

#include "plots/CKAxisScale.h"
#include "plots/CKPlot2DValueWndw.h"

#include "framework/CKError.h"
#include "framework/CKNumberText.h"
#include "platform/Picture.h"

#include <cmath>

namespace {

std::string AxisLine(AxisType type, double value)
{
    double factor = 1.0;
    std::string title;
    CKAxisScale::MakeLabel(type, value, factor, title);
    return title + " = " + CKNumberText::FormatFixed(value / factor, 4);
}

} // namespace

CKSpgmValueWndw::CKSpgmValueWndw()
{
    font.face = "MS Shell Dlg";
    font.pointSize = 7;
}

bool CKSpgmValueWndw::Create(plat::Window* parent)
{
    if (!Window::Create("", kInitialRect, plat::wstyle::Child, parent))
        return false;
    Repaint();
    return true;
}

void CKSpgmValueWndw::SetValues(double newTime, double newFreq, CKComplex newValue, int kind)
{
    time = newTime;
    freq = newFreq;
    value = newValue;
    magnitudeKind = kind;
    Repaint();
}

void CKSpgmValueWndw::MoveNearPoint(int x, int y)
{
    anchor = {x, y};
    const plat::Rect now = GetWindowRect();
    const int parentBottom = GetParent() ? GetParent()->GetClientRect().bottom : now.bottom;
    MoveWindow(CKPlot2DValueWndw::PlaceNearPoint(anchor, now.Width(), now.Height(), parentBottom));
    ShowWindow(true);
}

std::vector<std::string> CKSpgmValueWndw::Lines() const
{
    const double re = value.re, im = value.im;
    const double magnitude = std::sqrt(re * re + im * im);
    double db = magnitude > 0.0 ? 20.0 * std::log10(magnitude) : -200.0;
    std::string magnitudeLine;
    if (magnitudeKind == kMagnitudeDbm)
        magnitudeLine = "Magnitude = " + CKNumberText::FormatFixed(db + 10.0, 3) + " dBm";
    else
        magnitudeLine = "Magnitude = " + CKNumberText::FormatFixed(db, 3) + " dB";
    return {
        AxisLine(AxisRelativeTime, time),
        AxisLine(AxisRelativeFreq, freq),
        magnitudeLine,
        "Phase = " + CKNumberText::FormatFixed(std::atan2(im, re) * 57.2957795131, 3) + " degrees",
        "(Real, Imag) = (" + CKNumberText::FormatFixed(re, 6) + ", " + CKNumberText::FormatFixed(im, 6) + ")",
    };
}

void CKSpgmValueWndw::Repaint()
{
    const plat::Rect client = GetClientRect();
    if (client.IsEmpty())
        return;
    auto picture = std::make_shared<plat::Picture>(client.Width(), client.Height(),
                                                   plat::syscolour::Window);
    try {
        plat::Painter dc(*picture);
        // The dialog frame of a pop-up.
        dc.SetPen(plat::syscolour::WindowFrame, 1);
        dc.SetNoBrush();
        dc.DrawRect({0, 0, client.Width(), client.Height()});
        dc.SetFont(font);
        dc.SetTextColour(plat::MakeRgb(0, 0, 0));
        const int a = dc.FontAscent();
        const std::vector<std::string> lines = Lines();
        for (int i = 0; i < static_cast<int>(lines.size()); ++i)
            dc.DrawTextAt({10, 4 + i * (a + 3)}, lines[i]);
    } catch (CKError* e) {
        e->AddFunctionName("CKSpgmValueWndw::OnPaint");
        e->ReportAndDelete();
    }
    Present(std::move(picture));
}
