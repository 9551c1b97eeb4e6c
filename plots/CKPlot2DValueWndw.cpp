/*
 * Turns the stored x and y values into the pop-up's two text lines; SetValues sets both values and
 * both axis types before it repaints, so no paint mixes old with new.
 */
#include "plots/CKPlot2DValueWndw.h"

CKPlot2DValueWndw::CKPlot2DValueWndw() : CKValuePopupWndw(kInitialRect, "CKPlot2DValueWndw::OnPaint") {}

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
    return AxisValueText(yAxisType, yValue, 6);
}

std::string CKPlot2DValueWndw::XText() const
{
    return AxisValueText(xAxisType, xValue, 6);
}

std::vector<std::string> CKPlot2DValueWndw::Lines() const
{
    return {YText(), XText()};
}
