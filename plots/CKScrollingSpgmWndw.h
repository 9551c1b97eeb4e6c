#pragma once
// The "Playback Spectrogram" window: every spectrum of playback becomes one
// row of a waterfall picture (power as colour, frequency from left to right,
// time growing from bottom to top), around which the window draws the colour
// scale, the frequency and time scales, the time and frequency origins and
// two time-frequency markers with their read-outs. A zoom rectangle dragged
// over the picture asks playback for the chosen span and time stretch.
//
// The layout is fixed in client pixels, one raster pixel per screen pixel:
//
//   colour-scale region 30,1-111,211 (the bar at 85,11-110,201; its title
//   moves left of labels too long for the region); the
//   "Time Origin", "File Time Offset", "Freq Origin" and "Reference Freq "
//   boxes and the three marker read-outs below it; the picture at 256,10 with
//   the picture's size; the time scale left of it and the frequency scale
//   below it.
//
// Drawing: new rows only mark the window for repainting. The window paints
// its whole client area into an off-screen picture at most every
// kPaintIntervalMs (a later repaint is scheduled on the owner's loop), and
// not at all while hidden, so a fast playback is never held up by drawing.
// Paint() paints at once.
//
// The window and everything it does belong to its owner thread (the
// spectrogram manager's worker); no locks. Handlers report their own errors
// (CKError::ReportAndDelete); the operations the manager calls pass them on.

#include "plots/CKPlotPicture.h"
#include "plots/CKScrollingSpgm.h"
#include "plots/CKSpgmScales.h"
#include "plots/CKZoomSettings.h"

#include "platform/Menu.h"
#include "platform/Painter.h"
#include "platform/Window.h"
#include "signal/CKDateTime.h"
#include "signal/CKFArray.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CKScrollingSpgmWndw : public plat::Window, public CKScrollingSpgm {
public:
    // A row that holds no spectrum.
    static constexpr double kNoTime = -1e38;
    static constexpr int kInitialRows = 400;
    static constexpr int kInitialPoints = 501;
    // The picture's top-left corner. The time scale's labels (about 104
    // pixels wide) end 5 pixels left of the picture, and the time values of
    // the origin boxes spill about 11 pixels right of the boxes: from 256 on
    // the scale's upright title fits between the two.
    static constexpr int kPictureLeft = 256;
    static constexpr int kPictureTop = 10;
    static constexpr plat::Rect kColorBarRect{85, 11, 110, 201};
    static constexpr plat::Rect kColorScaleRect{30, 1, 111, 211};
    static constexpr plat::Rect kTimeOriginRect{30, 221, 111, 266};
    static constexpr plat::Rect kFileOffsetRect{30, 267, 111, 297};
    static constexpr plat::Rect kFreqOriginRect{30, 298, 111, 328};
    static constexpr plat::Rect kRefFreqRect{30, 329, 111, 359};
    static constexpr plat::Rect kReadoutRect[3] = {
        {30, 360, 111, 405}, {30, 406, 111, 451}, {30, 452, 111, 497}};
    // Width of the frequency and time scale margins.
    static constexpr int kScaleMargin = 50;
    static constexpr int kTimeScaleLeft = 116;
    // The least gap between a scale's title and its labels.
    static constexpr int kTextGap = 4;
    // The smallest client height that shows every box.
    static constexpr int kMinClientHeight = 359;
    // The height of a saved or copied image is at least this plus one.
    static constexpr int kMinImageHeight = 328;
    // Texts stand on this colour.
    static constexpr plat::Rgb kTextBackground = plat::MakeRgb(225, 225, 225);
    static constexpr plat::Rgb kMarkerColor[2] = {plat::MakeRgb(255, 0, 0), plat::MakeRgb(0, 180, 0)};
    static constexpr int kPaintIntervalMs = 40;
    static constexpr const char* kMarkerRefusal = "Markers are only allowed on active data.";

    struct Marker {
        bool on = false;
        bool attached = false; // follows the pointer until the next button release
        bool drawn = false;
        double time = 0.0;     // s from the start of the recording
        double freq = 0.0;     // Hz
        plat::Point pos;       // where it was last drawn, client pixels
    };

    CKScrollingSpgmWndw();
    ~CKScrollingSpgmWndw() override;

    bool active = false;              // the manager shows this plot; closing clears it
    bool forward = true;              // direction of the next rows
    bool hasData = false;             // scales and boxes are drawn only while set
    bool showingRecalledData = false; // the colour scale shows the file's range
    float scaleMin = -75.0f, scaleMax = 0.0f;        // dBm
    float fileScaleMin = -75.0f, fileScaleMax = 0.0f; // dBm, of a recalled file
    double timeOrigin = 0.0;          // time of row 0, s from the start of the recording
    double freqOrigin = 0.0;          // Hz, the recording's centre
    double referenceFreq = 0.0;       // Hz
    double startFreq = 0.0, stopFreq = 1e6; // Hz, of the rows
    int32_t freqAxisMode = 1;         // 1 absolute, else relative to the reference
    bool centerRelative = false;      // a relative axis labels -span/2..+span/2
    int32_t toolMode = ToolValue;     // ToolZoomIn, ToolZoomOut or none
    bool absoluteTime = false;        // time labels as time of day
    std::string rootFileName;
    std::string saveFilesDirectory;
    CKDateTime globalTimeOrigin;      // the recording's first sample
    CKDArray rowTimes;                // per row: block centre time, or kNoTime
    double halfBlockDuration = 0.0;
    Marker markers[2];
    bool markerDelta = false;
    std::vector<plat::MenuItem> contextMenu;
    std::unique_ptr<CKZoomSettings> zoomSettings;

    // A resizable window titled "Playback Spectrogram" in `parent`'s child
    // area (on the screen without a parent), hidden, with a picture of
    // kInitialRows x kInitialPoints. Runs OnCreate last. False (the failure
    // reported) when it exists already or a step failed.
    bool Create(const plat::Rect& windowRect, plat::Window* parent = nullptr);

    // The picture's rectangle in client pixels.
    plat::Rect PictureRect() const;
    // The smallest window (outer size) that holds the fixed layout: (0, 0,
    // width, height). Nothing for a null pointer.
    void GetMinWindowSize(plat::Rect* out) const;
    // The client area that holds the fixed layout with the picture at its
    // start-up size: (0, 0, width, height). A frame shares its room out by
    // it. Not by the picture as it is: the picture follows its window's
    // size, so a share that followed the picture would keep whatever split
    // came first, and each start would split the frame its own way.
    plat::Rect GetLayoutShareSize() const;

    // One new row from a spectrum, in the direction `forward` says; `dbm`,
    // when given, its power already worked out (see AddASpectrumForward).
    // Errors are passed on ("CKScrollingSpgmWndw::AddASpectrum").
    void AddASpectrum(const CKCSpectrumArray* spectrum, const float* dbm = nullptr);
    // A recalled picture is shown: live spectra are dropped until the next
    // ResetPlot (a new run), so they cannot paint over it.
    bool HoldsRecalledPicture() const { return holdRecalled_; }

    // The ".scrlspgm" data file of the picture and its row times. Errors
    // carry the method name.
    void WriteToFile(const char* path);
    void ReadFromFile(const char* path);
    // The name periodic saving writes to: the save-files folder, the root
    // file name and " Spectrogram at T=..." with the newest row's date and
    // time.
    std::string MakeSaveFileName() const;
    void MakeFileNameAndWriteToFile();
    // "Save Data..." and "Recall Data...".
    void SaveData();
    void RecallData();
    // Empties the picture and forgets every row time. Without `repaint` the
    // screen keeps the picture it shows until the next paint (the row that
    // follows at once asks for it).
    void ResetPlot(bool repaint = true);
    // A new picture size; nothing for points below 1 or the current size.
    // Fewer than two rows raise "Invalid size for the bitmap." and change
    // nothing.
    void SetSize(int newRows, int newPoints);
    // 0 rainbow, 1 grayscale; other values and the current type do nothing.
    void SetColorScale(int type);
    // The manager's reset for a new recording: unless the user's settings
    // are kept the markers and the delta read-out go off; then the data's
    // origins and frequencies are forgotten and the picture emptied.
    void ResetForNewFile(bool keepSettings);
    // The tool of the picture: ToolZoomIn, ToolZoomOut, anything else none.
    void SetToolMode(int mode);

    // Marks the window for repainting; the paint comes within
    // kPaintIntervalMs (at once when the last one is older).
    void Invalidate();
    // Paints the whole client area now and shows it.
    void Paint();
    // The latest painted picture of the client area.
    std::shared_ptr<const plat::Picture> Picture() { return picture_.Latest(); }
    int PaintCount() const { return paintCount_; }

    // What a part of the drawing holds; masks of Parts.
    enum Parts : unsigned {
        PartColorScale = 1u << 0,
        PartPicture = 1u << 1,
        PartMarkers = 1u << 2,
        PartFreqScale = 1u << 3,
        PartTimeScale = 1u << 4,
        PartTimeOrigin = 1u << 5,
        PartFileOffset = 1u << 6,
        PartFreqOrigin = 1u << 7,
        PartRefFreq = 1u << 8,
        PartReadouts = 1u << 9,
        PartsScreen = 0x3ffu,
        // Copy Image and Save Image: neither the file offset nor the reference.
        PartsImage = PartsScreen & ~(PartFileOffset | PartRefFreq),
        // Print Image: no markers and no read-outs either.
        PartsPrint = PartsImage & ~(PartMarkers | PartReadouts),
    };
    // Draws the chosen parts with `dc`'s mapping (the background is the
    // caller's).
    void Draw(plat::Painter& dc, unsigned parts);
    // The size of a saved or copied image.
    plat::Point ImageSize() const;

    // The texts around the picture where Draw puts them, in the upright font
    // but for the first entry of the colour and time scales, turned upward:
    // the colour scale (its title, then the labels from the bottom up,
    // `ascent` of the upright font setting them on their baselines), the
    // frequency scale, the time scale (its title, then the labels from the
    // bottom up, each beside its tick), the lines of the boxes of `parts`
    // and the marker read-outs that are on, each `lineHeight` below the one
    // before.
    std::vector<CKPlotLabel> ColorScaleLabels(int ascent) const;
    CKSpgmFreqScaleText FreqScaleText() const;
    std::vector<CKPlotLabel> TimeScaleLabels() const;
    std::vector<CKPlotLabel> BoxLabels(int lineHeight, unsigned parts) const;
    std::vector<CKPlotLabel> ReadoutLabels(int lineHeight) const;
    // The pictures the menu makes.
    void CopyImage();
    void SaveImage();
    void PrintImage();

    // Marker i (0 or 1) at a point of the picture, as a drag leaves it:
    // false when the row there holds no spectrum (a refusal box follows
    // when `tell`).
    bool PlaceMarker(int index, plat::Point at, bool tell);
    void ToggleMarker(int index);
    // The frequency a picture column stands for.
    double FreqAtX(int x) const;

protected:
    // After the base creation; false fails it. The subclass adds menu items.
    virtual bool OnCreate() { return true; }
    // "Playback Control...". Empty.
    virtual void OnPlaybackControl() {}
    // "Recall Data..." stops playback before it reads the file.
    virtual void OnStopPlayback() {}
    // A zoom chose a frequency range, a time stretch and the time to play
    // again from (replay). Empty: the application sends them to playback.
    virtual void OnZoom(double start, double stop, float timeRatio, double replayTime) {}

    void OnSize(int width, int height) override;
    void OnShowWindow(bool show) override;
    void OnMouse(const plat::MouseEvent& event) override;
    void OnCancelMode() override;
    void OnMenuClosed() override;
    void OnMenuCommand(int id) override;
    // Hides the window and clears active.
    void OnClose() override;

private:
    void BuildContextMenu();
    void OnLButtonDown(plat::Point at);
    void OnLButtonUp(plat::Point at);
    void OnMouseMove(plat::Point at);
    void Zoom(plat::Point at);
    void UpdateCursor();
    void ClearRowTimes();
    int ValidRowCount() const;
    // The drawings of the parts.
    void PaintColorScale(plat::Painter& dc);
    void PaintXScale(plat::Painter& dc);
    void PaintBoxes(plat::Painter& dc, unsigned parts);
    void PaintMarkers(plat::Painter& dc);
    void PaintReadouts(plat::Painter& dc);
    void SchedulePaint(int delayMs);

    plat::Font font_;
    plat::Font verticalFont_;
    plat::Picture colorBar_;
    CKPlotPicture picture_;
    bool paintPending_ = false;
    bool paintScheduled_ = false;
    int paintCount_ = 0;
    bool holdRecalled_ = false;
    std::chrono::steady_clock::time_point lastPaint_{};
    // Lives as long as the window: a scheduled paint finds it gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
