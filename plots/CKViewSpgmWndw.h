#pragma once
// The view spectrogram window: the model's raster stretched over a picture
// area that follows the window size, with the colour scale, a frequency scale
// below, a time scale on the left, the "Time Origin" and "Freq Origin" boxes
// and two horizontal time markers (green, red). Frequency runs from left to
// right, time from the bottom (earliest) to the top. The left button shows
// the cell under the mouse in a value pop-up; the right button opens the
// context menu (copy, save and print the image, rainbow or grayscale colours).
//
// Layout in client pixels (L, T, R, B the picture area, R and B included):
//   picture        L = 180, T = 10, R = L + max(width - L - 30, 100),
//                  B = T + max(height - T - 50, 100)
//   colour bar     85, 11 .. 110, 251 (scale region 30, 1 .. 111, 261)
//   "Time Origin"  30, 271 .. 111, 331;  "Freq Origin" 30, 332 .. 111, 372
//   frequency scale L - 50, B .. R + 50, B + 50;  time scale 116, T .. L, B
// (the scales and the boxes only once a stretch has been computed) as long
// as the texts fit: the time title stands right of the origin boxes'
// lines (a time of day with six decimals is wider than its box), L moves
// right to keep the time labels clear of that title, R moves left to keep the
// last frequency label inside the window, and the frequency labels thin out
// rather than meet. The layout is made again at each repaint, as the texts
// follow the data.
//
// Everything belongs to the owner thread (the view-spectrogram manager's);
// the window draws into an off-screen picture and presents it. Handlers
// report their own errors; the other operations pass them on with their name.

#include "plots/CKPlot2D.h"
#include "plots/CKPlotPicture.h"
#include "plots/CKSpgmValueWndw.h"
#include "plots/CKViewSpgm.h"

#include "platform/Menu.h"
#include "platform/Painter.h"
#include "platform/Window.h"
#include "signal/CKDateTime.h"

#include <memory>
#include <string>
#include <vector>

class CKViewSpgmWndw : public plat::Window, public CKViewSpgm {
public:
    static constexpr int kPictureLeft = 180;
    static constexpr int kPictureTop = 10;
    static constexpr int kMinPictureSize = 100;
    static constexpr plat::Rect kColorBarRect{85, 11, 110, 251};
    static constexpr plat::Rect kColorScaleRect{30, 1, 111, 261};
    static constexpr plat::Rect kTimeOriginRect{30, 271, 111, 331};
    static constexpr plat::Rect kFreqOriginRect{30, 332, 111, 372};
    static constexpr const char* kImageFilter =
        "Bitmap Files (*.bmp)|*.bmp|JPEG Files (*.jpg)|*.jpg|GIF Files (*.gif)|*.gif|"
        "PNG Files (*.png)|*.png||";

    CKViewSpgmWndw();
    ~CKViewSpgmWndw() override;

    bool marker1On = false, marker2On = false;
    double marker1Time = 0.0, marker2Time = 0.0; // seconds from the start of the recording
    double freqOrigin = 0.0;                     // Hz, the input's centre frequency
    CKDateTime timeOrigin;                       // the first input sample
    bool hasReceivedSamples = false;             // markers show only after the first input
    bool valueTracking = false;                  // the left button is down over the picture
    plat::Point mousePos;
    std::vector<plat::MenuItem> contextMenu;
    plat::Font font;        // 14-pixel "MS Shell Dlg"
    plat::Font rotatedFont; // the same, reading from bottom to top
    std::unique_ptr<CKSpgmValueWndw> valueWindow;

    // The hidden pop-up "View Spectrogram" with caption and sizing border, in
    // screen pixels; `owner` (may be null) is the window it stands over.
    // Builds the layout, the menu and the value pop-up, then runs OnCreate.
    // False when it exists already or a step failed (reported).
    bool Create(const plat::Rect& rect, plat::Window* owner);

    // The samples (copied) and the recording's span; the origins follow the
    // array: the time origin plus its start time, and its frequency origin.
    // "Null pointer to input data.".
    void SetInputData(const CKCArrayTD* array, double newSpan);
    // The same, taking the samples over instead of copying them.
    void TakeInputData(std::unique_ptr<CKCArrayTD>& array, double newSpan);

    // Rainbow (0) or grayscale (1): the map is rebuilt, the stored rows are
    // mapped again and the window repainted, without computing. The type in
    // use, or any other type, changes nothing.
    void SetColorScale(int type);
    ColorMapType GetColorScale() const { return colorMap->type; }

    // Draws the whole window afresh and shows it.
    void RepaintWindow();

    // The picture area, R and B included.
    const plat::Rect& PictureArea() const { return picture_; }
    // The latest picture of the window.
    std::shared_ptr<const plat::Picture> Picture() { return frames_.Latest(); }
    // The size of a saved or printed image: as wide as the frequency scale's
    // right edge, as high as the lower of its bottom and the "Freq Origin"
    // box's, plus one.
    plat::Point ImageSize() const;
    // Draws what image copies, files and prints show (no markers, no
    // background) with the current mapping of `dc`.
    void DrawImageElements(plat::Painter& dc);
    // The raster cell under a client point of the picture area.
    void CellAt(plat::Point at, int& column, int& row) const;

    // The texts of the scales and boxes where the window draws them, in
    // `font` (the time title, first of its scale, in `rotatedFont`): the
    // frequency title and labels; the time title and labels (`ascent` of
    // `font` places the labels on their baselines); the lines of the "Time
    // Origin" and "Freq Origin" boxes, `lineHeight` apart.
    std::vector<CKPlotLabel> FreqScaleLabels() const;
    std::vector<CKPlotLabel> TimeScaleLabels(int ascent) const;
    std::vector<CKPlotLabel> OriginBoxLabels(int lineHeight) const;

protected:
    // After the base creation: the manager adds its menu items.
    virtual bool OnCreate() { return true; }

    void OnSize(int width, int height) override;
    void OnMouse(const plat::MouseEvent& event) override;
    void OnCancelMode() override;
    void OnMenuCommand(int id) override;
    // The close box hides the window.
    void OnClose() override;

    void CopyImage();
    void SaveImage();
    void PrintImage();
    // The arrow, and the value cursor over the picture area.
    void UpdateCursor();

private:
    void Layout(int width, int height);
    void BuildColorBar();
    void DrawWindow(plat::Painter& dc);
    void DrawColorScale(plat::Painter& dc);
    void DrawRaster(plat::Painter& dc, bool screen);
    void DrawMarkers(plat::Painter& dc);
    // The frequency and time scales and the origin boxes, once a stretch
    // has been computed.
    void DrawScalesAndOrigins(plat::Painter& dc);
    void DrawFreqScale(plat::Painter& dc);
    void DrawTimeScale(plat::Painter& dc);
    void DrawOriginBoxes(plat::Painter& dc);
    // The layout is measured in `font`.
    static constexpr int kTextGap = 4;
    void ShowValue(plat::Point at);
    bool InPicture(plat::Point at) const;
    void AdoptOrigins();

    plat::Rect picture_;       // L, T, R, B, all included
    plat::Point timeTitleAt_{116, 0}; // the time title's anchor; y 0: the picture's middle
    int freqLabelStep_ = 0;          // frequency labels at every n-th division; 0: by the width
    plat::Picture colorBar_;   // empty until built
    CKPlotPicture frames_;
};
