// Plan sizing and building of the SSSE3 level: cut-over order 17, stage
// records ending with a radix-2 table at odd orders, the permutation table up to order
// 18 and the two-level table from 19 on; above the cut-over, column groups
// of 2^W points (vlFftWorkOrder_SSSE3) go through the work buffer.

#include "vector/transform/vlFftSimdKernels.h"
#include "vector/vlCore.h"
#include "vector/vlMove.h"

const I8 vlFftSplitOrder_SSSE3[VL_FFT_MAX_ORDER + 1] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0..17: transformed directly
    4, 4, 4, 5, 8, 8, 8, 8, 8, 8, 8, 8, 8,
};

const I8 vlFftWorkOrder_SSSE3[VL_FFT_MAX_ORDER + 1] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    10, 10, 10, 13, 15, 15, 15, 15, 15, 15, 15, 15, 15,
};

namespace {

void ZeroBytes(void* p, size_t n) { vlZeroFill_U8_SSSE3(static_cast<U8*>(p), static_cast<int>(n)); }

const vlFftSimdPlanConfig kConfig = {VL_CPU_SSSE3, VL_FFT_CUTOVER_SSSE3, vlFftSplitOrder_SSSE3, vlFftWorkOrder_SSSE3,
                                     /*radix2Last=*/true, /*permutationTo=*/18, /*twoLevelFrom=*/19,
                                     ZeroBytes};

}  // namespace

vlStatus vlFftGetPlanSizes_CF32_SSSE3(int order, int scaling, int hint, size_t* planBytes, size_t* scratchBytes,
                                      size_t* workBytes) {
    return vlFftSimdPlanSizes(kConfig, order, scaling, planBytes, scratchBytes, workBytes);
}

vlStatus vlFftInitPlan_CF32_SSSE3(vlFftPlan** out, int order, int scaling, int hint, void* block, void* scratch) {
    return vlFftSimdInitPlan(kConfig, out, order, scaling, hint, block, scratch);
}

vlStatus vlFftCreatePlan_CF32_SSSE3(vlFftPlan** plan, int order, int scaling, int hint) {
    return vlFftCreatePlanWith(plan, order, scaling, hint, vlFftGetPlanSizes_CF32_SSSE3, vlFftInitPlan_CF32_SSSE3,
                               vlAlignedAlloc);
}
