// Plan sizing and building of the SSE3 level: cut-over order 16, stage
// records ending with a radix-2 table at odd orders, the permutation table up to order
// 17 and the two-level table from 18 on; above the cut-over, column groups
// of 2^W points (vlFftWorkOrder_SSE3) go through the work buffer.

#include <xmmintrin.h>

#include "vector/transform/vlFftSimdKernels.h"
#include "vector/vlCore.h"
#include "vector/vlMove.h"

const I8 vlFftSplitOrder_SSE3[VL_FFT_MAX_ORDER + 1] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0..16: transformed directly
    3, 4, 4, 4, 5, 8, 8, 8, 8, 8, 8, 8, 8, 8,
};

const I8 vlFftWorkOrder_SSE3[VL_FFT_MAX_ORDER + 1] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    9, 10, 10, 10, 13, 15, 15, 15, 15, 15, 15, 15, 15, 15,
};

namespace {

void ZeroBytes(void* p, size_t n) { vlZeroFill_U8_SSE3(static_cast<U8*>(p), static_cast<int>(n)); }

const vlFftSimdPlanConfig kConfig = {VL_CPU_SSE3, VL_FFT_CUTOVER_SSE3, vlFftSplitOrder_SSE3, vlFftWorkOrder_SSE3,
                                     /*radix2Last=*/true, /*permutationTo=*/17, /*twoLevelFrom=*/18,
                                     ZeroBytes};

}  // namespace

vlStatus vlFftGetPlanSizes_CF32_SSE3(int order, int scaling, int hint, size_t* planBytes, size_t* scratchBytes,
                                      size_t* workBytes) {
    return vlFftSimdPlanSizes(kConfig, order, scaling, planBytes, scratchBytes, workBytes);
}

vlStatus vlFftInitPlan_CF32_SSE3(vlFftPlan** out, int order, int scaling, int hint, void* block, void* scratch) {
    return vlFftSimdInitPlan(kConfig, out, order, scaling, hint, block, scratch);
}

vlStatus vlFftCreatePlan_CF32_SSE3(vlFftPlan** plan, int order, int scaling, int hint) {
    return vlFftCreatePlanWith(plan, order, scaling, hint, vlFftGetPlanSizes_CF32_SSE3, vlFftInitPlan_CF32_SSE3,
                               vlAlignedAlloc_SSE3);
}
