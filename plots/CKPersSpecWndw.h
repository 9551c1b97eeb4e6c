#pragma once
// The "Playback Persistence Spectrum" window: how often each power level
// occurred at each frequency during playback. Every spectrum is counted into
// the persistence raster (CKPersSpec) and the picture shows the counts as
// colour, the latest trace in yellow over it. Around the picture: a level
// scale, a frequency scale, "Time Origin", "Freq Origin" and "Reference Freq"
// boxes, and the read-outs of the trace marker (the latest spectrum's level at
// a chosen frequency), of two fixed markers (frequency and level at a chosen
// pixel) and of their difference. A zoom rectangle asks playback for a new
// frequency span and level range.
//
// The layout is fixed in client pixels, one raster pixel per screen pixel:
//   boxes and read-outs at x 1..110 (kTimeOriginRect .. kReadoutRect[2]); the
//   picture at 256,10 with the raster's size; the level scale in the 65
//   pixels left of it; the frequency scale in the 50 pixels below it. The
//   texts keep apart within it: the level scale's title moves left of long
//   labels and down beside a low picture, the frequency labels thin out
//   rather than meet.
//
// The window and everything it does belong to its owner thread (the
// spectrogram manager's worker); no locks. Handlers report their own errors
// (CKError::ReportAndDelete); the operations the manager calls pass them on.
// What goes to playback or the main window goes through the virtual hooks,
// which the program's subclass fills.

#include "plots/CKPersSpec.h"
#include "plots/CKPlotPicture.h"
#include "plots/CKSpgmScales.h"
#include "plots/CKZoomSettings.h"

#include "platform/Dialog.h"
#include "platform/Menu.h"
#include "platform/Painter.h"
#include "platform/Window.h"
#include "signal/CKDateTime.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CKPersSpecWndw : public plat::Window, public CKPersSpec {
public:
    static constexpr int kInitialRows = 200;
    static constexpr int kInitialPoints = 501;
    // As the scrolling spectrogram's picture, so that the two pictures one
    // above the other share their frequency axis.
    static constexpr int kPictureLeft = 256;
    static constexpr int kPictureTop = 10;
    static constexpr plat::Rect kTimeOriginRect{1, 10, 110, 55};
    static constexpr plat::Rect kFreqOriginRect{1, 56, 110, 86};
    static constexpr plat::Rect kRefFreqRect{1, 87, 110, 117};
    static constexpr plat::Rect kTraceReadoutRect{1, 118, 110, 163};
    // Fixed marker 1, fixed marker 2, the delta.
    static constexpr plat::Rect kReadoutRect[3] = {
        {1, 164, 110, 209}, {1, 210, 110, 255}, {1, 256, 110, 301}};
    static constexpr int kScaleMargin = 50;     // right of and below the picture
    static constexpr int kLevelScaleWidth = 65; // left of the picture
    static constexpr int kMinClientHeight = 117;
    // The right edge of the boxes' and read-outs' column, and the least gap
    // between a scale's title and its labels or that column.
    static constexpr int kBoxesRight = 110;
    static constexpr int kTextGap = 4;
    static constexpr plat::Rgb kTimeOriginBackground = plat::MakeRgb(225, 225, 225);
    static constexpr plat::Rgb kGridColor = plat::MakeRgb(128, 128, 128);
    static constexpr plat::Rgb kMarkerColor[2] = {plat::MakeRgb(255, 0, 0), plat::MakeRgb(0, 180, 0)};
    static constexpr const char* kDataFilter = "Persistence Spectrum Files (*.persspec)|*.persspec||";

    struct FixedMarker {
        bool on = false;
        bool attached = false; // follows the pointer until the next button release
        plat::Point pos;       // client pixels
        double freq = 0.0;     // Hz
        float level = 0.0f;    // dBm
    };
    struct TraceMarker {
        bool on = false;
        double freq = 0.0;     // Hz
        float level = 0.0f;    // dBm
        plat::Point pos;
    };

    CKPersSpecWndw();
    ~CKPersSpecWndw() override;

    bool active = false;              // the manager shows this plot; closing clears it
    bool hasData = false;             // scales and boxes are drawn only while set
    bool showingRecalledData = false; // the level scale shows the file's range
    bool grid = true;
    FixedMarker fixed[2];
    bool markerDelta = false;
    int keyboardMarker = 1;           // the fixed marker (1 or 2) the arrow keys move
    double deltaFreq = 0.0;           // marker 1 - marker 2
    float deltaLevel = 0.0f;
    TraceMarker trace;
    double freqOrigin = 0.0;          // Hz
    double referenceFreq = 0.0;       // Hz
    CKDateTime timeOrigin;            // date and time of the latest spectrum
    float fileScaleMin = -90.0f, fileScaleMax = 10.0f; // of a recalled file
    int32_t freqAxisMode = 1;         // 1 absolute, else relative to the reference
    bool centerRelative = false;
    int32_t toolMode = 0;             // ToolZoomIn, ToolZoomOut or none
    std::string rootFileName;
    std::string saveFilesDirectory;
    std::vector<plat::MenuItem> contextMenu;
    std::unique_ptr<CKZoomSettings> zoomSettings;

    // A resizable window titled "Playback Persistence Spectrum" in `parent`'s
    // child area (on the screen without a parent), hidden, with a picture of
    // kInitialRows x kInitialPoints. Runs OnCreate last. False (the failure
    // reported) when it exists already or a step failed.
    bool Create(const plat::Rect& windowRect, plat::Window* parent = nullptr);

    plat::Rect PictureRect() const;
    // The smallest window (outer size) that holds the layout: (0, 0, width,
    // height). Nothing for a null pointer.
    void GetMinWindowSize(plat::Rect* out) const;
    // The client area that holds the layout, the read-outs that are on
    // included, with the picture at its start-up size: (0, 0, width,
    // height). A frame shares its room out by it, as the scrolling
    // spectrogram's (see there).
    plat::Rect GetLayoutShareSize() const;
    // The lowest window (outer height) that still shows the boxes and every
    // read-out that is on, the picture as small as playback makes it: what
    // a frame must leave the window whatever it shares out.
    int GetReadoutsWindowHeight() const;
    // Runs when a read-out turned on that the window's present height cuts
    // off, so that its frame can lay it out again.
    std::function<void()> onReadoutsCut;

    // One live spectrum: counted, and the origins and frequencies taken from
    // it. While a recalled file is shown after playback was stopped for it,
    // live spectra are dropped until the next ResetPlot (a new run), so
    // they cannot paint over the recalled picture. `dbm`, when given, is the
    // spectrum's levels already worked out (see CKPersSpec::AddASpectrum).
    // Errors are passed on.
    void SetData(const CKCSpectrumArray* spectrum, const float* dbm = nullptr);
    // Empties the picture and the counts (the latest trace stays) and forgets
    // the extremes seen; live spectra are taken again. Without `repaint` the
    // screen keeps the picture it shows until the next paint (the spectrum
    // that follows at once marks it).
    void ResetPlot(bool repaint = true);
    // A recalled picture is shown and live spectra are dropped.
    bool HoldsRecalledPicture() const { return holdRecalled_; }
    // A new raster size (rows are levels); a fixed marker outside the new
    // picture moves to its centre. Errors of the raster are passed on.
    void SetSize(int newRows, int newPoints);
    // 0 rainbow, 1 grayscale; other values and the current type do nothing.
    void SetColorScale(int type);
    void SetOverlayCurrentSpectrum(bool on);
    void SetGrid(bool on);
    // which: 1 or 2.
    void SetFixedMarker(bool on, int which);
    // Turning on needs both fixed markers on.
    void SetMarkerDelta(bool on);
    void SetTraceMarker(bool on, double freq);
    // The scale to 5 dB beyond the levels seen, whole dB, then OnAutoscale.
    // Nothing before the first spectrum.
    void AutoscalePower();
    // The manager's reset for a new recording: unless the user's settings are
    // kept the markers go off; then the data's origins and frequencies are
    // forgotten and the plot reset.
    void ResetForNewFile(bool keepSettings);
    // The tool of the picture: ToolZoomIn, ToolZoomOut, anything else none.
    void SetToolMode(int mode);

    // Frequencies and levels of the fixed markers from their pixels (kept in
    // the picture), and the delta.
    void UpdateFixedMarkers();
    // The trace marker's level, frequency and pixel from the latest spectrum.
    void UpdateTraceMarker();
    // Arrow keys and "1"/"2", as the keyboard gives them.
    void MoveKeyboardMarker(int key, int repeat);

    // The scale's minimum or maximum (CKPersSpec) with a repaint; Reset also
    // updates both kinds of markers.
    void SetMinDbm(float level) override;
    void SetMaxDbm(float level) override;
    void Reset() override;

    // The ".persspec" data file of the picture. Errors carry the method name.
    void WriteToFile(const char* path);
    void ReadFromFile(const char* path);
    // The name periodic saving writes to: the save-files folder, the root
    // file name and " Persistence Spectrum at T=..." with the time origin.
    std::string MakeSaveFileName() const;
    void MakeFileNameAndWriteToFile();

    // Marks the window for repainting; paints at once while shown.
    void Invalidate();
    // The same for a new spectrum: spectra are counted as they come, but the
    // window paints at most every kPaintIntervalMs for them (a later paint
    // is scheduled on the owner's loop), so a fast playback is not held up
    // by drawing.
    void InvalidateForData();
    static constexpr int kPaintIntervalMs = 40;
    void Paint();
    std::shared_ptr<const plat::Picture> Picture() { return picture_.Latest(); }
    int PaintCount() const { return paintCount_; }

    enum Parts : unsigned {
        PartPicture = 1u << 0,
        PartGrid = 1u << 1,
        PartMarkers = 1u << 2,
        PartFreqScale = 1u << 3,
        PartLevelScale = 1u << 4,
        PartTimeOrigin = 1u << 5,
        PartFreqOrigin = 1u << 6,
        PartRefFreq = 1u << 7,
        PartReadouts = 1u << 8,
        PartsScreen = 0x1ffu,
        // Copy, Save and Print Image: everything but the reference box.
        PartsImage = PartsScreen & ~PartRefFreq,
    };
    void Draw(plat::Painter& dc, unsigned parts);
    plat::Point ImageSize() const;

    // The texts around the picture where Draw puts them, in the upright font
    // but for the first entry of the level scale: the level scale (its title,
    // turned upward, then the labels from the bottom up, each beside its
    // tick), the frequency scale, the lines of the boxes of `parts` (the
    // "Time Origin" box's three first) and the read-outs that are on, each
    // `lineHeight` below the one before.
    std::vector<CKPlotLabel> LevelScaleLabels() const;
    CKSpgmFreqScaleText FreqScaleText() const;
    std::vector<CKPlotLabel> BoxLabels(int lineHeight, unsigned parts) const;
    std::vector<CKPlotLabel> ReadoutLabels(int lineHeight) const;
    void CopyImage();
    void SaveImage();
    void PrintImage();
    // "Save Data..." and "Recall Data...".
    void SaveData();
    void RecallData();

protected:
    // After the base creation; false fails it.
    virtual bool OnCreate() { return true; }
    // "Playback Control...".
    virtual void OnPlaybackControl() {}
    // "Recall Data..." stops playback before it reads the file.
    virtual void OnStopPlayback() {}
    // A zoom chose a frequency span and a level range for playback.
    virtual void OnZoom(double start, double stop, float minDbm, float maxDbm) {}
    // AutoscalePower chose a level range for playback.
    virtual void OnAutoscale(float minDbm, float maxDbm) {}
    // Runs a dialog modally (tests override it).
    virtual int RunDialog(plat::Dialog& dialog);

    void OnSize(int width, int height) override;
    void OnShowWindow(bool show) override;
    void OnMouse(const plat::MouseEvent& event) override;
    void OnKey(const plat::KeyEvent& event) override;
    void OnCancelMode() override;
    void OnMenuClosed() override;
    void OnMenuCommand(int id) override;
    void OnClose() override;

private:
    void BuildContextMenu();
    void ToggleFixedMarker(int index);
    void ShowTraceMarkerDialog();
    void OnLButtonDown(plat::Point at);
    void OnLButtonUp(plat::Point at);
    void OnMouseMove(plat::Point at);
    void DropMarker(int index, plat::Point at);
    void Zoom(plat::Point at);
    void UpdateCursor();
    void PaintGrid(plat::Painter& dc);
    void PaintMarkers(plat::Painter& dc);
    void PaintBoxes(plat::Painter& dc, unsigned parts);
    void PaintReadouts(plat::Painter& dc);
    // onReadoutsCut when the window is too low for its read-outs.
    void CheckReadoutsFit();

    plat::Font font_;
    plat::Font verticalFont_;
    CKPlotPicture picture_;
    bool paintPending_ = false;
    bool paintScheduled_ = false;
    int paintCount_ = 0;
    std::chrono::steady_clock::time_point lastPaint_{};
    // Lives as long as the window: a scheduled paint finds it gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // A recalled file is shown: live spectra wait for the next run.
    bool holdRecalled_ = false;
};
