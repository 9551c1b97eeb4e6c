#pragma once
// The waveform search as the search session runs it: the search class itself,
// whose settings the session writes directly and to which it hands the
// reference (SetWaveform) and each block (SetInput), plus what the session
// needs of it per search. Errors carry the adapter's method names on their
// call stacks.

#include "search/CKWaveformSearch.h"

class CKLVWaveformSearch : public CKWaveformSearch {
public:
    // The most points one block read may ask for.
    static constexpr int kMaxReadLength = 16777216;
    static constexpr const char* kTooLargeText =
        "The waveform file for waveform searching is too large.\nPlease reduce the size of the waveform file.";

    // Empties the result list and forgets what an earlier search held back
    // for a next block.
    void Setup();
    // Search over the block given to SetInput against the reference given to
    // SetWaveform; it reports its own errors.
    void Execute();
    // For a reference of referencePoints at referenceRate and a recording at
    // sampleRate: e = the reference's length in recording samples (rounded
    // half away from zero); overlap e, minimum block e, read length k e for
    // the largest k <= 1001 that keeps it within kMaxReadLength. When e alone
    // exceeds it: kTooLargeText. A reference of no points gives 0 for all
    // three.
    void CalcInputNumPoints(int referencePoints, double referenceRate, double sampleRate, int* overlap,
                            int* minimum, int* readLength) const;
};
