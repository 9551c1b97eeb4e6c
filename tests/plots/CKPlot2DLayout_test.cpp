// Text that never lands on text: where a text lands is measured in its font
// (and checked against the ink a drawing leaves), then the chart's tick
// labels and titles, and the scales, boxes and read-outs of the persistence
// spectrum and the scrolling spectrogram, are laid out for a table of zoomed
// limits and picture sizes and must all lie inside the window and apart from
// each other.
#include "plots/CKPersSpecWndw.h"
#include "plots/CKPlot2D.h"
#include "plots/CKScrollingSpgmWndw.h"
#include "plots/CKTextMetrics.h"

#include "PlotsTestSupport.h"
#include "platform/ImageFile.h"
#include "platform/Painter.h"
#include "platform/Picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr plat::Rgb kWhite = 0xffffff;

bool Intersect(const plat::Rect& a, const plat::Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Inside(const plat::Rect& inner, const plat::Rect& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string Show(const plat::Rect& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// The smallest rectangle holding every pixel that is not white; empty when
// there is none.
plat::Rect Ink(const plat::Picture& p)
{
    plat::Rect r{p.Width(), p.Height(), 0, 0};
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x)
            if (p.PixelAt(x, y) != kWhite) {
                r.left = std::min(r.left, x);
                r.top = std::min(r.top, y);
                r.right = std::max(r.right, x + 1);
                r.bottom = std::max(r.bottom, y + 1);
            }
    return r;
}

class CKPlot2DLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { lvtest::EnsureFonts(); }
};

TEST_F(CKPlot2DLayoutTest, AMeasuredBoxHoldsAllTheInkOfItsText)
{
    // The measure the layout rests on, against what the painter leaves: each
    // placement across and along, upright and turned upward.
    const std::string texts[] = {"-16.9012", "Magnitude (dBm)", "Relative Time (usec)", "gjpqy|"};
    const unsigned across[] = {plat::text::Left, plat::text::Center, plat::text::Right};
    const unsigned along[] = {0u, plat::text::Bottom, plat::text::Baseline, plat::text::VCenter};
    CKPlot2D plot;
    for (bool upward : {false, true}) {
        const plat::Font& font = upward ? plot.verticalFont : plot.labelFont;
        CKTextMetrics metrics(font);
        EXPECT_EQ(metrics.Height(), 14) << "the label font's cell";
        for (const std::string& text : texts)
            for (unsigned a : across)
                for (unsigned b : along) {
                    plat::Picture picture(300, 300, kWhite);
                    {
                        plat::Painter dc(picture);
                        dc.SetFont(font);
                        dc.SetTextColour(0x000000);
                        dc.DrawTextAt({150, 150}, text, a | b);
                    }
                    const plat::Rect ink = Ink(picture);
                    const plat::Rect box = metrics.Box({150, 150}, text, a | b, upward);
                    ASSERT_FALSE(ink.IsEmpty()) << text;
                    EXPECT_TRUE(Inside(ink, box)) << text << " flags " << (a | b) << (upward ? " upward" : "")
                                                  << ": ink " << Show(ink) << " box " << Show(box);
                }
    }
}

// A chart as a zoom or a playback leaves it: limits given, no autoscaling.
struct Limits {
    const char* what;
    AxisType xType;
    double x0, x1;
    AxisType yType;
    double y0, y1;
    double referenceFreq;
    bool centred;
};

const Limits kLimits[] = {
    // A zoom into a spectrum at 2.4 GHz: MHz labels with four decimals, and
    // the y limits the zoom clamps to hundredths (+ 0.001).
    {"zoomed spectrum", AxisFrequency, 2400.0123e6, 2400.5987e6, AxisMagnitudeDbm, -56.87, -16.899, 0.0, false},
    {"zoomed spectrum in dB", AxisFrequency, 433.91234e6, 433.93321e6, AxisMagnitudeDb, -123.45, -0.449, 0.0, false},
    {"relative to the reference", AxisRelativeFreq, 2.4e9 - 1234.5, 2.4e9 + 98765.4321, AxisMagnitudeDbm, -200.0,
     60.0, 2.4e9, false},
    {"centred relative frequency", AxisRelativeFreq, 0.0, 20.0123e6, AxisPhaseDeg, -179.99, 179.99, 0.0, true},
    {"zoomed time block", AxisTime, 12.3456789, 12.3457123, AxisAmplitude, -0.000123, 0.0004567, 0.0, false},
    {"relative time", AxisRelativeTime, 0.5, 1234.5678, AxisMagnitudeDbm, -113.33, -99.991, 0.0, false},
    {"power histogram", AxisPowerDbm, -123.456, -12.3, AxisProbability, 0.0, 37.5, 0.0, false},
    {"constellation", AxisI, -0.0123, 0.0456, AxisQ, -1234.5, 876.25, 0.0, false},
};

const plat::Point kSizes[] = {{600, 405}, {400, 250}, {900, 300}, {1200, 700}, {320, 200}, {760, 180}};

void Apply(CKPlot2D& plot, const Limits& c, plat::Point size)
{
    plot.SetClientRect({0, 0, size.x, size.y});
    plot.autoscaleXOn = plot.autoscaleYOn = false;
    plot.xAxisType = c.xType;
    plot.yAxisType = c.yType;
    plot.xMin = c.x0;
    plot.xMax = c.x1;
    plot.yMin = c.y0;
    plot.yMax = c.y1;
    plot.referenceFreq = c.referenceFreq;
    plot.centerRelativeFreq = c.centred;
}

// Every problem of the laid-out chart's texts, one line each.
std::vector<std::string> TextProblems(const CKPlot2D& plot)
{
    std::vector<std::string> problems;
    CKTextMetrics upright(plot.labelFont), upward(plot.verticalFont);
    const plat::Rect& client = plot.clientRect;
    const plat::Rect& r = plot.plotRect;
    const plat::Rect plotInside{r.left + 1, r.top + 1, r.right, r.bottom};
    auto boxes = [&](const std::vector<CKPlotLabel>& labels) {
        std::vector<std::pair<std::string, plat::Rect>> out;
        for (const CKPlotLabel& l : labels)
            out.push_back({l.text, upright.Box(l.at, l.text, l.align)});
        return out;
    };
    const auto xLabels = boxes(plot.XTickLabels());
    const auto yLabels = boxes(plot.YTickLabels(upright.Ascent()));
    const CKPlotLabel xt = plot.XTitleLabel(), yt = plot.YTitleLabel();
    const plat::Rect xTitle = upright.Box(xt.at, xt.text, xt.align);
    const plat::Rect yTitle = upward.Box(yt.at, yt.text, yt.align, true);

    auto check = [&](const std::string& what, const plat::Rect& box) {
        if (!Inside(box, client))
            problems.push_back(what + " " + Show(box) + " leaves the window " + Show(client));
        if (Intersect(box, plotInside))
            problems.push_back(what + " " + Show(box) + " lies on the plot " + Show(r));
    };
    check("x title \"" + xt.text + "\"", xTitle);
    check("y title \"" + yt.text + "\"", yTitle);
    for (const auto& [text, box] : xLabels) {
        check("x label \"" + text + "\"", box);
        if (Intersect(box, xTitle))
            problems.push_back("x label \"" + text + "\" " + Show(box) + " on the x title " + Show(xTitle));
    }
    for (const auto& [text, box] : yLabels) {
        check("y label \"" + text + "\"", box);
        if (Intersect(box, yTitle))
            problems.push_back("y label \"" + text + "\" " + Show(box) + " on the y title " + Show(yTitle));
    }
    for (const auto* labels : {&xLabels, &yLabels})
        for (std::size_t i = 0; i < labels->size(); ++i)
            for (std::size_t j = i + 1; j < labels->size(); ++j)
                // (The middle "0" of a centred axis may stand on the middle
                // division's "0": one ink.)
                if (Intersect((*labels)[i].second, (*labels)[j].second) &&
                    !((*labels)[i].first == (*labels)[j].first &&
                      std::abs((*labels)[i].second.left - (*labels)[j].second.left) <= 1))
                    problems.push_back("label \"" + (*labels)[i].first + "\" on label \"" + (*labels)[j].first +
                                       "\"");
    if (Intersect(xTitle, yTitle))
        problems.push_back("the titles on each other");
    return problems;
}

TEST_F(CKPlot2DLayoutTest, NoLabelRunsIntoATitleOrOffTheWindowForAnyZoom)
{
    for (const Limits& c : kLimits)
        for (plat::Point size : kSizes) {
            CKPlot2D plot;
            Apply(plot, c, size);
            plot.CalcPlotArea();
            ASSERT_FALSE(plot.xTitle.empty());
            const std::vector<std::string> problems = TextProblems(plot);
            for (const std::string& p : problems)
                ADD_FAILURE() << c.what << " in " << size.x << " x " << size.y << ": " << p;
            // What is left for the data is still most of the window.
            EXPECT_GE(plot.plotRect.Width(), size.x / 2) << c.what << " " << size.x;
            EXPECT_GE(plot.plotRect.Height(), size.y - 60) << c.what << " " << size.y;
        }
}

TEST_F(CKPlot2DLayoutTest, TheLegendOrNotationRowAndMarginsOfShortLabelsStayAsTheyWere)
{
    // Labels that fit the usual margins keep them: 60 left, 30 right, 35
    // below, 10 above (17 with a legend or notation).
    CKPlot2D plot;
    Apply(plot, {"short", AxisTime, 0.0, 0.06, AxisMagnitudeDbm, -20.0, 80.0, 0.0, false}, {600, 400});
    plot.CalcPlotArea();
    EXPECT_EQ(plot.plotRect, (plat::Rect{60, 10, 570, 365}));
    plot.notationOn = true;
    plot.CalcPlotArea();
    EXPECT_EQ(plot.plotRect, (plat::Rect{60, 17, 570, 365}));
    EXPECT_TRUE(TextProblems(plot).empty());
}

// What is wrong with the notation as laid out: a line off the window, on the
// plot, on the legend or on another line, or a text that differs from the
// notation but for the line ends.
std::vector<std::string> NotationProblems(const CKPlot2D& plot)
{
    std::vector<std::string> problems;
    CKTextMetrics text(plot.labelFont);
    const plat::Rect& r = plot.plotRect;
    const plat::Rect plotInside{r.left + 1, r.top + 1, r.right, r.bottom};
    std::vector<plat::Rect> taken;
    int x = r.left;
    if (plot.legendOn)
        for (int i = 0; i < plot.numDatasets; ++i)
            if (plot.datasetLabel[i]) {
                taken.push_back(text.Box({x, r.top - 4}, *plot.datasetLabel[i],
                                         plat::text::Left | plat::text::Baseline));
                x += text.Width(*plot.datasetLabel[i]) + 5;
            }
    std::string joined;
    for (const CKPlotLabel& line : plot.NotationLabels()) {
        const plat::Rect box = text.Box(line.at, line.text, line.align);
        const std::string what = "notation line \"" + line.text + "\" " + Show(box);
        if (!Inside(box, plot.clientRect))
            problems.push_back(what + " leaves the window " + Show(plot.clientRect));
        if (Intersect(box, plotInside))
            problems.push_back(what + " lies on the plot " + Show(r));
        for (const plat::Rect& other : taken)
            if (Intersect(box, other))
                problems.push_back(what + " lies on " + Show(other));
        taken.push_back(box);
        joined += (joined.empty() ? "" : " ") + line.text;
    }
    // Line ends stand for the blanks they replace.
    auto words = [](std::string t) {
        for (std::size_t at; (at = t.find("  ")) != std::string::npos;)
            t.erase(at, 1);
        return t;
    };
    if (words(joined) != words(plot.topRightNotation.value_or("")))
        problems.push_back("the lines read \"" + joined + "\"");
    return problems;
}

TEST_F(CKPlot2DLayoutTest, ANotationTooWideForItsRowGoesOnToMoreLinesInsideTheWindow)
{
    // The block time of the time-domain plot (which may break before "File")
    // and the spectrum's origins (two blanks between the fields), in windows
    // from a wide one down to a tile of a crowded frame, with and without a
    // legend beside them.
    struct Notation {
        const char* text;
        std::vector<std::size_t> breaks;
        std::vector<std::string> twoLines; // where the window is too narrow for one
    };
    const Notation notations[] = {
        {"Time Origin = 00:00:00.350493 File Time Offset= 00:00:00.350493",
         {29},
         {"Time Origin = 00:00:00.350493", "File Time Offset= 00:00:00.350493"}},
        {"Freq Origin = 900 MHz  Reference Freq = 0.0000 Hz",
         {},
         {"Freq Origin = 900 MHz", "Reference Freq = 0.0000 Hz"}},
    };
    const int widths[] = {1200, 640, 400, 300, 250, 205, 160};
    for (const Notation& n : notations)
        for (bool legend : {false, true})
            for (int width : widths) {
                CKPlot2D plot;
                Apply(plot, {"time", AxisRelativeTime, 0.0, 848.308e-6, AxisMagnitudeDbm, -90.0, 10.0, 0.0, false},
                      {width, 300});
                plot.SetNumDatasets(2);
                plot.legendOn = legend;
                plot.SetDatasetLabel(1, "Real");
                plot.SetDatasetLabel(2, "Imaginary");
                plot.notationOn = true;
                plot.SetTopRightNotation(n.text, n.breaks);
                plot.CalcPlotArea();
                const std::string where = std::string(n.text) + (legend ? " with a legend" : "") + " in " +
                                          std::to_string(width) + " pixels: ";
                for (const std::string& p : NotationProblems(plot))
                    ADD_FAILURE() << where << p;
                for (const std::string& p : TextProblems(plot))
                    ADD_FAILURE() << where << p;
                const auto& lines = plot.NotationLabels();
                ASSERT_FALSE(lines.empty()) << where;
                CKTextMetrics text(plot.labelFont);
                const int room = width - 2 * CKPlot2D::kEdgeGap;
                if (lines.size() > 1 && text.Width(n.twoLines[0]) <= room && text.Width(n.twoLines[1]) <= room)
                    EXPECT_EQ((std::vector<std::string>{lines[0].text, lines[1].text}), n.twoLines)
                        << where << "parted between its fields";
                // The plot gives up the height of the rows added, no more:
                // the top line stands where the one line stands in a wide
                // window.
                int top = plot.plotRect.top;
                for (const CKPlotLabel& line : lines)
                    top = std::min(top, text.Box(line.at, line.text, line.align).top);
                EXPECT_EQ(top, CKPlot2D::kMarginTopWithText - 4 - text.Ascent()) << where;
            }
}

TEST_F(CKPlot2DLayoutTest, ANotationThatFitsItsRowKeepsItAndThePlotArea)
{
    // Right-aligned at the plot's right edge on the legend's row, as ever.
    CKPlot2D plot;
    Apply(plot, {"short", AxisTime, 0.0, 0.06, AxisMagnitudeDbm, -20.0, 80.0, 0.0, false}, {900, 400});
    plot.notationOn = true;
    plot.SetTopRightNotation("Time Origin = 00:00:00.350493 File Time Offset= 00:00:00.350493", {29});
    plot.CalcPlotArea();
    EXPECT_EQ(plot.plotRect, (plat::Rect{60, 17, 870, 365}));
    ASSERT_EQ(plot.NotationLabels().size(), 1u);
    EXPECT_EQ(plot.NotationLabels()[0].at, (plat::Point{870, 13}));
    EXPECT_EQ(plot.NotationLabels()[0].text, *plot.topRightNotation);
    EXPECT_EQ(plot.NotationLabels()[0].align, plat::text::Right | plat::text::Baseline);
}

TEST_F(CKPlot2DLayoutTest, AZoomedSpectrumDrawsItsTextApart)
{
    // The picture a person looks at: the zoomed spectrum of the table in the
    // time-domain window's usual size, with a trace.
    CKPlot2D plot;
    Apply(plot, kLimits[0], {600, 405});
    std::vector<double> f(200);
    std::vector<float> p(200);
    for (int i = 0; i < 200; ++i) {
        f[i] = 2400.0123e6 + i * (2400.5987e6 - 2400.0123e6) / 199.0;
        p[i] = static_cast<float>(-50.0 + 30.0 * std::exp(-0.5 * ((i - 100) / 8.0) * ((i - 100) / 8.0)));
    }
    plot.SetDatasetData(1, f.data(), p.data(), 200);
    plot.notationOn = true;
    plot.SetTopRightNotation("Freq Origin = 2.400000000 GHz  Reference Freq = 2.400000000 GHz");
    plat::Picture picture(600, 405, 0);
    {
        plat::Painter dc(picture);
        plot.DrawAll(dc);
        plot.PlotData(dc);
    }
    for (const std::string& problem : TextProblems(plot))
        ADD_FAILURE() << problem;
    std::string why;
    EXPECT_TRUE(plat::SaveImageFile(picture, lvtest::PictureFolder() + "/zoomed_spectrum_layout.png", &why)) << why;
}

// ---------------------------------------------------------------------------
// The spectrogram displays

// Limits as playback leaves them after a zoom: the frequency span the zoom
// chose (a relative axis reads from the reference) and the level range it
// chose, truncated to hundredths of a dB, the top plus 0.001.
struct SpgmLimits {
    const char* what;
    double start, stop, reference;
    int axisMode; // 1 absolute
    bool centred;
    float levelMin, levelMax;
};

const SpgmLimits kSpgmLimits[] = {
    {"zoomed at 2.4 GHz", 2400.0123e6, 2400.5987e6, 0.0, 1, false, -56.87f, -16.899f},
    {"zoomed at 433.92 MHz", 433.91234e6, 433.93321e6, 0.0, 1, false, -123.45f, -0.449f},
    {"relative to the reference", 2.4e9 - 1234.5, 2.4e9 + 98765.4321, 2.4e9, 0, false, -200.0f, 60.0f},
    {"centred relative frequency", 2.4e9 - 10.00615e6, 2.4e9 + 10.00615e6, 2.4e9, 0, true, -90.12f, -90.109f},
    {"a level range of a tenth of a dB", -1083333.3, 1083333.3, 0.0, 1, false, -101.23f, -101.129f},
    {"the demo unzoomed", -1083333.3, 1083333.3, 0.0, 1, false, -90.0f, 10.0f},
};

// Pictures as the frames make them: points x rows.
const plat::Point kSpgmSizes[] = {{501, 200}, {300, 150}, {1000, 400}, {120, 90}, {51, 51}, {800, 251}};

struct PlacedText {
    std::string what;
    plat::Rect box;
};

// Every problem of a display's texts: one that leaves the window or lies on
// the picture, two that meet.
std::vector<std::string> PlacedTextProblems(const std::vector<PlacedText>& texts, const plat::Rect& picture,
                                            const plat::Rect& client)
{
    std::vector<std::string> problems;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const PlacedText& t = texts[i];
        if (!Inside(t.box, client))
            problems.push_back(t.what + " " + Show(t.box) + " leaves the window " + Show(client));
        if (Intersect(t.box, picture))
            problems.push_back(t.what + " " + Show(t.box) + " lies on the picture " + Show(picture));
        for (std::size_t j = i + 1; j < texts.size(); ++j)
            if (Intersect(t.box, texts[j].box))
                problems.push_back(t.what + " " + Show(t.box) + " on " + texts[j].what + " " + Show(texts[j].box));
    }
    return problems;
}

void AddTexts(std::vector<PlacedText>& out, const char* part, const std::vector<CKPlotLabel>& labels,
              const CKTextMetrics& upright)
{
    for (const CKPlotLabel& l : labels)
        out.push_back({std::string(part) + " \"" + l.text + "\"", upright.Box(l.at, l.text, l.align)});
}

void AddFreqScale(std::vector<PlacedText>& out, const CKSpgmFreqScaleText& scale, const CKTextMetrics& upright)
{
    AddTexts(out, "frequency title", {scale.title}, upright);
    AddTexts(out, "frequency label", scale.labels, upright);
    if (scale.middleZero)
        AddTexts(out, "frequency middle", {*scale.middleZero}, upright);
}

// A title turned upward (the first of `labels`) and the upright rest.
void AddTurnedScale(std::vector<PlacedText>& out, const char* part, const std::vector<CKPlotLabel>& labels,
                    const CKTextMetrics& upright, const CKTextMetrics& upward)
{
    ASSERT_FALSE(labels.empty()) << part;
    out.push_back({std::string(part) + " title \"" + labels[0].text + "\"",
                   upward.Box(labels[0].at, labels[0].text, labels[0].align, true)});
    AddTexts(out, (std::string(part) + " label").c_str(),
             std::vector<CKPlotLabel>(labels.begin() + 1, labels.end()), upright);
}

class SpgmDisplayLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lvtest::EnsureFonts();
        font.cellHeight = 14;
        turned = font;
        turned.escapement = 900;
    }
    plat::Font font, turned;
};

// A persistence spectrum as a zoom leaves it, its boxes filled and, when
// asked, both fixed markers, their delta and the trace marker on.
void Prepare(CKPersSpecWndw& pers, const SpgmLimits& c, plat::Point size, bool readouts)
{
    pers.SetSize(size.y, size.x);
    pers.startFreq = c.start;
    pers.stopFreq = c.stop;
    pers.referenceFreq = c.reference;
    pers.freqOrigin = 2.4e9;
    pers.freqAxisMode = c.axisMode;
    pers.centerRelative = c.centred;
    pers.CKPersSpec::SetMinDbm(c.levelMin);
    pers.CKPersSpec::SetMaxDbm(c.levelMax);
    pers.timeOrigin.Set(28, 12, 2026, 23, 59, 59.987654);
    pers.hasData = true;
    if (readouts) {
        pers.SetFixedMarker(true, 1);
        pers.SetFixedMarker(true, 2);
        pers.SetMarkerDelta(true);
        pers.SetTraceMarker(true, (c.start + c.stop) / 2.0);
    }
}

std::vector<PlacedText> PersTexts(const CKPersSpecWndw& pers, const CKTextMetrics& upright,
                                  const CKTextMetrics& upward)
{
    std::vector<PlacedText> texts;
    AddTurnedScale(texts, "level", pers.LevelScaleLabels(), upright, upward);
    AddFreqScale(texts, pers.FreqScaleText(), upright);
    AddTexts(texts, "box line", pers.BoxLabels(upright.Height(), CKPersSpecWndw::PartsScreen), upright);
    AddTexts(texts, "read-out", pers.ReadoutLabels(upright.Height()), upright);
    return texts;
}

// A centred relative axis of 2 MHz: short labels, so each width shows the
// densest divisions it may; its middle is "0", ticked when it is a division.
TEST_F(SpgmDisplayLayoutTest, ACentredRelativeScaleShowsItsMiddleOnceAndTicksItWhenItIsADivision)
{
    struct Case {
        int width;
        std::size_t labels; // ticked labels
        bool middleTicked;
    };
    const Case cases[] = {{200, 3, true}, {400, 6, false}, {1000, 11, true}};
    for (const Case& c : cases) {
        const plat::Rect p{60, 10, 60 + c.width, 210};
        const CKSpgmFreqScaleText scale = SpgmFreqScaleText(p, 2.4e9 - 1e6, 2.4e9 + 1e6, 2.4e9, 0, true, font);
        const double middle = p.left + (c.width - 1) / 2.0;
        int zeros = 0;
        bool ticked = false;
        for (const CKPlotLabel& l : scale.labels)
            if (std::abs(l.at.x - middle) <= 1.0) {
                ++zeros;
                ticked = true;
                EXPECT_EQ(std::stod(l.text), 0.0) << c.width << " px: " << l.text;
            }
        if (scale.middleZero) {
            ++zeros;
            EXPECT_LE(std::abs(scale.middleZero->at.x - middle), 1.0) << c.width << " px";
        }
        EXPECT_EQ(scale.labels.size(), c.labels) << c.width << " px";
        EXPECT_EQ(zeros, 1) << c.width << " px";
        EXPECT_EQ(ticked, c.middleTicked) << c.width << " px";
    }
}

TEST_F(SpgmDisplayLayoutTest, ThePersistenceSpectrumKeepsItsTextsApartForAnyZoom)
{
    const CKTextMetrics upright(font), upward(turned);
    for (const SpgmLimits& c : kSpgmLimits)
        for (plat::Point size : kSpgmSizes)
            for (bool readouts : {false, true}) {
                CKPersSpecWndw pers;
                Prepare(pers, c, size, readouts);
                // The window is never lower than its boxes.
                const plat::Point image = pers.ImageSize();
                const plat::Rect client{0, 0, image.x, std::max(image.y, CKPersSpecWndw::kMinClientHeight)};
                const plat::Rect p = pers.PictureRect();
                const std::string where = std::string(c.what) + " in " + std::to_string(size.x) + " x " +
                                          std::to_string(size.y) + (readouts ? " with read-outs" : "") + ": ";
                for (const std::string& problem :
                     PlacedTextProblems(PersTexts(pers, upright, upward), p, client))
                    ADD_FAILURE() << where << problem;
            }
}

TEST_F(SpgmDisplayLayoutTest, TheScrollingSpectrogramKeepsItsTextsApartForAnyZoom)
{
    const CKTextMetrics upright(font), upward(turned);
    for (const SpgmLimits& c : kSpgmLimits)
        for (plat::Point size : kSpgmSizes)
            for (bool absoluteTime : {false, true}) {
                CKScrollingSpgmWndw spgm;
                spgm.SetSize(size.y, size.x);
                // A full picture of rows 203.5 us apart, 12.5 s into the
                // recording.
                for (int row = 0; row < size.y; ++row)
                    spgm.rowTimes.data[row] = 12.5 + row * 203.5e-6;
                spgm.timeOrigin = spgm.rowTimes.data[0];
                spgm.globalTimeOrigin.Set(28, 12, 2026, 23, 59, 59.987654);
                spgm.absoluteTime = absoluteTime;
                spgm.startFreq = c.start;
                spgm.stopFreq = c.stop;
                spgm.referenceFreq = c.reference;
                spgm.freqOrigin = 2.4e9;
                spgm.freqAxisMode = c.axisMode;
                spgm.centerRelative = c.centred;
                // The colour scale takes the levels when they apply to it.
                spgm.scaleMin = c.levelMin;
                spgm.scaleMax = c.levelMax;
                spgm.hasData = true;
                for (int i = 0; i < 2; ++i) {
                    spgm.markers[i].on = true;
                    spgm.markers[i].time = spgm.rowTimes.data[size.y / (i + 2)];
                    spgm.markers[i].freq = c.start + (c.stop - c.start) / (i + 2);
                }
                spgm.markerDelta = true;

                std::vector<PlacedText> texts;
                AddTurnedScale(texts, "colour", spgm.ColorScaleLabels(upright.Ascent()), upright, upward);
                AddFreqScale(texts, spgm.FreqScaleText(), upright);
                AddTurnedScale(texts, "time", spgm.TimeScaleLabels(), upright, upward);
                AddTexts(texts, "box line", spgm.BoxLabels(upright.Height(), CKScrollingSpgmWndw::PartsScreen),
                         upright);
                AddTexts(texts, "read-out", spgm.ReadoutLabels(upright.Height()), upright);
                const plat::Point image = spgm.ImageSize();
                const plat::Rect client{0, 0, image.x,
                                        std::max(image.y, CKScrollingSpgmWndw::kReadoutRect[2].bottom + 1)};
                const std::string where = std::string(c.what) + " in " + std::to_string(size.x) + " x " +
                                          std::to_string(size.y) + (absoluteTime ? " in time of day" : "") + ": ";
                for (const std::string& problem : PlacedTextProblems(texts, spgm.PictureRect(), client))
                    ADD_FAILURE() << where << problem;
            }
}

TEST_F(SpgmDisplayLayoutTest, AZoomedPersistenceSpectrumDrawsItsTextApart)
{
    // The picture a person looks at: the first zoom of the table in the
    // frame's usual picture, its read-outs on.
    CKPersSpecWndw pers;
    Prepare(pers, kSpgmLimits[0], {501, 200}, true);
    const plat::Point size = pers.ImageSize();
    plat::Picture picture(size.x, size.y, plat::syscolour::Light3D);
    {
        plat::Painter dc(picture);
        pers.Draw(dc, CKPersSpecWndw::PartsScreen);
    }
    const CKTextMetrics upright(font), upward(turned);
    for (const std::string& problem :
         PlacedTextProblems(PersTexts(pers, upright, upward), pers.PictureRect(), {0, 0, size.x, size.y}))
        ADD_FAILURE() << problem;
    std::string why;
    EXPECT_TRUE(plat::SaveImageFile(picture, lvtest::PictureFolder() + "/zoomed_persistence_layout.png", &why))
        << why;
}

} // namespace
