#pragma once
// Entry points of the transform and correlation code. They are dispatched like
// every other primitive; their implementations live in vector/transform/
// (target lv_transform), which also defines vlFftPlan.

#include "vector/vlDispatch.h"
#include "vector/vlTypes.h"

// An FFT plan. Its first 32-bit word is the plan id: 4 for a valid plan, 0 once
// released.
struct vlFftPlan;

inline constexpr int VL_FFT_PLAN_ID = 4;

// Scaling of a plan.
typedef int vlFftScaling;
inline constexpr vlFftScaling VL_FFT_SCALE_FORWARD = 1;  // forward scaled by 1/N
inline constexpr vlFftScaling VL_FFT_SCALE_INVERSE = 2;  // inverse scaled by 1/N
inline constexpr vlFftScaling VL_FFT_SCALE_SQRT = 4;     // both by 1/sqrt(N)
inline constexpr vlFftScaling VL_FFT_SCALE_NONE = 8;

// Plans of 2^order points, order 0..30. Errors: -8 null plan pointer, -15 order,
// -16 scaling, -9 allocation (nothing left allocated).
VL_PRIMITIVE(vlStatus, vlFftCreatePlan_CF32, (vlFftPlan** plan, int order, int scaling, int hint))
// -8 null plan, -17 not a plan; sets the id word to 0 and frees an owned block.
VL_PRIMITIVE(vlStatus, vlFftFreePlan_CF32, (vlFftPlan* plan))
// In-place transforms; above order 10 a null workBuffer makes the call allocate
// (and free) its own (-9 when that fails).
VL_PRIMITIVE(vlStatus, vlFftForward_CF32_InPlace, (CF32* srcDst, const vlFftPlan* plan, U8* workBuffer))
VL_PRIMITIVE(vlStatus, vlFftInverse_CF32_InPlace, (CF32* srcDst, const vlFftPlan* plan, U8* workBuffer))

// dst[j] = sum_k src2[k + lag] * conj(src1[k]) for lag = lowLag + j.
VL_PRIMITIVE(vlStatus, vlCrossCorrelate_CF32,
             (const CF32* src1, int len1, const CF32* src2, int len2, CF32* dst, int dstLen, int lowLag))
// dst[n] = sum_k src[k + n] * conj(src[k]), not normalised.
VL_PRIMITIVE(vlStatus, vlAutoCorrelate_CF32, (const CF32* src, int srcLen, CF32* dst, int dstLen))

// Element kernels of the correlation group.
VL_PRIMITIVE(vlStatus, vlMultiply_CF32, (const CF32* src1, const CF32* src2, CF32* dst, int len))
VL_PRIMITIVE(vlStatus, vlSum_CF32, (const CF32* src, int len, CF32* sum, int hint))
VL_PRIMITIVE(vlStatus, vlMultiply_F32, (const F32* src1, const F32* src2, F32* dst, int len))
