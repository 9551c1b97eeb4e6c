#pragma once
// Where two blocks of a search meet. The search session reads a recording in
// blocks, each from a little before the end of the one before (at least one
// reference before it, CKLVSearchSession), so a signal there is seen by both
// blocks: whole by one, cut by the other, and the cut view can pass the
// limit too, a few samples off (the flank of the match) or a period off (the
// 802.11a/g short training field repeats every 0.8 us, so its echoes lie up
// to a reference's length to either side of it). Neither block alone can
// tell its view from such an echo. A block's matches within one reference
// of where the next block begins wait for that block; then each waiting
// match and the new block's matches of the same reference are weighed
// together: two that are views of one occurrence count as one, the
// strongest of each such group is reported (by the block that holds its
// peak) and the others are dropped.
//
// Two matches are views of one occurrence when the reference, placed at the
// one and at the other, would share samples of the recording: a view
// correlates with the reference only where the two overlap (an echo or a
// flank lies less than a reference's length from its peak), while two
// copies of a signal back to back, one reference's length apart, share
// none. Each block places its matches on its own (decimated) sample grid,
// and the grids of two blocks need not meet (a block step that is no
// multiple of the decimation factor puts them a fraction of a sample apart),
// so each time may lie up to one of its block's samples from where the other
// block would put it: two matches are one occurrence only when they are
// closer than the reference's length by more than a sample of each block.
// Within a block the correlation's walk (CKCorrelate::FindLocalMaxs) has
// judged its own matches already (the waveform search's by this same rule,
// CKCorrelate::OneOccurrence, with the rounding of the block's one grid);
// the seam weighs only matches of different blocks against each other.
//
// A search notes, for each result it adds to its list, which of its
// references found it (the key: matches of different keys never compete, as
// different references' matches do not within a block), the reference's own
// length in seconds (of the reference as given, not of its resampled form,
// whose count is rounded), the sample period of the block it was correlated
// at and the match's strength: what the walk orders matches by, on a scale
// that does not depend on the block (the correlation's magnitude before the
// block's own normalisation, or a normalisation of its own lag's energy
// alone). After the block, Settle reorders the list: the matches held from
// the block before that survived, then the block's own that survived and do
// not wait for the next block, in their order. A block whose list has no
// matches near either end keeps its list as it is.
//
// A search hands its list over after each block (SettleResults) and when no
// next block comes (PutOutHeldResults); errors there carry the search's own
// name.
//
// The held records are copies kept here between blocks; the vectors keep
// their room from block to block.

#include "dsp/CKCorrelate.h"
#include "framework/CKError.h"
#include "search/CKSearchResultList.h"
#include "signal/CKCArray.h"
#include "signal/CKSignalAlloc.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <vector>

template <typename List>
class CKBlockSeam {
public:
    using Record = typename List::RecordType;
    static constexpr double kNoNextBlock = std::numeric_limits<double>::infinity();

    // A new block: the notes of the last one go.
    void BeginBlock() { marks_.clear(); }
    // For the result the search has just added to its list: span, the
    // reference's own length, s; step, the sample period of the block it
    // was correlated at, s.
    void Note(int64_t key, double time, double span, double step, float strength)
    {
        marks_.push_back(Mark{key, time, span, step, strength});
    }

    // Where the block after `block` begins, s, when the next block reads its
    // last overlapAfter points again (kNoNextBlock when none follows).
    static double NextStart(const CKCArrayTD* block, int overlapAfter)
    {
        if (!block || overlapAfter <= 0 || !(block->sampleRate > 0.0) || overlapAfter >= block->numPoints)
            return kNoNextBlock;
        return block->startTime + (block->numPoints - overlapAfter) / block->sampleRate;
    }

    // Settle for a search after its block, with the block's results in
    // `list` (made when there is none but matches are held). An error is
    // reported with `search` appended.
    void SettleResults(List*& list, bool continues, double nextStart, const char* search)
    {
        try {
            if (!list) {
                if (!HoldsMatches())
                    return;
                list = cksignal::NewObject<List>();
            }
            Settle(*list, continues, nextStart);
        } catch (...) {
            ReportCaught(std::current_exception(), search);
        }
    }

    // PutOutHeld for a search whose next block will not come (the list is
    // made when there is none but matches are held). An error gets `search`
    // appended and passes to the caller.
    void PutOutHeldResults(List*& list, const char* search)
    {
        try {
            if (!list) {
                if (!HoldsMatches())
                    return;
                list = cksignal::NewObject<List>();
            }
            PutOutHeld(*list);
        } catch (CKError* e) {
            e->AddFunctionName(search);
            throw;
        }
    }

    // After the block, with its results in `list`, one note each in order.
    // continues: the block begins inside the one before it, whose held
    // matches are weighed with this block's; otherwise they are put out
    // first as they are. nextStart: where the next block begins, s
    // (kNoNextBlock when none follows); the matches less than their span
    // before it are held for it. A list whose records do not match the
    // notes one for one is left as it is, and what was held is put out in
    // front of it.
    void Settle(List& list, bool continues, double nextStart)
    {
        auto& items = list.Items();
        const std::size_t own = items.size();
        if (marks_.size() != own) {
            PutOutInFront(list);
            return;
        }
        if (held_.empty()) {
            bool nearEnd = false;
            for (const Mark& m : marks_)
                nearEnd = nearEnd || m.time > nextStart - m.span;
            if (!nearEnd)
                return;
        }
        // Every match of the seam: the held ones first, then the block's.
        entries_.clear();
        for (const Held& h : held_)
            entries_.push_back(Entry{h.mark, h.record, true, true});
        for (std::size_t i = 0; i < own; ++i)
            entries_.push_back(Entry{marks_[i], items[i], false, true});
        if (continues && !held_.empty())
            Weigh();
        // What waits for the next block: the block's own survivors near its
        // end (the held ones, from the far end of the block, go out now).
        // Room first, so that nothing below can fail half way.
        items.reserve(entries_.size());
        held_.reserve(entries_.size());
        held_.clear();
        items.clear();
        for (const Entry& e : entries_) {
            if (!e.kept)
                continue;
            if (!e.held && e.mark.time > nextStart - e.mark.span)
                held_.push_back(Held{e.mark, e.record});
            else
                items.push_back(e.record);
        }
    }

    // The held matches of a next block that will not come: they replace the
    // list's records (none held: the list is emptied).
    void PutOutHeld(List& list)
    {
        auto& items = list.Items();
        items.clear();
        for (const Held& h : held_)
            items.push_back(h.record);
        held_.clear();
    }

    bool HoldsMatches() const { return !held_.empty(); }

    // A new search: nothing is held any more.
    void Clear()
    {
        marks_.clear();
        held_.clear();
    }

private:
    struct Mark {
        int64_t key;
        double time;  // s
        double span;  // s: the reference's own length
        double step;  // s: the sample period of the block's grid
        float strength;
    };
    struct Held {
        Mark mark;
        Record record;
    };
    struct Entry {
        Mark mark;
        Record record;
        bool held; // from the block before
        bool kept;
    };

    // Views of one occurrence: the reference at the two times would share
    // samples even with each time a sample of its grid off.
    static bool Near(const Mark& a, const Mark& b)
    {
        return a.key == b.key &&
               CKCorrelate::OneOccurrence(std::fabs(a.time - b.time), std::max(a.span, b.span), a.step + b.step);
    }

    // Over the held matches and the block's that are views of an occurrence
    // the other block saw too: from the strongest down (the earlier of two
    // equal ones first), each is kept unless a kept match of the other block
    // is a view of its occurrence. The matches of one block among
    // themselves stay as its walk left them.
    void Weigh()
    {
        order_.clear();
        const std::size_t held = held_.size();
        for (std::size_t i = 0; i < held; ++i) {
            for (std::size_t j = held; j < entries_.size(); ++j) {
                if (!Near(entries_[i].mark, entries_[j].mark))
                    continue;
                for (std::size_t k : {i, j}) {
                    if (entries_[k].kept) {
                        entries_[k].kept = false;
                        order_.push_back(k);
                    }
                }
            }
        }
        std::sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
            const Mark& x = entries_[a].mark;
            const Mark& y = entries_[b].mark;
            return x.strength > y.strength || (x.strength == y.strength && x.time < y.time);
        });
        for (std::size_t i : order_) {
            bool near = false;
            for (std::size_t j : order_) {
                const Entry& other = entries_[j];
                near = near || (other.kept && other.held != entries_[i].held && Near(entries_[i].mark, other.mark));
            }
            entries_[i].kept = !near;
        }
    }

    void PutOutInFront(List& list)
    {
        if (held_.empty())
            return;
        auto& items = list.Items();
        items.insert(items.begin(), held_.size(), held_.front().record);
        for (std::size_t i = 0; i < held_.size(); ++i)
            items[i] = held_[i].record;
        held_.clear();
    }

    std::vector<Mark> marks_;
    std::vector<Held> held_;
    std::vector<Entry> entries_;
    std::vector<std::size_t> order_;
};
