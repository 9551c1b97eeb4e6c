#pragma once
// The small pop-up over a plot that shows the x and y values under the mouse
// in the value tool: two lines "<title> = <value>", the y value first, each
// in the unit its axis type picks for the value. It is a child of the plot
// window (it never takes the focus or the mouse) and belongs to the plot's
// owner thread; the spectrogram displays use it too.

#include "plots/CKAxisScale.h"

#include "platform/Painter.h"
#include "platform/Window.h"

#include <memory>

class CKPlot2DValueWndw : public plat::Window {
public:
    // Where the pop-up first lies in its parent, and its size.
    static constexpr plat::Rect kInitialRect{100, 100, 275, 143};

    CKPlot2DValueWndw();

    plat::Point point;              // the mouse point it was last moved near
    double xValue = 0.0, yValue = 0.0;
    AxisType xAxisType = AxisTime, yAxisType = AxisMagnitudeDb;
    plat::Font font;                // "MS Shell Dlg", 7 points

    // The hidden pop-up over `parent`'s client area. False when it exists.
    bool Create(plat::Window* parent);
    // The values to show; the pop-up paints them at once.
    void SetValues(double x, AxisType xType, double y, AxisType yType);
    // Shows the pop-up beside (x, y) of the parent's client area: its right
    // edge 12 pixels left of the point, or its left edge 13 pixels right of
    // it when it would leave the parent on the left; centred on the point
    // vertically but kept inside the parent's client height.
    void MoveNearPoint(int x, int y);
    // Where MoveNearPoint puts a pop-up of the given size, for a parent whose
    // client area ends at `parentBottom`.
    static plat::Rect PlaceNearPoint(plat::Point at, int width, int height, int parentBottom);

    // The text lines as shown: "%s = %.6f" of each axis title and value in
    // the unit of that title. Raises "Invalid axis type." for a bad type.
    std::string YText() const;
    std::string XText() const;

private:
    // Paints the values into the pop-up's picture and presents it; errors
    // are reported.
    void Repaint();
};
