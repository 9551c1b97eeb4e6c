/*
 * Draws the toolbar button pictures and chooses between them and the platform style's media icons.
 * ToolBarImage asks the style first for the six playback commands that have an icon, and falls
 * back to Draw whenever it ends up with a null picture; DrawToolBarImage goes to Draw directly.
 * Draw paints on a fresh background through small shape helpers. Triangle and Magnifier change the
 * painter's pen and brush without restoring them, so the order of steps within a case matters. An
 * id that Draw does not know gives a null picture.
 */
#include "resources/LVToolBarImages.h"

#include "platform/Painter.h"
#include "platform/StandardIcons.h"
#include "resources/LVResourceIds.h"

#include <vector>

namespace res {

namespace {

// Most shapes below use fixed coordinates meant for 16 x 15, so a new size would not rescale them.
constexpr int W = kToolButtonWidth;
constexpr int H = kToolButtonHeight;
const plat::Rgb kBack = plat::MakeRgb(240, 240, 240);
const plat::Rgb kInk = plat::MakeRgb(30, 50, 110);
const plat::Rgb kGreen = plat::MakeRgb(0, 150, 60);
const plat::Rgb kRed = plat::MakeRgb(200, 30, 30);
const plat::Rgb kTrace = plat::MakeRgb(0, 120, 200);

void Triangle(plat::Painter& p, bool right, int left, int top, int width, int height, plat::Rgb fill)
{
    // Pen and brush share the colour so that the outline blends into the fill. The halved height
    // rounds down: with top 1 and height 7 the tip is at y = 4.
    p.SetPen(fill, 1);
    p.SetBrush(fill);
    if (right)
        p.DrawPolygon({{left, top}, {left + width, top + height / 2}, {left, top + height}});
    else
        p.DrawPolygon({{left + width, top}, {left, top + height / 2}, {left + width, top + height}});
}

void Magnifier(plat::Painter& p)
{
    // Leaves no brush and a pen 2 wide, so a caller that goes on with thin lines must set the pen
    // again.
    p.SetNoBrush();
    p.SetPen(kInk, 1);
    p.DrawEllipse({1, 1, 11, 11});
    p.SetPen(kInk, 2);
    p.DrawLine({10, 10}, {14, 13});
}

// "2" and "x" or "1/2" in strokes, so no font is needed.
void Digit2(plat::Painter& p, int x, int y)
{
    // Uses whatever pen is set and covers 5 by 7 pixels, so from (10, 7) it reaches (14, 13).
    p.DrawPolyline({{x, y + 1}, {x + 1, y}, {x + 3, y}, {x + 4, y + 1}, {x + 4, y + 2},
                    {x, y + 6}, {x + 4, y + 6}});
}

plat::Picture Draw(int id)
{
    plat::Picture pic(W, H, kBack);
    plat::Painter p(pic);
    switch (id) {
    case ID_START_TIME_OVERVIEW: {
        // The whole recording at a glance: a framed strip with its envelope.
        p.SetNoBrush();
        p.SetPen(kInk, 1);
        p.DrawRect({0, 2, W, H - 2});
        p.SetPen(kTrace, 1);
        std::vector<plat::Point> trace;
        // One height for each inner column, x = 1 to 14, all between 3 and 11 to stay inside the
        // frame.
        const int ys[] = {7, 4, 10, 5, 9, 3, 11, 6, 8, 4, 10, 6, 8, 7};
        for (int x = 1; x < W - 1; ++x)
            trace.push_back({x, ys[(x - 1) % 14]});
        p.DrawPolyline(trace);
        break;
    }
    case ID_PLAYBACK_PLAY_FORWARD:
        Triangle(p, true, 4, 2, 8, 10, kGreen);
        break;
    case ID_PLAYBACK_PLAY_REVERSE:
        Triangle(p, false, 4, 2, 8, 10, kGreen);
        break;
    case ID_PLAYBACK_STOP:
        p.FillRect({3, 3, 13, 12}, kInk);
        break;
    case ID_PLAYBACK_PAUSE:
        p.FillRect({4, 2, 7, 13}, kInk);
        p.FillRect({9, 2, 12, 13}, kInk);
        break;
    case ID_PLAYBACK_JUMP_FORWARD:
        // The triangles and the bar meet end to end at 7 and 13; the reverse case is the same
        // shape with x becoming 16 - x.
        Triangle(p, true, 1, 3, 6, 8, kInk);
        Triangle(p, true, 7, 3, 6, 8, kInk);
        p.FillRect({13, 3, 15, 12}, kInk);
        break;
    case ID_PLAYBACK_JUMP_REVERSE:
        Triangle(p, false, 9, 3, 6, 8, kInk);
        Triangle(p, false, 3, 3, 6, 8, kInk);
        p.FillRect({1, 3, 3, 12}, kInk);
        break;
    case ID_REPLAY: {
        // A loop arrow.
        p.SetAntialiasing(true);
        p.SetNoBrush();
        p.SetPen(kGreen, 2);
        p.DrawPolyline({{12, 4}, {10, 2}, {5, 2}, {2, 5}, {2, 9}, {5, 12}, {10, 12}, {13, 9}});
        // Smoothing serves the slanted strokes only and goes off before the arrowhead.
        p.SetAntialiasing(false);
        Triangle(p, true, 10, 1, 4, 7, kGreen);
        break;
    }
    case ID_DOUBLE_TIME_INCREMENT:
        p.SetNoBrush();
        p.SetPen(kInk, 1);
        Digit2(p, 2, 4);
        p.DrawLine({9, 6}, {13, 10});
        p.DrawLine({13, 6}, {9, 10});
        break;
    case ID_HALVE_TIME_INCREMENT:
        p.SetNoBrush();
        p.SetPen(kInk, 1);
        p.DrawLine({2, 2}, {3, 1});
        p.DrawLine({3, 1}, {3, 6});
        p.DrawLine({11, 1}, {5, 13});
        Digit2(p, 10, 7);
        break;
    case ID_ZOOM_IN:
    case ID_ZOOM_OUT:
    case ID_UNZOOM:
        Magnifier(p);
        // Back to a thin pen after Magnifier. The strokes cross at (6, 6), the middle of the lens;
        // zoom out keeps only the horizontal one.
        p.SetPen(kInk, 1);
        if (id == ID_UNZOOM) {
            p.SetNoBrush();
            p.DrawRect({4, 4, 9, 9});
        } else {
            p.DrawLine({4, 6}, {8, 6});
            if (id == ID_ZOOM_IN)
                p.DrawLine({6, 4}, {6, 8});
        }
        break;
    case ID_AUTOSCALE:
        // Fit to the data: bars at top and bottom with a double arrow between.
        p.FillRect({3, 1, 13, 2}, kInk);
        p.FillRect({3, 13, 13, 14}, kInk);
        p.SetPen(kInk, 1);
        p.DrawLine({8, 3}, {8, 12});
        p.SetBrush(kInk);
        p.DrawPolygon({{5, 6}, {8, 3}, {11, 6}});
        p.DrawPolygon({{5, 9}, {8, 12}, {11, 9}});
        break;
    case ID_ARRANGE_PLAYBACK_PLOTS:
        // The 2-D frame in the left third, the 3-D frame in the rest.
        p.SetNoBrush();
        p.SetPen(kInk, 1);
        p.DrawRect({0, 1, 6, 14});
        p.DrawRect({6, 1, 16, 14});
        p.FillRect({1, 2, 5, 4}, kTrace);
        p.FillRect({7, 2, 15, 4}, kTrace);
        break;
    case ID_SEARCH_START:
        Magnifier(p);
        Triangle(p, true, 4, 3, 5, 6, kGreen);
        break;
    case ID_SEARCH_STOP:
        Magnifier(p);
        p.FillRect({4, 4, 9, 9}, kRed);
        break;
    default:
        return plat::Picture();
    }
    return pic;
}

plat::Picture Mirrored(const plat::Picture& source)
{
    plat::Picture out(source.Width(), source.Height(), kBack);
    plat::Painter p(out);
    // Column x goes to width - 1 - x, so in a picture 16 wide column 0 lands in 15. Each pixel is
    // painted as a 1 x 1 rectangle.
    for (int y = 0; y < source.Height(); ++y)
        for (int x = 0; x < source.Width(); ++x)
            p.FillRect({source.Width() - 1 - x, y, source.Width() - x, y + 1}, source.PixelAt(x, y));
    return out;
}

} // namespace

plat::Picture DrawToolBarImage(int commandId)
{
    return Draw(commandId);
}

plat::Picture ToolBarImage(int commandId)
{
    plat::Picture standard;
    switch (commandId) {
    case ID_PLAYBACK_PLAY_FORWARD:
        standard = plat::StandardIconPicture(plat::StandardIcon::MediaPlay, W, H);
        break;
    case ID_PLAYBACK_PLAY_REVERSE:
        standard = plat::StandardIconPicture(plat::StandardIcon::MediaPlay, W, H);
        // A null icon stays null, so that the fallback at the end draws the left-pointing triangle
        // instead.
        if (!standard.IsNull())
            standard = Mirrored(standard);
        break;
    case ID_PLAYBACK_STOP:
        standard = plat::StandardIconPicture(plat::StandardIcon::MediaStop, W, H);
        break;
    case ID_PLAYBACK_PAUSE:
        standard = plat::StandardIconPicture(plat::StandardIcon::MediaPause, W, H);
        break;
    case ID_PLAYBACK_JUMP_FORWARD:
        standard = plat::StandardIconPicture(plat::StandardIcon::MediaSeekForward, W, H);
        break;
    case ID_PLAYBACK_JUMP_REVERSE:
        standard = plat::StandardIconPicture(plat::StandardIcon::MediaSeekBackward, W, H);
        break;
    default:
        break;
    }
    return standard.IsNull() ? Draw(commandId) : standard;
}

} // namespace res
