/*
 * Runs the carrier and pulse searches over a recording one block at a time. SetInput copies the
 * block into an array the runner owns, and Execute checks that copy, points the search object at
 * it and starts the search, so SetInput must come first. The search object lives as long as the
 * runner, which lets the pulse search carry an open pulse from one block to the next.
 * ProcessFinalResults closes a pulse search and lets go of the copy.
 */
#include "search/CKLVCarrierSearch.h"
#include "search/CKLVPulseSearch.h"

#include "dsp/CKDSPWindow.h"
#include "framework/CKError.h"
#include "recording/CKErrorTrace.h"
#include "signal/CKArrayMath.h"
#include "signal/CKCArray.h"
#include "signal/CKSignalAlloc.h"

#include <new>

namespace {
// Copies a block into the runner's own array. Blocks of a search mostly have
// one length, so a copy of that length keeps its buffer.
void CopyBlock(const CKCArrayTD* block, CKCArrayTD*& copy)
{
    // The tests come before the copy is touched, so a refused block leaves the previous one in
    // place.
    if (!block)
        throw new CKError("Null pointer to input data.");
    if (block->numPoints <= 0 || !block->data)
        throw new CKError("Invalid number of input points.");
    if (!(block->sampleRate > 0.0))
        throw new CKError("Invalid input sample rate.");
    if (!copy)
        copy = cksignal::NewObject<CKCArrayTD>();
    // A run of blocks of 4096 points reuses one buffer, and a shorter last block of 1000 goes
    // through Set instead. The last test keeps an array from being copied onto itself. A new field
    // of CKCArrayTD that a search needs must be added to the assignments below.
    if (copy->data && copy->numPoints == block->numPoints && copy != block) {
        CKArrayMath::CopyArray(block->data, block->numPoints, copy->data);
        copy->sampleRate = block->sampleRate;
        copy->startTime = block->startTime;
        copy->freqOrigin = block->freqOrigin;
        copy->timeOrigin = block->timeOrigin;
    } else {
        copy->Set(block);
    }
}

// The checks of a copied block before a search runs over it.
void CheckCopy(const CKCArrayTD* copy)
{
    // Catches an Execute without a SetInput before it, and one that follows ProcessFinalResults,
    // which deletes the copy.
    if (!copy || !copy->data)
        throw new CKError("Null pointer to input data.");
    if (copy->numPoints <= 0)
        throw new CKError("Invalid number of points in the input data.");
    if (!(copy->sampleRate > 0.0))
        throw new CKError("Invalid sample rate for the input data.");
}

template <typename T>
T* Ensure(T*& object)
{
    // The constructors allocate without throwing and may leave a null search, so the allocation is
    // tried again here. The reference parameter stores the new object in the member, which keeps
    // it for later calls.
    if (!object)
        object = cksignal::NewObject<T>();
    return object;
}
} // namespace

CKLVCarrierSearch::CKLVCarrierSearch() : search(new (std::nothrow) CKCarrierSearch) {}

CKLVCarrierSearch::~CKLVCarrierSearch()
{
    delete input;
    delete search;
}

void CKLVCarrierSearch::SetRBW(double value)
{
    CKTraced("CKLVCarrierSearch::SetRBW", [&] {
        // The negated comparison refuses NaN as well as zero and negative values.
        if (!(value > 0.0))
            throw new CKError("Invalid resolution bandwidth.");
        rbw = value;
    });
}

void CKLVCarrierSearch::SetInput(const CKCArrayTD* block)
{
    CKTraced("CKLVCarrierSearch::SetInput", [&] { CopyBlock(block, input); });
}

void CKLVCarrierSearch::Execute()
{
    CKTraced("CKLVCarrierSearch::Execute", [&] {
        CheckCopy(input);
        if (!(rbw > 0.0))
            throw new CKError("Invalid resolution bandwidth.");
        CKCarrierSearch* s = Ensure(search);
        // The window length in samples that gives this RBW has to lie between 3 and the block
        // length. A wide RBW makes the window short and a narrow one makes it long: for a block of
        // 1000 points, 2 samples are refused as too large an RBW and 1001 as too small.
        const int g = CKDSPWindow::CalcNumSamples(input->sampleRate, rbw, s->windowShape);
        if (g < 3)
            throw new CKError("Carrier search resolution bandwidth too large. Please decrease the RBW.");
        if (g > input->numPoints)
            throw new CKError("Carrier search resolution bandwidth too small. Please increase the RBW.");
        s->numInputPoints = input->numPoints;
        // The search gets a bare pointer into the runner's copy, so the copy must stay unchanged
        // until Search returns.
        s->input = input->data;
        s->sampleRate = input->sampleRate;
        s->inputStartTime = input->startTime;
        s->resolutionBW = rbw;
        s->Search();
    });
}

void CKLVCarrierSearch::CalcInputNumPoints(double sampleRate, double resolutionBW, int* overlap, int* minimum,
                                           int* readLength) const
{
    CKTraced("CKLVCarrierSearch::CalcInputNumPoints", [&] {
        // A const method cannot create the missing search through Ensure, so a temporary one with
        // default settings does the calculation in its place.
        CKCarrierSearch defaults;
        const CKCarrierSearch* s = search ? search : &defaults;
        s->CalcInputNumPoints(sampleRate, resolutionBW, overlap, minimum, readLength);
    });
}

CKLVPulseSearch::CKLVPulseSearch() : search(new (std::nothrow) CKPulseSearch) {}

CKLVPulseSearch::~CKLVPulseSearch()
{
    delete input;
    delete search;
}

void CKLVPulseSearch::SetInput(const CKCArrayTD* block)
{
    CKTraced("CKLVPulseSearch::SetInput", [&] { CopyBlock(block, input); });
}

void CKLVPulseSearch::Execute()
{
    CKTraced("CKLVPulseSearch::Execute", [&] {
        CheckCopy(input);
        CKPulseSearch* s = Ensure(search);
        // pulseOpen stays as the last block left it: a pulse open at its end
        // goes on here.
        s->sampleRate = input->sampleRate;
        s->input = input->data;
        s->numInputPoints = input->numPoints;
        s->inputStartTime = input->startTime;
        s->Search();
    });
}

void CKLVPulseSearch::ProcessFinalResults()
{
    CKTraced("CKLVPulseSearch::ProcessFinalResults", [&] {
        // Runs before the copy is deleted, because the search may still point into its data from
        // the last Execute. Setting input to null afterwards makes a further Execute fail in
        // CheckCopy until a new block is set.
        Ensure(search)->ProcessFinalResults();
        delete input;
        input = nullptr;
    });
}
