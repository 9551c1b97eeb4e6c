/*
 * Turns calls by slot number (1 to 3) into updates of the text and progress panes held in a shared
 * plat::StatusPanes. Calls on a slot pass through SlotOf, which rejects them until Create has run,
 * so an early call is ignored or reads 0. Each slot keeps its range and last sent position in
 * atomics, which SetProgress uses to limit positions and drop repeats. A separate atomic pointer
 * hands out the main window's bar.
 */
#include "framework/CKStatusBar.h"

#include "framework/CKUnitFormat.h"

#include <algorithm>

namespace {
std::atomic<CKStatusBar*> gMainBar{nullptr};
}

CKStatusBar::CKStatusBar() = default;

void CKStatusBar::SetMain(CKStatusBar* bar)
{
    gMainBar = bar;
}

CKStatusBar* CKStatusBar::GetMain()
{
    return gMainBar.load();
}

CKStatusBar::~CKStatusBar() = default;

bool CKStatusBar::Create(plat::FrameWindow* parent, unsigned, int)
{
    if (created_.load())
        return false;
    auto panes = plat::StatusPanes::Make();
    panes->SetPanes(std::vector<int>(std::begin(kPaneEdges), std::end(kPaneEdges)));
    for (int slot = 1; slot <= kNumSlots; ++slot)
        panes->AddProgress(ProgressPane(slot), plat::MakeRgb(0, 200, 0));
    panes_ = panes;
    // Set after panes_, because SlotOf tests this flag before other threads use panes_.
    created_ = true;
    if (parent)
        parent->SetStatusPanes(panes);
    return true;
}

CKStatusBar::Slot* CKStatusBar::SlotOf(int slot)
{
    if (slot < 1 || slot > kNumSlots || !created_.load())
        return nullptr;
    return &slots_[slot - 1];
}

const CKStatusBar::Slot* CKStatusBar::SlotOf(int slot) const
{
    return const_cast<CKStatusBar*>(this)->SlotOf(slot);
}

void CKStatusBar::SetPaneText(int slot, const char* text)
{
    if (!text || !SlotOf(slot))
        return;
    panes_->SetText(TextPane(slot), text);
}

void CKStatusBar::SetProgressRange(int slot, int maximum)
{
    Slot* s = SlotOf(slot);
    if (!s)
        return;
    // The whole int range is kept: the bar is not limited to 16 bits.
    panes_->SetProgressRange(ProgressPane(slot), 0, maximum);
    s->range = maximum;
}

void CKStatusBar::SetProgress(int slot, int position)
{
    position = std::max(position, 0);
    Slot* s = SlotOf(slot);
    if (!s || position == s->lastPos.load())
        return;
    // With a range of 100, position 150 is shown and remembered as 100. Before SetProgressRange
    // the range is 0, which holds the bar at 0.
    int shown = std::min(position, s->range.load());
    panes_->SetProgressPos(ProgressPane(slot), shown);
    s->lastPos = shown;
}

void CKStatusBar::ResetProgress(int slot)
{
    Slot* s = SlotOf(slot);
    if (!s)
        return;
    panes_->SetProgressPos(ProgressPane(slot), 0);
    s->lastPos = 0;
}

int CKStatusBar::CalcPercentComplete(int step, int steps)
{
    // The leading :: reaches the free function; without it this would call itself.
    return ::CalcPercentComplete(step, steps);
}

int CKStatusBar::GetRange(int slot) const
{
    const Slot* s = SlotOf(slot);
    return s ? s->range.load() : 0;
}

int CKStatusBar::GetLastPos(int slot) const
{
    const Slot* s = SlotOf(slot);
    return s ? s->lastPos.load() : 0;
}
