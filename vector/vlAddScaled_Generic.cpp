// Scaled integer addition, generic level (also the SSE level's code): the exact
// sum in 64 bits, scaled, rounded and saturated element by element.

#include "vector/vlArith.h"
#include "vector/vlMove.h"
#include "vector/vlArithKernels.h"

// Both forms test the pointers before the length, settle the cases that need no arithmetic, then
// hand one element at a time to addScaledScalar, which chooses its rule from the scale factor. The
// SSE names only forward, so their results and status codes are those of the generic forms.
vlStatus vlAddScaled_I32_InPlace_Generic(const I32* src, I32* srcDst, int len, int scaleFactor) {
    if (!src || !srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    const size_t n = static_cast<size_t>(len);
    // The exact sum is never below -2^32, so at 33 the scaled value is at worst -0.5, a tie that
    // rounds to the even 0. At 32 that same sum still gives -1, so the limit can't be lowered.
    if (scaleFactor > 32) return vlZeroFill_I32_Generic(srcDst, len);
    // Ties go to even: with scale factor 1, 2 + 3 gives 2 and 3 + 4 gives 4. Both operands are
    // read before the store, so src may be srcDst.
    for (size_t i = 0; i < n; ++i)
        vlStore(srcDst + i, addScaledScalar(vlLoad<I32>(src + i), vlLoad<I32>(srcDst + i), scaleFactor));
    return VL_OK;
}

vlStatus vlAddConstScaled_I32_InPlace_Generic(I32 value, I32* srcDst, int len, int scaleFactor) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    const size_t n = static_cast<size_t>(len);
    // Zero alone is not enough to skip the work: with scale factor 1 an element of 3 still has to
    // become 2.
    if (scaleFactor == 0 && value == 0) return VL_OK;
    if (scaleFactor > 32) return vlZeroFill_I32_Generic(srcDst, len);
    // Negative factors multiply and saturate: value 1 and element 2 give 48 at -4, but 0x7FFFFFFF
    // at -30.
    for (size_t i = 0; i < n; ++i) vlStore(srcDst + i, addScaledScalar(value, vlLoad<I32>(srcDst + i), scaleFactor));
    return VL_OK;
}

vlStatus vlAddScaled_I32_InPlace_SSE(const I32* src, I32* srcDst, int len, int scaleFactor) {
    return vlAddScaled_I32_InPlace_Generic(src, srcDst, len, scaleFactor);
}

vlStatus vlAddConstScaled_I32_InPlace_SSE(I32 value, I32* srcDst, int len, int scaleFactor) {
    return vlAddConstScaled_I32_InPlace_Generic(value, srcDst, len, scaleFactor);
}
