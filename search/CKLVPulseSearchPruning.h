#pragma once
// The pulse pruning as the search session runs it.

#include "search/CKPulseSearchPruning.h"

class CKLVPulseSearchPruning : public CKPulseSearchPruning {
public:
    // Compute, which reports its own errors.
    void Execute();
};
