// Dispatch tables of the FFT. Every level has its own plan set-up and
// transforms; a plan records the level that built it, and the transforms of
// each level accept only their own plans. Release only reads the header, so
// one body serves every level.

#include "vector/transform/vlFftPlan.h"

#define VL_FFT_DISPATCH_LEVELS(ret, name, params, args)                                                 \
    VL_DISPATCH_SLOTS(ret, name, params, args, name##_Generic, name##_SSE, name##_SSE2, name##_SSE3, \
                      name##_SSSE3)
#define VL_FFT_TABLE_LEVELS(name) \
    VL_TABLE_SLOTS(name, name##_Generic, name##_SSE, name##_SSE2, name##_SSE3, name##_SSSE3)

VL_FFT_DISPATCH_LEVELS(vlStatus, vlFftCreatePlan_CF32, (vlFftPlan** plan, int order, int scaling, int hint),
                       (plan, order, scaling, hint))
VL_DISPATCH_SLOTS(vlStatus, vlFftFreePlan_CF32, (vlFftPlan* plan), (plan), vlFftFreePlan_CF32_Generic,
                  vlFftFreePlan_CF32_Generic, vlFftFreePlan_CF32_Generic, vlFftFreePlan_CF32_Generic,
                  vlFftFreePlan_CF32_Generic)
VL_FFT_DISPATCH_LEVELS(vlStatus, vlFftForward_CF32_InPlace, (CF32* srcDst, const vlFftPlan* plan, U8* workBuffer),
                       (srcDst, plan, workBuffer))
VL_FFT_DISPATCH_LEVELS(vlStatus, vlFftInverse_CF32_InPlace, (CF32* srcDst, const vlFftPlan* plan, U8* workBuffer),
                       (srcDst, plan, workBuffer))

VL_FFT_TABLE_LEVELS(vlFftForward_CF32)
VL_FFT_TABLE_LEVELS(vlFftInverse_CF32)
VL_FFT_TABLE_LEVELS(vlFftForwardFirstQuarter_CF32)
VL_FFT_TABLE_LEVELS(vlFftGetPlanSizes_CF32)
VL_FFT_TABLE_LEVELS(vlFftInitPlan_CF32)
