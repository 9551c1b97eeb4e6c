#pragma once
// The small pop-up over a plot or a spectrogram that shows values under the
// mouse: a framed box of text lines, one below the other. It is a child of
// the display's window (it never takes the focus or the mouse) and belongs to
// the display's owner thread. A kind of pop-up supplies its lines.

#include "plots/CKAxisScale.h"

#include "platform/Painter.h"
#include "platform/Window.h"

#include <string>
#include <vector>

class CKValuePopupWndw : public plat::Window {
public:
    plat::Point point;      // the mouse point it was last moved near
    plat::Font font;        // "MS Shell Dlg", 7 points

    // The hidden pop-up over `parent`'s client area, at the kind's initial
    // rectangle. False when it exists.
    bool Create(plat::Window* parent);
    // Shows the pop-up beside (x, y) of the parent's client area (see
    // PlaceNearPoint).
    void MoveNearPoint(int x, int y);
    // Where MoveNearPoint puts a pop-up of the given size, for a parent whose
    // client area ends at `parentBottom`: its right edge 12 pixels left of
    // the point, or its left edge 13 pixels right of it when it would leave
    // the parent on the left; centred on the point vertically but kept inside
    // the parent's client height.
    static plat::Rect PlaceNearPoint(plat::Point at, int width, int height, int parentBottom);

    // The text lines as shown, top to bottom.
    virtual std::vector<std::string> Lines() const = 0;

protected:
    // "<title> = <value>" of an axis title and a value in the unit of that
    // title, with `decimals` places. Raises "Invalid axis type." for a bad
    // type.
    static std::string AxisValueText(AxisType type, double value, int decimals);

    // `paintTrail` names the kind's paint handler in error trails.
    CKValuePopupWndw(const plat::Rect& initialRect, const char* paintTrail);

    // Paints the lines into the pop-up's picture and presents it; errors are
    // reported.
    void Repaint();

private:
    plat::Rect initialRect_;
    const char* paintTrail_;
};
