// Plan sizing and building of the SSE2 level: cut-over order 15, stage
// records, the permutation table up to order
// 16 and the two-level table from 17 on; above the cut-over, column groups
// of 2^W points (vlFftWorkOrder_SSE2) go through the work buffer.

#include "vector/transform/vlFftSimdKernels.h"
#include "vector/vlCore.h"
#include "vector/vlMove.h"

const I8 vlFftSplitOrder_SSE2[VL_FFT_MAX_ORDER + 1] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0..15: transformed directly
    4, 4, 4, 5, 6, 6, 8, 8, 8, 8, 8, 8, 8, 8, 8,
};

const I8 vlFftWorkOrder_SSE2[VL_FFT_MAX_ORDER + 1] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    9, 10, 10, 13, 13, 13, 14, 14, 14, 14, 14, 14, 14, 14, 14,
};

namespace {

void ZeroBytes(void* p, size_t n) { vlZeroFill_U8_SSE2(static_cast<U8*>(p), static_cast<int>(n)); }

const vlFftSimdPlanConfig kConfig = {VL_CPU_SSE2, VL_FFT_CUTOVER_SSE2, vlFftSplitOrder_SSE2, vlFftWorkOrder_SSE2,
                                     /*radix2Last=*/false, /*permutationTo=*/16, /*twoLevelFrom=*/17,
                                     ZeroBytes};

}  // namespace

vlStatus vlFftGetPlanSizes_CF32_SSE2(int order, int scaling, int hint, size_t* planBytes, size_t* scratchBytes,
                                      size_t* workBytes) {
    return vlFftSimdPlanSizes(kConfig, order, scaling, planBytes, scratchBytes, workBytes);
}

vlStatus vlFftInitPlan_CF32_SSE2(vlFftPlan** out, int order, int scaling, int hint, void* block, void* scratch) {
    return vlFftSimdInitPlan(kConfig, out, order, scaling, hint, block, scratch);
}

vlStatus vlFftCreatePlan_CF32_SSE2(vlFftPlan** plan, int order, int scaling, int hint) {
    return vlFftCreatePlanWith(plan, order, scaling, hint, vlFftGetPlanSizes_CF32_SSE2, vlFftInitPlan_CF32_SSE2,
                               vlAlignedAlloc);
}
