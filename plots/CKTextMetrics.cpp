#include "plots/CKTextMetrics.h"

CKTextMetrics::CKTextMetrics(const plat::Font& font) : scratch_(1, 1)
{
    painter_ = std::make_unique<plat::Painter>(scratch_);
    painter_->SetFont(font);
    ascent_ = painter_->FontAscent();
    descent_ = painter_->FontDescent();
}

CKTextMetrics::~CKTextMetrics() = default;

int CKTextMetrics::Width(const std::string& text) const
{
    return painter_->TextExtent(text).x;
}

plat::Rect CKTextMetrics::Box(plat::Point at, const std::string& text, unsigned flags, bool upward) const
{
    const int w = Width(text);
    // The cell in the text's own frame, relative to the anchor.
    int x0 = 0;
    if (flags & plat::text::Center)
        x0 = -w / 2;
    else if (flags & plat::text::Right)
        x0 = -w;
    int y0 = 0; // top of the cell
    if (flags & plat::text::Baseline)
        y0 = -ascent_;
    else if (flags & plat::text::Bottom)
        y0 = -Height();
    else if (flags & plat::text::VCenter)
        y0 = -Height() / 2;
    if (!upward)
        return {at.x + x0, at.y + y0, at.x + x0 + w, at.y + y0 + Height()};
    // Turned a quarter counter-clockwise about the anchor: the text's x runs
    // up the picture and its y to the right.
    return {at.x + y0, at.y - (x0 + w), at.x + y0 + Height(), at.y - x0};
}
