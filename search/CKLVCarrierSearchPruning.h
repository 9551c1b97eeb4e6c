#pragma once
// The carrier pruning as the search session runs it.

#include "search/CKCarrierSearchPruning.h"

class CKLVCarrierSearchPruning : public CKCarrierSearchPruning {
public:
    // Compute, which reports its own errors.
    void Execute();
};
