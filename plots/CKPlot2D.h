#pragma once
// The 2-D chart engine: background, frame and grid, tick labels with
// unit-scaled axis titles, up to eight data sets drawn as lines, plus-sign
// symbols or bars, a legend and a notation at the top right; and the export
// of the data sets to a tab-separated text file.
//
// The engine owns no window. It draws through a plat::Painter, so the same
// chart goes to a window's off-screen picture, an image file or a print page;
// the plot window that derives from it decides where. It keeps its own copies
// of the data it is given. The owning window reads and writes most fields
// directly; only the methods test their input.
//
// Drawing a picture is DrawAll (everything but the data) and then PlotData.
// DrawAll recomputes the plot rectangle, the limits (when autoscaling), the
// scales and the axis titles each time. A drawing clears the plot area unless
// its caller says that it continues the previous one (DrawMode::Continue: the
// later chunks of one long block); the engine never guesses it from the data,
// so a fresh drawing never leaves an old trace behind. A data set's line may
// be broken into pieces (SetDatasetLineBreaks), so that one data set draws
// stretches with nothing between them.
//
// Errors are heap CKErrors, code 0 with the texts named below and code 1 for
// memory; every method that can fail names itself ("CKPlot2D::SetDatasetData")
// on the call stack. Drawing stops at the first bad data set; what was drawn
// before stays. One thread (the window's owner) uses an engine; no locks.

#include "plots/CKAxisScale.h"

#include "platform/Geometry.h"
#include "platform/Painter.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A tick label as placed on the picture: `at` is the anchor point and
// `align` the plat::text flags of DrawTextAt.
struct CKPlotLabel {
    plat::Point at;
    std::string text;
    unsigned align = 0;
};

class CKTextMetrics;

class CKPlot2D {
public:
    // Whether a drawing starts a new picture or adds to the one before it.
    enum class DrawMode {
        Fresh,    // the whole client area is cleared first
        Continue, // only the margins are cleared; the limits of the drawing it
                  // continues stay, so both parts share one scale
    };

    static constexpr int kMaxDatasets = 8;
    // Margins of the plot rectangle inside the client rectangle, as long as
    // the texts drawn fit them: the left and right margins widen to hold the
    // widest y label with the y title beside it and the outer x labels, and
    // the bottom one to hold the x labels with the title under them.
    static constexpr int kMarginLeft = 60;
    static constexpr int kMarginRight = 30;
    static constexpr int kMarginBottom = 35;
    static constexpr int kMarginTop = 10;
    static constexpr int kMarginTopWithText = 17; // legend or notation on

    CKPlot2D();
    virtual ~CKPlot2D();
    CKPlot2D(const CKPlot2D&) = delete;
    CKPlot2D& operator=(const CKPlot2D&) = delete;

    bool gridOn = true;                       // frame and grid lines
    bool drawLines[kMaxDatasets];             // per data set; all true
    bool drawSymbols[kMaxDatasets];           // plus signs; all false
    bool drawBars[kMaxDatasets];              // filled bars; all false
    bool autoscaleXOn = true;                 // x limits from the data at every draw
    bool autoscaleYOn = true;
    bool legendOn = false;                    // data-set labels above the plot
    bool notationOn = false;                  // topRightNotation above the plot
    bool hasData = false;                     // a SetDatasetData has been made
    // Without data, draw the frame, grid and axis labels over the limits as
    // they stand instead of the background alone (a navigator that shows its
    // axes before its first data).
    bool frameWithoutData = false;
    // A constellation: one unit takes as many pixels on the x axis as on the
    // y axis. The plot area is the largest square the margins leave, centred
    // in it, and the axis of the smaller span widens about its middle to the
    // other's span (the limits shown cover the limits asked for).
    bool equalScales = false;
    int32_t numPoints[kMaxDatasets] = {};
    int32_t numDatasets = 1;                  // in use, 1..8
    int32_t symbolSize = 3;                   // arm of a plus sign, pixels
    double xMin = 0.0, xMax = 1.0;            // limits in base units (s, Hz, dBm ...)
    double yMin = 0.0, yMax = 1.0;
    double xScale = 0.0, yScale = 0.0;        // pixels per unit, set at each draw
    double barWidth = 5.0;                    // in x units
    double xUnitFactor = 1.0, yUnitFactor = 1.0; // one displayed unit in base units
    PlotColor datasetColor[kMaxDatasets];     // all yellow
    PlotColor textColor = PlotYellow;         // labels, titles, notation
    PlotColor gridColor = PlotGrey;
    PlotColor backgroundColor = PlotBlack;
    AxisType xAxisType = AxisI;
    AxisType yAxisType = AxisQ;
    int32_t xIsDouble[kMaxDatasets] = {};     // 1: that coordinate is held as doubles
    int32_t yIsDouble[kMaxDatasets] = {};
    std::string xTitle, yTitle;               // rebuilt at each draw; empty: none
    std::optional<std::string> topRightNotation;
    std::optional<std::string> datasetLabel[kMaxDatasets];
    // The copied coordinates, in the kind that xIsDouble / yIsDouble name.
    float* xFloat[kMaxDatasets] = {};
    float* yFloat[kMaxDatasets] = {};
    double* xDouble[kMaxDatasets] = {};
    double* yDouble[kMaxDatasets] = {};
    plat::Rect clientRect;                    // the area to draw in
    // The plot area, computed at each draw. The frame is drawn on all four of
    // its edges, so the data occupy columns left..right and rows top..bottom,
    // both ends included.
    plat::Rect plotRect;
    // The rest of the layout, computed with the plot rectangle: x labels at
    // every xLabelStep-th of the ten divisions (0: as the plot width alone
    // gives, LabelStep), so that no two labels meet; the x title's top
    // xTitleGap pixels below the plot; the y title's right side yTitleGap
    // pixels left of it, clear of the widest y label.
    int xLabelStep = 0;
    int xTitleGap = 20;
    int yTitleGap = 44;
    double dataYMin = 1e39, dataYMax = -1e39; // y extremes seen since the window reset them
    double savedYMin = 999.0, savedYMax = -999.0; // y limits kept while a zoom tool is active
    bool fullRedraw = true;                   // the next background covers the whole client area
    bool gridPending = true;                  // the interior grid lines are still to be drawn
    bool centerRelativeFreq = false;          // relative-frequency labels from -span/2 to +span/2
    double freqOrigin = 0.0;                  // of the shown spectrum, Hz
    double referenceFreq = 0.0;               // subtracted for relative-frequency labels, Hz
    plat::Font labelFont;                     // tick labels, x title, legend, notation
    plat::Font verticalFont;                  // y title, turned 90 degrees

    // Hooks for the window; the engine's own are empty except where told.
    virtual void RepaintBackground() {}
    virtual void OnPlotAreaChanged() {}
    // Store the limits.
    virtual void SetXLimits(double min, double max);
    virtual void SetYLimits(double min, double max);
    virtual void SetToolMode(int mode) {}
    virtual void AutoscaleY() {}
    virtual void SetAbsoluteFreqAxis(int absolute) {}
    virtual void SetAbsoluteTimeAxis(bool absolute) {}
    // Writes the data sets as a tab-separated table: a header line (the x
    // title and per data set its label and the y title, units cut off), then
    // one line per point with x of data set 1 and each data set's y, in base
    // units ("%.12E" for doubles, "%f" for floats; '.' as the decimal point
    // whatever the locale). Nothing without data. "Null pointer to file
    // name.", "Invalid number of data sets.", the drawing tests of each data
    // set, "Attempt to write a file with differing number of points in the
    // data sets." (all before the file is made), "Error creating output file
    // \"<name>\": <why>.", "Error writing to output file \"<name>\": <why>.".
    virtual void SaveDataToFile(const char* fileName);

    // 1..8, else "Invalid number of data sets.".
    void SetNumDatasets(int n);
    // Copies n points into data set `index` (1..numDatasets). Tests, in order:
    // "Null pointer to input data.", "Invalid number of input points.",
    // "Invalid data set number.". The old arrays are freed once the copy is
    // made, so a failed copy (code 1) leaves the data set as it was.
    void SetDatasetData(int index, const float* x, const float* y, int n);
    void SetDatasetData(int index, const double* x, const float* y, int n);
    // Where the line of data set `index` (1..numDatasets, else "Invalid
    // data set number.") begins anew: at each of these point indexes the
    // line leaves the point before it unjoined. Indexes that start no line
    // (0, past the end) are passed over; the order does not matter. The
    // next SetDatasetData of the data set forgets them.
    void SetDatasetLineBreaks(int index, std::vector<int> starts);
    // index 1..8 (not limited by numDatasets), else "Invalid data set
    // number."; a null label "Null pointer to data set label.".
    void SetDatasetLabel(int index, const char* label);
    // index 1..8; the colour is tested when drawing.
    void SetDatasetColor(PlotColor color, int index);
    // A null text gives "Null pointer to top right notation lable.". The
    // second form names where the text may go on to a new line when it is
    // too wide for the window (see NotationLabels): the offsets of blanks
    // that part its fields. Offsets that are not a blank of the text are
    // ignored; the text itself is kept exactly as given.
    void SetTopRightNotation(const char* text);
    void SetTopRightNotation(const char* text, std::vector<std::size_t> lineBreaks);
    // Text and background; the grid always becomes grey.
    void SetSchemeColors(PlotColor text, PlotColor background);
    // Drops both axis titles and the eight data-set labels (not the notation).
    void ClearLabels();
    // Stores the rectangle, calls RepaintBackground and, when it differs from
    // the previous one, OnPlotAreaChanged.
    void SetClientRect(const plat::Rect& rect);

    // Everything but the data: without data only the background, or with
    // frameWithoutData CalcPlotArea, DrawBackground, DrawGrid (when gridOn)
    // and DrawAxesLabels; otherwise CalcPlotArea, DrawBackground, DrawGrid
    // (when gridOn), DrawAxesLabels, DrawLegend and DrawNotations.
    void DrawAll(plat::Painter& dc, DrawMode mode = DrawMode::Fresh);
    // The data sets: all bars, then all lines, then all symbols.
    void PlotData(plat::Painter& dc);

    // The steps of DrawAll. CalcPlotArea sets fullRedraw for a fresh drawing
    // and clears it for a continuation, which also keeps the limits (no
    // autoscaling) while dataYMin / dataYMax still widen. It measures the
    // labels it is about to draw in labelFont to lay out the margins, so the
    // platform's fonts must exist.
    void CalcPlotArea(DrawMode mode = DrawMode::Fresh);
    void DrawBackground(plat::Painter& dc);
    void DrawGrid(plat::Painter& dc);
    void DrawAxesLabels(plat::Painter& dc);
    void DrawLegend(plat::Painter& dc);
    void DrawNotations(plat::Painter& dc);
    // The steps of PlotData; each draws the data sets whose flag is set.
    void PlotDataWithLines(plat::Painter& dc);
    void PlotDataWithSymbols(plat::Painter& dc);
    void PlotDataWithBars(plat::Painter& dc);

    // The pixel columns and rows of the nine interior grid lines each way.
    void GridLines(int (&columns)[9], int (&rows)[9]) const;
    // Everything DrawAll draws after CalcPlotArea, as text: two drawings with
    // the same signature give the same pixels, so a window may keep the
    // drawing and copy it instead. Whatever the drawing steps come to read
    // must join it.
    std::string FrameSignature() const;

    // Where DrawAxesLabels puts the tick labels, for the current plot
    // rectangle, limits and unit factors. The y labels sit on their baseline,
    // half the font's ascent below the tick.
    std::vector<CKPlotLabel> XTickLabels() const;
    std::vector<CKPlotLabel> YTickLabels(int fontAscent) const;
    // Where DrawAxesLabels puts the axis titles (an empty text when there is
    // none); the y title is drawn in verticalFont, reading upward.
    CKPlotLabel XTitleLabel() const;
    CKPlotLabel YTitleLabel() const;
    // Where DrawNotations puts the notation, as laid out by the last
    // CalcPlotArea (empty when it is off or not set). When the text fits on
    // one line between the window's left edge (and the legend) and the
    // plot's right edge, that one line is right-aligned on the baseline at
    // (plot right, plot top - 4). Otherwise it goes on to as many lines as
    // the window's width needs, at the given breaks first (and at any run of
    // two blanks), then at blanks; the lines stand one above the other above
    // the legend's row (on it without a legend), each right-aligned at the
    // plot's right edge or, when wider than that leaves, from the window's
    // left edge, and the plot moves down to make room for them.
    const std::vector<CKPlotLabel>& NotationLabels() const { return notationLabels_; }
    // Labels every step-th of the ten divisions: 10 up to `a` pixels, 5 up to
    // `b`, 2 up to `c`, else 1 (x: 100/300/500, y: 80/130/230).
    static int LabelStep(int pixels, int a, int b, int c);
    // The usual gap between the x labels and the room the layout keeps
    // between a text and the window's edge, pixels.
    static constexpr int kLabelGap = 5;
    static constexpr int kEdgeGap = 2;

    // Data coordinates to device points: x limited to [xMin, xMax], shifted,
    // scaled by xScale and moved to the plot's left edge; y likewise upwards
    // from the bottom edge; rounded to nearest (ties to even). Points never
    // leave the plot rectangle, even for NaN coordinates. "Null pointer to
    // input data.", "Null pointer to output data.", "Invalid number of input
    // points.".
    void MapToPoints(const float* x, const float* y, int n, plat::Point* out);
    void MapToPoints(const double* x, const float* y, int n, plat::Point* out);
    void MapToPoints(const float* x, const double* y, int n, plat::Point* out);
    void MapToPoints(const double* x, const double* y, int n, plat::Point* out);
    // The projection on arrays of doubles, which it overwrites.
    void ProjectAPoint(double* x, double* y, int n, int32_t* px, int32_t* py) const;
    // Single points, rounded half away from zero (bars, grid lines).
    int ProjectX(double x) const;
    int ProjectY(double y) const;

    // Rounds autoscaled limits so the axis spans exactly ten steps. A step
    // above 0 is fixed; 0 picks the first of 1, 2, 3, 4, 5, 8 x 10^k (k from
    // -6) that covers the data. Returns false and changes nothing when no
    // step fits (limits that are not finite, or too far apart for any step).
    static bool RoundAxisLimits(double& max, double& min, double step);
    // The rounding an axis type gets when autoscaled (y differs for
    // probability).
    static void RoundLimitsByType(AxisType type, bool yAxis, double& min, double& max);

private:
    void FreeDataset(int i);
    // The data sets' tests of drawing and saving.
    void CheckDataset(int i) const;
    void CheckNumDatasets() const;
    // Smallest and largest x (or y) over the data sets in use that hold
    // data; false when none does.
    bool DataExtremes(bool ofY, double& min, double& max) const;
    bool DatasetHoldsData(int i) const;
    // Limits that cannot be drawn (equal, not finite) become a usable range.
    static void MakeDrawable(double& min, double& max);
    // equalScales: the axis of the smaller span widens to the other's.
    void EqualizeSpans();
    // The plot rectangle and the places of the axis texts (see xLabelStep),
    // for the limits and titles as they stand.
    void LayoutPlotArea();
    void LayoutMargins(int top);
    // The notation's lines for a window of this width (see NotationLabels).
    std::vector<std::string> WrapNotation(const CKTextMetrics& text, int width) const;
    // The right end of the legend's labels as DrawLegend places them, or
    // plot left when it draws none.
    int LegendRight(const CKTextMetrics& text) const;
    template <typename X, typename Y>
    void MapBlock(const X* x, const Y* y, int n, plat::Point* out);
    void EnsureWork();

    std::vector<std::size_t> notationBreaks_;
    std::vector<CKPlotLabel> notationLabels_;
    // Per data set, the ascending point indexes where its line begins anew.
    std::vector<int> lineBreaks_[kMaxDatasets];

    // Projection works on blocks of this many points, so long data sets
    // need no memory of their own length.
    static constexpr int kBlock = 32768;
    double* workX_ = nullptr;
    double* workY_ = nullptr;
    int32_t* workPX_ = nullptr;
    int32_t* workPY_ = nullptr;
    plat::Point* workPoints_ = nullptr; // 4 per point for symbols
};
