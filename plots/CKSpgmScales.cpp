/*
 * Works out and draws the scales and the marker of a spectrogram picture. SpgmFreqScaleText places
 * the texts without painting, trying coarser and coarser steps until Apart finds no two labels too
 * close, and PaintSpgmFreqScale draws exactly what it returns. The side scale and the marker are
 * drawn at positions the caller has worked out. The painting functions leave their last pen set in
 * the painter, so code that draws after them sets its own.
 */
#include "plots/CKSpgmScales.h"

#include "plots/CKAxisScale.h"
#include "plots/CKTextMetrics.h"

#include "framework/CKNumberText.h"
#include "signal/CKNumeric.h"

#include <algorithm>
#include <string>

namespace {

// Apart by at least this many pixels, as the view spectrogram's labels.
constexpr int kLabelGap = 4;

// Takes a copy to sort, because the middle zero is appended after labels that lie to its right.
// Once sorted by x only neighbours are compared, and a gap of exactly kLabelGap passes.
bool Apart(const CKTextMetrics& text, std::vector<CKPlotLabel> labels)
{
    std::sort(labels.begin(), labels.end(),
              [](const CKPlotLabel& a, const CKPlotLabel& b) { return a.at.x < b.at.x; });
    for (std::size_t i = 1; i < labels.size(); ++i)
        if (text.Box(labels[i - 1].at, labels[i - 1].text, labels[i - 1].align).right + kLabelGap >
            text.Box(labels[i].at, labels[i].text, labels[i].align).left)
            return false;
    return true;
}

} // namespace

CKSpgmFreqScaleText SpgmFreqScaleText(const plat::Rect& p, double start, double stop, double reference,
                                      int axisMode, bool centreRelative, const plat::Font& font)
{
    CKSpgmFreqScaleText out;
    const double span = stop - start;
    const bool absolute = axisMode == 1;
    double unit = 1.0;
    std::string title;
    if (absolute)
        CKAxisScale::MakeAxisLabel(AxisFrequency, start, stop, unit, title);
    else if (centreRelative)
        CKAxisScale::MakeAxisLabel(AxisRelativeFreq, false, start, stop, unit, title);
    else
        CKAxisScale::MakeAxisLabel(AxisRelativeFreq, true, start - reference, stop - reference, unit,
                                   title);
    out.title = {{(p.left + p.right) / 2, p.bottom + 20}, title, plat::text::Center};

    const int width = p.Width();
    // v counts tenths of the span. With a span of 20 MHz and centreRelative, 0 gives -10 MHz and
    // 10 gives +10 MHz, each then divided by the title's unit.
    auto valueAt = [&](int v) {
        const double offset = v * span / 10.0;
        if (absolute)
            return (start + offset) / unit;
        if (centreRelative)
            return (-span / 2.0 + offset) / unit;
        return (start - reference + offset) / unit;
    };
    const CKTextMetrics text(font);
    // A zoom into a high frequency makes long labels: as many as stand apart.
    const int densest = width <= 100 ? 10 : width <= 300 ? 5 : width <= 500 ? 2 : 1;
    for (int step : {1, 2, 5, 10}) {
        if (step < densest)
            continue;
        const int count = 10 / step + 1;
        // Worked out again for each step, since the decimals depend on how many labels share the
        // range.
        const int decimals = CalcNumDecimals(valueAt(0), valueAt(10), count);
        out.labels.clear();
        for (int v = 0; v <= 10; v += step) {
            // width - 1 puts the last label on the picture's last column: with left 50 and width
            // 401 it stands at x = 450.
            const int x = RoundToInt(v * (width - 1) / 10.0 + p.left);
            out.labels.push_back({{x, p.bottom + 3}, CKNumberText::FormatFixed(valueAt(v), decimals),
                                  plat::text::Center});
        }
        // Drops the zero of an earlier try. Steps 1 and 5 have a label at division 5; steps 2 and
        // 10 pass over it and need the separate zero.
        out.middleZero.reset();
        // Every fifth division labels the middle itself.
        if (!absolute && centreRelative && 5 % step != 0)
            out.middleZero = CKPlotLabel{{RoundToInt((5.0 * width - 5.0) / 10.0 + p.left), p.bottom + 3}, "0",
                                         plat::text::Center};
        std::vector<CKPlotLabel> all = out.labels;
        if (out.middleZero)
            all.push_back(*out.middleZero);
        if (Apart(text, all))
            return out;
        // Only the coarsest step goes on to the last resort below; the others make way for the
        // next step.
        if (step < 10)
            continue;
        // The two ends of a picture too narrow for its labels.
        if (out.middleZero) {
            out.middleZero.reset();
            // The zero was pushed last, so this removes it and leaves just the two ends.
            all.pop_back();
        }
        if (!Apart(text, all))
            out.labels.resize(1);
    }
    return out;
}

void PaintSpgmFreqScale(plat::Painter& dc, const plat::Rect& p, double start, double stop,
                        double reference, int axisMode, bool centreRelative, const plat::Font& font)
{
    // The labels were spaced by measuring `font`, but it is not selected here: the caller must
    // have set it in the painter, or the texts may meet.
    const CKSpgmFreqScaleText text = SpgmFreqScaleText(p, start, stop, reference, axisMode, centreRelative, font);
    dc.DrawTextAt(text.title.at, text.title.text, text.title.align);
    dc.SetPen(plat::MakeRgb(0, 0, 0));
    for (const CKPlotLabel& l : text.labels) {
        dc.DrawLine({l.at.x, p.bottom}, {l.at.x, p.bottom + 3});
        dc.DrawTextAt(l.at, l.text, l.align);
    }
    if (text.middleZero)
        dc.DrawTextAt(text.middleZero->at, text.middleZero->text, text.middleZero->align);
}

void PaintSpgmSideScale(plat::Painter& dc, const plat::Rect& picture, const std::vector<CKPlotLabel>& labels,
                        const plat::Font& font, const plat::Font& verticalFont, int tickFrom, int tickTo)
{
    // The title is taken from labels[0] without a further check, so an empty list has to stop
    // here.
    if (labels.empty())
        return;
    dc.SetFont(verticalFont);
    dc.DrawTextAt(labels[0].at, labels[0].text, labels[0].align);
    dc.SetFont(font);
    dc.SetPen(plat::MakeRgb(0, 0, 0));
    for (std::size_t i = 1; i < labels.size(); ++i) {
        const CKPlotLabel& l = labels[i];
        dc.DrawLine({picture.left - tickFrom, l.at.y}, {picture.left - tickTo, l.at.y});
        dc.DrawTextAt(l.at, l.text, l.align);
    }
}

void PaintSpgmMarker(plat::Painter& dc, int x, int y, plat::Rgb colour, bool heldAtEdge)
{
    dc.SetPen(colour);
    dc.SetBrush(heldAtEdge ? plat::MakeRgb(255, 255, 255) : plat::MakeRgb(0, 0, 0));
    // The rectangle's right and bottom are exclusive, so x - 3 to x + 4 covers 7 pixels around the
    // centre. The cross comes afterwards, or the fill would hide its middle.
    dc.DrawRect({x - 3, y - 3, x + 4, y + 4});
    dc.DrawLine({x - 6, y}, {x + 6, y});
    dc.DrawLine({x, y - 6}, {x, y + 6});
    // Keeps the marker's fill out of shapes drawn later with this painter; the pen stays in
    // `colour`.
    dc.SetNoBrush();
}
