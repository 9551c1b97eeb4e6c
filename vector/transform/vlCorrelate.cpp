// Dispatch tables and entry points of the correlations and the element kernels
// of the correlation group.

#include "vector/transform/vlCorrelate.h"

VL_DISPATCH(vlStatus, vlCrossCorrelate_CF32,
            (const CF32* src1, int len1, const CF32* src2, int len2, CF32* dst, int dstLen, int lowLag),
            (src1, len1, src2, len2, dst, dstLen, lowLag))
VL_DISPATCH(vlStatus, vlAutoCorrelate_CF32, (const CF32* src, int srcLen, CF32* dst, int dstLen),
            (src, srcLen, dst, dstLen))

VL_DISPATCH(vlStatus, vlMultiply_CF32, (const CF32* src1, const CF32* src2, CF32* dst, int len),
            (src1, src2, dst, len))
VL_DISPATCH(vlStatus, vlSum_CF32, (const CF32* src, int len, CF32* sum, int hint), (src, len, sum, hint))
// One body for the SSE2, SSE3 and SSSE3 slots.
VL_DISPATCH_SLOTS(vlStatus, vlMultiply_F32, (const F32* src1, const F32* src2, F32* dst, int len),
                  (src1, src2, dst, len), vlMultiply_F32_Generic, vlMultiply_F32_SSE, vlMultiply_F32_SSE2,
                  vlMultiply_F32_SSE2, vlMultiply_F32_SSE2)

VL_TABLE(vlConjugate_CF32_InPlace)
VL_TABLE(vlConjugate_CF32)
// The generic body serves the SSE slot, the SSE2 body the SSE3 and SSSE3 slots.
VL_TABLE_SLOTS(vlReverse_CF32_InPlace, vlReverse_CF32_InPlace_Generic, vlReverse_CF32_InPlace_Generic,
               vlReverse_CF32_InPlace_SSE2, vlReverse_CF32_InPlace_SSE2, vlReverse_CF32_InPlace_SSE2)
