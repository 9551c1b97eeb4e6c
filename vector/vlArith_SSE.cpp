// Element-wise arithmetic, SSE level. Double-precision members have no vector
// instructions at this level and run the generic loops. The complex quotient
// defined here serves every SIMD level.

#include "vector/vlArith.h"
#include "vector/vlMove.h"
#include "vector/vlArithKernels.h"

namespace {

// Counted in floats: 131072 * 4 bytes = 512 KiB.
constexpr size_t kConstThresholdF32 = 131072;  // 512 KiB of floats in blocks
// Counted in 16-byte pairs of complex values, not in single ones: 32768 * 16 bytes = 512 KiB, or
// 65536 values.
constexpr size_t kConstBlocksCF32 = 32768;     // 512 KiB of complex pairs

}  // namespace

vlStatus vlAdd_F32_InPlace_SSE(const F32* src, F32* srcDst, int len) {
    return f32ArrayLoop<AddOp>(src, srcDst, len);
}

vlStatus vlSubtract_F32_InPlace_SSE(const F32* src, F32* srcDst, int len) {
    return f32ArrayLoop<SubOp>(src, srcDst, len);
}

vlStatus vlMultiply_F32_InPlace_SSE(const F32* src, F32* srcDst, int len) {
    return f32ArrayLoop<MulOp>(src, srcDst, len);
}

vlStatus vlAdd_F64_InPlace_SSE(const F64* src, F64* srcDst, int len) {
    // Arguments and status pass through unchanged, so the error codes and results are those of the
    // generic level.
    return vlAdd_F64_InPlace_Generic(src, srcDst, len);
}

vlStatus vlSubtract_F64_InPlace_SSE(const F64* src, F64* srcDst, int len) {
    return vlSubtract_F64_InPlace_Generic(src, srcDst, len);
}

vlStatus vlAdd_CF32_InPlace_SSE(const CF32* src, CF32* srcDst, int len) {
    // Has to come before the doubling below, since twice a large negative length would overflow an
    // int.
    if (len < 1) return VL_ERR_BAD_LENGTH;
    if (len > 0x3FFFFFFF) {  // 2 * len floats would not fit an int: two halves
        const vlStatus st = vlAdd_CF32_InPlace_SSE(src, srcDst, len / 2);
        // A failure in the first half ends the call before the second half is started.
        if (st != VL_OK) return st;
        return vlAdd_CF32_InPlace_SSE(src + len / 2, srcDst + len / 2, len - len / 2);
    }
    return vlAdd_F32_InPlace_SSE(reinterpret_cast<const F32*>(src), reinterpret_cast<F32*>(srcDst), 2 * len);
}

vlStatus vlSubtract_CF32_InPlace_SSE(const CF32* src, CF32* srcDst, int len) {
    if (len < 1) return VL_ERR_BAD_LENGTH;
    if (len > 0x3FFFFFFF) {
        const vlStatus st = vlSubtract_CF32_InPlace_SSE(src, srcDst, len / 2);
        if (st != VL_OK) return st;
        return vlSubtract_CF32_InPlace_SSE(src + len / 2, srcDst + len / 2, len - len / 2);
    }
    // Subtraction acts on real and imaginary parts separately, so the complex array can be handled
    // as 2 * len plain floats.
    return vlSubtract_F32_InPlace_SSE(reinterpret_cast<const F32*>(src), reinterpret_cast<F32*>(srcDst), 2 * len);
}

vlStatus vlMultiply_CF32_InPlace_SSE(const CF32* src, CF32* srcDst, int len) {
    return cf32ProductLoop<false>(src, srcDst, len);
}

// Four quotients per step. A destination 8 bytes past a 16-byte boundary first
// gets one element alone; the rest runs aligned stores when the destination
// then is 16-byte aligned; the last pair and element go through padded groups.
vlStatus vlDivide_CF32_SSE(const CF32* divisor, const CF32* dividend, CF32* dst, int len) {
    if (!divisor || !dividend || !dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    size_t n = static_cast<size_t>(len);
    const CF32* a = divisor;
    const CF32* b = dividend;
    CF32* d = dst;
    int fired = 0;
    // One CF32 is 8 bytes, so a destination address ending in 8 ends in 0 after one element. With
    // an offset such as 4, no number of whole elements would reach a 16-byte boundary, and nothing
    // is peeled. The length check above guarantees that there is an element to take.
    if (vlMisalign(d, 16) == 8) {
        fired |= cf32DividePartial(a, b, d, 1);
        --n, ++a, ++b, ++d;
    }
    // Must be worked out after the peel, which moves all three pointers. One test is enough for
    // the whole loop, because each step advances every pointer by 32 bytes.
    const bool da = vlIsAligned(d, 16);
    // Aligned loads fault on an unaligned address, so both sources must qualify; if only the
    // destination does, unaligned loads are paired with aligned stores.
    const bool sa = da && vlIsAligned(a, 16) && vlIsAligned(b, 16);
    // With 12 elements and a peeled first one, 11 remain: two steps take 8, then a pair and a
    // single finish the last 3.
    for (; n >= 4; n -= 4, a += 4, b += 4, d += 4) {
        const float* af = reinterpret_cast<const float*>(a);
        const float* bf = reinterpret_cast<const float*>(b);
        float* df = reinterpret_cast<float*>(d);
        __m128 are, aim, bre, bim, qre, qim, lo, hi;
        if (sa) {
            cf32Split(_mm_load_ps(af), _mm_load_ps(af + 4), are, aim);
            cf32Split(_mm_load_ps(bf), _mm_load_ps(bf + 4), bre, bim);
        } else {
            cf32Split(_mm_loadu_ps(af), _mm_loadu_ps(af + 4), are, aim);
            cf32Split(_mm_loadu_ps(bf), _mm_loadu_ps(bf + 4), bre, bim);
        }
        // All four elements of both sources are in registers before anything is stored, which the
        // in-place form depends on. The flag is or-ed so that a later group cannot clear an
        // earlier hit.
        fired |= cf32DivideLanes(are, aim, bre, bim, qre, qim);
        cf32Join(qre, qim, lo, hi);
        if (da) {
            _mm_store_ps(df, lo);
            _mm_store_ps(df + 4, hi);
        } else {
            _mm_storeu_ps(df, lo);
            _mm_storeu_ps(df + 4, hi);
        }
    }
    // At most three elements are left here, so one pair and one single cover every remainder.
    if (n >= 2) {
        fired |= cf32DividePartial(a, b, d, 2);
        n -= 2, a += 2, b += 2, d += 2;
    }
    if (n == 1) fired |= cf32DividePartial(a, b, d, 1);
    // The warning covers the whole call and does not tell which element caused it; by this point
    // all elements have been processed.
    return fired ? VL_WARN_DIVIDE_BY_ZERO : VL_OK;
}

vlStatus vlDivide_CF32_InPlace_SSE(const CF32* src, CF32* srcDst, int len) {
    if (!src || !srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    // The divisor goes first, so the array passed twice is the dividend and is overwritten by its
    // quotients.
    return vlDivide_CF32_SSE(src, srcDst, srcDst, len);
}

vlStatus vlAddConst_F32_InPlace_SSE(F32 value, F32* srcDst, int len) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    // Tested after the argument checks, so a bad pointer or length is reported even for a constant
    // that would change nothing.
    if (addConstIsIdentity(value)) return VL_OK;
    f32ConstLoop<AddOp, kConstThresholdF32, 32>(value, srcDst, static_cast<size_t>(len));
    return VL_OK;
}

vlStatus vlMultiplyConst_F32_InPlace_SSE(F32 value, F32* srcDst, int len) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    if (mulConstIsIdentity(value)) return VL_OK;
    // Catches negative zero as well, and keeps a zero constant out of the multiply loop.
    if (value == 0.0f) return vlZeroFill_F32_SSE(srcDst, len);
    f32ConstLoop<MulOp, kConstThresholdF32, 64>(value, srcDst, static_cast<size_t>(len));
    return VL_OK;
}

vlStatus vlAddConst_F64_InPlace_SSE(F64 value, F64* srcDst, int len) {
    return vlAddConst_F64_InPlace_Generic(value, srcDst, len);
}

vlStatus vlMultiplyConst_F64_InPlace_SSE(F64 value, F64* srcDst, int len) {
    return vlMultiplyConst_F64_InPlace_Generic(value, srcDst, len);
}

vlStatus vlMultiplyConst_CF32_InPlace_SSE(F32 re, F32 im, CF32* srcDst, int len) {
    // Nothing is checked here: the pointer and the signed length go to the kernel as they are, and
    // its status is returned.
    return cf32ConstLoop<kConstBlocksCF32>(re, im, srcDst, len);
}
