/*
 * Shows a framed box of text lines beside a point of its parent window. Create makes the window
 * and paints it once through Repaint, which asks the derived class for its Lines and hands the
 * finished picture to Present. MoveNearPoint places and shows the box without calling Repaint, so
 * a kind whose text changes has to call that itself.
 */
#include "plots/CKValuePopupWndw.h"

#include "framework/CKError.h"
#include "framework/CKNumberText.h"
#include "platform/Picture.h"

#include <memory>

CKValuePopupWndw::CKValuePopupWndw(const plat::Rect& initialRect, const char* paintTrail)
    : initialRect_(initialRect), paintTrail_(paintTrail)
{
    font.face = "MS Shell Dlg";
    font.pointSize = 7;
}

std::string CKValuePopupWndw::AxisValueText(AxisType type, double value, int decimals)
{
    double factor = 1.0;
    std::string title;
    CKAxisScale::MakeLabel(type, value, factor, title);
    return title + " = " + CKNumberText::FormatFixed(value / factor, decimals);
}

bool CKValuePopupWndw::Create(plat::Window* parent)
{
    if (!Window::Create("", initialRect_, plat::wstyle::Child, parent))
        return false;
    // Repaint calls the pure virtual Lines, so it runs here, on a complete object, and not in the
    // constructor.
    Repaint();
    return true;
}

// A box of 80 by 40 at (200, 100) spans x 108 to 188 and y 80 to 120. At x = 50 the left edge
// would be -42, so it goes to 63 to 143 instead. With parentBottom 110 it moves up to y 69 to 109.
plat::Rect CKValuePopupWndw::PlaceNearPoint(plat::Point at, int width, int height, int parentBottom)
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

void CKValuePopupWndw::MoveNearPoint(int x, int y)
{
    point = {x, y};
    const plat::Rect now = GetWindowRect();
    const int parentBottom = GetParent() ? GetParent()->GetClientRect().bottom : now.bottom;
    MoveWindow(PlaceNearPoint(point, now.Width(), now.Height(), parentBottom));
    ShowWindow(true);
}

void CKValuePopupWndw::Repaint()
{
    const plat::Rect client = GetClientRect();
    if (client.IsEmpty())
        return;
    auto picture = std::make_shared<plat::Picture>(client.Width(), client.Height(),
                                                   plat::syscolour::Window);
    // The painter lives only inside this block, so it is gone before the picture is handed on.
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
        // The error ends here, and whatever was painted before it is still presented.
        e->AddFunctionName(paintTrail_);
        e->ReportAndDelete();
    }
    Present(std::move(picture));
}
