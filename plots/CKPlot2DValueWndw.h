#pragma once
// The small pop-up over a plot that shows the x and y values under the mouse
// in the value tool: two lines "<title> = <value>", the y value first, each
// in the unit its axis type picks for the value. A child of the plot window
// on the plot's owner thread (see CKValuePopupWndw).

#include "plots/CKAxisScale.h"
#include "plots/CKValuePopupWndw.h"

#include <string>
#include <vector>

class CKPlot2DValueWndw : public CKValuePopupWndw {
public:
    // Where the pop-up first lies in its parent, and its size.
    static constexpr plat::Rect kInitialRect{100, 100, 275, 143};

    CKPlot2DValueWndw();

    double xValue = 0.0, yValue = 0.0;
    AxisType xAxisType = AxisTime, yAxisType = AxisMagnitudeDb;

    // The values to show; the pop-up paints them at once.
    void SetValues(double x, AxisType xType, double y, AxisType yType);

    // The text lines as shown: "%s = %.6f" of each axis title and value in
    // the unit of that title. Raises "Invalid axis type." for a bad type.
    std::string YText() const;
    std::string XText() const;
    std::vector<std::string> Lines() const override;
};
