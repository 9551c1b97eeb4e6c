#pragma once
// Where a text lands on a plot picture, measured in the font it is drawn
// with, before anything is drawn: the chart engine and the view spectrogram
// lay out their margins from it, so that no label runs into a title or off
// the picture, whatever the numbers on the axes are. Usable on any thread;
// the platform's fonts must exist (the program's application object).

#include "platform/Geometry.h"
#include "platform/Painter.h"
#include "platform/Picture.h"

#include <memory>
#include <string>

class CKTextMetrics {
public:
    explicit CKTextMetrics(const plat::Font& font);
    ~CKTextMetrics();
    CKTextMetrics(const CKTextMetrics&) = delete;
    CKTextMetrics& operator=(const CKTextMetrics&) = delete;

    // The advance of the text.
    int Width(const std::string& text) const;
    int Ascent() const { return ascent_; }
    int Descent() const { return descent_; }
    // The character cell: ascent plus descent.
    int Height() const { return ascent_ + descent_; }

    // The cell a text covers when drawn at `at` with the painter's `flags`
    // (plat::text::Left, Center, Right with Bottom, Baseline or the top), as
    // Painter::DrawTextAt places it; `upward` for a font turned 90 degrees,
    // which reads from bottom to top about the same anchor.
    plat::Rect Box(plat::Point at, const std::string& text, unsigned flags, bool upward = false) const;

private:
    plat::Picture scratch_;
    std::unique_ptr<plat::Painter> painter_;
    int ascent_ = 0;
    int descent_ = 0;
};
