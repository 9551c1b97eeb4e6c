#pragma once
// The carrier search as the search session runs it: keeps its own copy of the
// block it is handed and the resolution bandwidth, checks both, and tells the
// session how to cut the recording into blocks (CalcInputNumPoints). The
// carrier search itself (its band and threshold) is set directly through
// `search`. Errors carry the runner's method names on their call stacks.

#include "search/CKCarrierSearch.h"

class CKCArrayTD;

class CKLVCarrierSearch {
public:
    double rbw = 0.0;              // Hz, requested
    CKCArrayTD* input = nullptr;   // owned copy of the current block
    CKCarrierSearch* search = nullptr; // owned

    CKLVCarrierSearch();
    ~CKLVCarrierSearch();
    CKLVCarrierSearch(const CKLVCarrierSearch&) = delete;
    CKLVCarrierSearch& operator=(const CKLVCarrierSearch&) = delete;

    // "Invalid resolution bandwidth." for rbw <= 0.
    void SetRBW(double value);
    // Copies the block (samples, rate, start time, origins): "Null pointer to
    // input data.", "Invalid number of input points.", "Invalid input sample
    // rate.". A copy of the same length reuses its buffer.
    void SetInput(const CKCArrayTD* block);
    // Searches the copied block: "Null pointer to input data.", "Invalid number
    // of points in the input data.", "Invalid sample rate for the input
    // data.", "Invalid resolution bandwidth.", "Carrier search resolution
    // bandwidth too large. Please decrease the RBW." (window below 3 samples),
    // "Carrier search resolution bandwidth too small. Please increase the
    // RBW." (window longer than the block), then the search's own errors.
    void Execute();
    // The carrier search's overlap, minimum block length and read length.
    void CalcInputNumPoints(double sampleRate, double resolutionBW, int* overlap, int* minimum,
                            int* readLength) const;
};
