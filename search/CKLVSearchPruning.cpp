/*
 * Runs the Compute of each pruning class through CKTraced, together with the name of its Execute
 * method.
 */
#include "search/CKLVCarrierSearchPruning.h"
#include "search/CKLVPulseSearchPruning.h"

#include "recording/CKErrorTrace.h"

void CKLVCarrierSearchPruning::Execute()
{
    CKTraced("CKLVCarrierSearchPruning::Execute", [&] { Compute(); });
}

void CKLVPulseSearchPruning::Execute()
{
    CKTraced("CKLVPulseSearchPruning::Execute", [&] { Compute(); });
}
