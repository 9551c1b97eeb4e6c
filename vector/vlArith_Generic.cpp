// Element-wise arithmetic, generic level: scalar loops. Real operations are one
// IEEE operation per element. The complex products and quotients keep their
// products and sums in double precision and round once when they store, the way
// the scalar floating-point unit of older processors did.

#include "vector/vlArith.h"
#include "vector/vlMove.h"
#include "vector/vlMemory.h"

namespace {

// Elements are visited in ascending order and op receives the destination element first, so a
// subtraction comes out as srcDst minus src. Passing the same array twice works because both
// values are loaded before the store, but a src that starts below srcDst and overlaps it would
// supply elements already overwritten.
template <typename T, class Op>
vlStatus arrayLoop(const T* src, T* srcDst, int len, Op op) {
    if (!src || !srcDst) return VL_ERR_NULL_POINTER;
    // A negative length has to be turned away before the cast below, which would make it a huge
    // unsigned count.
    if (len < 1) return VL_ERR_BAD_LENGTH;
    const size_t n = static_cast<size_t>(len);
    for (size_t i = 0; i < n; ++i)
        vlStore(srcDst + i, op(vlLoad<T>(srcDst + i), vlLoad<T>(src + i)));
    return VL_OK;
}

// Makes no checks of its own; the callers have already rejected a null pointer and a length below
// one.
template <typename T, class Op>
void constLoop(T* srcDst, size_t n, Op op) {
    for (size_t i = 0; i < n; ++i) vlStore(srcDst + i, op(vlLoad<T>(srcDst + i)));
}

// Rounded once to single from exact double products.
CF32 productExact(CF32 d, CF32 s) {
    // A product of two 24-bit significands needs at most 48 bits and a double holds 53, so both
    // products are exact. For (1 + 2i)(3 + 4i) the real part is 3 - 8 = -5 and the imaginary part
    // 4 + 6 = 10.
    const F64 re = static_cast<F64>(d.re) * s.re - static_cast<F64>(d.im) * s.im;
    const F64 im = static_cast<F64>(d.re) * s.im + static_cast<F64>(d.im) * s.re;
    return CF32{static_cast<F32>(re), static_cast<F32>(im)};
}

}  // namespace

vlStatus vlAdd_F32_InPlace_Generic(const F32* src, F32* srcDst, int len) {
    // Narrowing the double sum gives the same value as a single-precision add: 16777216 + 1 is
    // 16777217 in double and ties back to 16777216.
    return arrayLoop(src, srcDst, len, [](F32 d, F32 s) { return static_cast<F32>(static_cast<F64>(d) + s); });
}

vlStatus vlSubtract_F32_InPlace_Generic(const F32* src, F32* srcDst, int len) {
    return arrayLoop(src, srcDst, len, [](F32 d, F32 s) { return static_cast<F32>(static_cast<F64>(d) - s); });
}

vlStatus vlMultiply_F32_InPlace_Generic(const F32* src, F32* srcDst, int len) {
    return arrayLoop(src, srcDst, len, [](F32 d, F32 s) { return static_cast<F32>(static_cast<F64>(d) * s); });
}

vlStatus vlAdd_F64_InPlace_Generic(const F64* src, F64* srcDst, int len) {
    return arrayLoop(src, srcDst, len, [](F64 d, F64 s) { return d + s; });
}

vlStatus vlSubtract_F64_InPlace_Generic(const F64* src, F64* srcDst, int len) {
    return arrayLoop(src, srcDst, len, [](F64 d, F64 s) { return d - s; });
}

vlStatus vlAdd_CF32_InPlace_Generic(const CF32* src, CF32* srcDst, int len) {
    if (len < 1) return VL_ERR_BAD_LENGTH;
    // The largest count let through becomes 0x7FFFFFFE floats. A len of 0x7FFFFFFF splits into
    // 0x3FFFFFFF and 0x40000000, and the second part splits once more.
    if (len > 0x3FFFFFFF) {  // 2 * len floats would not fit an int: two halves
        const vlStatus st = vlAdd_CF32_InPlace_Generic(src, srcDst, len / 2);
        if (st != VL_OK) return st;
        return vlAdd_CF32_InPlace_Generic(src + len / 2, srcDst + len / 2, len - len / 2);
    }
    // Relies on CF32 being two adjacent floats. Null pointers are caught only in the callee, so a
    // bad length wins when both are wrong.
    return vlAdd_F32_InPlace_Generic(reinterpret_cast<const F32*>(src), reinterpret_cast<F32*>(srcDst), 2 * len);
}

vlStatus vlSubtract_CF32_InPlace_Generic(const CF32* src, CF32* srcDst, int len) {
    if (len < 1) return VL_ERR_BAD_LENGTH;
    if (len > 0x3FFFFFFF) {
        const vlStatus st = vlSubtract_CF32_InPlace_Generic(src, srcDst, len / 2);
        if (st != VL_OK) return st;
        // The second half takes len - len / 2 so that an odd length loses no element.
        return vlSubtract_CF32_InPlace_Generic(src + len / 2, srcDst + len / 2, len - len / 2);
    }
    return vlSubtract_F32_InPlace_Generic(reinterpret_cast<const F32*>(src), reinterpret_cast<F32*>(srcDst),
                                          2 * len);
}

vlStatus vlMultiply_CF32_InPlace_Generic(const CF32* src, CF32* srcDst, int len) {
    return arrayLoop(src, srcDst, len, [](CF32 d, CF32 s) { return productExact(d, s); });
}

// Computes dividend times the conjugate of divisor, over the squared magnitude of divisor. For (3
// + i) / (1 + i), d is 2 and r is 0.5, which gives re = 4 * 0.5 = 2 and im = (1 - 3) * 0.5 = -1.
vlStatus vlDivide_CF32_Generic(const CF32* divisor, const CF32* dividend, CF32* dst, int len) {
    if (!divisor || !dividend || !dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    const U32 nanBits = 0xFFC00000U;
    const F32 nan = vlF32FromBits(nanBits);
    vlStatus st = VL_OK;
    for (size_t i = 0, n = static_cast<size_t>(len); i < n; ++i) {
        // Both operands are read before dst is written, which lets dst be the same array as either
        // one.
        const CF32 a = vlLoad<CF32>(divisor + i), b = vlLoad<CF32>(dividend + i);
        const F64 d = static_cast<F64>(a.re) * a.re + static_cast<F64>(a.im) * a.im;
        if (!(d < 0.0 || d > 0.0)) {  // zero or unordered (a NaN part)
            vlStore(dst + i, CF32{nan, nan});
            // The warning sticks while the loop goes on, so the remaining elements still get their
            // quotients. A NaN in the dividend alone does not raise it.
            st = VL_WARN_DIVIDE_BY_ZERO;
            continue;
        }
        const F64 r = 1.0 / d;
        const F64 re = (static_cast<F64>(b.re) * a.re + static_cast<F64>(b.im) * a.im) * r;
        const F64 im = (static_cast<F64>(b.im) * a.re - static_cast<F64>(b.re) * a.im) * r;
        vlStore(dst + i, CF32{static_cast<F32>(re), static_cast<F32>(im)});
    }
    return st;
}

vlStatus vlDivide_CF32_InPlace_Generic(const CF32* src, CF32* srcDst, int len) {
    if (!src || !srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    // srcDst is both dividend and destination, so the result is srcDst / src.
    return vlDivide_CF32_Generic(src, srcDst, srcDst, len);
}

vlStatus vlAddConst_F32_InPlace_Generic(F32 value, F32* srcDst, int len) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    // True for both zeros and for NaN, so with any of these the array stays untouched.
    if (!(value < 0.0f || value > 0.0f)) return VL_OK;
    constLoop(srcDst, static_cast<size_t>(len), [value](F32 x) { return static_cast<F32>(static_cast<F64>(x) + value); });
    return VL_OK;
}

vlStatus vlAddConst_F64_InPlace_Generic(F64 value, F64* srcDst, int len) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    if (!(value < 0.0 || value > 0.0)) return VL_OK;
    constLoop(srcDst, static_cast<size_t>(len), [value](F64 x) { return x + value; });
    return VL_OK;
}

vlStatus vlMultiplyConst_F32_InPlace_Generic(F32 value, F32* srcDst, int len) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    // A NaN fails both comparisons just as 1 does, and leaves the array as it was.
    if (!(value < 1.0f || value > 1.0f)) return VL_OK;
    // Negative zero compares equal here and takes the fill too; no element is multiplied, not even
    // an infinity or NaN.
    if (value == 0.0f) return vlZeroFill_F32_Generic(srcDst, len);
    constLoop(srcDst, static_cast<size_t>(len), [value](F32 x) { return static_cast<F32>(static_cast<F64>(x) * value); });
    return VL_OK;
}

vlStatus vlMultiplyConst_F64_InPlace_Generic(F64 value, F64* srcDst, int len) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    if (!(value < 1.0 || value > 1.0)) return VL_OK;
    if (value == 0.0) return vlZeroFill_F64_Generic(srcDst, len);
    constLoop(srcDst, static_cast<size_t>(len), [value](F64 x) { return x * value; });
    return VL_OK;
}

vlStatus vlMultiplyConst_CF32_InPlace_Generic(F32 re, F32 im, CF32* srcDst, int len) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    const CF32 c{re, im};
    // There is no shortcut for a constant of one or zero: every element goes through the product,
    // so a NaN constant does reach the data.
    constLoop(srcDst, static_cast<size_t>(len), [c](CF32 x) { return productExact(x, c); });
    return VL_OK;
}
