// Plan sizing and building of the SSE level: cut-over order 10 like the
// generic level, the permutation table for orders 4..9 and the swap-pair
// table from 10 on, stage records (odd orders start at the stage of 32); above
// the cut-over the generic design of four columns at a time, with split-0
// orders 11 and 12 (1024-point leaves and radix-2 combinations).

#include "vector/transform/vlFftSimdKernels.h"
#include "vector/vlCore.h"
#include "vector/vlMove.h"

const I8 vlFftSplitOrder_SSE[VL_FFT_MAX_ORDER + 1] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0..10: transformed directly
    0, 0,                             // 11, 12: halves down to 1024-point leaves
    5, 6, 7, 8, 8, 8, 10, 10, 10, 10, 8, 8,
    10, 10, 10, 10, 10, 10,           // 25..30
};

namespace {

void ZeroBytes(void* p, size_t n) { vlZeroFill_U8_SSE(static_cast<U8*>(p), static_cast<int>(n)); }

const vlFftSimdPlanConfig kConfig = {VL_CPU_SSE, VL_FFT_CUTOVER_SSE, vlFftSplitOrder_SSE, /*workOrder=*/nullptr,
                                     /*radix2Last=*/false, /*permutationTo=*/9, /*twoLevelFrom=*/VL_FFT_MAX_ORDER + 1,
                                     ZeroBytes};

}  // namespace

vlStatus vlFftGetPlanSizes_CF32_SSE(int order, int scaling, int hint, size_t* planBytes, size_t* scratchBytes,
                                    size_t* workBytes) {
    return vlFftSimdPlanSizes(kConfig, order, scaling, planBytes, scratchBytes, workBytes);
}

vlStatus vlFftInitPlan_CF32_SSE(vlFftPlan** out, int order, int scaling, int hint, void* block, void* scratch) {
    return vlFftSimdInitPlan(kConfig, out, order, scaling, hint, block, scratch);
}

vlStatus vlFftCreatePlan_CF32_SSE(vlFftPlan** plan, int order, int scaling, int hint) {
    return vlFftCreatePlanWith(plan, order, scaling, hint, vlFftGetPlanSizes_CF32_SSE, vlFftInitPlan_CF32_SSE,
                               vlAlignedAlloc);
}
