#pragma once
// The pulse search as the search session runs it: keeps its own copy of the
// block it is handed and runs the pulse search over it, the pulse still open
// at the end of one block going on into the next. The session reads
// kBlockLength points per block without overlap. Errors carry the runner's
// method names on their call stacks.

#include "search/CKPulseSearch.h"

class CKCArrayTD;

class CKLVPulseSearch {
public:
    static constexpr int kBlockLength = 1048576; // read length and minimum block, overlap 0

    CKCArrayTD* input = nullptr;     // owned copy of the current block
    CKPulseSearch* search = nullptr; // owned; null when it could not be made

    CKLVPulseSearch();
    ~CKLVPulseSearch();
    CKLVPulseSearch(const CKLVPulseSearch&) = delete;
    CKLVPulseSearch& operator=(const CKLVPulseSearch&) = delete;

    // As CKLVCarrierSearch::SetInput.
    void SetInput(const CKCArrayTD* block);
    // "Null pointer to input data.", "Invalid number of points in the input
    // data.", "Invalid sample rate for the input data.", then the search's own.
    void Execute();
    // Closes a pulse still open and drops the block copy.
    void ProcessFinalResults();
};
