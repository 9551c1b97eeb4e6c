#pragma once
// The standard-signal search as the search session runs it: the search class
// itself, whose settings the session writes directly and to which it hands
// each block with SetInput, plus what the session needs of it per search.
// Errors carry the adapter's method names on their call stacks.

#include "search/CKStandardSearch.h"

class CKLVStandardSearch : public CKStandardSearch {
public:
    // Empties the result list and forgets what an earlier search held back
    // for a next block.
    void Setup();
    // Search over the block given to SetInput; it reports its own errors.
    void Execute();
    // For a recording at sampleRate: n = the selected standards' shortest
    // block (GetMinimumDuration) in samples, rounded half away from zero;
    // overlap n, minimum block n, read length 101 n. A read length beyond
    // the 32-bit range raises "The sample rate of the input file is too high
    // for a standard search.".
    void CalcInputNumPoints(double sampleRate, int* overlap, int* minimum, int* readLength) const;
};
