// Dispatch tables of the FFT. Until the SIMD levels have their own bodies,
// every slot holds the generic one; a plan records the level that built it,
// and the transforms of each level accept only their own plans.

#include "vector/transform/vlFftPlan.h"

#define VL_FFT_DISPATCH_GENERIC(ret, name, params, args)                                   \
    VL_DISPATCH_SLOTS(ret, name, params, args, name##_Generic, name##_Generic, name##_Generic, \
                      name##_Generic, name##_Generic)
#define VL_FFT_TABLE_GENERIC(name) \
    VL_TABLE_SLOTS(name, name##_Generic, name##_Generic, name##_Generic, name##_Generic, name##_Generic)

VL_FFT_DISPATCH_GENERIC(vlStatus, vlFftCreatePlan_CF32,
                        (vlFftPlan** plan, int order, int scaling, int hint),
                        (plan, order, scaling, hint))
// One body for every level: release only reads the header.
VL_FFT_DISPATCH_GENERIC(vlStatus, vlFftFreePlan_CF32, (vlFftPlan* plan), (plan))
VL_FFT_DISPATCH_GENERIC(vlStatus, vlFftForward_CF32_InPlace,
                        (CF32* srcDst, const vlFftPlan* plan, U8* workBuffer),
                        (srcDst, plan, workBuffer))
VL_FFT_DISPATCH_GENERIC(vlStatus, vlFftInverse_CF32_InPlace,
                        (CF32* srcDst, const vlFftPlan* plan, U8* workBuffer),
                        (srcDst, plan, workBuffer))

VL_FFT_TABLE_GENERIC(vlFftForward_CF32)
VL_FFT_TABLE_GENERIC(vlFftInverse_CF32)
VL_FFT_TABLE_GENERIC(vlFftGetPlanSizes_CF32)
VL_FFT_TABLE_GENERIC(vlFftInitPlan_CF32)
