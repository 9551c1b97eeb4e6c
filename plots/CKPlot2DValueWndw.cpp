#include "plots/CKPlot2DValueWndw.h"

#include "framework/CKError.h"
#include "framework/CKNumberText.h"
#include "platform/Picture.h"

namespace {

std::string ValueText(AxisType type, double value)
{
    double factor = 1.0;
    std::string title;
    CKAxisScale::MakeLabel(type, value, factor, title);
    return title + " = " + CKNumberText::FormatFixed(value / factor, 6);
}

} // namespace

CKPlot2DValueWndw::CKPlot2DValueWndw()
{
    font.face = "MS Shell Dlg";
    font.pointSize = 7;
}

bool CKPlot2DValueWndw::Create(plat::Window* parent)
{
    if (!Window::Create("", kInitialRect, plat::wstyle::Child, parent))
        return false;
    Repaint();
    return true;
}

void CKPlot2DValueWndw::SetValues(double x, AxisType xType, double y, AxisType yType)
{
    xValue = x;
    xAxisType = xType;
    yValue = y;
    yAxisType = yType;
    Repaint();
}

std::string CKPlot2DValueWndw::YText() const
{
    return ValueText(yAxisType, yValue);
}

std::string CKPlot2DValueWndw::XText() const
{
    return ValueText(xAxisType, xValue);
}

plat::Rect CKPlot2DValueWndw::PlaceNearPoint(plat::Point at, int width, int height,
                                             int parentBottom)
{
    plat::Rect r{at.x - width - 12, 0, at.x - 12, 0};
    if (r.left < 0)
        r = {at.x + 13, 0, at.x + width + 13, 0};
    r.top = at.y - height / 2;
    if (r.top < 0)
        r.top = 1;
    r.bottom = r.top + height;
    if (r.bottom > parentBottom) {
        r.bottom = parentBottom - 1;
        r.top = r.bottom - height;
    }
    return r;
}

void CKPlot2DValueWndw::MoveNearPoint(int x, int y)
{
    point = {x, y};
    const plat::Rect now = GetWindowRect();
    const int parentBottom = GetParent() ? GetParent()->GetClientRect().bottom : now.bottom;
    MoveWindow(PlaceNearPoint(point, now.Width(), now.Height(), parentBottom));
    ShowWindow(true);
}

void CKPlot2DValueWndw::Repaint()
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
        dc.DrawTextAt({10, 4}, YText());
        dc.DrawTextAt({10, dc.FontAscent() + 7}, XText());
    } catch (CKError* e) {
        e->AddFunctionName("CKPlot2DValueWndw::OnPaint");
        e->ReportAndDelete();
    }
    Present(std::move(picture));
}
