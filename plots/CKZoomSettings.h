#pragma once
// The mouse tools of the plots, and the rubber band they drag: CKZoomSettings
// shows the band through its owner window (the view draws it over the
// picture, so taking it away needs no redraw) and turns a finished drag into
// new axis ranges and zoom ratios. The 2-D plot windows and the spectrogram
// displays share it. Owner thread only; it is state, not a window.

#include "platform/Geometry.h"

#include <cstdint>

namespace plat {
class Window;
}

// The active mouse tool of a plot.
enum ToolMode : int32_t {
    ToolZoomOut = -1,   // each release inside the plot doubles the spans
    ToolValue = 0,      // the value under the mouse in a pop-up
    ToolZoomIn = 1,     // drag a rectangle to zoom into
    ToolTimeSelect = 2, // drag a time range to play
};

// Whether a mode is one of the four tools.
bool IsToolMode(int mode);

class CKZoomSettings {
public:
    // A drag counts when it ends more than this many pixels from its start in
    // x or in y.
    static constexpr int kMinDrag = 5;

    plat::Rect bandRect;           // the band on screen; all 0 when none
    bool dragging = false;
    int32_t startX = 0, startY = 0; // client pixels where the drag began
    int32_t endX = 0, endY = 0;     // and where it ended
    ToolMode mode = ToolValue;      // the owner's tool
    double newXMin = 0.0, newXMax = 0.0;
    double newYMin = -900.0, newYMax = -900.0;
    double xRatio = 0.0, yRatio = 0.0;
    bool applied = false;           // a drag was accepted; stays set once set

    // Starts a drag at (x, y): a band of one pixel on `owner`.
    void StartRubberBand(plat::Window& owner, int x, int y);
    // While dragging: the band spans the start and (x, y).
    void TrackRubberBand(plat::Window& owner, int x, int y);
    // Takes the band off the screen, if one is there.
    void EraseRubberBand(plat::Window& owner);
    // While dragging: the drag ends at `at`; true (and `applied` set) when it
    // went more than kMinDrag pixels in x or in y.
    bool EndRubberBand(plat::Point at);
    // Ends a drag without applying it (the mouse was taken away).
    void CancelDrag() { dragging = false; }
    static bool IsBeyondMinDrag(plat::Point from, plat::Point to);

    // The new ranges from an applied drag; false, and nothing changes, before
    // any drag was applied. Zoom in (and time selection, for x) maps the drag
    // on the plot rectangle's pixels onto the current limits; every other
    // mode doubles the span around the current limits (a span of at most 2
    // counts as 4). A y range is never narrower than 1e-4.
    bool CalcXRange(int left, int right, double xMin, double xMax);
    bool CalcYRange(int top, int bottom, double yMin, double yMax);
    // The share of the plot's width (height) the drag covers, limited to the
    // plot, and the pixels from the drag's right (bottom) end to the plot's
    // edge; 2 and 0 outside zoom in.
    bool CalcXZoomRatio(int left, int right, int& offset);
    bool CalcYZoomRatio(int top, int bottom, int& offset);
};
