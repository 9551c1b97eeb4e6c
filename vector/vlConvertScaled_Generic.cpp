// Scaled conversions to integers, generic level: one scalar element at a time in
// double precision. The scaling by a power of two is exact; rounding and
// truncation do not depend on the caller's rounding mode.

#include <cmath>

#include "vector/vlConvert.h"
#include "vector/vlMemory.h"

namespace {

// x * 2^-scaleFactor, exactly unless the result leaves the double range (where
// the integer result is 0 or a bound either way).
struct Scaler {
    explicit Scaler(int scaleFactor) : sf(scaleFactor) {
        direct = scaleFactor >= -1000 && scaleFactor <= 1000;
        factor = direct ? std::ldexp(1.0, -scaleFactor) : 1.0;
    }
    F64 operator()(F64 x) const {
        if (sf == 0) return x;
        return direct ? x * factor : std::scalbn(x, -sf);
    }
    int sf;
    bool direct;
    F64 factor;
};

// y in (lo, hi) and not a NaN: rounded to nearest, ties to even, or truncated.
inline I64 roundInRange(F64 y, int roundMode) {
    if (roundMode != VL_ROUND_NEAREST) return static_cast<I64>(y);
    const F64 t = y >= 0 ? y + 0.5 : y - 0.5;
    I64 n = static_cast<I64>(t);
    if ((n & 1) && t == static_cast<F64>(n)) n += y >= 0 ? -1 : 1;  // halfway: back to even
    return n;
}

// The signed conversions: y >= hi gives hi, y <= lo or a NaN gives lo.
inline I64 toSigned(F64 y, F64 hiLimit, I64 hi, I64 lo, int roundMode) {
    if (y >= hiLimit) return hi;
    if (!(y > static_cast<F64>(lo))) return lo;
    return roundInRange(y, roundMode);
}

}  // namespace

vlStatus vlConvertScaled_F32_I16_Generic(const F32* src, I16* dst, int len, int roundMode, int scaleFactor) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    const Scaler scale(scaleFactor);
    for (int i = 0; i < len; ++i) {
        const F64 y = scale(vlLoad<F32>(src + i));
        vlStore<I16>(dst + i, static_cast<I16>(toSigned(y, 32767.0, 32767, -32768, roundMode)));
    }
    return VL_OK;
}

vlStatus vlConvertScaled_F32_I32_Generic(const F32* src, I32* dst, int len, int roundMode, int scaleFactor) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    const Scaler scale(scaleFactor);
    // No float, scaled by a power of two or not, lies between 2^31 - 1 and 2^31.
    const F64 hiLimit = scaleFactor == 0 ? 2147483648.0 : 2147483647.0;
    for (int i = 0; i < len; ++i) {
        const F64 y = scale(vlLoad<F32>(src + i));
        vlStore<I32>(dst + i, static_cast<I32>(toSigned(y, hiLimit, 2147483647, -2147483647LL - 1, roundMode)));
    }
    return VL_OK;
}

vlStatus vlConvertScaled_F32_U8_Generic(const F32* src, U8* dst, int len, int roundMode, int scaleFactor) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    const Scaler scale(scaleFactor);
    for (int i = 0; i < len; ++i) {
        const F64 y = scale(vlLoad<F32>(src + i));
        I64 n;
        if (y >= 255.0) n = 255;
        else if (!(y > 0.0)) n = 0;  // -0.0 and NaN included
        else n = roundInRange(y, roundMode);
        dst[i] = static_cast<U8>(n);
    }
    return VL_OK;
}

vlStatus vlConvertScaled_F64_I32_Generic(const F64* src, I32* dst, int len, int roundMode, int scaleFactor) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    const Scaler scale(scaleFactor);
    for (int i = 0; i < len; ++i) {
        const F64 y = scale(vlLoad<F64>(src + i));
        vlStore<I32>(dst + i, static_cast<I32>(toSigned(y, 2147483647.0, 2147483647, -2147483647LL - 1, roundMode)));
    }
    return VL_OK;
}
